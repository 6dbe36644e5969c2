#pragma once

#include "DerElement.h"
#include "gm_crypto.h"

#include <vector>

namespace GmCrypto {

using Bytes = std::vector<unsigned char>;

// Rewrites the content type of a DER ContentInfo and, for signed data, the
// encapsulated content type, copying every other byte. Signed data nested
// deeper than kMaxNesting gives GM_RETYPE_TOO_DEEP.
class ContentTypeRetyper
{
public:
    static constexpr int kMaxNesting = 32;

    explicit ContentTypeRetyper(gm_direction direction) : m_direction(direction) {}

    // Appends the rewritten ContentInfo to out when the result is GM_RETYPE_CHANGED.
    gm_retype_status contentInfo(const DerElement& element, Bytes& out) const;

private:
    gm_retype_status contentInfo(const DerElement& element, Bytes& out, int depth) const;
    // [0] EXPLICIT SignedData { version, digestAlgorithms, encapContentInfo, ... }
    gm_retype_status explicitSignedData(const unsigned char* begin, const unsigned char* end, Bytes& out, int depth) const;

    gm_direction m_direction;
};

// A copy of bytes allocated with OPENSSL_malloc; null when out of memory.
unsigned char* copyOut(const Bytes& bytes, size_t* len);

} // namespace GmCrypto
