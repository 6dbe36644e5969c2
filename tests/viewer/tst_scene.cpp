/*
 * Exercises the document viewer's scene and view through Qt Test: how pages are stacked and
 * placed, how a y coordinate maps to a page, scrolling under zoom, the zoom signals from the
 * wheel, the seal stamping flow, seal clicks and highlights, and how OFD page items keep their
 * draw records. The helpers in the anonymous namespace build filled images, seal picture files,
 * scenes with pages, and a shown view of 500 x 400 pixels. Tests that map mouse or scroll
 * positions need that view shown and its events processed first. Each slot builds its own scene or
 * view, so no state passes from one test to the next.
 */
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdOfdPageItem.h"
#include "RdSealItem.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// Returns a picture of one colour in ARGB32, so that alpha is kept when it is saved or compared.
QImage filled(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A red picture of that size in the folder.
QString writePicture(const QTemporaryDir& dir, const QSize& size)
{
    // Returns an empty path when saving fails, and each caller checks for that before stamping
    // with it. Every call writes seal.png, so a second call in the same folder overwrites the
    // first picture.
    const QString path = dir.filePath(QStringLiteral("seal.png"));
    return filled(size, Qt::red).save(path) ? path : QString();
}

// Adds one OFD page per height, all of the same width and with no draw records, so the stacking
// tests can predict every page top as a running sum of the heights.
void addPages(RdDocScene* scene, const QList<int>& heights, int width = 100)
{
    for (int height : heights)
        scene->addOfdPage(QSizeF(width, height), {});
}

// A view of the given size, shown, with pages of 400 x 600 pixels.
std::unique_ptr<RdDocView> shownView(int pages)
{
    // 400-wide pages fit inside the 500-wide view, so only the vertical scroll bar moves in the
    // scrolling tests.
    auto view = std::make_unique<RdDocView>();
    view->resize(500, 400);
    for (int i = 0; i < pages; ++i)
        view->addOfdPage(QSizeF(400, 600), {});
    view->show();
    // Lets the show and layout events run before the view is returned, so mapFromScene and the
    // scroll bar ranges hold real values when the test starts.
    QApplication::processEvents();
    return view;
}

// Presses and releases at one viewport point mapped from scene coordinates, so the release lands
// on the same item as the press.
void release(RdDocView* view, const QPointF& scenePoint, Qt::MouseButton button)
{
    const QPoint at = view->mapFromScene(scenePoint);
    QTest::mousePress(view->viewport(), button, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, at);
}

} // namespace

// Each private slot is a test case. Slots ending in _data supply the rows that the slot of the
// same name fetches with QFETCH.
class TestScene : public QObject
{
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at test locations, so nothing the viewer writes reaches the
    // user's real settings or data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // With heights 100, 200 and 100, each page top is the sum of the heights above it, giving 0,
    // 100 and 300. Pages of equal width share one x.
    void stacking()
    {
        RdDocScene scene;
        addPages(&scene, {100, 200, 100});
        QApplication::processEvents();
        // Positions are read after processEvents, so any layout that runs later in the event loop
        // has already taken effect.
        QCOMPARE(scene.pageItem(0)->pos().y(), 0.0);
        QCOMPARE(scene.pageItem(1)->pos().y(), 100.0);
        QCOMPARE(scene.pageItem(2)->pos().y(), 300.0);
        QCOMPARE(scene.pageItem(0)->pos().x(), scene.pageItem(2)->pos().x());
    }

    // Pages are placed once as they come, centred on x = 0; a wide page
    // widens the scene rectangle and moves no other page.
    void placesEachPageOnce()
    {
        // Pages are positioned as soon as they are added, with no event processing in between.
        RdDocScene scene;
        addPages(&scene, {100, 200});
        // A page 367 wide is expected at x = -183, which is half the width with the .5 dropped.
        // The two 100-wide pages keep x = -50.
        scene.addOfdPage(QSizeF(367, 260), {});
        QCOMPARE(scene.pageItem(0)->pos(), QPointF(-50, 0));
        QCOMPARE(scene.pageItem(1)->pos(), QPointF(-50, 100));
        QCOMPARE(scene.pageItem(2)->pos(), QPointF(-183, 300));
        // The scene rectangle spans the widest page and the summed heights: 100 + 200 + 260 = 560.
        QCOMPARE(scene.sceneRect(), QRectF(-183, 0, 367, 560));
        // Running the event loop afterwards must not move any page that was already placed.
        QApplication::processEvents();
        QCOMPARE(scene.pageItem(0)->pos(), QPointF(-50, 0));
    }

