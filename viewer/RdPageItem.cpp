/*
 * Keeps seal items as children of a page and tracks two of them: the one highlighted and the one
 * placed by the last stamp click. setStampMode loads and sizes the seal picture and shows it as
 * the cursor, centred on the pointer. The next mouse release ends the mode. A left release places
 * a seal centred on the click and emits sigStampFinish, and a right release emits sigCancelStamp.
 * Clicks on any seal are passed on through sigSealClicked with this page's index added.
 */
#include "RdPageItem.h"

#include "BoundedImage.h"
#include "RdSealItem.h"

#include <QCursor>
#include <QDebug>
#include <QGraphicsSceneMouseEvent>

RdPageItem::RdPageItem(QGraphicsItem* parent)
    : RdImageItem(parent)
{
    // Focusable so that setStampMode's setFocus call can take effect.
    setFlag(QGraphicsItem::ItemIsFocusable);
    setCursor(Qt::ArrowCursor);
}

void RdPageItem::setPageIndex(int index)
{
    pageIndex = index;
}

void RdPageItem::setPageSize(const QSize& pageSize)
{
    setItemSize(pageSize);
}

// The seal is created as a child of the page, so Qt deletes it with the page. It is also listed in
// seals so that the highlight and remove calls can find it, and its clicks are routed through
// onSealClicked.
RdSealItem* RdPageItem::addSeal(const QImage& picture, const QPointF& topLeft, int index)
{
    auto* seal = new RdSealItem(this);
    seal->setImage(picture);
    seal->setIndex(index);
    seal->setPos(topLeft);
    seals.append(seal);
    connect(seal, &RdSealItem::sigClicked, this, &RdPageItem::onSealClicked);
    return seal;
}

bool RdPageItem::removePlacedSeal()
{
    if (!placedSeal)
        return false;
    // The highlight pointer is cleared before the delete so that it never refers to a freed seal.
    seals.removeOne(placedSeal);
    if (highlightedSeal == placedSeal)
        highlightedSeal = nullptr;
    delete placedSeal;
    placedSeal = nullptr;
    return true;
}

// Acts only on the first seal whose index matches, then returns. Turning one seal on turns the
// previously highlighted seal off, so at most one seal stays highlighted through this call.
void RdPageItem::highlightSeal(int index, bool on)
{
    for (RdSealItem* seal : qAsConst(seals)) {
        if (seal->index() != index)
            continue;
        seal->setHighlight(on);
        if (on) {
            if (highlightedSeal && highlightedSeal != seal)
                highlightedSeal->setHighlight(false);
            highlightedSeal = seal;
        }
        return;
    }
}

// The tracked seal is forgotten only when turning all seals off, because after turning all on no
// single seal counts as the highlighted one.
void RdPageItem::setAllSealsHighlight(bool on)
{
    for (RdSealItem* seal : qAsConst(seals))
        seal->setHighlight(on);
    if (!on)
        highlightedSeal = nullptr;
}

void RdPageItem::setStampMode(bool on, const QString& picturePath, int index, const QSizeF& size,
                               qreal cursorScale)
{
    stampMode = on;
    if (on) {
        // Stored for the seal that a later left release places.
        sealIndex = index;
        stampPixmap = QPixmap::fromImage(TCommon::BoundedImage::fromFile(picturePath));
        // An empty size keeps the picture's own pixel size; otherwise the picture is stretched to
        // size without keeping its aspect ratio.
        if (!size.isEmpty())
            stampPixmap = stampPixmap.scaled(size.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The cursor is a second scaling of the already sized pixmap. For example, a 100x50 stamp
        // at cursorScale 2 becomes a 200x100 cursor, and at exactly 1.0 the pixmap is used as is.
        const QPixmap cursor = qFuzzyCompare(cursorScale, 1.0)
            ? stampPixmap
            : stampPixmap.scaled((QSizeF(stampPixmap.size()) * cursorScale).toSize(), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        // A hotspot of -1,-1 puts the pointer at the pixmap's centre, which matches placeSeal
        // centring the seal on the click.
        setCursor(QCursor(cursor, -1, -1));
    } else {
        setCursor(Qt::ArrowCursor);
    }
    setFocus(Qt::OtherFocusReason);
}

void RdPageItem::onSealClicked(int index)
{
    emit sigSealClicked(pageIndex, index);
}

void RdPageItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    qDebug() << "RdPageItem::mousePressEvent" << "page press";
    // Accepting the press makes Qt deliver the matching release to this item, which stamp mode
    // depends on.
    event->accept();
}

void RdPageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    qDebug() << "RdPageItem::mouseReleaseEvent" << "page release";
    if (stampMode) {
        if (event->button() == Qt::LeftButton)
            placeSeal(event->pos());
        else if (event->button() == Qt::RightButton)
            emit sigCancelStamp();
        // Any release ends stamp mode, including a middle-button release that neither places nor
        // cancels.
        stampMode = false;
        setCursor(Qt::ArrowCursor);
    }
    RdImageItem::mouseReleaseEvent(event);
}

// The picture is the sized stampPixmap. Its integer half-size is subtracted, so a 101x51 picture
// clicked at (200,100) gets its top-left corner at (150,75). placedSeal then points at this newest
// seal, and removePlacedSeal can reach only it.
void RdPageItem::placeSeal(const QPointF& click)
{
    const QImage picture = stampPixmap.toImage();
    const QPointF half(picture.width() / 2, picture.height() / 2);
    placedSeal = addSeal(picture, click - half, sealIndex);
    // The signal carries the click point, not the seal's top-left corner.
    emit sigStampFinish(pageIndex, click);
}
