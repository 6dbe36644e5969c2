/*
 * Qt Test cases for thumbnail items and the page that stacks them: image fitting, centred drawing,
 * vertical layout, click selection and setting the current index from code. Each test builds its
 * own page or item. The helper parents each new 160x104 item to the page's item container and then
 * appends it, so the page assigns its index and position. Only the click test shows the page
 * before sending mouse input.
 */
#include "RdThumbnailItem.h"
#include "RdThumbnailPage.h"

#include <QSignalSpy>
#include <QTest>

namespace {

RdThumbnailItem* addItem(RdThumbnailPage& page, const QImage& image = QImage())
{
    auto* item = new RdThumbnailItem(page.itemContainer());
    item->resize(160, 104);
    item->setImage(image);
    item->show();
    page.appendItems({item});
    return item;
}

} // namespace

class TestThumbnails : public QObject
{
    Q_OBJECT
private slots:
    void fitImage_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("fitted");
        // Scale is the smaller of 160/200=0.8 and 104/100=1.04, so 200x100 becomes 160x80.
        QTest::newRow("wide") << QSize(200, 100) << QSize(160, 80);
        QTest::newRow("A4 portrait") << QSize(794, 1123) << QSize(73, 104);
        // Both ratios are 4, so small images are enlarged, not only shrunk.
        QTest::newRow("small grows") << QSize(40, 26) << QSize(160, 104);
    }
    void fitImage()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, fitted);
        RdThumbnailItem item;
        item.resize(160, 104);
        QImage source(image, QImage::Format_RGB32);
        source.fill(Qt::blue);
        item.setImage(source);
        QCOMPARE(item.fittedImage().size(), fitted);
    }

    void wideImageDrawnCentred()
    {
        RdThumbnailItem item;
        item.resize(160, 104);
        QImage source(200, 100, QImage::Format_RGB32);
        source.fill(Qt::blue);
        item.setImage(source);
        const QImage drawn = item.grab().toImage();
        // The 80-pixel-high image is centred with (104-80)/2=12 rows above it, so row 10 shows the
        // fill while rows 13 and 91, the last image row, show blue.
        QCOMPARE(drawn.pixelColor(80, 10), QColor(231, 231, 231));
        QCOMPARE(drawn.pixelColor(80, 13), QColor(Qt::blue));
        QCOMPARE(drawn.pixelColor(80, 91), QColor(Qt::blue));
    }

    void layout()
    {
        RdThumbnailPage page;
        page.resize(200, 400);
        QCOMPARE(page.itemContainer()->height(), 0);
        for (int i = 0; i < 3; ++i)
            addItem(page);
        // Three 104-high items with 10-pixel gaps give 3*104+2*10=332.
        QCOMPARE(page.itemContainer()->height(), 332);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(page.itemList()[i]->itemIndex(), i);
            // The x of 20 equals (200-160)/2, and the step of 114 is 104 plus the gap.
            QCOMPARE(page.itemList()[i]->pos(), QPoint(20, 114 * i));
        }
    }

    void clickSelection()
    {
        RdThumbnailPage page;
        page.resize(200, 400);
        page.show();
        for (int i = 0; i < 3; ++i)
            addItem(page);
        QSignalSpy clicked(&page, &RdThumbnailPage::sigItemClicked);
        QTest::mouseClick(page.itemList()[0], Qt::LeftButton);
        QTest::mouseClick(page.itemList()[2], Qt::LeftButton);
        QVERIFY(!page.itemList()[0]->isSelected());
        QVERIFY(page.itemList()[2]->isSelected());
        QTest::mouseClick(page.itemList()[2], Qt::LeftButton);
        // Clicking the already current item emits nothing, so three clicks give two signals.
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.last().first().toInt(), 2);
    }

    void currentIndexFromOutside()
    {
        RdThumbnailPage page;
        page.resize(200, 400);
        for (int i = 0; i < 3; ++i)
            addItem(page);
        QSignalSpy clicked(&page, &RdThumbnailPage::sigItemClicked);
        page.setCurrentIndex(1);
        page.setCurrentIndex(1);
        QVERIFY(page.itemList()[1]->isSelected());
        // Out-of-range indexes are ignored and the selection stays on item 1.
        page.setCurrentIndex(3);
        page.setCurrentIndex(-1);
        QVERIFY(page.itemList()[1]->isSelected());
        page.setCurrentIndex(0);
        QVERIFY(!page.itemList()[1]->isSelected());
        QCOMPARE(clicked.count(), 0);

        // Selecting an item directly goes around the page, so item 0 stays selected.
        page.itemList()[2]->setSelected(true);
        QVERIFY(page.itemList()[0]->isSelected());
    }
};

QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
