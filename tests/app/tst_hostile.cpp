// Documents whose own counts are lies or floods: each is answered within its
// limit, and the user is told what was left out or refused.

#include "FakePrompt.h"
#include "OfdBuilder.h"
#include "PassageMainWindow.h"
#include "PdfBuilder.h"
#include "RdCenterWidget.h"
#include "RdSignTipsWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdOfdPageItem.h"
#include "TabRecords.h"
#include "TestPictures.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

const int kPageLimit = 100000;
const int kSignatureLimit = 10000;
const QString kRefused = QStringLiteral("has more than 100000 pages and is not opened.");
const QString kOneUnchecked = QStringLiteral("1 more signatures were not checked.");

QString tipsText(RdCenterWidget* tab)
{
    return tab->findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text();
}

QByteArray times(const QByteArray& text, int count)
{
    QByteArray out;
    out.reserve(text.size() * count);
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

const QByteArray kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>";

// A page tree whose /Count claims 20,000,000 pages over the one it holds.
QByteArray countLie()
{
    return PdfBuilder::fromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Count 20000000 /Kids [3 0 R] >>", kPage});
}

// A page tree that holds itself among its kids after its one page.
QByteArray treeCycle()
{
    return PdfBuilder::fromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Count 2 /Kids [3 0 R 2 0 R 3 0 R] >>", kPage});
}

// One page object named 100,000 times: the walk visits no more nodes than
// the file has objects (four, object 0 included).
QByteArray repeatedPage()
{
    return PdfBuilder::fromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Count 100000 /Kids [" + times("3 0 R ", 100000) + "] >>",
                                    kPage});
}

QByteArray pdfPages(int count)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray()};
    QByteArray kids;
    for (int i = 0; i < count; ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        objects << kPage;
    }
    objects[1] = "<< /Type /Pages /Count " + QByteArray::number(count) + " /Kids [" + kids + "] >>";
    return PdfBuilder::fromObjects(objects);
}

// One page, and /Fields listing fields: objects from 4 on, as fields() makes them.
QByteArray pdfWithFields(const QByteArray& fieldRefs, const QList<QByteArray>& fields)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fieldRefs + "] >> >>",
                              "<< /Type /Pages /Count 1 /Kids [3 0 R] >>", kPage};
    return PdfBuilder::fromObjects(objects + fields);
}

