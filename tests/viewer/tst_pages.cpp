#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdOfdPageItem.h"
#include "RdPageConverter.h"
#include "RdPagePipeline.h"
#include "RdPageSource.h"
#include "RdPageWindow.h"
#include "UnitTool.h"
#include "ViewerTestSupport.h"

#include "Lexifold.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <mutex>

namespace {

const int kPageCount = 12;

// Page i: a blue bar whose width grows with i, a red rule and the page's
// number in text, so no two pages draw the same.
QByteArray numberedPage(int i)
{
    const QByteArray n = QByteArray::number(i);
    const QByteArray width = QByteArray::number(20 + 10 * i);
    return pageXml("<ofd:PathObject ID=\"10\" Boundary=\"20 20 " + width + " 30\" Fill=\"true\" Stroke=\"false\">"
                   "<ofd:FillColor Value=\"0 0 255\"/><ofd:AbbreviatedData>M 0 0 L " + width + " 0 L " + width
                   + " 30 L 0 30 C</ofd:AbbreviatedData></ofd:PathObject>"
                     "<ofd:PathObject ID=\"11\" Boundary=\"20 100 100 1\" LineWidth=\"1\">"
                     "<ofd:StrokeColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0.5 L 100 0.5"
                     "</ofd:AbbreviatedData></ofd:PathObject>"
                     "<ofd:TextObject ID=\"12\" Boundary=\"20 140 150 15\" Font=\"2\" Size=\"10\">"
                     "<ofd:TextCode X=\"0\" Y=\"10\">页 " + n + "</ofd:TextCode></ofd:TextObject>");
}

OfdBuilder numberedPages()
{
    OfdBuilder builder;
    QList<QByteArray> list;
    for (int i = 0; i < kPageCount; ++i)
        list << numberedPage(i);
    builder.addDocument(list, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\""
                                       " FamilyName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>"));
    return builder;
}

// Pages each drawing a picture of 512 x 512 pixels at 100 x 100 mm.
OfdBuilder picturePages(int count)
{
    OfdBuilder builder;
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i)
        list << pageXml("<ofd:ImageObject ID=\"11\" ResourceID=\"3\" Boundary=\"10 10 100 100\""
                        " CTM=\"100 0 0 100 0 0\"/>");
    builder.addDocument(list, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\">"
                                "<ofd:MediaFile>picture.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                "BaseLoc=\"Res\""));
    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    builder.add("Doc_0/Res/picture.png", png);
    return builder;
}

QList<Page*> pagesOf(const LoadResult& result)
{
    return result.ofd->getDocuments().first()->getPages();
}

RdOfdPageItem* ofdPage(const RdDocView& view, int page)
{
    return dynamic_cast<RdOfdPageItem*>(view.docScene()->pageItem(page));
}

QString types(const QList<OfdDrawData*>& records)
{
    QString out;
    for (const OfdDrawData* record : records)
        out += QString::number(record->type);
    return out;
}

} // namespace

class TestPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void windowKeeps_data()
    {
        QTest::addColumn<int>("reach");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("kept");
        QTest::newRow("shown") << 2 << 10 << 12 << 11 << true;
        QTest::newRow("reach before the first") << 2 << 10 << 12 << 8 << true;
        QTest::newRow("one beyond the reach before") << 2 << 10 << 12 << 7 << false;
        QTest::newRow("reach after the last") << 2 << 10 << 12 << 14 << true;
        QTest::newRow("one beyond the reach after") << 2 << 10 << 12 << 15 << false;
        QTest::newRow("no reach: the shown page") << 0 << 5 << 5 << 5 << true;
        QTest::newRow("no reach: its neighbour") << 0 << 5 << 5 << 6 << false;
        QTest::newRow("shown given backwards") << 1 << 12 << 10 << 9 << true;
        QTest::newRow("negative reach counts as none") << -3 << 5 << 5 << 4 << false;
        QTest::newRow("at the start") << 3 << 0 << 0 << 3 << true;
        QTest::newRow("after the start's reach") << 3 << 0 << 0 << 4 << false;
    }

    // The pages shown and those within reach keep their records, whatever
    // the order the shown ends come in.
    void windowKeeps()
    {
        QFETCH(int, reach);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, page);
        QFETCH(bool, kept);
        RdPageWindow window(reach);
        window.show(first, last);
        QCOMPARE(window.keeps(page), kept);
        QCOMPARE(window.built(page), kept);
        QCOMPARE(window.holding(), kept ? 1 : 0);
    }

    // Moving the pages shown gives back exactly the pages holding records
    // that fell out of reach, once each, in page order.
    void windowGivesBackWhatLeavesReach()
    {
        RdPageWindow window(1);
        for (int page : {0, 1})
            QVERIFY(window.built(page));
        QVERIFY2(!window.built(2), "beyond the reach of the start");
        QCOMPARE(window.show(1, 1), QList<int>());
        QVERIFY(window.built(2));
        QCOMPARE(window.show(3, 4), (QList<int>{0, 1}));
        // Given back once.
        QCOMPARE(window.show(3, 4), QList<int>());
        QCOMPARE(window.holding(), 1);
        QCOMPARE(window.show(9, 9), QList<int>{2});
        QCOMPARE(window.holding(), 0);
    }

    // The pipeline hands out every page's records in order, with one thread
    // or several, the same records a converter makes, and gives the parsed
    // content back after each page. Pages not to be converted come without
    // records, read: their area is known without reading them again.
    void pipelineHandsOutEveryPage_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("oddConverted");
        QTest::newRow("one thread") << 1 << true;
        QTest::newRow("three threads") << 3 << true;
        QTest::newRow("odd pages not converted, one thread") << 1 << false;
        QTest::newRow("odd pages not converted, three threads") << 3 << false;
    }

    void pipelineHandsOutEveryPage()
    {
        QFETCH(int, threads);
        QFETCH(bool, oddConverted);
        PackageFolder folder;
        QString tempPath;
        // Not loaded: no page was read yet.
        const QSharedPointer<OFD> ofd = RdParseOfd::unzipFile(folder.write(numberedPages()), tempPath);
        QVERIFY(ofd);
        const Document* document = ofd->getDocuments().first();
        const QList<Page*> pages = document->getPages();
        const RdPageConverter converter(document);
        const auto converted = [oddConverted](int page) { return oddConverted || page % 2 == 0; };
        RdPagePipeline pipeline(document, threads, converted);
        for (int i = 0; i < pages.size(); ++i) {
            const QList<OfdDrawData*> taken = pipeline.take(i);
            if (!converted(i)) {
                QVERIFY(taken.isEmpty());
                continue;
            }
            const QList<OfdDrawData*> direct = RdPageSource::convert(converter, pages.at(i));
            QCOMPARE(types(taken), types(direct));
            QCOMPARE(taken.at(0)->rect, direct.at(0)->rect);
            qDeleteAll(taken);
            qDeleteAll(direct);
        }
        for (const Page* page : pages) {
            QVERIFY(!page->hasContent());
            page->getArea();
            QVERIFY2(!page->hasContent(), "the area was known without reading the page again");
        }
    }

    // Pictures decoded on the pipeline's threads together stay within its
    // budget: a decoding waits for room, and one larger than the budget
    // waits until it is alone. Every picture is drawn.
    void pipelinePicturesShareABudget_data()
    {
        // What one picture reserves: 32 bits a pixel, decoded and scaled.
        const qint64 picture = 4 * (512 * 512 + qint64(UnitTool::mmToPixel(100)) * UnitTool::mmToPixel(100));
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<qint64>("peak");
        QTest::newRow("room for two") << 2 * picture + picture / 2 << 2 * picture;
        QTest::newRow("room for one") << picture << picture;
        QTest::newRow("less than one") << picture / 2 << picture / 2;
    }
    void pipelinePicturesShareABudget()
    {
        QFETCH(qint64, budget);
        QFETCH(qint64, peak);
        PackageFolder folder;
        const std::unique_ptr<LoadResult> loaded = loadPackage(folder.write(picturePages(12)));
        QVERIFY(loaded->ofd);
        RdPagePipeline pipeline(loaded->ofd->getDocuments().first(), 4, {}, budget);
        for (int i = 0; i < 12; ++i) {
            const QList<OfdDrawData*> records = pipeline.take(i);
            QCOMPARE(records.size(), 1);
            QVERIFY2(!records.first()->image.isNull(), qPrintable(QString::number(i)));
            qDeleteAll(records);
        }
        QVERIFY2(pipeline.picturePeak() <= peak && pipeline.picturePeak() > 0,
                 qPrintable(QString::number(pipeline.picturePeak())));
    }

    // A pipeline that goes before its pages are taken stops its workers and
    // frees what they made.
    void pipelineGoesBeforeItsPagesAreTaken()
    {
        PackageFolder folder;
        const std::unique_ptr<LoadResult> loaded = loadPackage(folder.write(numberedPages()));
        QVERIFY(loaded->ofd);
        auto pipeline = std::make_unique<RdPagePipeline>(loaded->ofd->getDocuments().first(), 2);
        qDeleteAll(pipeline->take(0));
        pipeline.reset();
    }

    // Pages its receiver has not taken hold the load back at
    // kPagesInFlight; each page taken lets one more come, and deleting the
    // loader ends a load that waits.
    void loaderWaitsWhileItsReceiverIsBehind()
    {
        const int inFlight = int(RdParseOfd::kPagesInFlight);
        OfdBuilder builder;
        QList<QByteArray> list;
        for (int i = 0; i < inFlight + 3; ++i)
            list << pageXml(QByteArray());
        builder.addDocument(list);
        PackageFolder folder;
        const QString package = folder.write(builder);
        auto* loader = new RdParseOfd;
        std::mutex lock;
        QList<PageInfo*> sent;
        const auto sentCount = [&] {
            const std::lock_guard<std::mutex> guard(lock);
            return sent.size();
        };
        connect(
            loader, &RdParseOfd::sigPageFinish, loader,
            [&](PageInfo* page, QList<OfdDrawData*> records) {
                qDeleteAll(records);
                const std::lock_guard<std::mutex> guard(lock);
                sent << page;
            },
            Qt::DirectConnection);
        loader->startParse(package);
        QVERIFY(QTest::qWaitFor([&] { return sentCount() == inFlight; }, 60000));
        QTest::qWait(100);
        QCOMPARE(sentCount(), inFlight);
        PageInfo* first = sent.first();
        loader->taken(first);
        QVERIFY(QTest::qWaitFor([&] { return sentCount() == inFlight + 1; }, 60000));
        delete first->pkiDelegate;
        delete first;
        delete loader;
        QCOMPARE(sentCount(), inFlight + 1);
    }

    // Pages the loader was told not to convert come without records and
    // draw the same as pages that came with theirs, also pages in reach of
    // those shown (the view moved after the loader chose).
    void pagesWithoutRecordsDrawTheSame_data()
    {
        QTest::addColumn<bool>("anyConverted");
        QTest::newRow("the pages the scene keeps converted") << true;
        QTest::newRow("no page converted") << false;
    }

    void pagesWithoutRecordsDrawTheSame()
    {
        QFETCH(bool, anyConverted);
        PackageFolder folder;
        RdDocView view;
        view.resize(500, 400);
        const std::function<bool(int)> kept = view.docScene()->recordsKept();
        const std::unique_ptr<LoadResult> loaded = loadPackage(
            folder.write(numberedPages()), [anyConverted, kept](int page) { return anyConverted && kept(page); });
        QVERIFY(loaded->ofd);
        QCOMPARE(loaded->pages.size(), kPageCount);
        const std::unique_ptr<LoadResult> reference = loadPackage(folder.write(numberedPages(), "copy.ofd"));
        RdDocScene all;
        view.docScene()->setDocument(loaded->ofd);
        for (int i = 0; i < kPageCount; ++i) {
            QCOMPARE(loaded->records.at(i).isEmpty(), !anyConverted || i > RdPageWindow::kReach);
            view.addOfdPage(loaded->pages.at(i)->size, loaded->takeRecords(i));
            all.addOfdPage(reference->pages.at(i)->size, reference->takeRecords(i));
        }
        view.show();
        QApplication::processEvents();
        QVERIFY(ofdPage(view, 0)->holdsRecords());
        for (int i = 0; i < kPageCount; ++i)
            QCOMPARE(view.renderPage(i), all.renderPage(i));
    }

    // A page scrolled far away gives its records and its parsed content
    // back; scrolled back, or rendered meanwhile, it draws the same pixels
    // from records built again from the package.
    void scrolledAwayAndBackDrawsTheSame()
    {
        PackageFolder folder;
        const std::unique_ptr<LoadResult> loaded = loadPackage(folder.write(numberedPages()));
        QVERIFY(loaded->ofd);
        QCOMPARE(loaded->pages.size(), kPageCount);
        const std::unique_ptr<LoadResult> reference = loadPackage(folder.write(numberedPages(), "copy.ofd"));
        RdDocScene kept;
        RdDocView view;
        view.resize(500, 400);
        view.docScene()->setDocument(loaded->ofd);
        for (int i = 0; i < kPageCount; ++i) {
            view.addOfdPage(loaded->pages.at(i)->size, loaded->takeRecords(i));
            kept.addOfdPage(reference->pages.at(i)->size, reference->takeRecords(i));
        }
        view.show();
        QApplication::processEvents();
        const QList<Page*> pages = pagesOf(*loaded);
        QVERIFY(ofdPage(view, 0)->holdsRecords());
        QVERIFY2(!ofdPage(view, kPageCount - 1)->holdsRecords(), "far from the start when it came");
        for (const Page* page : pages)
            QVERIFY(!page->hasContent());
        const QImage first = view.renderPage(0);
        QCOMPARE(first, kept.renderPage(0));
        // Built from the package.
        QCOMPARE(view.renderPage(kPageCount - 1), kept.renderPage(kPageCount - 1));
        for (int page = 4; page < kPageCount; ++page)
            QVERIFY2(!ofdPage(view, page)->holdsRecords(), "rendered, then given back with its neighbours");

        view.scrollToPage(kPageCount - 1);
        QApplication::processEvents();
        QVERIFY(!ofdPage(view, 0)->holdsRecords());
        QVERIFY2(ofdPage(view, kPageCount - 1)->holdsRecords(), "shown, it keeps what it built");
        QVERIFY(!pages.first()->hasContent());
        QCOMPARE(view.renderPage(5), kept.renderPage(5));
        for (int page = 0; page < kPageCount - 1 - RdPageWindow::kReach; ++page)
            QVERIFY2(!ofdPage(view, page)->holdsRecords(), "out of reach after the pictures");
        QCOMPARE(view.renderPage(0), first);
        QVERIFY(!ofdPage(view, 0)->holdsRecords());

        view.scrollToPage(0);
        QApplication::processEvents();
        view.viewport()->repaint();
        QVERIFY(ofdPage(view, 0)->holdsRecords());
        QVERIFY(!ofdPage(view, kPageCount - 1)->holdsRecords());
        QCOMPARE(view.renderPage(0), first);
        QVERIFY(view.docScene()->pageWindow().holding() <= 2 * RdPageWindow::kReach + 2);

        // The records come from the package's files: a page whose content
        // file went draws white.
        QVERIFY(QFile::remove(pages.at(8)->getBaseLoc().getPath()));
        const QImage gone = view.renderPage(8);
        QVERIFY(gone != kept.renderPage(8));
        QImage white(gone.size(), gone.format());
        white.fill(Qt::white);
        QCOMPARE(gone, white);
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
