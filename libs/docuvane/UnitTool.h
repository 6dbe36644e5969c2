#pragma once

// Unit conversion of document lengths at the screen density of 96 dpi.
class UnitTool
{
public:
    // Millimetres to whole pixels, rounded to the nearest.
    static int mmToPixel(double mm);
    // Millimetres to pixels without rounding, for positions that are scaled later.
    static double mmToPixelF(double mm);
};
