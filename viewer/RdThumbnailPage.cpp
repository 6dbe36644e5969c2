/*
 * Lays thumbnails out in one column inside a fixed-size container held by a scroll area. Each item
 * sits at a pitch of the first item's height plus a 10-pixel gap, so every item must be equally
 * tall. The selection lives in selectedItem: a click arrives through onItemClicked and a change
 * from outside through setCurrentIndex, and both clear the previous item. shownItems and
 * nextToDraw together choose which page image to render next, visible ones first.
 */
#include "RdThumbnailPage.h"

#include "RdThumbnailItem.h"

#include <QDebug>
#include <QScrollArea>

#include <algorithm>

namespace {
const int kItemGap = 10;
}

RdThumbnailPage::RdThumbnailPage(QWidget* parent)
    : QWidget(parent)
{
    scrollArea = new QScrollArea(this);
    scrollArea->viewport()->setStyleSheet("background-color:transparent;");
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    container = new QWidget(this);
    scrollArea->setWidget(container);
}

void RdThumbnailPage::appendItems(const QList<RdThumbnailItem*>& added)
{
    for (RdThumbnailItem* item : added) {
        items.append(item);
        item->setIndex(items.size() - 1);
        connect(item, &RdThumbnailItem::sigClicked, this, &RdThumbnailPage::onItemClicked);
    }
    layoutItems();
}

void RdThumbnailPage::layoutItems()
{
    const int n = items.size();
    const int pitch = n > 0 ? items.first()->height() + kItemGap : 0;
    // The height covers n items with a gap between each pair and none after the last: 3 items 100
    // high give 3*110-10 = 320.
    container->setFixedSize(width(), n > 0 ? n * pitch - kItemGap : 0);
    for (int i = 0; i < n; ++i) {
        RdThumbnailItem* item = items[i];
        item->move(container->width() / 2 - item->width() / 2, (item->height() + kItemGap) * i);
    }
}

QPair<int, int> RdThumbnailPage::shownItems() const
{
    if (items.isEmpty())
        return {-1, -1};
    const int pitch = items.first()->height() + kItemGap;
    const int top = -container->y();
    // This is the viewport's last pixel row; max treats a zero-height viewport as one row, so
    // bottom is never above top.
    const int bottom = top + std::max(1, scrollArea->viewport()->height()) - 1;
    const int last = items.size() - 1;
    // Rows map to items by pitch, and a partly shown item counts: top 250 with pitch 110 gives
    // item 2.
    return {qBound(0, top / pitch, last), qBound(0, bottom / pitch, last)};
}

int RdThumbnailPage::nextToDraw(const QVector<bool>& asked, QPair<int, int> shown)
{
    const int count = asked.size();
    const int first = qBound(0, shown.first, std::max(0, count - 1));
    const int last = qBound(first, shown.second, std::max(0, count - 1));
    for (int page = first; page <= last && page < count; ++page) {
        if (!asked.at(page))
            return page;
    }
    // Alternates below then above, one step further out each round, until both ends pass the list:
    // with 3..4 shown it tries 5, 2, 6, 1.
    for (int step = 1; last + step < count || first - step >= 0; ++step) {
        if (last + step < count && !asked.at(last + step))
            return last + step;
        if (first - step >= 0 && !asked.at(first - step))
            return first - step;
    }
    return -1;
}

void RdThumbnailPage::select(RdThumbnailItem* item)
{
    if (selectedItem && selectedItem != item)
        selectedItem->setSelected(false);
    selectedItem = item;
}

void RdThumbnailPage::setCurrentIndex(int page)
{
    if (page < 0 || page >= items.size())
        return;
    select(items[page]);
    // select only clears the old item; the new one is marked here, and sigItemClicked is not
    // emitted.
    items[page]->setSelected(true);
    scrollArea->ensureWidgetVisible(items[page], 0, kItemGap);
}

void RdThumbnailPage::setItemImage(int index, const QImage& image)
{
    if (index >= 0 && index < items.size())
        items[index]->setImage(image);
}

void RdThumbnailPage::onItemClicked()
{
    auto* item = qobject_cast<RdThumbnailItem*>(sender());
    select(item);
    emit sigItemClicked(items.indexOf(item));
}

void RdThumbnailPage::resizeEvent(QResizeEvent* event)
{
    scrollArea->resize(size());
    layoutItems();
    qDebug() << "RdThumbnailPage::resizeEvent" << scrollArea->width() << container->width();
    QWidget::resizeEvent(event);
}
