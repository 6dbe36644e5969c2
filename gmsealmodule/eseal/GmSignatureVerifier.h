#pragma once

#include "GmSealView.h"
#include "SealPeriod.h"

namespace GmSeal {

// The checks of a seal signature, in order; the first that fails gives the
// status code (see GmSealData.h), the seal's period results told apart.
class GmSignatureVerifier
{
public:
    GmSignatureVerifier(const GmSealView& view, time_t now);

    int verify(ByteSpan digest) const;

    bool digestMatches(ByteSpan digest) const;
    bool signerInSeal() const;
    bool signerValidAtSigning() const;
    // The seal maker's certificate at the seal's creation date.
    bool makerValidAtCreation() const;
    TCommon::SealPeriod::Outcome sealPeriod() const;
    bool signatureVerifies() const;
    bool sealSignatureVerifies() const;

private:
    const GmSealView& m_view;
    time_t m_now;
};

} // namespace GmSeal
