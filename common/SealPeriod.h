#pragma once

#include <ctime>
#include <optional>

namespace TCommon {

// The validity period a seal states for itself, [validStart, validEnd].
class SealPeriod
{
public:
    enum class Outcome {
        Holds, // the period holds the check time and, when stated, the signing time
        NotAtSigning, // the signing time lies outside it, or an end is not stated
        NotAtCheck, // it does not hold the check time; the signing time lies inside it
    };

    // The period against the check time (a trusted time stamp's time, else
    // now) and the signing time the signature states, if any. Both ends
    // count as inside. Without a signing time, a check time outside the
    // period is NotAtSigning: nothing shows the seal was valid when used.
    static Outcome check(std::optional<time_t> validStart, std::optional<time_t> validEnd, time_t at,
                         std::optional<time_t> signTime);
};

} // namespace TCommon
