/*
 * Millimetres to pixels at 96 dpi, in exact and in rounded, clamped form.
 */
#include "UnitTool.h"

#include <cmath>
#include <limits>

namespace {
const double kPixelsPerMm = 96.0 / 25.4;
}

double UnitTool::mmToPixelF(double mm)
{
    return mm * kPixelsPerMm;
}

int UnitTool::mmToPixel(double mm)
{
    // For example, 10 mm gives 37.8 pixels, which rounds to 38. NaN and infinities give 0, and
    // values outside int are clamped.
    const double pixels = std::round(mmToPixelF(mm));
    if (!std::isfinite(pixels))
        return 0;
    if (pixels >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (pixels <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(pixels);
}
