#pragma once

#include <QList>
#include <QPair>
#include <QVector>
#include <QWidget>

class QScrollArea;
class RdThumbnailItem;

// Vertical, scrollable list of page thumbnails at a fixed pitch.
class RdThumbnailPage : public QWidget
{
    Q_OBJECT
public:
    explicit RdThumbnailPage(QWidget* parent = nullptr);

    // The widget that holds the items; the left panel creates them inside it.
    QWidget* itemContainer() const { return container; }
    // Appends items created inside the container, then lays the list out once.
    void appendItems(const QList<RdThumbnailItem*>& added);
    const QList<RdThumbnailItem*>& itemList() const { return items; }

    void layoutItems();
    // The first and last item the list shows, at least in part; -1 and -1
    // without items.
    QPair<int, int> shownItems() const;
    // The next of count pages to draw, none asked for yet (asked): those
    // from first to last shown first, then outward from them, the page
    // below before the one above; -1 when every page was asked for.
    static int nextToDraw(const QVector<bool>& asked, QPair<int, int> shown);
    // Selects a page's thumbnail from outside, without signalling.
    void setCurrentIndex(int page);
    void setItemImage(int index, const QImage& image);

signals:
    void sigItemClicked(int index);

public slots:
    void onItemClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void select(RdThumbnailItem* item);

    QScrollArea* scrollArea = nullptr;
    QWidget* container = nullptr;
    QList<RdThumbnailItem*> items;
    RdThumbnailItem* selectedItem = nullptr;
};
