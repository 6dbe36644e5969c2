#include "SealPeriod.h"

namespace TCommon {

bool SealPeriod::holds(std::optional<time_t> validStart, std::optional<time_t> validEnd, time_t at,
                       std::optional<time_t> signTime)
{
    if (!validStart || !validEnd)
        return false;
    const auto inside = [&](time_t time) { return *validStart <= time && time <= *validEnd; };
    return inside(at) && (!signTime || inside(*signTime));
}

} // namespace TCommon
