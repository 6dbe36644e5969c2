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