// A signed field (its signature cannot be read) named 100,000 times in /Fields.
QByteArray repeatedField()
{
    return pdfWithFields(times("4 0 R ", 100000),
                         {"<< /FT /Sig /T (one) /Rect [0 0 0 0] /V 5 0 R >>",
                          "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                          "/ByteRange [0 10 20 10] /Contents <3082> >>"});
}

QByteArray unsignedFields(int count)
{
    QByteArray refs;
    QList<QByteArray> fields;
    for (int i = 0; i < count; ++i) {
        refs += QByteArray::number(4 + i) + " 0 R ";
        fields << "<< /FT /Sig /T (f" + QByteArray::number(i) + ") /Rect [0 0 0 0] >>";
    }
    return pdfWithFields(refs, fields);
}

// /Fields names a field whose /Kids nest count levels deep down to a signed
// field (its signature cannot be read). A walk that follows them all is as
// deep on the stack; ten times deeper, it overflows it.
QByteArray nestedFields(int count)
{
    QList<QByteArray> fields;
    for (int i = 0; i < count; ++i)
        fields << "<< /T (n" + QByteArray::number(i) + ") /Kids [" + QByteArray::number(5 + i) + " 0 R] >>";
    fields << "<< /FT /Sig /T (deep) /Rect [0 0 0 0] /V " + QByteArray::number(6 + count) + " 0 R >>"
           << "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
              "/ByteRange [0 10 20 10] /Contents <3082> >>";
    return pdfWithFields("4 0 R", fields);
}

const QByteArray kOfdPage = OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"900\"/></ofd:Content>");

// 200,000 page entries sharing one content file, stored so that the
// package's compression limit lets them through.
OfdBuilder ofdPageEntries(int count)
{
    OfdBuilder builder;
    builder.addDocument({kOfdPage});
    QByteArray entries;
    for (int i = 0; i < count; ++i)
        entries += "<ofd:Page ID=\"" + QByteArray::number(1000 + i) + "\" BaseLoc=\"Pages/Page_0/Content.xml\"/>";
    builder.addEntry({"Doc_0/Document.xml",
                      OfdBuilder::xml("Document", "<ofd:CommonData><ofd:MaxUnitID>999</ofd:MaxUnitID><ofd:PageArea>"
                                                  "<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>"
                                                  "</ofd:CommonData><ofd:Pages>" + entries + "</ofd:Pages>"),
                      false});
    return builder;
}

// One page and a signature list of those entries.
OfdBuilder ofdSignatures(const QByteArray& entries)
{
    OfdBuilder builder;
    builder.addDocument({kOfdPage}, QByteArray(), "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    builder.add("Doc_0/Signs/Signatures.xml",
                OfdBuilder::xml("Signatures", "<ofd:MaxSignId>1</ofd:MaxSignId>" + entries));
    return builder;
}

// 10,001 entries, each naming a Signature.xml of its own that is not there.
OfdBuilder missingSignatures(int count)
{
    QByteArray entries;
    for (int i = 0; i < count; ++i)
        entries += "<ofd:Signature ID=\"" + QByteArray::number(i) + "\" BaseLoc=\"Sign_" + QByteArray::number(i)
                   + "/Signature.xml\"/>";
    return ofdSignatures(entries);
}

// 10,000 entries naming one Signature.xml: a seal on the page whose value
// cannot be read, over an 8 MB file whose digest is checked. The first entry
// gives its one record; checked for each entry, the digests alone would take
// minutes.
OfdBuilder sharedSignature(int count)
{
    OfdBuilder builder = ofdSignatures(times("<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/Signature.xml\"/>", count));
    builder.add("Doc_0/Signs/Sign_0/Signature.xml",
                OfdBuilder::xml("Signature", "<ofd:SignedInfo><ofd:References CheckMethod=\"SM3\">"
                                             "<ofd:Reference FileRef=\"/Doc_0/Big.dat\"><ofd:CheckValue>AAAA"
                                             "</ofd:CheckValue></ofd:Reference></ofd:References>"
                                             "<ofd:StampAnnot ID=\"1\" PageRef=\"1000\" Boundary=\"10 10 40 40\"/>"
                                             "</ofd:SignedInfo><ofd:SignedValue>SignedValue.dat</ofd:SignedValue>"));
    builder.add("Doc_0/Signs/Sign_0/SignedValue.dat", "not a signature");
    builder.addEntry({"Doc_0/Big.dat", QByteArray(8 << 20, 'x'), false});
    return builder;
}

// Pages drawing one JBIG2 picture of side x side pixels, its top half white
// and the rest black, over the whole page.
OfdBuilder jbig2Pages(int count, quint32 side)
{
    OfdBuilder builder;
    QList<QByteArray> pages;
    for (int i = 0; i < count; ++i)
        pages << OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"900\"><ofd:ImageObject ID=\"11\" ResourceID=\"3\""
                                         " Boundary=\"0 0 210 297\" CTM=\"210 0 0 297 0 0\"/></ofd:Layer></ofd:Content>");
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\" Format=\"GBIG2\">"
                                "<ofd:MediaFile>scan.jb2</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/scan.jb2", TestPictures::jbig2WhiteRegions(side, side / 2, 1));
    return builder;
}

// The process's peak resident memory (kB), and its reset to the present.
qint64 peakResidentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

