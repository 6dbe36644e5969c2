#pragma once

#include "CT_Color.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

// A shading that a FillColor or StrokeColor paints with instead of its
// Value: axial (AxialShd), radial (RadialShd), Gouraud (GouraudShd) or
// lattice Gouraud (LaGouraudShd). Points and lengths are millimetres in the
// space of the object that uses it.
class CT_Shading
{
public:
    enum Kind { Axial, Radial, Gouraud, LaGouraud };
    enum MapType { Direct, Repeat, Reflect };
    // Extend: which sides are painted past the end lines or circles.
    enum Extend { ExtendNone = 0, ExtendStart = 1, ExtendEnd = 2, ExtendBoth = 3 };

    // A colour stop; position 0 to 1 along the shading, absent when the
    // document leaves it out.
    struct Segment
    {
        std::optional<double> position;
        CT_Color color;
    };

    Kind kind = Axial;
    MapType mapType = Direct;
    // The length the segments repeat over (Repeat, Reflect); 0 when absent.
    double mapUnit = 0;
    int extend = ExtendNone;
    QPointF startPoint;
    QPointF endPoint;
    double startRadius = 0;
    double endRadius = 0;
    // Axial and radial: the colour stops in document order. Gouraud kinds:
    // the colours of the points, without positions.
    QList<Segment> segments;
    // Why the shading cannot be painted; empty when it can.
    QString error;
};
