/*
 * Builds a record's geometry from its own path plus every glyph, each mapped by its toRecord
 * transform: the combined control-point bounds, or one path.
 */
#include "OfdDrawData.h"

void OfdDrawData::registerMetaType()
{
    static const int id = qRegisterMetaType<QList<OfdDrawData*>>("QList<OfdDrawData*>");
    Q_UNUSED(id);
}

// Appending to an empty path with the same fill rule gives a path with data of its own instead of
// a copy of the shared outline.
QPainterPath OfdDrawData::ownCopy(const QPainterPath& path)
{
    QPainterPath own;
    own.setFillRule(path.fillRule());
    own.addPath(path);
    return own;
}

QPainterPath OfdDrawData::PlacedGlyph::placed() const
{
    // Any other transform gives a path of its own already.
    const QTransform transform = toRecord();
    return transform.isIdentity() ? ownCopy(outline) : transform.map(outline);
}

QRectF OfdDrawData::outlineBounds() const
{
    // An empty path gives a null rectangle, and uniting with a null rectangle yields the other
    // one.
    QRectF bounds = path.isEmpty() ? QRectF() : path.controlPointRect();
    for (const PlacedGlyph& glyph : glyphs) {
        if (!glyph.outline.isEmpty())
            bounds |= glyph.toRecord().mapRect(glyph.outline.controlPointRect());
    }
    return bounds;
}

QPainterPath OfdDrawData::outline() const
{
    QPainterPath result = path;
    for (const PlacedGlyph& glyph : glyphs)
        result.addPath(glyph.placed());
    return result;
}
