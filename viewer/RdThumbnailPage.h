#pragma once

#include <QList>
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
