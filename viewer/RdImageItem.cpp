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
    pixmap = QPixmap::fromImage(picture);
    qDebug() << "RdImageItem::setImage" << picture.size();
    setItemSize(picture.size());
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
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->fillRect(rect, Qt::white);
    if (!pixmap.isNull())
        painter->drawPixmap(rect.toRect(), pixmap);
}
