// Signer info verification for RSA, ECDSA and SM2 (with the GM identifier).

#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <cstring>

using GmCrypto::Owned;
using GmCrypto::OwnedBytes;

namespace {

// id-shake256 in a signature means SHAKE256 with 512 bits of output.
constexpr size_t kShake256Size = 64;

// Matches by algorithm name, so an SM3 from any provider counts.
bool isSm3(const EVP_MD* md)
{
    return EVP_MD_is_a(md, "SM3");
}

// Checks for null, because gm_digest_final passes the context's digest, which may be unset.
bool isShake256(const EVP_MD* md)
{
    return md && EVP_MD_is_a(md, "SHAKE-256");
}

// Searches the signed-data's own certificates first, then extra.
X509* signerCertificate(PKCS7* p7, PKCS7_SIGNER_INFO* si, STACK_OF(X509)* extra)
{
    if (!si->issuer_and_serial)
        return nullptr;
    X509_NAME* issuer = si->issuer_and_serial->issuer;
    ASN1_INTEGER* serial = si->issuer_and_serial->serial;
    // A PKCS#7 that is not signed data has no certificate list to search.
    STACK_OF(X509)* own = PKCS7_type_is_signed(p7) ? p7->d.sign->cert : nullptr;
    if (X509* cert = X509_find_by_issuer_and_serial(own, issuer, serial))
        return cert;
    return X509_find_by_issuer_and_serial(extra, issuer, serial);
}

// The attribute messageDigest against the content digest.
bool messageDigestMatches(STACK_OF(X509_ATTRIBUTE)* attributes, const unsigned char* digest, size_t digestLen)
{
    ASN1_OCTET_STRING* value = PKCS7_digest_from_attributes(attributes);
    // The lengths are compared first, so memcmp never reads past either buffer.
    return value && static_cast<size_t>(value->length) == digestLen
        && std::memcmp(value->data, digest, digestLen) == 0;
}

// EVP_DigestVerify over data; SM2 keys get the GM identifier, which adds Z.
gm_signer_result verifyData(EVP_PKEY* key, const EVP_MD* md, const unsigned char* data, size_t len,
    const ASN1_OCTET_STRING* signature)
{
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &keyCtx, md, nullptr, key) != 1)
        return GM_SIGNER_UNSUPPORTED;
    // Only a key typed SM2 gets the GM identifier, set on the key context before EVP_DigestVerify
    // so that Z enters the hash.
    if (EVP_PKEY_is_a(key, "SM2") && EVP_PKEY_CTX_set1_id(keyCtx, GM_SM2_ID, GM_SM2_ID_LEN) != 1)
        return GM_SIGNER_UNSUPPORTED;
    const int ok = EVP_DigestVerify(ctx.get(), signature->data, signature->length, data, len);
    // Any result other than 1, errors included, is reported as a mismatch.
    return ok == 1 ? GM_SIGNER_VERIFIED : GM_SIGNER_SIGNATURE_MISMATCH;
}

// Without signed attributes the signature covers the content digest itself (no Z for SM2).
gm_signer_result verifyDigest(EVP_PKEY* key, const EVP_MD* md, const unsigned char* digest, size_t len,
    const ASN1_OCTET_STRING* signature)
{
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key, nullptr));
    // The signature is checked against the given digest with no further hashing; md only tells the
    // key which digest it is.
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1)
        return GM_SIGNER_UNSUPPORTED;
    const int ok = EVP_PKEY_verify(ctx.get(), signature->data, signature->length, digest, len);
    return ok == 1 ? GM_SIGNER_VERIFIED : GM_SIGNER_SIGNATURE_MISMATCH;
}

gm_signer_result verifySigner(PKCS7* p7, PKCS7_SIGNER_INFO* si, STACK_OF(X509)* extra,
    const unsigned char* digest, size_t digestLen)
{
    const EVP_MD* md = gm_signer_digest(si);
    if (!md)
        return GM_SIGNER_UNSUPPORTED;
    X509* cert = signerCertificate(p7, si, extra);
    if (!cert)
        return GM_SIGNER_MISSING_CERTIFICATE;
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key)
        return GM_SIGNER_UNSUPPORTED;
    // SM3 requires a key typed SM2, so an EC key on the SM2 curve is rejected here.
    if (isSm3(md) && !EVP_PKEY_is_a(key, "SM2"))
        return GM_SIGNER_KEY_NOT_SM2;
    // The caller's digest must match md's size, for example 32 bytes for SHA-256 or SM3, or 64 for
    // SHAKE256.
    if (gm_digest_size(md) != digestLen)
        return GM_SIGNER_DIGEST_MISMATCH;

    STACK_OF(X509_ATTRIBUTE)* attributes = PKCS7_get_signed_attributes(si);
    if (sk_X509_ATTRIBUTE_num(attributes) <= 0)
        return verifyDigest(key, md, digest, digestLen, si->enc_digest);
    // With signed attributes, messageDigest must equal the content digest before the signature
    // over the attributes' DER is checked.
    if (!messageDigestMatches(attributes, digest, digestLen))
        return GM_SIGNER_DIGEST_MISMATCH;
    unsigned char* der = nullptr;
    const int derLen = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(attributes), &der,
        ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
    OwnedBytes owner(der);
    if (derLen <= 0)
        return GM_SIGNER_UNSUPPORTED;
    return verifyData(key, md, der, static_cast<size_t>(derLen), si->enc_digest);
}

} // namespace

const EVP_MD* gm_signer_digest(const PKCS7_SIGNER_INFO* si)
{
    if (!si || !si->digest_alg)
        return nullptr;
    // A signature algorithm written as the digestAlgorithm, such as SM2-with-SM3, is mapped to its
    // digest (SM3) by OBJ_find_sigid_algs.
    int nid = OBJ_obj2nid(si->digest_alg->algorithm);
    int digestNid = NID_undef;
    if (OBJ_find_sigid_algs(nid, &digestNid, nullptr) && digestNid != NID_undef)
        nid = digestNid;
    const EVP_MD* md = EVP_get_digestbynid(nid);
    ERR_clear_error();
    return md;
}

size_t gm_digest_size(const EVP_MD* md)
{
    // SHAKE256 is treated as a fixed 64-byte digest; every other digest uses OpenSSL's size.
    return isShake256(md) ? kShake256Size : static_cast<size_t>(EVP_MD_get_size(md));
}

int gm_digest_final(EVP_MD_CTX* ctx, unsigned char* out, unsigned int* len)
{
    if (!isShake256(EVP_MD_CTX_get0_md(ctx)))
        return EVP_DigestFinal_ex(ctx, out, len);
    // The XOF output length is given explicitly, so out must hold at least 64 bytes.
    if (EVP_DigestFinalXOF(ctx, out, kShake256Size) != 1)
        return 0;
    *len = static_cast<unsigned int>(kShake256Size);
    return 1;
}

enum gm_signer_result gm_pkcs7_signer_verify(PKCS7* p7, PKCS7_SIGNER_INFO* si, STACK_OF(X509)* extra,
    const unsigned char* digest, size_t digest_len)
{
    // digest_len is not checked here; verifySigner compares it with the digest size.
    if (!p7 || !si || !digest)
        return GM_SIGNER_UNSUPPORTED;
    const gm_signer_result result = verifySigner(p7, si, extra, digest, digest_len);
    ERR_clear_error();
    return result;
}
