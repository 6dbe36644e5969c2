#pragma once

#include "ST_Array.h"

#include <QList>
#include <QString>

#include <memory>

class CT_Path;
class CT_Text;

// One Clip of an object: the union of its areas.
class CT_Clip
{
public:
    // A path or a text whose outline is a region, placed by its own Boundary
    // origin and then by the area's CTM into the object's boundary space.
    struct Area
    {
        ST_Array ctm;
        // Exactly one is set when the area can be read.
        std::shared_ptr<const CT_Path> path;
        std::shared_ptr<const CT_Text> text;
        // Why the area cannot be used; empty when it can.
        QString error;
    };

    QList<Area> getAreas() const { return areas; }

    QList<Area> areas;
};
