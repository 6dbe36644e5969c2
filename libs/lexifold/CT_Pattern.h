#pragma once

#include "CT_PageBlock.h"
#include "ST_Array.h"

#include <memory>

// A tiling pattern a FillColor or StrokeColor paints with instead of its
// Value: a cell of Width x Height (millimetres) drawn by CellContent,
// repeated every XStep and YStep and mapped by the CTM into the space
// RelativeTo names. The cell's Thumbnail is not read.
class CT_Pattern
{
public:
    enum ReflectMethod { Normal, Row, Column, RowAndColumn };
    enum RelativeTo { Object, Page };

    double width = 0;
    double height = 0;
    // The steps between cells; the cell's size when absent.
    double xStep = 0;
    double yStep = 0;
    ReflectMethod reflectMethod = Normal;
    RelativeTo relativeTo = Object;
    // "a b c d e f"; empty when absent.
    ST_Array ctm;
    // The cell's objects; null when the pattern has no CellContent.
    std::unique_ptr<CT_PageBlock> cellContent;
};
