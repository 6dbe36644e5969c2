#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>
#include <QVector>

// One drawable object of an OFD page in pixels: a text, path or image with
// its colours, pen and outline. Positions stay doubles so zoomed pages keep
// their glyphs in place.
struct OfdDrawData
{
    enum Type { Text = 0, Path = 1, Image = 2 };

    // A glyph outline at its origin; outlines of one character are shared.
    struct PlacedGlyph
    {
        QPointF origin;
        QPainterPath outline;
    };

    // Makes QList<OfdDrawData*> travel through queued signals; idempotent.
    static void registerMetaType();

    // The control-point bounds of the outline and the glyphs.
    QRectF outlineBounds() const;

    int type = Text;
    QColor fillColor = Qt::black;
    QColor strokeColor = Qt::black;
    bool fill = false;
    bool stroke = false;
    QPen pen;
    // Outline of a path, relative to (x, y) before the transform.
    QPainterPath path;
    // The glyphs of a text, in the same space.
    QVector<PlacedGlyph> glyphs;
    // The object's boundary origin in the page.
    double x = 0;
    double y = 0;
    // (0, 0, boundary width, boundary height).
    QRectF rect;
    QImage image;
    // The object's Alpha out of 255.
    double opacity = 1.0;
    // The object's CTM, with its translation in pixels.
    QTransform transform;
    // False for an annotation shown on screen only (Print="false").
    bool printed = true;
};

Q_DECLARE_METATYPE(OfdDrawData*)
Q_DECLARE_METATYPE(QList<OfdDrawData*>)
