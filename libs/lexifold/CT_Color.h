#pragma once

#include "ST_Array.h"

#include <memory>

class CT_Pattern;
class CT_Shading;

class CT_Color
{
public:
    ST_Array getValue() const { return value; }

    ST_Array value;
    // The colour space's ID; 0 when the colour names none.
    int colorSpace = 0;
    int alpha = 255;
    // The shading the colour paints with instead of its value; null for none.
    std::shared_ptr<const CT_Shading> shading;
    // The tiling pattern the colour paints with instead of its value; null for none.
    std::shared_ptr<const CT_Pattern> pattern;
};
