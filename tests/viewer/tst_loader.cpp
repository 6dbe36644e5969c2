/*
 * Runs the package loader RdParseOfd end to end on packages built in temporary folders. It checks
 * signal order and progress, failure reports and the unpack folder's lifetime, stopping or
 * deleting a load midway, seal checks and where they fall among the pages, and limits on objects,
 * composite depth and image pixels. Most tests call loadPackage, whose result holds the events,
 * pages, records and failure text of one load; the rest connect to sigPageFinish themselves.
 * Handlers connected with Qt::DirectConnection run on the loader's worker thread, so the counters
 * they share with the test are atomic. Each handler passes a page to taken() before keeping or
 * freeing it.
 */
#include "CT_SealData.h"
#include "RdPageConverter.h"
#include "RdSealCollector.h"
#include "Stampel.h"
#include "TempFolder.h"
#include "ViewerTestSupport.h"
#include "../SlowSeals.h"
#include "../TestPictures.h"

#include "Lexifold.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <functional>

namespace {

// Builds a one-document package of count identical pages, each holding the given content. pages(0)
// gives a document with no pages, which the "no pages" failure uses.
OfdBuilder pages(int count, const QByteArray& content = QByteArray())
{
    OfdBuilder builder;
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i)
        list << pageXml(content);
    builder.addDocument(list);
    return builder;
}

// Lists the records' type numbers, so documentOrder can compare their order as one string.
QString types(const QList<OfdDrawData*>& list)
{
    QStringList out;
    for (const OfdDrawData* d : list)
        out << QString::number(d->type);
    return out.join(' ');
}

// 300 pages, then an entry no page reads: last in the package.
const QString kUnreadEntry = QStringLiteral("/Doc_0/Last.dat");
// 4,096 bytes of 'z' let a saved copy of the entry be checked byte for byte.
const QByteArray kUnreadData(4096, 'z');

OfdBuilder pagesThenUnreadEntry()
{
    OfdBuilder builder = pages(300);
    // mid(1) strips the leading slash, so the entry's name inside the package is relative, while
    // kUnreadEntry itself can be appended to a temp folder path.
    builder.add(kUnreadEntry.mid(1).toUtf8(), kUnreadData);
    return builder;
}

// Takes each page on the loader's thread, calls seen with it, then frees it.
void onEachPage(RdParseOfd* loader, std::function<void(const PageInfo*)> seen)
{
    // DirectConnection runs the handler on the worker as each page is emitted. seen gets the page
    // after its records and seal delegate are freed but before the page itself is, so it may read
    // only the page's plain fields.
    QObject::connect(
        loader, &RdParseOfd::sigPageFinish, loader,
        [loader, seen](PageInfo* page, QList<OfdDrawData*> list) {
            loader->taken(page);
            qDeleteAll(list);
            delete page->pkiDelegate;
            seen(page);
            delete page;
        },
        Qt::DirectConnection);
}

} // namespace

