#pragma once

#include "ST_Array.h"

class CT_Color
{
public:
    ST_Array getValue() const { return value; }

    ST_Array value;
    // The colour space's ID; 0 when the colour names none.
    int colorSpace = 0;
    int alpha = 255;
};
