/*
 * Draws a seal picture at 0.78 opacity and, while highlighted, puts a grey translucent fill and
 * black frame over it; hover enter and leave turn the highlight on and off, and a left click
 * inside its rectangle emits its index.
 */
#include "RdSealItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

RdSealItem::RdSealItem(QGraphicsItem* parent)
    : RdImageItem(parent)
{
    // Without hover events the enter and leave handlers never run, so the frame would never
    // appear.
    setAcceptHoverEvents(true);
}

void RdSealItem::setIndex(int index)
{
    sealIndex = index;
}

void RdSealItem::setHighlight(bool on)
{
    highlighted = on;
    // Repaints at once so the frame follows the pointer without waiting for another redraw.
    update();
}

void RdSealItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::NoBrush);
    painter->setOpacity(0.78);
    painter->drawImage(rect, image);
    if (!highlighted)
        return;
    painter->setPen(QPen(QBrush(Qt::black), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QColor(231, 231, 231, 100));
    painter->drawRect(rect);
}

void RdSealItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    setHighlight(true);
    RdImageItem::hoverEnterEvent(event);
}

void RdSealItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    setHighlight(false);
    RdImageItem::hoverLeaveEvent(event);
}

void RdSealItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A press outside rect emits nothing; the base class receives every press either way.
    if (event->button() == Qt::LeftButton && rect.contains(event->pos()))
        emit sigClicked(sealIndex);
    RdImageItem::mousePressEvent(event);
}
