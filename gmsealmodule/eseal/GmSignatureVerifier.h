#pragma once

#include "GmSealView.h"

namespace GmSeal {

// The checks of a seal signature, in order; the first that fails gives the
// status code (see GmSealData.h).
class GmSignatureVerifier
{
public:
    GmSignatureVerifier(const GmSealView& view, time_t now);

    int verify(ByteSpan digest) const;

    bool digestMatches(ByteSpan digest) const;
    bool signerInSeal() const;
    bool signerValidAtSigning() const;
    bool sealValid() const;
    bool signatureVerifies() const;
    bool sealSignatureVerifies() const;

private:
    const GmSealView& m_view;
    time_t m_now;
};

} // namespace GmSeal
