/*
 * Builds a two-page OFD invoice, unpacks it, stamps it with the test PKI's seal or turns that seal
 * into a PKCS#7 "Sign" signature, applies one edit per table row, and compares the loader's
 * seal-check records with expected text. Data flows from sign through an Edit into verdictOf, then
 * into checkSeals, which parses OFD.xml, runs RdSealCollector::checkAll and takes each page's
 * records through an RdPkiDelegate. The fixture holds a trusted test root and a work folder; the
 * library seal is written there once per test, and 2018-form seals are made on first use. Two
 * further tests check that a multi-threaded check gives the same records as a single-threaded one,
 * and that a stopped check hands over no record.
 */
#include "DocDataDelegate.h"
#include "OfdBuilder.h"
#include "RdParseOfd.h"
#include "RdPkiDelegate.h"
#include "RdSealCollector.h"
#include "SigningFixtures.h"
#include "StampelFixtures.h"

#include "../OfdSignedValue.h"
#include "../TestPictures.h"

#include "CT_SealData.h"
#include "Lexifold.h"
#include "Stampel.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace StampelFixtures;
using namespace SigningFixtures;

// The verdicts of the loader's seal check on OFDs signed here by the test
// PKI (its root trusted), then edited: one row per case.
namespace {

// How a row signs: a seal of the library's form or of the 2018 form (its
// users by certificate or by digest), or a "Sign" signature (PKCS#7).
enum class Form { Seal, SealV4, SealV4UserDigests, Sign };

// A signed package being edited: its unpacked folder and what signed it.
struct Package
{
    // Root of the unpacked package. Locations are joined to it by plain concatenation, so every
    // location passed in must begin with a slash.
    QString folder;
    Form form = Form::Seal;
    // Seal file that resign signs with. Sign rows also use the library seal, because their package
    // is first stamped as a seal.
    QString seal;

    // For example, "/OFD.xml" gives folder + "/OFD.xml". A location without a leading slash would
    // run into the folder name.
    QString file(const QString& loc) const { return folder + loc; }
    // Folder of one signature by its number: id 6 gives "<folder>/Doc_0/Signs/Sign_6".
    QString signFolder(int id) const { return folder + QStringLiteral("/Doc_0/Signs/Sign_%1").arg(id); }
};

using Edit = std::function<void(const Package&)>;

// Package-absolute locations. They serve as file paths through Package::file and as the expected
// unprotected-file entries, so they must match the text the loader reports.
const char* const kPage0 = "/Doc_0/Pages/Page_0/Content.xml";
const char* const kPage1 = "/Doc_0/Pages/Page_1/Content.xml";
const char* const kTemplate = "/Doc_0/Tpls/Tpl_0/Content.xml";
const char* const kImage = "/Doc_0/Res/image_70.png";
const char* const kPageRes = "/Doc_0/Pages/Page_1/PageRes.xml";

// Wraps the objects in a single layer with ID 900. The optional head, such as a Template or
// PageRes element, goes before the Content element.
QByteArray page(const QByteArray& objects, const QByteArray& head = QByteArray())
{
    return OfdBuilder::xml("Page", head + "<ofd:Content><ofd:Layer ID=\"900\">" + objects + "</ofd:Layer></ofd:Content>");
}

// Two pages: the first on a background template, showing an image and the
// text "Pay 100"; the second a line, with resources of its own. Fonts and the
// image come from PublicRes.xml.
QString writeInvoice(const QString& workFolder)
{
    // Page 0 refers to template 90 and resource IDs 70 (image) and 3 (font). These IDs must match
    // the PublicRes and TemplatePage entries passed as the document's extra XML.
    OfdBuilder builder;
    builder.addDocument(
        {page("<ofd:ImageObject ID=\"801\" Boundary=\"10 10 20 20\" ResourceID=\"70\"/>"
              "<ofd:TextObject ID=\"802\" Boundary=\"10 40 100 10\" Font=\"3\" Size=\"5\">"
              "<ofd:TextCode X=\"0\" Y=\"5\">Pay 100</ofd:TextCode></ofd:TextObject>",
              "<ofd:Template TemplateID=\"90\"/>"),
         page("<ofd:PathObject ID=\"803\" Boundary=\"10 10 100 1\"><ofd:AbbreviatedData>M 0 0 L 100 0"
              "</ofd:AbbreviatedData></ofd:PathObject>",
              "<ofd:PageRes>PageRes.xml</ofd:PageRes>")},
        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
        "<ofd:TemplatePage ID=\"90\" BaseLoc=\"Tpls/Tpl_0/Content.xml\" ZOrder=\"Background\"/>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:Fonts><ofd:Font ID=\"3\" FontName=\"SimSun\"/></ofd:Fonts>"
                                "<ofd:MultiMedias><ofd:MultiMedia ID=\"70\" Type=\"Image\">"
                                "<ofd:MediaFile>image_70.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                "BaseLoc=\"Res\""));
    // The 20x20 picture matches the image object's 20 by 20 boundary. The "uncovered image
    // replaced" row overwrites it with a 30x30 one so that the bytes really differ.
    builder.add("Doc_0/Res/image_70.png", TestPictures::png(QSize(20, 20)));
    builder.add("Doc_0/Pages/Page_1/PageRes.xml",
                OfdBuilder::xml("Res", "<ofd:ColorSpaces><ofd:ColorSpace ID=\"71\" Type=\"RGB\"/></ofd:ColorSpaces>"));
    builder.add("Doc_0/Tpls/Tpl_0/Content.xml",
                page("<ofd:PathObject ID=\"804\" Boundary=\"0 0 210 20\"><ofd:AbbreviatedData>M 0 0 L 210 0"
                     "</ofd:AbbreviatedData></ofd:PathObject>"));
    // The package is written as a zip and then unpacked into a fresh folder so each edit can work
    // on plain files. EXPECT is used here because ASSERT cannot return from a function that yields
    // a value.
    const QString package = workFolder + "/invoice.ofd";
    EXPECT_TRUE(builder.write(package));
    const QString folder = newFolder();
    EXPECT_TRUE(ZipTool::extractDir(package, folder).ok());
    return folder;
}

