/*
 * Builds a detached PKCS#7 signed-data with one signer, whose signature comes from a
 * caller-supplied callback over the DER of the signed attributes. detachedSignedData chooses SM3
 * for an SM2 certificate key and SHA-256 otherwise, and digests the content. newSignerInfo then
 * fills in the signer identity and algorithms. signAttributes adds the contentType, messageDigest
 * and signing-certificate-v2 attributes, encodes them and stores the callback's signature in
 * enc_digest. The encoded result is retyped to GM content types only for SM2, and OpenSSL's error
 * queue is cleared before returning.
 */
#include "GmSignedData.h"

#include "gm_crypto.h"

#include <openssl/err.h>

#include <cstring>

namespace GmCrypto {

namespace {

// The ESS signing-certificate-v2 attribute: the signer certificate by its
// SHA-256 hash, with its issuer and serial number.
bool addSigningCertificate(PKCS7_SIGNER_INFO* si, X509* cert)
{
    Owned<ESS_SIGNING_CERT_V2> id(OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), cert, nullptr, 1));
    if (!id)
        return false;
    unsigned char* der = nullptr;
    const int n = i2d_ESS_SIGNING_CERT_V2(id.get(), &der);
    OwnedBytes owner(der);
    Owned<ASN1_STRING> value(ASN1_STRING_new());
    if (n <= 0 || !value || ASN1_STRING_set(value.get(), der, n) != 1)
        return false;
    // On success the attribute takes the string, so release stops Owned from freeing it; on
    // failure value is still freed here.
    if (PKCS7_add_signed_attribute(si, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, value.get()) != 1)
        return false;
    value.release();
    return true;
}

bool signAttributes(PKCS7_SIGNER_INFO* si, X509* cert, int contentType, const Bytes& digest,
    const AttributeSigner& sign)
{
    if (PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(contentType)) != 1
        || PKCS7_add1_attrib_digest(si, digest.data(), static_cast<int>(digest.size())) != 1
        || !addSigningCertificate(si, cert))
        return false;
    unsigned char* der = nullptr;
    // Encodes the attributes as the DER SET OF that the signature covers, the same bytes a
    // verifier rebuilds from the received attributes.
    const int n = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &der, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN));
    OwnedBytes owner(der);
    if (n <= 0)
        return false;
    // An empty signature from the callback counts as failure.
    const Bytes signature = sign(Bytes(der, der + n));
    return !signature.empty()
        && ASN1_OCTET_STRING_set(si->enc_digest, signature.data(), static_cast<int>(signature.size())) == 1;
}

Bytes digestOf(const EVP_MD* md, const unsigned char* data, size_t length)
{
    // The buffer is sized for the largest digest and then cut to the length EVP_Digest reports,
    // for example 32 bytes for SHA-256 or SM3.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(data, length, digest.data(), &len, md, nullptr) != 1)
        return {};
    digest.resize(len);
    return digest;
}

Bytes encode(PKCS7* p7)
{
    unsigned char* der = nullptr;
    const int n = i2d_PKCS7(p7, &der);
    OwnedBytes owner(der);
    // A failed encoding gives empty bytes, which callers treat as failure.
    return n > 0 ? Bytes(der, der + n) : Bytes();
}

Bytes toGm(const Bytes& der)
{
    unsigned char* out = nullptr;
    size_t outLen = 0;
    // Only a changed result is usable: an SM2 message that comes back unchanged is reported as
    // empty.
    if (gm_retype_content_info(der.data(), der.size(), GM_FROM_PKCS7, &out, &outLen) != GM_RETYPE_CHANGED)
        return {};
    OwnedBytes owner(out);
    return Bytes(out, out + outLen);
}

} // namespace

bool hasSm2Key(X509* cert)
{
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key)
        return false;
    if (EVP_PKEY_is_a(key, "SM2"))
        return true;
    // A key typed EC also counts when its group name is SM2; the strcmp runs only after the name
    // query succeeds.
    char group[64] = "";
    size_t len = 0;
    const bool sm2Curve = EVP_PKEY_is_a(key, "EC")
        && EVP_PKEY_get_group_name(key, group, sizeof group, &len) == 1 && std::strcmp(group, "SM2") == 0;
    ERR_clear_error();
    return sm2Curve;
}