bool resetPeakResident()
{
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

struct Hostile
{
    const char* name;
    const char* file;
    std::function<bool(const QString& path)> write;
    bool opens;
    int pages;
    int records;
    // Said by the refusal, or by the tab's status bar.
    QString message;
};

bool writePdf(const QString& path, const QByteArray& pdf)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

const Hostile kHostile[] = {
    {"PDF page count lie", "lie.pdf", [](const QString& p) { return writePdf(p, countLie()); }, true, 1, 0,
     QStringLiteral("This document is unsigned")},
    {"PDF page tree holding itself", "cycle.pdf", [](const QString& p) { return writePdf(p, treeCycle()); }, true,
     1, 0, QStringLiteral("This document is unsigned")},
    {"PDF naming one page 100,000 times", "repeated.pdf", [](const QString& p) { return writePdf(p, repeatedPage()); },
     true, 3, 0, QStringLiteral("This document is unsigned")},
    {"PDF of 100,001 pages", "pages.pdf", [](const QString& p) { return writePdf(p, pdfPages(kPageLimit + 1)); },
     false, 0, 0, kRefused},
    {"PDF /Fields repeating one signed field", "fields.pdf",
     [](const QString& p) { return writePdf(p, repeatedField()); }, true, 1, 1, QString()},
    {"PDF of 10,001 signature fields", "many.pdf",
     [](const QString& p) { return writePdf(p, unsignedFields(kSignatureLimit + 1)); }, true, 1, kSignatureLimit,
     kOneUnchecked},
    {"PDF field tree nested 100,000 deep", "nested.pdf",
     [](const QString& p) { return writePdf(p, nestedFields(100000)); }, true, 1, 0, kOneUnchecked},
    {"OFD of 200,000 page entries", "pages.ofd",
     [](const QString& p) { return ofdPageEntries(2 * kPageLimit).write(p); }, false, 0, 0, kRefused},
    {"OFD of 10,001 signature entries", "entries.ofd",
     [](const QString& p) { return missingSignatures(kSignatureLimit + 1).write(p); }, true, 1, 0, kOneUnchecked},
    {"OFD of 10,000 entries on one Signature.xml", "shared.ofd",
     [](const QString& p) { return sharedSignature(kSignatureLimit).write(p); }, true, 1, 1, QString()},
};

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT
private slots:
    void answeredWithinLimits_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(sizeof kHostile / sizeof kHostile[0]); ++i)
            QTest::newRow(kHostile[i].name) << i;
    }
    void answeredWithinLimits()
    {
        QFETCH(int, row);
        const Hostile& t = kHostile[row];
        QTemporaryDir dir;
        const QString path = dir.filePath(t.file);
        QVERIFY(t.write(path));
        FakePrompt prompt;
        PassageMainWindow window;
        window.openFile(path);
        if (!t.opens) {
            QVERIFY(QTest::qWaitFor([&] { return !prompt.shown.isEmpty(); }, 60000));
            QCOMPARE(prompt.shown.size(), 1);
            QVERIFY2(prompt.shown.first().endsWith(t.message), qPrintable(prompt.shown.first()));
            QVERIFY(QTest::qWaitFor([&] { return !window.curCenterWidget(); }, 1000));
            return;
        }
        QVERIFY(QTest::qWaitFor([&] {
            RdCenterWidget* tab = window.curCenterWidget();
            return tab && !tab->isLoading() && !tipsText(tab).isEmpty();
        }, 120000));
        RdCenterWidget* tab = window.curCenterWidget();
        QCOMPARE(prompt.shown, QStringList());
        QCOMPARE(tab->pageCount(), t.pages);
        QCOMPARE(allRecords(tab).size(), t.records);
        QVERIFY2(tipsText(tab).contains(t.message), qPrintable(tipsText(tab)));
        if (t.message != kOneUnchecked)
            QVERIFY2(!tipsText(tab).contains("not checked"), qPrintable(tipsText(tab)));
    }

    // A 1 KB JBIG2 picture of 16,384 x 16,384 pixels drawn on four pages:
    // the pages converted at once stay within the pictures' shared budget,
    // each decoded straight to the size it is drawn at.
    void hugeJbig2OnFourPages()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizers' own memory hides the program's");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("scan.ofd");
        QVERIFY(jbig2Pages(4, 16384).write(path));
        FakePrompt prompt;
        PassageMainWindow window;
        if (!resetPeakResident())
            QSKIP("the peak resident memory cannot be reset here (/proc/self/clear_refs)");
        const qint64 before = peakResidentKb();
        window.openFile(path);
        QVERIFY(QTest::qWaitFor([&] {
            RdCenterWidget* tab = window.curCenterWidget();
            return tab && !tab->isLoading();
        }, 120000));
        const qint64 grown = peakResidentKb() - before;
        QVERIFY2(grown < 512 * 1024, qPrintable(QString("%1 kB more at the peak").arg(grown)));
        QCOMPARE(prompt.shown, QStringList());
        const RdDocScene* scene = window.curCenterWidget()->findChild<RdDocView*>()->docScene();
        for (int i = 0; i < 4; ++i) {
            const auto* page = dynamic_cast<RdOfdPageItem*>(scene->pageItem(i));
            QVERIFY(page && page->recordCount() == 1);
            const QImage picture = page->record(0)->image;
            QCOMPARE(picture.size(), page->boundingRect().size().toSize());
            QCOMPARE(qGray(picture.pixel(10, 10)), 255);
            QCOMPARE(qGray(picture.pixel(10, picture.height() - 10)), 0);
        }
    }
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