// Shared by every textual edit. It reads the whole file as UTF-8, replaces every match and writes
// the result back.
void replaceIn(const QString& path, const QRegularExpression& from, const QString& to)
{
    const QString text = QString::fromUtf8(read(path));
    QString changed = text;
    changed.replace(from, to);
    // A pattern that no longer matches fails the row here, rather than silently checking an
    // unedited package.
    EXPECT_TRUE(changed != text) << path.toStdString() << " does not match " << from.pattern().toStdString();
    write(path, changed.toUtf8());
}

void replaceIn(const QString& path, const QString& from, const QString& to)
{
    // Escaping makes the text match verbatim, so quotes and slashes in strings like FileRef="/
    // need no care.
    replaceIn(path, QRegularExpression(QRegularExpression::escape(from)), to);
}

// Signs the signature's Signature.xml anew, as its form does.
void resign(const Package& package, int id)
{
    // After Signature.xml is edited, its old signed value no longer fits. Signing it again keeps
    // the signature itself valid, so only the loader's own rules on references and lists can flag
    // the edit.
    const QString signedValue = package.signFolder(id) + "/SignedValue.dat";
    // The Sign form stores a detached PKCS#7 over the exact bytes of Signature.xml, made with the
    // signer's pfx and password. An empty result stops the test at the ASSERT.
    if (package.form == Form::Sign) {
        const QByteArray value =
            OfdSignedValue::detachedPkcs7(path("signer-default.pfx"), "123456", read(package.signFolder(id) + "/Signature.xml"));
        ASSERT_FALSE(value.isEmpty());
        write(signedValue, value);
        return;
    }
    // Seal forms sign through Stampel, which writes the value to SignedValue.dat. The filled
    // record is not used, and only a zero return counts as success.
    Stampel stampel;
    stampel.setSealPathFile(package.seal);
    stampel.setSignCertPathFile(path("signer-default.pfx"));
    stampel.setPin(kPin);
    CT_SealData record;
    ASSERT_EQ(stampel.SignDatas(signedValue, &record), 0);
}

// Runs the edits in list order. The list is captured by value, so the returned Edit outlives its
// argument.
Edit sequence(const QList<Edit>& edits)
{
    return [=](const Package& package) {
        for (const Edit& edit : edits)
            edit(package);
    };
}

// Signature 1 no longer names the file; signed anew.
Edit dropReference(const QString& fileRef)
{
    // Removes the one Reference whose FileRef equals fileRef exactly, together with the whitespace
    // before it. The lazy .*? stops at the first closing tag, so neighbouring references stay.
    return [=](const Package& package) {
        replaceIn(package.signFolder(1) + "/Signature.xml",
                  QRegularExpression("\\s*<ofd:Reference FileRef=\"" + QRegularExpression::escape(fileRef)
                                         + "\">.*?</ofd:Reference>",
                                     QRegularExpression::DotMatchesEverythingOption),
                  QString());
        resign(package, 1);
    };
}

