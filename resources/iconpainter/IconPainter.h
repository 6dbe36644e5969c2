/*
 * Declares a painter whose only public entry, the static paint, turns an icon entry into an image.
 * Instances are private and built inside the class around a QPainter, a palette chosen from a
 * state string, and the icon size. Shape helpers fill, stroke and compose stars, crosses, bars,
 * badges and similar pieces, and the motif methods build icons from them.
 */
#pragma once

#include "IconList.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>

// Draws the program's flat icons. Square motifs are drawn on a 24 x 24 grid
// scaled to the icon; the others use the icon's own pixels.
class IconPainter
{
public:
    // The icon of the entry, or a null image when its motif is unknown.
    static QImage paint(const IconEntry &entry);

private:
    // Colours for one state, chosen by paletteFor and kept by value in each instance.
    struct Palette
    {
        QColor ink;
        QColor accent;
        QColor alert;
        QColor muted;
        QColor button;
        QColor paper;
    };

    // Private, so only the class itself creates instances; the QPainter passed in must outlive the
    // instance because only a reference to it is kept.
    IconPainter(QPainter &painter, const Palette &palette, QSize size);

    // Static, so the palette depends only on the state text and not on any instance.
    static Palette paletteFor(const QString &state);
    void useGrid();

    void fillPolygon(const QPolygonF &polygon, const QColor &color);
    void fillCircle(QPointF centre, qreal radius, const QColor &color);
    void strokePath(const QPainterPath &path, const QColor &color, qreal width);
    void drawStar(QPointF centre, qreal radius, const QColor &color);
    void strokePolyline(const QPolygonF &points, const QColor &color, qreal width);
    void strokeLines(const QVector<QLineF> &lines, const QColor &color, qreal width);
    void drawCross(QPointF centre, qreal half, const QColor &color, qreal width);
    void drawQuestion(QPointF centre, qreal height, const QColor &color);
    void drawDisk();
    void drawRosette(const QColor &color);
    void drawBars(int filled);
    void drawBadge(const QColor &color);
    void drawMagnifier();

    void app();
    void folder();
    void disk();
    void diskPen();
    void printer();
    void seal();
    void gear();
    void info();
    void update();
    void bubble();
    void arrowUp();
    void arrowDown();
    void zoomIn();
    void zoomOut();
    void dropdown();
    void thumbs();
    void pen();
    void collapse();
    void button();
    void valid();
    void invalid();
    void unknown();
    void warning();
    void certify();
    void certifyError();
    void timestamp();
    void level1();
    void level2();
    void level3();
    void level4();
    void levelUnknown();
    void certificate();
    void noSign();

    // Held by reference; the instance does not own or end the painter.
    QPainter &m_painter;
    Palette m_palette;
    QSize m_size;
};
