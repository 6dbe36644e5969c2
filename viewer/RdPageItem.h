#pragma once

#include "RdImageItem.h"

#include <QList>
#include <QPixmap>
#include <QSizeF>
#include <QPointF>

class RdSealItem;

// One page of a document scene with its seal items. In the seal-placing
// mode the cursor shows the seal picture; a left release places a seal at
// the click and reports it, a right release cancels.
class RdPageItem : public RdImageItem
{
    Q_OBJECT
public:
    explicit RdPageItem(QGraphicsItem* parent = nullptr);

    void setPageIndex(int index);
    // A white page of that size until an image is set.
    void setPageSize(const QSize& pageSize);
    int getPageIndex() const { return pageIndex; }

    // A seal item with the picture, its top-left corner at the point.
    RdSealItem* addSeal(const QImage& picture, const QPointF& topLeft, int index);
    QList<RdSealItem*> sealItems() const { return seals; }
    // Removes the seal the last left release placed; false when there is none.
    bool removePlacedSeal();

    void highlightSeal(int index, bool on);
    void setAllSealsHighlight(bool on);

    // The seal is placed at size (item coordinates; the picture's own size
    // when empty); the cursor shows it at size times cursorScale, the
    // view's zoom of the page.
    void setStampMode(bool on, const QString& picturePath, int index, const QSizeF& size = QSizeF(),
                      qreal cursorScale = 1.0);
    bool isStampMode() const { return stampMode; }

signals:
    void sigStampFinish(int index, QPointF pos);
    void sigCancelStamp();
    void sigSealClicked(int pageIndex, int sealIndex);

public slots:
    void onSealClicked(int index);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void placeSeal(const QPointF& click);

    bool stampMode = false;
    int pageIndex = 0;
    QPixmap stampPixmap;
    int sealIndex = 0;
    QList<RdSealItem*> seals;
    RdSealItem* highlightedSeal = nullptr;
    RdSealItem* placedSeal = nullptr;
};