// A literal edit that does not sign again. Rows that change Signature.xml this way follow it with
// an explicit resign.
Edit replace(const QString& loc, const QString& from, const QString& to)
{
    return [=](const Package& package) { replaceIn(package.file(loc), from, to); };
}

// OFD.xml names another file as the signature list.
Edit listIn(const QString& loc)
{
    // Swaps the text of the Signatures element in OFD.xml, whatever it held. Rows pass the new
    // location without a leading slash.
    return [=](const Package& package) {
        replaceIn(package.file("/OFD.xml"), QRegularExpression("<ofd:Signatures>[^<]*</ofd:Signatures>"),
                  "<ofd:Signatures>" + loc + "</ofd:Signatures>");
    };
}

// A second entry of the signature list for Signature 1's Signature.xml.
Edit secondEntry(const QString& type)
{
    // Adds entry ID 2 pointing at the same Signature.xml as entry 1, so one signature file has two
    // list entries. It is used with the same type and with a different type.
    return replace("/Doc_0/Signs/Signatures.xml", "</ofd:Signatures>",
                   "<ofd:Signature ID=\"2\" Type=\"" + type + "\" BaseLoc=\"/Doc_0/Signs/Sign_1/Signature.xml\"/>"
                   "</ofd:Signatures>");
}

// An entry for Signature 1, of the package's type, put into the file before its closing tag.
Edit entryIn(const QString& loc, const QString& closingTag)
{
    // The entry's type follows the package form, so Sign packages get a Sign entry. The replace
    // Edit is built and applied at once.
    return [=](const Package& package) {
        const QString type = package.form == Form::Sign ? "Sign" : "Seal";
        replace(loc, closingTag,
                "<ofd:Signature ID=\"1\" Type=\"" + type + "\" BaseLoc=\"/Doc_0/Signs/Sign_1/Signature.xml\"/>"
                    + closingTag)(package);
    };
}

// 0 gives "ok", RdParseOfd::kNotVerified gives "unverified", and any other code is shown as its
// number, for example 5 gives "5".
QString certificateText(int code)
{
    if (code == 0)
        return QStringLiteral("ok");
    return code == RdParseOfd::kNotVerified ? QStringLiteral("unverified") : QString::number(code);
}

struct Verdict
{
    // "page:intact|modified|unverifiable:certificate" per record, in page order.
    QString records;
    // The first record's reason and unprotected files.
    QString reason;
    // Compared joined by spaces, so order matters.
    QStringList unprotected;
};

using Visit = std::function<void(const CT_SealData& record, const Signatures& signatures)>;

// Checks the seals of the unpacked package on at most threads threads
// (stop asked before each seal) and hands each record to visit, page by
// page; false with the reason in error when parsing failed or the check
// stopped.
bool checkSeals(const QString& folder, const Visit& visit, QString* error, int threads = 0,
                const std::function<bool()>& stop = std::function<bool()>())
{
    // A parse failure is reported through error with the parser's message, and no record is
    // visited.
    OFDParser parser(folder + "/OFD.xml");
    const std::unique_ptr<OFD> ofd = parser.takeData();
    if (!ofd) {
        *error = "parse failed: " + parser.getError();
        return false;
    }
    // Only the first document of the package is checked.
    const Document* document = ofd->getDocuments().first();
    RdSealCollector collector(document, document->getSignatures(), stop);
    // A false result means the check stopped. Pages that still hold records are appended to the
    // error, so a clean stop leaves exactly "stopped", which the stop test expects.
    if (!collector.checkAll(threads)) {
        *error = QStringLiteral("stopped");
        for (int page = 0; page < document->getPages().size(); ++page) {
            if (collector.hasRecords(page))
                *error += QStringLiteral(", records left on page %1").arg(page);
        }
        return false;
    }
    // Records are taken page by page into a fresh RdPkiDelegate, so visit sees them in page order,
    // and within a page in the delegate's list order.
    for (int page = 0; page < document->getPages().size(); ++page) {
        RdPkiDelegate seals;
        collector.takeRecords(page, &seals);
        for (const CT_SealData* record : seals.getSealDataList())
            visit(*record, *document->getSignatures());
    }
    return true;
}

