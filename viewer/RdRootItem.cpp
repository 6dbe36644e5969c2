/*
 * Paints its rect, which is also its bounding rectangle, as an opaque light-grey fill with no pen.
 */
#include "RdRootItem.h"

#include <QDebug>
#include <QPainter>

RdRootItem::RdRootItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

RdRootItem::~RdRootItem()
{
    qDebug() << "RdRootItem::~RdRootItem" << "~RdRootItem";
}

QRectF RdRootItem::boundingRect() const
{
    return rect;
}

void RdRootItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(231, 231, 231, 255));
    painter->drawRect(rect);
}