    // The pages are 100, 200 and 100 high, so they occupy y ranges [0,100), [100,300) and
    // [300,400). A top edge belongs to the page that starts there.
    void pageIndexAt_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("want");
        QTest::newRow("first page") << 0.0 << 0;
        QTest::newRow("top edge of the second") << 100.0 << 1;
        QTest::newRow("inside the third") << 399.5 << 2;
        // A y outside every page returns the current page, which stays 0 in this test because
        // nothing has scrolled.
        QTest::newRow("below the last keeps the current") << 900.0 << 0;
        QTest::newRow("above the first keeps the current") << -10.0 << 0;
    }
    void pageIndexAt()
    {
        QFETCH(double, y);
        QFETCH(int, want);
        RdDocScene scene;
        addPages(&scene, {100, 200, 100});
        QApplication::processEvents();
        QCOMPARE(scene.pageIndexAt(y), want);
        // An out-of-range page index gives a top of 0, and asking for it does not change the
        // current page.
        QCOMPARE(scene.pageTop(5), 0.0);
        QCOMPARE(scene.currentPage(), 0);
        // Rendering a negative page index yields a null image rather than failing.
        QCOMPARE(scene.renderPage(-1).isNull(), true);
    }

    // Jumping to a page and following the scroll map through the view's zoom.
    void scrollingHonoursZoom_data()
    {
        // 1.33 makes scene and viewport pixels line up unevenly, which checks that page tops
        // survive rounding.
        QTest::addColumn<double>("zoom");
        QTest::newRow("actual size") << 1.0;
        QTest::newRow("zoomed in") << 2.0;
        QTest::newRow("zoomed out") << 0.5;
        QTest::newRow("odd zoom") << 1.33;
    }
    // There are six pages of height 600, so page 3 starts at scene y 1800. One viewport pixel
    // spans 1/zoom scene units, and that is the tolerance allowed.
    void scrollingHonoursZoom()
    {
        QFETCH(double, zoom);
        const auto view = shownView(6);
        view->setScale(zoom);
        QApplication::processEvents();
        // scrollToPage scrolls the top of the page to the top of the viewport and makes that page
        // current.
        view->scrollToPage(3);
        QCOMPARE(view->docScene()->currentPage(), 3);
        QVERIFY(std::abs(view->mapToScene(QPoint(0, 0)).y() - 1800) <= 1.0 / zoom);

        // The spy is attached only after the jump, so it counts only the move the scroll bar
        // makes.
        QSignalSpy changes(view.get(), &RdDocView::sigScrollChange);
        QScrollBar* bar = view->verticalScrollBar();
        // The scroll bar counts viewport pixels. Moving up by 300 * zoom pixels is half a page in
        // scene units, which takes the top from y 1800 to 1500, inside page 2. That must emit
        // exactly one change carrying 2.
        bar->setValue(bar->value() - int(300 * zoom));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toInt(), 2);
        QCOMPARE(view->docScene()->currentPage(), 2);
    }

    // After a valid jump to page 1, requests for the indices 7 and -1, which lie past either end,
    // must leave both the scroll position and the current page as they were.
    void scrollToMissingPage()
    {
        const auto view = shownView(3);
        view->scrollToPage(1);
        const int value = view->verticalScrollBar()->value();
        view->scrollToPage(7);
        view->scrollToPage(-1);
        QCOMPARE(view->verticalScrollBar()->value(), value);
        QCOMPARE(view->docScene()->currentPage(), 1);
    }

    // setScale sets an absolute scale rather than multiplying the current one. After 1.5 and then
    // 2.0, the transform holds 2.0 and not 3.0.
    void setScaleReplaces()
    {
        RdDocView view;
        view.setScale(1.5);
        view.setScale(2.0);
        QCOMPARE(view.transform().m11(), 2.0);
        QCOMPARE(view.scale(), 2.0);
    }

    // Each row gives the vertical wheel delta, whether Ctrl is held, and how many zoom-in and
    // zoom-out signals are expected.
    void wheel_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("control");
        QTest::addColumn<int>("zoomIn");
        QTest::addColumn<int>("zoomOut");
        QTest::newRow("ctrl up") << 120 << true << 1 << 0;
        QTest::newRow("ctrl down") << -120 << true << 0 << 1;
        // With Ctrl held, a zero delta counts as zooming out, so only a positive delta zooms in.
        QTest::newRow("ctrl no delta") << 0 << true << 0 << 1;
        QTest::newRow("plain wheel scrolls") << -120 << false << 0 << 0;
    }
    // The event goes straight to the viewport. A wheel without Ctrl must emit neither zoom signal.
    void wheel()
    {
        QFETCH(int, delta);
        QFETCH(bool, control);
        QFETCH(int, zoomIn);
        QFETCH(int, zoomOut);
        const auto view = shownView(3);
        QSignalSpy in(view.get(), &RdDocView::sigZoomIn);
        QSignalSpy out(view.get(), &RdDocView::sigZoomOut);
        const QPointF at(50, 50);
        // The position is local to the viewport, the global point is mapped from it, and the delta
        // lies on the vertical axis only.
        QWheelEvent event(at, view->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          control ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
        QCOMPARE(in.count(), zoomIn);
        QCOMPARE(out.count(), zoomOut);
    }

    // A left release places the seal half a picture up and left of the
    // click; the other pages leave the mode at once and the scene reports
    // the click 100 ms later. A failed signing takes the seal away again.
    void stampFlow()
    {
        QTemporaryDir dir;
        // A 41-pixel picture has an odd size, which tests how half of it is rounded when the seal
        // is placed.
        const QString picture = writePicture(dir, QSize(41, 41));
        QVERIFY(!picture.isEmpty());
        const auto view = shownView(3);
        RdDocScene* scene = view->docScene();
        view->scrollToPage(1);
        QSignalSpy finished(view.get(), &RdDocView::sigStampFinish);
        // Starting a stamp puts every page into stamp mode. The 7 is the index the placed seal
        // will carry.
        view->startStamp(picture, 7);
        for (int i = 0; i < 3; ++i)
            QVERIFY(scene->pageItem(i)->isStampMode());

        RdPageItem* page = scene->pageItem(1);
        // The left release is at page coordinates (100, 100) on page 1.
        release(view.get(), page->mapToScene(QPointF(100, 100)), Qt::LeftButton);
        QCOMPARE(page->sealItems().size(), 1);
        const RdSealItem* seal = page->sealItems().first();
        // The seal's top-left is the click minus half the picture: 100 - 20 = 80, using the
        // integer half of 41.
        QCOMPARE(seal->pos(), QPointF(80, 80));
        QCOMPARE(seal->index(), 7);
        QCOMPARE(seal->imageWidth(), 41);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!scene->pageItem(i)->isStampMode());
        QCOMPARE(finished.count(), 0);
        // The finish signal has not arrived at the moment of release and does arrive once the
        // event loop runs. It carries the page index and the click point in page coordinates.
        QVERIFY(finished.wait(1000));
        QCOMPARE(finished.first().at(0).toInt(), 1);
        QCOMPARE(finished.first().at(1).toPointF(), QPointF(100, 100));

        // Removing the placed seal succeeds once. A second call, or a call for a page that does
        // not exist, returns false.
        QVERIFY(scene->removePlacedSeal(1));
        QVERIFY(page->sealItems().isEmpty());
        QVERIFY(!scene->removePlacedSeal(1));
        QVERIFY(!scene->removePlacedSeal(9));
    }

    // A right release leaves stamp mode on every page without placing a seal.
    void rightReleaseCancels()
    {
        QTemporaryDir dir;
        const QString picture = writePicture(dir, QSize(20, 20));
        QVERIFY(!picture.isEmpty());
        const auto view = shownView(2);
        RdDocScene* scene = view->docScene();
        QSignalSpy finished(view.get(), &RdDocView::sigStampFinish);
        view->startStamp(picture, 1);
        // The right release is on page 0.
        release(view.get(), scene->pageItem(0)->mapToScene(QPointF(50, 50)), Qt::RightButton);
        QVERIFY(!scene->pageItem(0)->isStampMode());
        QVERIFY(!scene->pageItem(1)->isStampMode());
        QVERIFY(scene->pageItem(0)->sealItems().isEmpty());
        // Waiting 150 ms, which is longer than the delay a left release has before its finish
        // signal, shows that no finish signal is queued after a cancel.
        QTest::qWait(150);
        QCOMPARE(finished.count(), 0);
    }

    // Seal clicks are reported for OFD pages and not for image pages. The press signal is expected
    // for both kinds of page.
    void sealClicks_data()
    {
        QTest::addColumn<bool>("ofd");
        QTest::addColumn<int>("want");
        QTest::newRow("OFD page") << true << 1;
        QTest::newRow("PDF page") << false << 0;
    }
    // The seal goes on page 0 with index 4, and the click lands in the middle of its 60 x 60
    // picture.
    void sealClicks()
    {
        QFETCH(bool, ofd);
        QFETCH(int, want);
        QTemporaryDir dir;
        const QString picture = writePicture(dir, QSize(60, 60));
        QVERIFY(!picture.isEmpty());
        RdDocView view;
        view.resize(500, 400);
        if (ofd)
            view.addOfdPage(QSizeF(400, 300), {});
        else
            view.addImagePage(filled(QSize(400, 300), Qt::white));
        // Only the top-left of the rectangle is used for the position. The expected bounding
        // rectangle of 60 x 60 comes from the picture, not from the 5 x 5 size given here.
        view.addSeal(QImage(picture), QRectF(20, 30, 5, 5), 0, 4);
        view.show();
        QApplication::processEvents();
        const RdSealItem* seal = view.docScene()->pageItem(0)->sealItems().first();
        QCOMPARE(seal->pos(), QPointF(20, 30));
        // The bounding rectangle starts at the item's own origin, and the item is placed by pos.
        QCOMPARE(seal->boundingRect(), QRectF(0, 0, 60, 60));
        QSignalSpy clicks(&view, &RdDocView::sigSealClicked);
        // sigSealDataWithNoRect fires on a press for either kind of page, carrying the page index.
        QSignalSpy presses(&view, &RdDocView::sigSealDataWithNoRect);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          view.mapFromScene(seal->mapToScene(QPointF(30, 30))));
        QCOMPARE(clicks.count(), want);
        // On an OFD page the click signal carries the page index 0 and the seal index 4, in that
        // order.
        if (want)
            QCOMPARE(clicks.first(), (QList<QVariant>{0, 4}));
        QCOMPARE(presses.count(), 1);
        QCOMPARE(presses.first().first().toInt(), 0);
    }

    // At most one seal is highlighted at a time. Highlighting seal 3 on page 0 clears seal 2.
    void highlights()
    {
        RdDocScene scene;
        scene.addOfdPage(QSizeF(200, 200), {});
        RdPageItem* page = scene.pageItem(0);
        RdSealItem* two = page->addSeal(filled(QSize(10, 10), Qt::red), QPointF(0, 0), 2);
        RdSealItem* three = page->addSeal(filled(QSize(10, 10), Qt::red), QPointF(20, 0), 3);
        // Seals are picked by page index and by the index given when they were added, not by their
        // order on the page.
        scene.highlightSeal(0, 2);
        scene.highlightSeal(0, 3);
        QVERIFY(!two->isHighlighted());
        QVERIFY(three->isHighlighted());
        // Highlighting the seal that is already highlighted leaves it highlighted rather than
        // toggling it.
        scene.highlightSeal(0, 3);
        QVERIFY(three->isHighlighted());
        // A page index that does not exist changes nothing, and clearSealHighlights turns off the
        // current highlight.
        scene.highlightSeal(4, 2);
        scene.clearSealHighlights();
        QVERIFY(!three->isHighlighted());
    }

    // An OFD page keeps only the draw records of types it knows. Their bounds are computed by the
    // page item itself, and no child items are created for them.
    void ofdPagesTakeTheirRecords()
    {
        RdDocScene scene;
        // The records are allocated here and handed to addOfdPage in its list. The test keeps the
        // raw pointer only to compare it against record(0).
        auto* path = new OfdDrawData;
        path->type = OfdDrawData::Path;
        path->x = 10.5;
        path->y = 20.25;
        path->rect = QRectF(0, 0, 10, 10);
        path->transform = QTransform::fromScale(2, 2);
        auto* odd = new OfdDrawData;
        // 9 is not a type the page keeps, so this record is left out of recordCount.
        odd->type = 9;
        scene.addOfdPage(QSizeF(300.4, 200.6), {path, odd});
        auto* page = static_cast<RdOfdPageItem*>(scene.pageItem(0));
        // A fractional page size is rounded to whole pixels: 300.4 becomes 300 and 200.6 becomes
        // 201.
        QCOMPARE(page->boundingRect(), QRectF(0, 0, 300, 201));
        // Only the Path record remains, at index 0, and it is the same object that was passed in.
        QCOMPARE(page->recordCount(), 1);
        QCOMPARE(page->record(0), path);
        // The transform first, then the move to (x, y).
        QCOMPARE(page->recordBounds(0), QRectF(10.5, 20.25, 20, 20));
        // The records are drawn by the page item itself rather than by child graphics items.
        QVERIFY(page->childItems().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the view tests need. The moc include provides the
// meta-object for the slots declared in this file.
QTEST_MAIN(TestScene)
#include "tst_scene.moc"
