#pragma once

#include "GmSealView.h"

#include <string>

namespace GmSeal {

// One item of a seal signature as the getters deliver it.
struct GmSealItem
{
    enum class Kind { Unknown, Failure, Bytes, Time, List };

    Kind kind = Kind::Unknown;
    int failure = 0;
    ByteSpan bytes;
    // Status of the second call when the bytes are empty (0: deliver nothing).
    int emptyCode = 0;
    std::optional<time_t> time;
    std::vector<ByteSpan> list;

    static GmSealItem fromSignature(const Asn::SESSignature_t& signature, unsigned item);
    static GmSealItem fromSignatureGM(const Asn::SESSignatureGM_t& signature, unsigned item);

    // The two-call protocol: a null destination stores the length, else the
    // item is copied when *length is large enough.
    int deliver(void* dest, int* length) const;
};

// "yyyy/MM/dd hh:mm:ss" in local time; empty when the time cannot be shown.
std::string formatLocalTime(time_t time);

// Base64 of each entry followed by "|", and the bound announced for it.
std::string listText(const std::vector<ByteSpan>& list);
long long listTextBound(const std::vector<ByteSpan>& list);

} // namespace GmSeal
