#pragma once

#include "CT_PageBlock.h"

#include <QRectF>
#include <QString>

#include <memory>

// A page annotation (PageAnnot/Annot): its appearance, a page block whose
// objects lie relative to the appearance's Boundary origin.
class CT_Annot
{
public:
    int id = 0;
    QString type;
    bool visible = true;
    // False: shown on screen, left out when printing.
    bool print = true;
    // The appearance's box in the page, millimetres.
    QRectF boundary;
    std::unique_ptr<CT_PageBlock> appearance;
};
