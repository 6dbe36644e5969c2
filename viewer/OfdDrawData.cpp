#include "OfdDrawData.h"

void OfdDrawData::registerMetaType()
{
    static const int id = qRegisterMetaType<QList<OfdDrawData*>>("QList<OfdDrawData*>");
    Q_UNUSED(id);
}

QRectF OfdDrawData::outlineBounds() const
{
    QRectF bounds = path.isEmpty() ? QRectF() : path.controlPointRect();
    for (const PlacedGlyph& glyph : glyphs)
        bounds |= glyph.outline.controlPointRect().translated(glyph.origin);
    return bounds;
}

QPainterPath OfdDrawData::outline() const
{
    QPainterPath result = path;
    for (const PlacedGlyph& glyph : glyphs)
        result.addPath(glyph.outline.translated(glyph.origin));
    return result;
}
