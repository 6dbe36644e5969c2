#pragma once

#include "CT_Clip.h"
#include "ST_Array.h"

#include <QList>
#include <QRectF>
#include <QString>

// What every page object has: position, transform and line settings.
// Values the document leaves out carry their schema defaults.
class CT_GraphicUnit
{
public:
    static constexpr double kDefaultLineWidth = 0.353;

    virtual ~CT_GraphicUnit() = default;

    // The transform as written ("a b c d e f"); empty when absent.
    ST_Array getCtm() const { return ctm; }
    // The object is painted only inside every one of these.
    QList<CT_Clip> getClips() const { return clips; }

    int id = 0;
    // Box in the page, millimetres.
    QRectF boundary;
    QString name;
    bool visible = true;
    ST_Array ctm;
    // The draw parameter in effect (the object's own or its block's); 0 for none.
    int drawParam = 0;
    double lineWidth = kDefaultLineWidth;
    // Dash and gap lengths (millimetres) as written, the object's own or its
    // draw parameter's; empty for a solid line.
    ST_Array dashPattern;
    // Where the dash pattern starts along the line, millimetres.
    double dashOffset = 0;
    int alpha = 255;
    QList<CT_Clip> clips;
    // The Clips' TransFlag: the object's CTM maps its clips too.
    bool clipsTransformed = false;
};
