#include "GmSignatureVerifier.h"

#include "GmCertificate.h"
#include "GmSealData.h"
#include "SealPeriod.h"

#include <algorithm>
#include <cstring>

namespace GmSeal {

namespace {

bool sameBytes(ByteSpan a, ByteSpan b)
{
    return a.size == b.size && a.size > 0 && std::memcmp(a.data, b.data, a.size) == 0;
}

bool partVerifies(const SignedPart& part)
{
    return part.signatureWholeBytes && GmCertificate(part.cert).verifies(part.algorithm, part.signature, part.der);
}

} // namespace

GmSignatureVerifier::GmSignatureVerifier(const GmSealView& view, time_t now)
    : m_view(view)
    , m_now(now)
{
}

int GmSignatureVerifier::verify(ByteSpan digest) const
{
    if (!m_view.constraintsOk)
        return GMSEAL_CONSTRAINTS;
    if (!digestMatches(digest))
        return GMSEAL_DIGEST_MISMATCH;
    if (!signerInSeal())
        return GMSEAL_SIGNER_NOT_IN_SEAL;
    if (!signerValidAtSigning())
        return GMSEAL_SIGNER_NOT_VALID_AT_SIGNING;
    if (!sealValid())
        return GMSEAL_SEAL_INVALID;
    if (!signatureVerifies())
        return GMSEAL_SIGNATURE_INVALID;
    if (!sealSignatureVerifies())
        return GMSEAL_SEAL_SIGNATURE_INVALID;
    return GMSEAL_OK;
}

bool GmSignatureVerifier::digestMatches(ByteSpan digest) const
{
    return sameBytes(m_view.dataHash, digest);
}

bool GmSignatureVerifier::signerInSeal() const
{
    const ByteSpan signer = m_view.signature.cert;
    return std::any_of(m_view.certList.begin(), m_view.certList.end(),
                       [signer](ByteSpan entry) { return sameBytes(entry, signer); });
}

bool GmSignatureVerifier::signerValidAtSigning() const
{
    return m_view.signTime && GmCertificate(m_view.signature.cert).isValidAt(*m_view.signTime);
}

bool GmSignatureVerifier::sealValid() const
{
    return m_view.sealConstraintsOk && m_view.createDate
        && GmCertificate(m_view.sealSignature.cert).isValidAt(*m_view.createDate)
        && TCommon::SealPeriod::holds(m_view.validStart, m_view.validEnd, m_now, m_view.signTime);
}

bool GmSignatureVerifier::signatureVerifies() const
{
    return partVerifies(m_view.signature);
}

bool GmSignatureVerifier::sealSignatureVerifies() const
{
    return partVerifies(m_view.sealSignature);
}

} // namespace GmSeal
