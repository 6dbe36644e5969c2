/*
 * Checks UnitTool::mmToPixel against rows covering rounding, sign, NaN (expected 0) and overflow
 * (expected INT_MAX), and checks the unrounded mmToPixelF.
 */
#include "UnitTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(UnitTool, MmToPixel)
{
    struct Row { const char* name; double mm; int want; };
    const Row kTests[] = {
        {"zero", 0.0, 0},
        {"one inch", 25.4, 96},
        {"A4 width", 210.0, 794},
        {"A4 height", 297.0, 1123},
        {"rounds half a pixel up", 25.4 / 192.0, 1},
        {"negative", -25.4, -96},
        {"not a number", std::nan(""), 0},
        {"huge", 1e300, std::numeric_limits<int>::max()},
    };
    for (const Row& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(UnitTool::mmToPixel(t.mm), t.want);
    }
    EXPECT_DOUBLE_EQ(UnitTool::mmToPixelF(12.7), 48.0);
}

} // namespace