class TestLoader : public QObject
{
    Q_OBJECT
private slots:
    void signalOrderAndProgress_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<double>>("progress");
        QTest::newRow("one page") << 1 << QList<double>();
        QTest::newRow("30 pages") << 30 << QList<double>();
        // Up to 30 pages no progress is sent. Beyond that, the expected values are 20 after the
        // document, 20 + 75 × i / count after each page i past 30, then 100. For 32 pages this
        // gives 20 + 75 × 31 / 32 = 92.65625.
        QTest::newRow("31 pages") << 31 << QList<double>{20.0, 100.0};
        QTest::newRow("32 pages") << 32 << QList<double>{20.0, 92.65625, 100.0};
        QTest::newRow("40 pages") << 40
                                  << QList<double>{20.0, 78.125, 80.0, 81.875, 83.75, 85.625, 87.5, 89.375,
                                                   91.25, 93.125, 100.0};
    }
    void signalOrderAndProgress()
    {
        QFETCH(int, count);
        QFETCH(QList<double>, progress);
        PackageFolder folder;
        const QString package = folder.write(pages(count));
        const auto result = loadPackage(package);
        QCOMPARE(result->progress, progress);
        QStringList want{QStringLiteral("document")};
        // Expected events: document, then the opening progress when there are more than 30 pages,
        // then sign. Each page follows, with a progress after those past index 30. Last come the
        // closing progress and checked.
        if (count > 30)
            want << QStringLiteral("progress");
        want << QStringLiteral("sign");
        for (int i = 0; i < count; ++i) {
            want << QStringLiteral("page %1").arg(i);
            if (i > 30)
                want << QStringLiteral("progress");
        }
        if (count > 30)
            want << QStringLiteral("progress");
        want << QStringLiteral("checked");
        QCOMPARE(result->events, want);
        QVERIFY(!result->signatures);
        // Every page carries the page count, the default size in pixels, the package path and the
        // shared temp folder. Each also has a seal delegate even when there are no signatures.
        for (const PageInfo* page : result->pages) {
            QCOMPARE(page->pageCount, count);
            QCOMPARE(page->size, QSizeF(794, 1123));
            QCOMPARE(page->filePath, package);
            QCOMPARE(page->tempPath, result->tempPath);
            QVERIFY(page->pkiDelegate);
        }
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Both bad packages are written in a scratch folder and read back, so each row holds plain
        // bytes. A null array means no file is written at all.
        OfdBuilder noOfdXml;
        noOfdXml.add("readme.txt", "hello");
        OfdBuilder noPages = pages(0);
        PackageFolder scratch;
        QFile zipWithout(scratch.write(noOfdXml));
        zipWithout.open(QIODevice::ReadOnly);
        QFile zipNoPages(scratch.write(noPages, QStringLiteral("nopages.ofd")));
        zipNoPages.open(QIODevice::ReadOnly);
        QTest::newRow("no file") << QByteArray() << "no file";
        QTest::newRow("not a zip") << QByteArray("just text") << "cannot open";
        QTest::newRow("no OFD.xml") << zipWithout.readAll() << "cannot open";
        QTest::newRow("no pages") << zipNoPages.readAll() << "no pages";
    }
    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        PackageFolder folder;
        const QString package = folder.path(QStringLiteral("bad.ofd"));
        if (!bytes.isNull()) {
            QFile out(package);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        // The temp folder's listing must be the same before and after, so a failed load leaves no
        // unpack folder behind.
        const QStringList before = QDir(TCommon::TempFolder::path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        const auto result = loadPackage(package);
        QCOMPARE(result->events, QStringList{QStringLiteral("failed")});
        QVERIFY2(result->failure.contains(reason), qPrintable(result->failure));
        QVERIFY(!result->ofd);
        QCOMPARE(QDir(TCommon::TempFolder::path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    }

    // The unpack folder stays with the open document: a second open of the
    // same package is refused until the first lets the model go.
    void secondOpenRefused()
    {
        PackageFolder folder;
        const QString package = folder.write(pages(1));
        auto first = loadPackage(package);
        QVERIFY(first->ofd);
        const auto second = loadPackage(package);
        QCOMPARE(second->events, QStringList{QStringLiteral("failed")});
        QVERIFY(second->failure.contains(QStringLiteral("open already")));
        // The first load's unpacked files stay on disk for as long as its result is held.
        QVERIFY(QFile::exists(first->tempPath + QStringLiteral("/OFD.xml")));
        // Releasing the first result frees its model and folder, so the third open succeeds.
        first.reset();
        const auto third = loadPackage(package);
        QCOMPARE(third->pages.size(), 1);
    }

    // Page 0 of a 300-page package is sent before the package's last entry
    // is unpacked; a save asked for then waits and writes the whole package.
    void firstPageBeforeWholeUnpack()
    {
        PackageFolder folder;
        const QString package = folder.write(pagesThenUnreadEntry());
        const QString saved = folder.path(QStringLiteral("saved.ofd"));
        RdParseOfd loader;
        // Set by the page-0 handler. It starts true, so a handler that never runs fails the check.
        bool lastUnpacked = true;
        bool written = false;
        std::atomic_int sent{0};
        onEachPage(&loader, [&](const PageInfo* page) {
            if (page->pageIndex == 0) {
                // This runs on the worker during page 0. The last entry must not exist yet, and
                // compressDir is asked to save the folder at that moment.
                lastUnpacked = QFile::exists(page->tempPath + kUnreadEntry);
                written = ZipTool::compressDir(saved, page->tempPath, false);
            }
            ++sent;
        });
        loader.startParse(package);
        // 300 pages may take a while, so the wait allows up to two minutes.
        QVERIFY(QTest::qWaitFor([&sent] { return sent == 300; }, 120000));
        QVERIFY(!lastUnpacked);
        QVERIFY(written);
        PackageFolder out;
        // Both packages are extracted, their sorted entry lists are compared, and then the late
        // entry's bytes are compared. This shows the save wrote everything, including what was
        // unpacked after the save was asked for.
        const ZipTool::Result want = ZipTool::extractDir(package, out.path(QStringLiteral("want")));
        const ZipTool::Result got = ZipTool::extractDir(saved, out.path(QStringLiteral("got")));
        QVERIFY(want.ok() && got.ok());
        QStringList wantEntries = want.entries;
        QStringList gotEntries = got.entries;
        wantEntries.sort();
        gotEntries.sort();
        QCOMPARE(gotEntries, wantEntries);
        QFile last(out.path(QStringLiteral("got")) + kUnreadEntry);
        QVERIFY(last.open(QIODevice::ReadOnly));
        QCOMPARE(last.readAll(), kUnreadData);
    }

    // A load stopped at page 0 (its tab closed) unpacks no more: the folder
    // is given up without the entry no page reads.
    void stopEndsUnpack()
    {
        PackageFolder folder;
        const QString package = folder.write(pagesThenUnreadEntry());
        RdParseOfd loader;
        QString tempPath;
        std::atomic_int sent{0};
        onEachPage(&loader, [&](const PageInfo* page) {
            tempPath = page->tempPath;
            // stop() is called on the worker inside the page-0 handler, before any further page is
            // sent.
            loader.stop();
            ++sent;
        });
        loader.startParse(package);
        QVERIFY(QTest::qWaitFor([&sent] { return sent > 0; }, 60000));
        // Waits until the unpack lets go of the folder. Then it checks that only one page went out
        // and that the late entry was never written, although page 0's content was.
        QVERIFY(QTest::qWaitFor([&tempPath] { return !ZipTool::isFolderInUse(tempPath); }, 60000));
        QCOMPARE(int(sent), 1);
        QVERIFY(QFile::exists(tempPath + QStringLiteral("/Doc_0/Pages/Page_0/Content.xml")));
        QVERIFY(!QFile::exists(tempPath + kUnreadEntry));
    }

    // Deleting the loader mid-load stops it before its next page. The first
    // page is held on the worker until the deletion has begun.
    void destructorStopsLoad()
    {
        PackageFolder folder;
        const QString package = folder.write(pages(50));
        LoadResult result;
        std::atomic_bool firstPage{false};
        auto* loader = new RdParseOfd;
        connect(
            loader, &RdParseOfd::sigPageFinish, loader,
            [&result, &firstPage, loader](PageInfo* page, QList<OfdDrawData*> list) {
                loader->taken(page);
                result.pages << page;
                result.records << list;
                firstPage = true;
                // Holds the worker in the handler until the loader's deletion requests
                // interruption, so the delete begins while a page is in flight. The loop then
                // returns, and no further page may follow.
                while (!QThread::currentThread()->isInterruptionRequested())
                    QThread::msleep(1);
            },
            Qt::DirectConnection);
        loader->startParse(package);
        QVERIFY(QTest::qWaitFor([&firstPage] { return bool(firstPage); }, 60000));
        // delete runs on the main thread while the worker is still in the handler; result must end
        // up holding only that one page.
        delete loader;
        QCOMPARE(result.pages.size(), 1);
    }

    // Pages whose queued calls were dropped with a receiver that went are
    // freed with the loader (the sanitizer run reports them otherwise): a
    // window closed while pages wait in its queue.
    void pagesOfAGoneReceiverAreFreed()
    {
        PackageFolder folder;
        const QString package = folder.write(pages(3));
        auto* loader = new RdParseOfd;
        auto* receiver = new QObject;
        std::atomic_int sent{0};
        // This connection is queued to the main thread, whose events are never processed before
        // the receiver is deleted, so the lambda never runs. The pages in those queued calls are
        // the ones the loader must free.
        connect(loader, &RdParseOfd::sigPageFinish, receiver, [](PageInfo*, QList<OfdDrawData*>) {
            QFAIL("a page reached the receiver that went");
        });
        connect(
            loader, &RdParseOfd::sigPageFinish, loader, [&sent](PageInfo*, QList<OfdDrawData*>) { ++sent; },
            Qt::DirectConnection);
        loader->startParse(package);
        QElapsedTimer waited;
        waited.start();
        // A plain sleep loop, not qWaitFor, so the queued calls stay undelivered.
        while (sent < 3 && waited.elapsed() < 60000)
            QThread::msleep(1);
        QCOMPARE(int(sent), 3);
        delete receiver;
        delete loader;
    }

    // Deleting the loader while it checks the seals stops the checks: 2,000
    // seals on the second page, each digesting 8 MB, would take most of a
    // minute; the pages after the first are never sent, no seal list is.
    void destructorStopsSealChecks()
    {
        const OfdBuilder builder = slowSealsPackage(2000);
        PackageFolder folder;
        const QString package = folder.write(builder);
        LoadResult result;
        auto* loader = new RdParseOfd;
        // Queued to the test object, so pages arrive while qWaitFor processes events.
        connect(loader, &RdParseOfd::sigPageFinish, this, [&result, loader](PageInfo* page, QList<OfdDrawData*> list) {
            loader->taken(page);
            result.pages << page;
            result.records << list;
        });
        int sealLists = 0;
        connect(loader, &RdParseOfd::sigPageSeals, this, [&sealLists](int, RdPkiDelegate* seals) {
            ++sealLists;
            delete seals;
        });
        loader->startParse(package);
        QVERIFY(QTest::qWaitFor([&result] { return !result.pages.isEmpty(); }, 60000));
        delete loader;
        // Delivers any signals queued before the delete; none of them may add a page or a seal
        // list.
        QCoreApplication::processEvents();
        QCOMPARE(result.pages.size(), 1);
        QCOMPARE(sealLists, 0);
    }

    // The first page goes out before any seal is checked; each page's seal
    // records follow that page, the last signal says every one is checked.
    void sealsFollowTheirPages()
    {
        OfdBuilder builder;
        builder.addDocument({pageXml(QByteArray()), pageXml(QByteArray()), pageXml(QByteArray())}, QByteArray(),
                            "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
        QByteArray list;
        // PageRef values 1002 and 1000 are page IDs, which pageRefResolution shows start at 1000.
        // Signatures 0 and 2 therefore fall on page 2, and signature 1 on page 0.
        const QList<QByteArray> pageRefs{"1002", "1000", "1002"};
        for (int i = 0; i < pageRefs.size(); ++i) {
            const QByteArray folder = "Sign_" + QByteArray::number(i);
            list += "<ofd:Signature ID=\"" + QByteArray::number(i) + "\" BaseLoc=\"" + folder + "/Signature.xml\"/>";
            builder.add("Doc_0/Signs/" + folder + "/Signature.xml",
                        OfdBuilder::xml("Signature", "<ofd:SignedInfo><ofd:References CheckMethod=\"SM3\"/>"
                                                     "<ofd:StampAnnot ID=\"1\" PageRef=\"" + pageRefs.at(i)
                                                         + "\" Boundary=\"1 1 9 9\"/></ofd:SignedInfo>"));
        }
        builder.add("Doc_0/Signs/Signatures.xml", OfdBuilder::xml("Signatures", list));
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        // Seal events follow their pages: none comes for page 1, which has no seals, and page 2's
        // comes after page 2.
        QCOMPARE(result->events, (QStringList{"document", "sign", "page 0", "seals 0", "page 1", "page 2", "seals 2",
                                              "checked"}));
        QCOMPARE(result->pages.at(0)->pkiDelegate->getSealDataList().size(), 1);
        QVERIFY(result->pages.at(1)->pkiDelegate->getSealDataList().isEmpty());
        const QList<CT_SealData*> third = result->pages.at(2)->pkiDelegate->getSealDataList();
        QCOMPARE(third.size(), 2);
        // Both records for page 2 carry pageIndex 2.
        for (const CT_SealData* record : third)
            QCOMPARE(record->pageIndex, 2);
    }

    // The seal checks read files the background unpack has not reached: a
    // signature over the package's last entry (32 MB come before it) gets
    // the verdict it gets in the wholly unpacked package.
    void sealChecksReadFilesNotYetUnpacked()
    {
        OfdBuilder builder;
        builder.addDocument({pageXml(QByteArray())}, QByteArray(),
                            "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
        PackageFolder scratch;
        const QString data = scratch.path(QStringLiteral("last.dat"));
        QFile out(data);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The same bytes as the package's last entry go into a scratch file, and the check value
        // stored in the signature is taken from this copy.
        out.write(kUnreadData);
        out.close();
        const QByteArray digest = Stampel().DigestFile(data, 0);
        builder.add("Doc_0/Signs/Signatures.xml",
                    OfdBuilder::xml("Signatures", "<ofd:Signature ID=\"1\" Type=\"Sign\" "
                                                  "BaseLoc=\"Sign_0/Signature.xml\"/>"));
        builder.add("Doc_0/Signs/Sign_0/Signature.xml",
                    OfdBuilder::xml("Signature", "<ofd:SignedInfo><ofd:References CheckMethod=\"SM3\">"
                                                 "<ofd:Reference FileRef=\"" + kUnreadEntry.toUtf8() + "\">"
                                                 "<ofd:CheckValue>" + digest + "</ofd:CheckValue></ofd:Reference>"
                                                 "</ofd:References><ofd:StampAnnot ID=\"1\" PageRef=\"1\" "
                                                 "Boundary=\"1 1 9 9\"/></ofd:SignedInfo>"));
        // 32 MB placed before the last entry keep the unpack behind while the seals are checked.
        builder.addEntry({"Doc_0/Big.dat", QByteArray(32 << 20, 'x'), false});
        builder.add(kUnreadEntry.mid(1).toUtf8(), kUnreadData);
        const QString package = scratch.write(builder);
        const auto result = loadPackage(package);
        QCOMPARE(result->events.last(), QStringLiteral("checked"));
        const QList<CT_SealData*> loaded = result->pages.first()->pkiDelegate->getSealDataList();
        QCOMPARE(loaded.size(), 1);
        // The verdict is recomputed by running the collector directly on a full extraction. The
        // loaded record must match it in reason, modification flag and verifiability.
        const QString whole = scratch.path(QStringLiteral("whole"));
        const ZipTool::Result unpacked = ZipTool::extractDir(package, whole);
        QVERIFY(unpacked.ok());
        OFDParser parser(whole + QStringLiteral("/OFD.xml"), unpacked.entries);
        const std::unique_ptr<OFD> ofd = parser.takeData();
        QVERIFY(ofd);
        const Document* document = ofd->getDocuments().first();
        RdSealCollector collector(document, document->getSignatures());
        RdPkiDelegate seals;
        QVERIFY(collector.checkAll());
        // PageRef 1 is a page number and resolves to index 0, so the record is taken for page 0.
        collector.takeRecords(0, &seals);
        QCOMPARE(seals.getSealDataList().size(), 1);
        const CT_SealData* want = seals.getSealDataList().first();
        QCOMPARE(loaded.first()->unverifiedReason, want->unverifiedReason);
        // The reason is not empty, so the comparison above is between two actual reasons rather
        // than two empty strings.
        QVERIFY(!want->unverifiedReason.isEmpty());
        QCOMPARE(loaded.first()->docModified, want->docModified);
        QCOMPARE(loaded.first()->unverifiable, want->unverifiable);
    }

    // Objects come in document order, template layers first, nested blocks in place.
    void documentOrder()
    {
        OfdBuilder builder;
        const QByteArray path = "<ofd:PathObject ID=\"%1\" Boundary=\"0 0 10 10\"><ofd:AbbreviatedData>M 0 0 L 1 1"
                                "</ofd:AbbreviatedData></ofd:PathObject>";
        const QByteArray text = "<ofd:TextObject ID=\"%1\" Boundary=\"0 0 10 10\" Size=\"3\">"
                                "<ofd:TextCode X=\"0\" Y=\"3\">A</ofd:TextCode></ofd:TextObject>";
        const QByteArray image = "<ofd:ImageObject ID=\"%1\" Boundary=\"0 0 10 10\" ResourceID=\"99\"/>";
        builder.addDocument({pageXml(QByteArray(path).replace("%1", "10") + QByteArray(text).replace("%1", "11")
                                         + "<ofd:PageBlock ID=\"12\">" + QByteArray(image).replace("%1", "13")
                                         + QByteArray(text).replace("%1", "14") + "</ofd:PageBlock>"
                                         + QByteArray(path).replace("%1", "15"),
                                     "<ofd:Template TemplateID=\"5\"/>")},
                            "<ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>");
        builder.add("Doc_0/Tpls/Tpl_0/Content.xml", pageXml(QByteArray(text).replace("%1", "20")));
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        QCOMPARE(result->records.size(), 1);
        // The expected order is template text 20, then path 10, text 11, the block's image 13 and
        // text 14, and path 15. The numbers give Text as 0, Path as 1 and Image as 2.
        QCOMPARE(types(result->records.first()), QStringLiteral("0 1 0 2 0 1"));
    }

    void objectCap()
    {
        QByteArray layer;
        const QByteArray path = "<ofd:PathObject ID=\"1\" Boundary=\"0 0 1 1\"/>";
        // Three objects over the cap; the records must stop at the cap exactly.
        for (int i = 0; i < RdPageConverter::kMaxObjectsPerPage + 3; ++i)
            layer += path;
        OfdBuilder builder;
        builder.addDocument({pageXml(QByteArray())});
        // Stored, so the package stays within the unpacker's expansion limit.
        builder.addEntry({"Doc_0/Pages/Page_0/Content.xml", pageXml(layer), false, false});
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        QCOMPARE(result->records.size(), 1);
        QCOMPARE(result->records.first().size(), RdPageConverter::kMaxObjectsPerPage);
    }

    // ---- Composite objects ----
    // A unit that draws a path and itself twice: the page's object count
    // bounds the tree the block depth alone would let grow to 2^64.
    void unitsDrawingThemselvesStayBounded()
    {
        OfdBuilder builder;
        // Object 3 draws unit 2, whose content is a path and object 3 twice, so each level doubles
        // the count.
        const QByteArray self = "<ofd:CompositeObject ID=\"3\" Boundary=\"0 0 1 1\" ResourceID=\"2\"/>";
        builder.addDocument({pageXml(self)}, "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
        builder.add("Doc_0/DocumentRes.xml",
                    OfdBuilder::xml("Res", "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"2\">"
                                           "<ofd:Content><ofd:PathObject ID=\"4\" Boundary=\"0 0 1 1\">"
                                           "<ofd:AbbreviatedData>M 0 0 L 1 1</ofd:AbbreviatedData></ofd:PathObject>"
                                           + self + self
                                           + "</ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>"));
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        QCOMPARE(result->records.size(), 1);
        // Nearly every path drawn came with two composite objects of its own;
        // those at the depth bound draw nothing but count.
        const int paths = result->records.first().size();
        // Each path drawn sits beside two counted composite objects, so paths make up about a
        // third of the cap. The lower bound of a quarter and the 64 of slack allow for the objects
        // at the depth bound.
        QVERIFY2(paths > RdPageConverter::kMaxObjectsPerPage / 4 && paths <= RdPageConverter::kMaxObjectsPerPage / 3 + 64,
                 qPrintable(QString::number(paths)));
    }
    // ---- end of composite objects ----

    void images_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QSize>("want");
        // Boundary 10 × 5 mm with CTM 10 0 0 5 draws the picture at 37.8 × 18.9 px, so a 400 × 200
        // PNG decodes to 38 × 19. The composite row reaches the same size through its 0.1 scale.
        const QByteArray image = "<ofd:ImageObject ID=\"10\" Boundary=\"5 5 10 5\" ResourceID=\"3\""
                                 " CTM=\"10 0 0 5 0 0\"/>";
        QTest::newRow("decoded at drawn size") << TestPictures::png(QSize(400, 200)) << image << QSize(38, 19);
        // A header claiming 100,000 × 100,000 pixels is refused; the record remains, with a null
        // image.
        QTest::newRow("huge header refused") << TestPictures::declaring(100000, 100000) << image << QSize();
        QTest::newRow("not an image") << QByteArray("garbage") << image << QSize();
        QTest::newRow("missing file") << QByteArray() << image << QSize();
        // The unit draws the picture over 100 x 50 mm.
        QTest::newRow("decoded at drawn size in a composite object")
            << TestPictures::png(QSize(400, 200))
            << QByteArray("<ofd:CompositeObject ID=\"11\" Boundary=\"5 5 10 5\" CTM=\"0.1 0 0 0.1 0 0\""
                          " ResourceID=\"4\"/>")
            << QSize(38, 19);
    }
    void images()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, object);
        QFETCH(QSize, want);
        OfdBuilder builder;
        builder.addDocument({pageXml(object)}, "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
        builder.add("Doc_0/DocumentRes.xml",
                    OfdBuilder::xml("Res", "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\">"
                                           "<ofd:MediaFile>pic.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>"
                                           "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"4\"><ofd:Content>"
                                           "<ofd:ImageObject ID=\"12\" Boundary=\"0 0 100 50\" CTM=\"100 0 0 50 0 0\""
                                           " ResourceID=\"3\"/></ofd:Content></ofd:CompositeGraphicUnit>"
                                           "</ofd:CompositeGraphicUnits>",
                                    "BaseLoc=\"Res\""));
        // With no file, the media entry points at nothing in the package.
        if (!file.isNull())
            builder.add("Doc_0/Res/pic.png", file);
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        QCOMPARE(result->records.size(), 1);
        // value(0) gives null when no record was made, which the QVERIFY then catches.
        const OfdDrawData* record = result->records.first().value(0);
        QVERIFY(record);
        QCOMPARE(record->type, int(OfdDrawData::Image));
        QCOMPARE(record->image.isNull(), !want.isValid());
        if (want.isValid())
            QCOMPARE(record->image.size(), want);
    }

    // Each picture is decoded at its drawn size until the page's pixel
    // budget is spent; the pictures after that stay empty.
    void imagePixelBudget()
    {
        OfdBuilder builder;
        QByteArray objects;
        // Three pictures, each drawn over 1000 × 1000 mm from one 64 × 64 PNG. Decoded at drawn
        // size, each is 3780 × 3780 = 14,288,400 pixels.
        for (int i = 0; i < 3; ++i)
            objects += "<ofd:ImageObject ID=\"" + QByteArray::number(10 + i) + "\" Boundary=\"0 0 1000 1000\" ResourceID=\"3\"/>";
        builder.addDocument({pageXml(objects)}, "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
        builder.add("Doc_0/DocumentRes.xml",
                    OfdBuilder::xml("Res", "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\">"
                                           "<ofd:MediaFile>pic.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                    "BaseLoc=\"Res\""));
        builder.add("Doc_0/Res/pic.png", TestPictures::png(QSize(64, 64)));
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        const QList<OfdDrawData*> records = result->records.value(0);
        QCOMPARE(records.size(), 3);
        // 1000 mm is 3780 pixels: two such pictures fit the budget, a third does not.
        const QSize side(3780, 3780);
        QCOMPARE(records.at(0)->image.size(), side);
        QCOMPARE(records.at(1)->image.size(), side);
        QVERIFY(records.at(2)->image.isNull());
    }

    void pageArea()
    {
        OfdBuilder builder;
        builder.addDocument({pageXml(QByteArray(), "<ofd:Area><ofd:PhysicalBox>0 0 100 50</ofd:PhysicalBox></ofd:Area>"),
                             pageXml(QByteArray())});
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        QCOMPARE(result->pages.size(), 2);
        // A 100 × 50 mm physical box is 378 × 189 px. A page without an Area keeps the default 794
        // × 1123.
        QCOMPARE(result->pages.at(0)->size, QSizeF(378, 189));
        QCOMPARE(result->pages.at(1)->size, QSizeF(794, 1123));
    }

    void pageRefResolution_data()
    {
        QTest::addColumn<int>("pageRef");
        QTest::addColumn<int>("want");
        // Pages have IDs 1000, 1001, 1002.
        QTest::newRow("ID") << 1001 << 1;
        QTest::newRow("page number") << 3 << 2;
        QTest::newRow("zero") << 0 << -1;
        QTest::newRow("past the end") << 4 << -1;
        QTest::newRow("negative") << -1 << -1;
    }
    void pageRefResolution()
    {
        QFETCH(int, pageRef);
        QFETCH(int, want);
        PackageFolder folder;
        const auto loaded = loadPackage(folder.write(pages(3)));
        QCOMPARE(RdSealCollector::resolvePageRef(loaded->ofd->getDocuments().first(), pageRef), want);
    }
};

QTEST_MAIN(TestLoader)
#include "tst_loader.moc"
