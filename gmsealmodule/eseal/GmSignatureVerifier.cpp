/*
 * Runs the checks of a seal signature over a GmSealView in a fixed order and maps the first
 * failure to a status code. Structural flags and byte comparisons come first, then certificate
 * validity at the signing and creation times, then the seal's period against the signing time and
 * now. The two public-key signature checks come last. The verifier keeps a reference to the view,
 * so the view, and the decoded structure it borrows from, must outlive it.
 */
#include "GmSignatureVerifier.h"

#include "GmCertificate.h"
#include "GmSealData.h"
#include "SealPeriod.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace GmSeal {

namespace {

// Empty spans never compare equal, so an absent data hash or certificate cannot match another
// absent one. For example, two spans of size 0 give false even though memcmp would find no
// difference.
bool sameBytes(ByteSpan a, ByteSpan b)
{
    return a.size == b.size && a.size > 0 && std::memcmp(a.data, b.data, a.size) == 0;
}

// A signature BIT STRING with unused bits is refused before any certificate is built from the
// span.
bool partVerifies(const SignedPart& part)
{
    return part.signatureWholeBytes && GmCertificate(part.cert).verifies(part.algorithm, part.signature, part.der);
}

// The digest algorithm a seal user entry names: SM3, SHA1, SHA256, ... in
// either case, with or without a hyphen, or its object identifier.
const EVP_MD* digestNamed(ByteSpan type)
{
    // Normalises the entry's text, so "sm-3" and "Sm3" both become "SM3". When no digest has that
    // name, the same text is tried as an object identifier through OBJ_txt2nid.
    std::string name(reinterpret_cast<const char*>(type.data), type.size);
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    const EVP_MD* md = EVP_get_digestbyname(name.c_str());
    if (!md)
        md = EVP_get_digestbynid(OBJ_txt2nid(name.c_str()));
    // A failed name lookup leaves entries on OpenSSL's per-thread error queue; clearing it keeps
    // those entries from surfacing in a later, unrelated call.
    ERR_clear_error();
    return md;
}

// True when the user entry is the certificate's digest.
bool digestNames(const CertDigestSpan& user, ByteSpan cert)
{
    const EVP_MD* md = digestNamed(user.type);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An unknown algorithm, an empty certificate or a digest failure counts as "does not name this
    // certificate" rather than as an error.
    if (!md || cert.size == 0 || EVP_Digest(cert.data, cert.size, digest, &length, md, nullptr) != 1) {
        ERR_clear_error();
        return false;
    }
    return sameBytes(user.value, ByteSpan{digest, length});
}

} // namespace

GmSignatureVerifier::GmSignatureVerifier(const GmSealView& view, time_t now)
    : m_view(view)
    , m_now(now)
{
}

int GmSignatureVerifier::verify(ByteSpan digest) const
{
    // Order matters: a seal failing its own constraints reports GMSEAL_SEAL_MALFORMED even when
    // the whole signature also fails its constraints.
    if (!m_view.sealConstraintsOk)
        return GMSEAL_SEAL_MALFORMED;
    if (!m_view.constraintsOk)
        return GMSEAL_CONSTRAINTS;
    if (!digestMatches(digest))
        return GMSEAL_DIGEST_MISMATCH;
    if (!signerInSeal())
        return GMSEAL_SIGNER_NOT_IN_SEAL;
    if (!signerValidAtSigning())
        return GMSEAL_SIGNER_NOT_VALID_AT_SIGNING;
    if (!makerValidAtCreation())
        return GMSEAL_MAKER_NOT_VALID_AT_CREATION;
    // The period is checked against both the signing time and m_now, and the two failures map to
    // different codes.
    switch (sealPeriod()) {
    case TCommon::SealPeriod::Outcome::NotAtSigning:
        return GMSEAL_SEAL_NOT_IN_PERIOD;
    case TCommon::SealPeriod::Outcome::NotAtCheck:
        return GMSEAL_SEAL_EXPIRED;
    case TCommon::SealPeriod::Outcome::Holds:
        break;
    }
    // The signature checks come last because each decodes a certificate and does public-key work.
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
    // The signer matches either by identical DER among the listed certificates or by a digest
    // entry naming its certificate. The || operator stops early, so digests are computed only when
    // no listed certificate matched.
    const ByteSpan signer = m_view.signature.cert;
    return std::any_of(m_view.certList.begin(), m_view.certList.end(),
                       [signer](ByteSpan entry) { return sameBytes(entry, signer); })
        || std::any_of(m_view.certDigests.begin(), m_view.certDigests.end(),
                       [signer](const CertDigestSpan& entry) { return digestNames(entry, signer); });
}

bool GmSignatureVerifier::signerValidAtSigning() const
{
    // An absent signing time fails this check instead of skipping it.
    return m_view.signTime && GmCertificate(m_view.signature.cert).isValidAt(*m_view.signTime);
}

bool GmSignatureVerifier::makerValidAtCreation() const
{
    // An absent creation date fails the check, just as a missing signing time does above.
    return m_view.createDate && GmCertificate(m_view.sealSignature.cert).isValidAt(*m_view.createDate);
}

TCommon::SealPeriod::Outcome GmSignatureVerifier::sealPeriod() const
{
    return TCommon::SealPeriod::check(m_view.validStart, m_view.validEnd, m_now, m_view.signTime);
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
