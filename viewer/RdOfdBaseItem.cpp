/*
 * Base of the per-record scene items: it owns one OfdDrawData, takes its bounding rectangle,
 * position, CTM and opacity from it, and gives subclasses a shared fill-and-stroke painting of the
 * record's path and glyph outlines.
 */
#include "RdOfdBaseItem.h"

#include <QPainter>

RdOfdBaseItem::RdOfdBaseItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
}

RdOfdBaseItem::~RdOfdBaseItem()
{
    delete data;
}

void RdOfdBaseItem::setData(OfdDrawData* record)
{
    // Setting the current record again returns here; otherwise it would be deleted below and then
    // kept as a dangling pointer.
    if (record == data)
        return;
    // Called before rect changes so the scene drops the old bounds.
    prepareGeometryChange();
    delete data;
    data = record;
    if (!data) {
        rect = QRectF();
        return;
    }
    // When stroked, the bounds grow by the whole pen width on each side; for example, a 2 px pen
    // widens them by 2 px all round.
    const double margin = data->stroke ? data->pen.widthF() : 0;
    rect = data->rect.united(data->outlineBounds().adjusted(-margin, -margin, margin, margin));
    setPos(data->x, data->y);
    setTransform(data->transform);
    setOpacity(data->opacity);
}

QRectF RdOfdBaseItem::boundingRect() const
{
    return rect;
}

void RdOfdBaseItem::paintOutline(QPainter* painter) const
{
    if (!data || (!data->fill && !data->stroke))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    paintPath(painter, data->path);
    for (const OfdDrawData::PlacedGlyph& glyph : qAsConst(data->glyphs)) {
        painter->translate(glyph.origin);
        paintPath(painter, glyph.outline);
        painter->translate(-glyph.origin);
    }
}

void RdOfdBaseItem::paintPath(QPainter* painter, const QPainterPath& path) const
{
    if (path.isEmpty())
        return;
    if (data->fill)
        painter->fillPath(path, QBrush(data->fillColor));
    if (data->stroke)
        painter->strokePath(path, data->pen);
}
