#pragma once

#include <ctime>
#include <optional>

namespace TCommon {

// The validity period a seal states for itself, [validStart, validEnd].
class SealPeriod
{
public:
    // True when both ends are stated and the period holds the check time
    // (a trusted time stamp's time, else now) and, when the signature states
    // one, its signing time. Both ends count as inside.
    static bool holds(std::optional<time_t> validStart, std::optional<time_t> validEnd, time_t at,
                      std::optional<time_t> signTime);
};

} // namespace TCommon
