/*
 * Draws a picture over a white item. setImage sizes the item to the picture, while setImagePart
 * puts a picture of any resolution into part of an item of fixed size. paint fills white wherever
 * the picture may leave gaps, then copies the picture pixel for pixel when the painter's scale
 * already maps the part to its size, resampling smoothly otherwise.
 */
#include "RdImageItem.h"

#include <QDebug>
#include <QPainter>

RdImageItem::RdImageItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

void RdImageItem::setImage(const QImage& picture)
{
    image = picture;
    qDebug() << "RdImageItem::setImage" << picture.size();
    setItemSize(picture.size());
    // Taken after setItemSize so the part is the new whole rect.
    imagePart = rect;
}

void RdImageItem::setImagePart(const QImage& picture, const QRectF& part)
{
    image = picture;
    imagePart = part;
    update();
}

void RdImageItem::setItemSize(const QSize& itemSize)
{
    prepareGeometryChange();
    size = itemSize;
    rect = QRectF(0, 0, itemSize.width(), itemSize.height());
}

QRectF RdImageItem::boundingRect() const
{
    return rect;
}

void RdImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A part smaller than the item leaves white around the picture.
    if (image.isNull() || imagePart != rect)
        painter->fillRect(rect, Qt::white);
    if (image.isNull())
        return;
    const QTransform transform = painter->worldTransform();
    const QRectF target = transform.mapRect(imagePart);
    // Only a scale or translation, within a pixel: a 100 x 50 part at scale 2 targets 200 x 100,
    // so a 200 x 100 image is drawn unresampled.
    if (transform.type() <= QTransform::TxScale && qAbs(target.width() - image.width()) < 1
        && qAbs(target.height() - image.height()) < 1) {
        // Made for this scale: copied to the device as it is, not resampled.
        painter->save();
        painter->resetTransform();
        painter->drawImage(target.topLeft().toPoint(), image);
        painter->restore();
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(imagePart, image);
}