// A modified document wins over unverifiable. For example, page 1, docModified and certificate
// code 0 give "1:modified:ok".
QString verdictText(const CT_SealData& record)
{
    return QStringLiteral("%1:%2:%3")
        .arg(record.pageIndex)
        .arg(record.docModified ? "modified" : record.unverifiable ? "unverifiable" : "intact")
        .arg(certificateText(record.certVerifyResult));
}

// Only the first record's reason and unprotected files are kept; later records add only their
// verdict text.
Verdict verdictOf(const QString& folder)
{
    Verdict verdict;
    QStringList records;
    QString error;
    const bool checked = checkSeals(folder, [&](const CT_SealData& record, const Signatures&) {
        records << verdictText(record);
        if (records.size() == 1) {
            verdict.reason = record.unverifiedReason;
            verdict.unprotected = record.unprotectedFiles;
        }
    }, &error);
    // When the check fails, records holds the error text, so a row's records comparison fails and
    // shows that text.
    verdict.records = checked ? records.join(' ') : error;
    return verdict;
}

// Everything a record shows, its signature named by its entry's ID.
QString recordText(const CT_SealData& record, const Signatures& signatures)
{
    // Finds the entry whose first signature has the record's signed info. If several match, the
    // last wins; if none match, the ID stays empty.
    QString id;
    for (const Signatures::Entry& entry : signatures.getEntries()) {
        if (entry.signatures.value(0) && entry.signatures.value(0)->getSignedInfo() == record.getSignedInfo())
            id = entry.id;
    }
    // Position, picture size, time and algorithm are all included, so runs with different thread
    // counts must agree on every field, not just the verdict.
    return QStringLiteral("%1 %2 reason \"%3\" unprotected %4 at %5,%6 %7x%8 signed %9 %10")
        .arg(id, verdictText(record), record.unverifiedReason, record.unprotectedFiles.join(','))
        .arg(record.sealX)
        .arg(record.sealY)
        .arg(record.sealPicWidth)
        .arg(record.sealPicHeigth)
        .arg(record.signTime, record.signAlgorithm);
}

// Fixture members are initialised in declaration order, so work exists before writeSeal writes the
// library seal into it.
class OfdVerdict : public ::testing::Test
{
protected:
    // A package of the form signed on each page of stamps, in that order.
    Package sign(Form form, const QList<int>& stamps)
    {
        // Each call starts from a freshly written invoice, so rows never see each other's stamps
        // or edits.
        Package package{writeInvoice(work), form, sealOf(form)};
        DocDataDelegate delegate;
        delegate.setTempPath(package.folder);
        delegate.setCerDataPath(path("signer-default.pfx"));
        delegate.setSealDataPath(package.seal);
        // The delegate hands each stamp's record over through this signal, and the lambda deletes
        // it.
        QObject::connect(&delegate, &DocDataDelegate::signals_SignOFDFinsh,
                         [](CT_SealData* record, int) { delete record; });
        // One stamp per listed page, all at the same centre. The pin is set again before each
        // stamp.
        for (int page : stamps) {
            QPointF centre(200.0, 300.0);
            delegate.setStampPin(kPin);
            EXPECT_EQ(delegate.stampFile(page, centre), 0);
        }
        // Relabels the list entry as Sign and signs Sign_1 again as PKCS#7. Only signature 1 is
        // converted, so Sign rows stamp once.
        if (form == Form::Sign) {
            replaceIn(package.file("/Doc_0/Signs/Signatures.xml"), "Type=\"Seal\"", "Type=\"Sign\"");
            resign(package, 1);
        }
        return package;
    }

    QString sealOf(Form form)
    {
        if (form == Form::Seal || form == Form::Sign)
            return seal;
        // 2018-form seals are cached in work and made only when the file is missing, so rows of
        // one form share one seal within a test.
        const QString v4 = work + (form == Form::SealV4 ? "/v4.esl" : "/v4-digests.esl");
        if (!QFile::exists(v4)) {
            SealV4 options;
            options.users = form == Form::SealV4 ? SealUsers::Certificates : SealUsers::Digests;
            makeSealV4(v4, work, options);
        }
        return v4;
    }

    TrustedTestRoot root;
    QString work = newFolder();
    QString seal = writeSeal(work);
};

} // namespace

