#pragma once

#include <QPainterPath>
#include <QString>

// The outline commands of an OFD path (AbbreviatedData): S and M move, L
// line, Q quadratic, B cubic, A elliptic arc, C close. Coordinates are
// millimetres; the painter path is in pixels. A command without all its
// numbers adds nothing, numbers beyond those it takes are dropped, and a
// token that is neither command nor number is skipped.
class RdAbbreviatedPath
{
public:
    static QPainterPath toPainterPath(const QString& data);

    // Appends the arc from the path's current point to end as cubic curves
    // (the SVG arc parameters; radii and end in pixels, angle in degrees).
    static void arcTo(QPainterPath* path, double rx, double ry, double angle, bool largeArc, bool sweep,
                      const QPointF& end);
};
