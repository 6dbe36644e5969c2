#pragma once

#include "ST_Array.h"

#include <QString>

// A run of characters of a text object: its origin and glyph advances.
class TextCode
{
public:
    QString getText() const { return text; }
    // Advances as written, "g" groups unexpanded.
    ST_Array getDeltaX() const { return deltaX; }
    ST_Array getDeltaY() const { return deltaY; }

    // Origin in the object's space, millimetres; a code without X or Y
    // continues at the previous code's value.
    double x = 0;
    double y = 0;
    QString text;
    ST_Array deltaX;
    ST_Array deltaY;
};
