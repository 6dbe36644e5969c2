#pragma once

#include <QBrush>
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
    // The outline and the glyphs as one path in the record's space.
    QPainterPath outline() const;

    int type = Text;
    QColor fillColor = Qt::black;
    // A shading or pattern the fill paints with instead of fillColor; Qt::NoBrush for none.
    QBrush fillShading;
    QColor strokeColor = Qt::black;
    bool fill = false;
    bool stroke = false;
    // Bold drawn from a font without a bold face: the fill also strokes the
    // outlines this wide (pixels in the record's space); 0 for none.
    double embolden = 0;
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
    // The record paints only inside every one of these regions, given in
    // the space its placement maps into (the page's pixels).
    QVector<QPainterPath> clips;
    // False for an annotation shown on screen only (Print="false").
    bool printed = true;
};

Q_DECLARE_METATYPE(OfdDrawData*)
Q_DECLARE_METATYPE(QList<OfdDrawData*>)