TEST_F(OfdVerdict, EachCase)
{
    const QString notAList = QStringLiteral("the signature list is not a signature list");
    const struct
    {
        const char* name;
        Form form;
        QList<int> stamps;
        Edit edit;
        // Expected records text, first record's reason, and its unprotected files. An empty reason
        // and an empty list mean none.
        Verdict want;
    } kTests[] = {
        // Genuine documents stay valid.
        {"library seal form", Form::Seal, {0}, nullptr, {"0:intact:ok", "", {}}},
        {"2018 seal form", Form::SealV4, {0}, nullptr, {"0:intact:ok", "", {}}},
        {"2018 seal form, users listed by digest", Form::SealV4UserDigests, {0}, nullptr, {"0:intact:ok", "", {}}},
        {"Sign signature", Form::Sign, {0}, nullptr, {"0:intact:ok", "", {}}},
        {"riding seal across both pages", Form::Seal, {0},
         sequence({replace("/Doc_0/Signs/Sign_1/Signature.xml", "<ofd:Seal>",
                           "<ofd:StampAnnot ID=\"2\" PageRef=\"1001\" Boundary=\"190 100 20 40\"/><ofd:Seal>"),
                   [](const Package& package) { resign(package, 1); }}),
         {"0:intact:ok 1:intact:ok", "", {}}},
        {"three signatures in one document", Form::Seal, {0, 1, 0}, nullptr,
         {"0:intact:ok 0:intact:ok 1:intact:ok", "", {}}},
        {"OFD.xml left out of the references", Form::Seal, {0}, dropReference("/OFD.xml"), {"0:intact:ok", "", {}}},
        {"background template left out of the references", Form::Seal, {0}, dropReference(kTemplate),
         {"0:intact:ok", "", {kTemplate}}},
        {"references written without a leading slash", Form::Seal, {0},
         sequence({replace("/Doc_0/Signs/Sign_1/Signature.xml", "FileRef=\"/", "FileRef=\""),
                   [](const Package& package) { resign(package, 1); }}),
         {"0:intact:ok", "", {}}},
        // An uncovered image is listed; replacing it leaves the verdict.
        {"uncovered image replaced", Form::Seal, {0},
         sequence({dropReference(kImage),
                   [](const Package& package) { write(package.file(kImage), TestPictures::png(QSize(30, 30))); }}),
         {"0:intact:ok", "", {kImage}}},
        {"Sign signature, uncovered image", Form::Sign, {0}, dropReference(kImage), {"0:intact:ok", "", {kImage}}},
        {"page resource file left out of the references", Form::Seal, {0}, dropReference(kPageRes),
         {"0:intact:ok", "", {kPageRes}}},
        // Changed or forged documents are not valid.
        {"signature list redirected to the changed page", Form::Seal, {0},
         sequence({dropReference("/OFD.xml"), replace(kPage0, "Pay 100", "Pay 900"),
                   entryIn(kPage0, "</ofd:Page>"), listIn("Doc_0/Pages/Page_0/Content.xml")}),
         {"0:modified:ok", notAList, {}}},
        {"signature list redirected to Document.xml, a page added", Form::Seal, {0},
         sequence({dropReference("/OFD.xml"),
                   replace("/Doc_0/Document.xml", "</ofd:Pages>",
                           "<ofd:Page ID=\"1002\" BaseLoc=\"Pages/Page_1/Content.xml\"/></ofd:Pages>"),
                   entryIn("/Doc_0/Document.xml", "</ofd:Document>"),
                   listIn("Doc_0/Document.xml")}),
         {"0:modified:ok", notAList, {}}},
        {"Sign signature, list redirected to the changed page", Form::Sign, {0},
         sequence({dropReference("/OFD.xml"), replace(kPage0, "Pay 100", "Pay 900"),
                   entryIn(kPage0, "</ofd:Page>"), listIn("Doc_0/Pages/Page_0/Content.xml")}),
         {"0:modified:ok", notAList, {}}},
        {"relative references, a shadow copy of the changed page", Form::Seal, {0},
         sequence({replace("/Doc_0/Signs/Sign_1/Signature.xml", "FileRef=\"/", "FileRef=\""),
                   [](const Package& package) {
                       // The signature is made first so that it covers the relative references. A
                       // copy of the unchanged page 0 is then placed under the signature folder at
                       // the same relative path.
                       resign(package, 1);
                       const QString shadow = package.signFolder(1) + kPage0;
                       QDir().mkpath(QFileInfo(shadow).path());
                       // Page 0 is changed only after the copy is made. The row expects
                       // "modified", so the check must not read the shadow copy in place of the
                       // real page.
                       write(shadow, read(package.file(kPage0)));
                   },
                   replace(kPage0, "Pay 100", "Pay 900")}),
         {"0:modified:ok", "", {}}},
        {"stamp on a page the references do not cover", Form::Seal, {1}, dropReference(kPage1),
         {"1:modified:ok", "the seal does not protect the page it stands on", {kPage1}}},
        {"riding seal onto a page the references do not cover", Form::SealV4, {0},
         sequence({replace("/Doc_0/Signs/Sign_1/Signature.xml", "<ofd:Seal>",
                           "<ofd:StampAnnot ID=\"2\" PageRef=\"1001\" Boundary=\"190 100 20 40\"/><ofd:Seal>"),
                   dropReference(kPage1)}),
         {"0:modified:ok 1:modified:ok", "the seal does not protect the page it stands on", {kPage1}}},
        // One Signature.xml, one record.
        {"two entries on one Signature.xml", Form::Seal, {0}, secondEntry("Seal"), {"0:intact:ok", "", {}}},
        {"two entries of different types on one Signature.xml", Form::Seal, {0}, secondEntry("Sign"),
         {"0:unverifiable:unverified", "entries of different types name one Signature.xml", {}}},
    };
    // Every row signs a fresh package. SCOPED_TRACE puts the row's name into each failure message.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const Package package = sign(t.form, t.stamps);
        // A null edit leaves the signed package as it is.
        if (t.edit)
            t.edit(package);
        const Verdict verdict = verdictOf(package.folder);
        EXPECT_EQ(verdict.records.toStdString(), t.want.records.toStdString());
        EXPECT_EQ(verdict.reason.toStdString(), t.want.reason.toStdString());
        EXPECT_EQ(verdict.unprotected.join(' ').toStdString(), t.want.unprotected.join(' ').toStdString());
    }
}

