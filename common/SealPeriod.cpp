/*
 * Compares a seal's stated period with the signing time first and the check time second, both ends
 * counting as inside.
 */
#include "SealPeriod.h"

namespace TCommon {

SealPeriod::Outcome SealPeriod::check(std::optional<time_t> validStart, std::optional<time_t> validEnd, time_t at,
                                      std::optional<time_t> signTime)
{
    // A period that lacks either end cannot hold anything, so it is NotAtSigning.
    if (!validStart || !validEnd)
        return Outcome::NotAtSigning;
    const auto inside = [&](time_t time) { return *validStart <= time && time <= *validEnd; };
    if (!signTime)
        return inside(at) ? Outcome::Holds : Outcome::NotAtSigning;
    if (!inside(*signTime))
        return Outcome::NotAtSigning;
    return inside(at) ? Outcome::Holds : Outcome::NotAtCheck;
}

} // namespace TCommon