Owned<PKCS7_SIGNER_INFO> newSignerInfo(X509* cert, const EVP_MD* md)
{
    Owned<PKCS7_SIGNER_INFO> si(PKCS7_SIGNER_INFO_new());
    // The signer is identified by version 1 with issuer and serial; X509_NAME_set copies the
    // issuer name into the signer info.
    if (!si || ASN1_INTEGER_set(si->version, 1) != 1
        || X509_NAME_set(&si->issuer_and_serial->issuer, X509_get_issuer_name(cert)) != 1)
        return nullptr;
    ASN1_INTEGER* serial = ASN1_INTEGER_dup(X509_get0_serialNumber(cert));
    if (!serial)
        return nullptr;
    // The serial the new signer info already holds is freed before the duplicate replaces it, so
    // the signer info owns exactly one serial.
    ASN1_INTEGER_free(si->issuer_and_serial->serial);
    si->issuer_and_serial->serial = serial;
    const int signatureNid = hasSm2Key(cert) ? NID_SM2_with_SM3 : NID_rsaEncryption;
    // Both algorithm identifiers carry NULL parameters.
    if (X509_ALGOR_set0(si->digest_alg, OBJ_nid2obj(EVP_MD_get_type(md)), V_ASN1_NULL, nullptr) != 1
        || X509_ALGOR_set0(si->digest_enc_alg, OBJ_nid2obj(signatureNid), V_ASN1_NULL, nullptr) != 1)
        return nullptr;
    return si;
}

PKCS7_SIGNER_INFO* addAttributeSigner(PKCS7* p7, X509* cert, const EVP_MD* md, int contentType,
    const Bytes& digest, const AttributeSigner& sign)
{
    Owned<PKCS7_SIGNER_INFO> si = newSignerInfo(cert, md);
    if (!si || !signAttributes(si.get(), cert, contentType, digest, sign)
        || PKCS7_add_signer(p7, si.get()) != 1)
        return nullptr;
    // Once PKCS7_add_signer succeeds, p7 owns the signer info, so it is released first. If adding
    // the certificate then fails, the signer info stays in p7 and nullptr is returned.
    PKCS7_SIGNER_INFO* added = si.release();
    return PKCS7_add_certificate(p7, cert) == 1 ? added : nullptr;
}

Bytes detachedSignedData(X509* cert, const unsigned char* content, size_t length, const AttributeSigner& sign)
{
    const bool sm2 = hasSm2Key(cert);
    const EVP_MD* md = sm2 ? EVP_sm3() : EVP_sha256();
    const Bytes digest = digestOf(md, content, length);
    // The contentType attribute names the eContentType as it is written: the
    // GM data type once an SM2 message is retyped.
    const int contentType = sm2 ? gm_object_nid(GM_PKCS7_DATA) : NID_pkcs7_data;
    Owned<PKCS7> p7(PKCS7_new());
    // Each step short-circuits: an empty digest or an unknown GM data type (NID_undef) stops the
    // build. Marking the content detached leaves only the messageDigest attribute binding the
    // content.
    const bool built = p7 && !digest.empty() && contentType != NID_undef
        && PKCS7_set_type(p7.get(), NID_pkcs7_signed) == 1
        && PKCS7_content_new(p7.get(), NID_pkcs7_data) == 1 && PKCS7_set_detached(p7.get(), 1) == 1
        && addAttributeSigner(p7.get(), cert, md, contentType, digest, sign);
    const Bytes der = built ? encode(p7.get()) : Bytes();
    ERR_clear_error();
    // Failures and non-SM2 output are returned as encoded; SM2 output still has to be retyped.
    if (der.empty() || !sm2)
        return der;
    return toGm(der);
}

} // namespace GmCrypto
