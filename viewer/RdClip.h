#pragma once

#include "CT_Clip.h"

#include <QPainterPath>
#include <QVector>

#include <functional>

class CT_GraphicUnit;

// The regions the Clips of an object let it paint in: each Clip is the
// union of its areas, and the object paints only inside all of them.
class RdClip
{
public:
    // An area's path or text outline in pixels, placed by its own Boundary
    // origin and CTM; empty when it cannot be drawn.
    using AreaOutline = std::function<QPainterPath(const CT_Clip::Area&)>;

    // One region per Clip with an area that can be drawn, in the page pixels
    // the object's record is placed in. An area is mapped by its CTM into the
    // object's boundary space, and by the object's CTM before that when the
    // Clips say so; an area that cannot be drawn leaves its Clip as the
    // others make it.
    static QVector<QPainterPath> regions(const CT_GraphicUnit& unit, const AreaOutline& outline);
};