// Seals checked several at a time give the records a one-at-a-time check
// gives, in its order: 24 seals over both pages, each covering the earlier
// ones' files; the sixth seal's signed value is replaced by the seventh's,
// so it and every later seal are not valid.
TEST_F(OfdVerdict, SealsCheckedAtOnceGiveTheOneAtATimeRecords)
{
    QList<int> stamps;
    // Stamps alternate between pages 0 and 1, giving 12 seals on each page.
    for (int i = 0; i < 24; ++i)
        stamps << i % 2;
    const Package package = sign(Form::Seal, stamps);
    // The sixth signature now carries the seventh's value.
    write(package.signFolder(6) + "/SignedValue.dat", read(package.signFolder(7) + "/SignedValue.dat"));
    const auto recordsOf = [&](int threads) {
        QStringList records;
        QString error;
        const bool checked = checkSeals(package.folder, [&](const CT_SealData& record, const Signatures& signatures) {
            records << recordText(record, signatures);
        }, &error, threads);
        return checked ? records : QStringList{error};
    };
    // One thread is the reference run. Its size is checked first so a stopped or failed run shows
    // its text.
    const QStringList oneAtATime = recordsOf(1);
    ASSERT_EQ(oneAtATime.size(), 24) << oneAtATime.join('\n').toStdString();
    const QString verdicts = oneAtATime.join('\n');
    EXPECT_EQ(verdicts.count(":intact:"), 5) << verdicts.toStdString();
    EXPECT_EQ(verdicts.count(":modified:"), 19) << verdicts.toStdString();
    // Two and eight threads must give the identical text, including record order.
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(recordsOf(threads).join('\n').toStdString(), verdicts.toStdString());
    }
}

// A check stopped while several threads check seals ends, reports the
// stop and hands over no record.
TEST_F(OfdVerdict, SealCheckStoppedMidwayHandsOverNothing)
{
    QList<int> stamps;
    // Twelve seals, alternating between the two pages.
    for (int i = 0; i < 12; ++i)
        stamps << i % 2;
    const Package package = sign(Form::Seal, stamps);
    // The stop callback answers false for the first askedBeforeStop asks and true afterwards. With
    // 5, asks 0 to 4 continue and the sixth ask stops. With 11, the twelfth ask, the one before
    // the last seal, stops.
    for (int askedBeforeStop : {0, 1, 5, 11}) {
        SCOPED_TRACE(askedBeforeStop);
        // Atomic because the callback is asked from the checking threads.
        std::atomic<int> asked{0};
        // A plain int is enough, because visit runs only on this thread after checkAll returns.
        int visited = 0;
        QString error;
        const bool checked = checkSeals(package.folder, [&](const CT_SealData&, const Signatures&) { ++visited; },
                                        &error, 8, [&] { return asked++ >= askedBeforeStop; });
        EXPECT_FALSE(checked);
        EXPECT_EQ(error.toStdString(), "stopped");
        EXPECT_EQ(visited, 0);
    }
}
