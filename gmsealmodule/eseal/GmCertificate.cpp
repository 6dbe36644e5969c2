/*
 * Wraps one DER certificate parsed with OpenSSL and answers two questions for seal checks: whether
 * a time lies inside its validity period, and whether a signature over some data verifies with its
 * key. verifies turns the algorithm's OBJECT IDENTIFIER contents into a signature NID, splits that
 * into digest and key types and checks the key type. For SM2 it converts the value to DER and sets
 * the GM user identifier before the one-shot digest verify. A certificate that fails to parse
 * leaves m_cert null, and every check is then false.
 */
#include "GmCertificate.h"

#include "Sm2Signature.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <climits>

namespace GmSeal {

namespace {

// Passed without its terminating NUL, so sizeof - 1 gives the 16 identifier bytes.
const char kGmUserId[] = "1234567812345678";

using OwnedObject = std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)>;
using OwnedMdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

X509* parseCertificate(ByteSpan der)
{
    // The LONG_MAX bound exists because d2i_X509 takes a long length.
    if (!der.data || der.size == 0 || der.size > LONG_MAX)
        return nullptr;
    const unsigned char* in = der.data;
    X509* cert = d2i_X509(nullptr, &in, static_cast<long>(der.size));
    ERR_clear_error();
    return cert;
}

std::optional<time_t> secondsOf(const ASN1_TIME* time)
{
    struct tm fields = {};
    if (!time || ASN1_TIME_to_tm(time, &fields) != 1)
        return std::nullopt;
    // timegm reads the fields as UTC, the zone ASN1_TIME_to_tm fills them in.
    return timegm(&fields);
}

// NID of the signature algorithm named by OBJECT IDENTIFIER contents.
int signatureNid(ByteSpan algorithm)
{
    // Only a one-byte short-form length is built below, so contents longer than 127 bytes are
    // refused rather than given a wrong length.
    if (!algorithm.data || algorithm.size == 0 || algorithm.size > 127)
        return NID_undef;
    // Example: the 8 content bytes of SM2 with SM3 become 06 08 followed by those bytes, a
    // complete OBJECT IDENTIFIER.
    std::vector<unsigned char> der{0x06, static_cast<unsigned char>(algorithm.size)};
    der.insert(der.end(), algorithm.data, algorithm.data + algorithm.size);
    const unsigned char* in = der.data();
    OwnedObject object(d2i_ASN1_OBJECT(nullptr, &in, static_cast<long>(der.size())), ASN1_OBJECT_free);
    return object ? OBJ_obj2nid(object.get()) : NID_undef;
}

// The key type the algorithm asks for matches the certificate's key.
bool keyFits(int keyNid, EVP_PKEY* key)
{
    if (keyNid == NID_sm2)
        return EVP_PKEY_is_a(key, "SM2");
    if (keyNid == NID_rsaEncryption)
        return EVP_PKEY_is_a(key, "RSA");
    return false;
}

} // namespace

GmCertificate::GmCertificate(ByteSpan der)
    : m_cert(parseCertificate(der), X509_free)
{
}

bool GmCertificate::isValidAt(time_t time) const
{
    if (!m_cert)
        return false;
    const std::optional<time_t> start = secondsOf(X509_get0_notBefore(m_cert.get()));
    const std::optional<time_t> end = secondsOf(X509_get0_notAfter(m_cert.get()));
    // Both ends are strict: a time equal to notBefore or notAfter counts as outside.
    return start && end && *start < time && time < *end;
}

bool GmCertificate::verifies(ByteSpan algorithm, ByteSpan signature, const std::vector<unsigned char>& data) const
{
    if (!m_cert || !signature.data || data.empty())
        return false;
    int digestNid = NID_undef;
    int keyNid = NID_undef;
    // This fails for NID_undef and for any NID that is not a combined digest-and-key signature
    // algorithm.
    if (!OBJ_find_sigid_algs(signatureNid(algorithm), &digestNid, &keyNid))
        return false;
    const EVP_MD* digest = EVP_get_digestbynid(digestNid);
    EVP_PKEY* key = X509_get0_pubkey(m_cert.get());
    // keyFits lets only SM2 and RSA through, so an SM2 algorithm paired with an RSA key is refused
    // before any verification.
    if (!digest || !key || !keyFits(keyNid, key))
        return false;
    // SM2 values may arrive as raw r || s and are converted to DER; an empty result fails the
    // check below.
    const std::vector<unsigned char> value = keyNid == NID_sm2
        ? GmCrypto::sm2SignatureDer(signature.data, signature.size)
        : std::vector<unsigned char>(signature.data, signature.data + signature.size);
    OwnedMdContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_PKEY_CTX* keyContext = nullptr;
    // keyContext belongs to context and is not freed separately. The SM2 identifier must be set
    // after init and before EVP_DigestVerify, because SM2 hashes the Z value derived from it ahead
    // of the data.
    bool verified = context && !value.empty()
        && EVP_DigestVerifyInit(context.get(), &keyContext, digest, nullptr, key) == 1
        && (keyNid != NID_sm2 || EVP_PKEY_CTX_set1_id(keyContext, kGmUserId, sizeof(kGmUserId) - 1) == 1)
        && EVP_DigestVerify(context.get(), value.data(), value.size(), data.data(), data.size()) == 1;
    ERR_clear_error();
    return verified;
}

} // namespace GmSeal
