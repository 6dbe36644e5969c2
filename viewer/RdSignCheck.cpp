/*
 * Checks a seal's signed value, expected to be PKCS#7 SignedData, against the bytes of
 * Signature.xml. It parses the value, requires that any embedded content equal those bytes, and
 * verifies every signer over the digest of the XML. For an intact result it then checks the first
 * signer's certificate chain and picks a sign time. The Result carries a state, a reason code, an
 * algorithm name, the signer certificate in DER and the chain verdict. OpenSSL's error queue is
 * cleared after calls that can leave errors, so none are left for later calls.
 */
#include "RdSignCheck.h"

#include "OsslOwned.h"
#include "cert-chain-ossl.h"
#include "cert-timestamp-ossl.h"
#include "gm_crypto.h"
#include "seal-reason.h"
#include "util-ossl.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <QDebug>

#include <climits>

namespace {

using GmCrypto::Owned;
using Result = RdSignCheck::Result;
using State = RdSignCheck::State;

Result unverifiable(int reason)
{
    // Only the reason is set; every other field keeps its default.
    Result result;
    result.reason = reason;
    return result;
}

// A signature value alone: a DER ECDSA-Sig-Value or the raw 64 bytes r || s.
bool isBareSignature(const QByteArray& value)
{
    // d2i_ECDSA_SIG moves its input pointer past what it reads, hence the local copy.
    const auto* in = reinterpret_cast<const unsigned char*>(value.constData());
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &in, value.size());
    // Either form counts: a value that parses as DER, or any value of exactly 64 bytes.
    const bool bare = sig || value.size() == 64;
    ECDSA_SIG_free(sig);
    ERR_clear_error();
    return bare;
}

// The data a signer covers: none embedded (detached), or Signature.xml itself.
bool coversSignatureXml(PKCS7* p7, const QByteArray& signatureXml)
{
    // Zero-length or absent content means a detached signature, taken as covering Signature.xml;
    // embedded bytes must equal it exactly.
    PKCS7* content = p7->d.sign->contents;
    if (!content || !PKCS7_type_is_data(content) || !content->d.data)
        return true;
    const ASN1_OCTET_STRING* data = content->d.data;
    return data->length == 0
        || QByteArray::fromRawData(reinterpret_cast<const char*>(data->data), data->length) == signatureXml;
}

QString algorithmOf(const PKCS7_SIGNER_INFO* si, const EVP_MD* md)
{
    return RdSignCheck::algorithmName(OBJ_obj2nid(si->digest_enc_alg->algorithm),
                                      md ? EVP_MD_get_type(md) : NID_undef);
}

// The signingTime signed attribute; invalid when absent or unreadable.
QDateTime signingTimeOf(PKCS7_SIGNER_INFO* si)
{
    const ASN1_TYPE* attribute = PKCS7_get_signed_attribute(si, NID_pkcs9_signingTime);
    if (!attribute || (attribute->type != V_ASN1_UTCTIME && attribute->type != V_ASN1_GENERALIZEDTIME))
        return QDateTime();
    int error = 0;
    // Both time types are read through the utctime member; any conversion error gives an invalid
    // time.
    const time64 seconds = asn1_time_to_time64(attribute->value.utctime, &error);
    return error ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// One signer over the digest of Signature.xml.
State verifySigner(PKCS7* p7, PKCS7_SIGNER_INFO* si, const QByteArray& signatureXml, int* reason)
{
    const EVP_MD* md = gm_signer_digest(si);
    unsigned char digest[EVP_MAX_MD_SIZE];
    // The whole Signature.xml is hashed with the signer's own digest method, and that digest is
    // handed to the verifier in place of content.
    if (!md || !ossl_digest_buffer(signatureXml.constData(), static_cast<size_t>(signatureXml.size()), md, digest)) {
        *reason = SEAL_REASON_UNSUPPORTED_DIGEST;
        return State::Unverifiable;
    }
    switch (gm_pkcs7_signer_verify(p7, si, nullptr, digest, gm_digest_size(md))) {
    case GM_SIGNER_VERIFIED:
        return State::Intact;
    case GM_SIGNER_SIGNATURE_MISMATCH:
    case GM_SIGNER_DIGEST_MISMATCH:
        return State::Modified;
    case GM_SIGNER_MISSING_CERTIFICATE:
        *reason = SEAL_REASON_NO_SIGNER_CERT;
        return State::Unverifiable;
    case GM_SIGNER_KEY_NOT_SM2:
    case GM_SIGNER_UNSUPPORTED:
        break;
    }
    *reason = SEAL_REASON_UNSUPPORTED_SIGNATURE;
    return State::Unverifiable;
}

QByteArray derOf(X509* cert)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert, &der);
    // i2d_X509 allocates der; it is copied, then freed. A failed encoding gives an empty array.
    const QByteArray bytes = length > 0 ? QByteArray(reinterpret_cast<const char*>(der), length) : QByteArray();
    OPENSSL_free(der);
    return bytes;
}

// The genTime of the signer's time-stamp token when the token verifies over
// the signature value and its authority is trusted; invalid otherwise.
QDateTime trustedTimeOf(PKCS7* p7, PKCS7_SIGNER_INFO* si)
{
    ASN1_TYPE* token = PKCS7_get_attribute(si, ts_token_attribute_nid(p7));
    if (!token)
        return QDateTime();
    unsigned char* der = nullptr;
    const int length = i2d_ASN1_TYPE(token, &der);
    const time64 stamped = length > 0 ? ts_token_trusted_time(der, size_t(length), si->enc_digest) : 0;
    OPENSSL_free(der);
    ERR_clear_error();
    // A zero time from the token check means no trusted time.
    return stamped ? QDateTime::fromSecsSinceEpoch(stamped, Qt::UTC) : QDateTime();
}

// Every signer verified: the first signer's chain at its trusted time
// stamp's time, else now. The signingTime attribute and SignatureDateTime
// are the signer's own claims: shown, never a check time.
void checkChain(PKCS7* p7, PKCS7_SIGNER_INFO* si, const QString& signatureDateTime, Result& result)
{
    const QDateTime stamped = trustedTimeOf(p7, si);
    // The sign time falls back from the trusted stamp to signingTime, then to the
    // SignatureDateTime text.
    result.signTime = stamped.isValid() ? stamped : signingTimeOf(si);
    if (!result.signTime.isValid())
        result.signTime = RdSignCheck::declaredTime(signatureDateTime);
    const Owned<STACK_OF(X509)> chain(pkcs7_signer_chain(p7));
    X509* signer = sk_X509_value(chain.get(), 0);
    // An empty chain reports a missing issuer and leaves signerCert empty.
    if (!signer) {
        result.certResult = X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
        return;
    }
    result.signerCert = derOf(signer);
    const time64 at = stamped.isValid() ? stamped.toSecsSinceEpoch() : 0;
    result.certResult = cert_verify_at_time(signer, chain.get(), &at);
    ERR_clear_error();
}

} // namespace

RdSignCheck::Result RdSignCheck::check(const QByteArray& signedValue, const QByteArray& signatureXml,
                                       const QString& signatureDateTime)
{
    // Initialisation runs before gm_d2i_pkcs7 and the verifiers on every call.
    gm_crypto_init();
    const Owned<PKCS7> p7(gm_d2i_pkcs7(reinterpret_cast<const unsigned char*>(signedValue.constData()),
                                       static_cast<size_t>(signedValue.size()), nullptr));
    ERR_clear_error();
    if (!p7 || !PKCS7_type_is_signed(p7.get()))
        return unverifiable(isBareSignature(signedValue) ? SEAL_REASON_BARE_SIGNATURE_VALUE
                                                         : SEAL_REASON_NOT_SIGNED_DATA);
    if (!coversSignatureXml(p7.get(), signatureXml))
        return unverifiable(SEAL_REASON_OTHER_CONTENT);
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    const int count = sk_PKCS7_SIGNER_INFO_num(signers);
    if (count <= 0)
        return unverifiable(SEAL_REASON_NO_SIGNER);
    Result result;
    result.state = State::Intact;
    // The first failing signer sets the reason, and a Modified signer ends the loop. Signers
    // Intact, Unverifiable (unsupported digest), Modified give Modified with the
    // unsupported-digest reason. A first signer that is Modified gives Modified with
    // SEAL_REASON_NONE, since verifySigner sets no reason for it.
    for (int i = 0; i < count && result.state != State::Modified; ++i) {
        int reason = SEAL_REASON_NONE;
        const State one = verifySigner(p7.get(), sk_PKCS7_SIGNER_INFO_value(signers, i), signatureXml, &reason);
        if (one != State::Intact && result.state == State::Intact)
            result.reason = reason;
        if (one != State::Intact)
            result.state = one;
    }
    // The algorithm always comes from the first signer, even when another one failed; count above
    // 0 ensures it exists.
    PKCS7_SIGNER_INFO* first = sk_PKCS7_SIGNER_INFO_value(signers, 0);
    result.algorithm = algorithmOf(first, gm_signer_digest(first));
    // When any signer failed, signTime, signerCert and certResult keep their defaults.
    if (result.state == State::Intact)
        checkChain(p7.get(), first, signatureDateTime, result);
    qDebug() << "RdSignCheck::check" << int(result.state) << result.certResult << seal_reason_text(result.reason);
    return result;
}

QString RdSignCheck::algorithmName(int signatureNid, int digestNid)
{
    int keyNid = signatureNid;
    // For a combined signature NID, OBJ_find_sigid_algs gives the key NID and, when digestNid is
    // unknown, the digest too. For example, sha256WithRSAEncryption gives "SHA256-RSA". A plain
    // key NID is not found, so keyNid keeps the given value.
    OBJ_find_sigid_algs(signatureNid, digestNid == NID_undef ? &digestNid : nullptr, &keyNid);
    ERR_clear_error();
    // An SM2 key is always named SM2-SM3, whatever digest was found.
    if (keyNid == NID_sm2)
        return QStringLiteral("SM2-SM3");
    const QString key = keyNid == NID_rsaEncryption          ? QStringLiteral("RSA")
                      : keyNid == NID_X9_62_id_ecPublicKey ? QStringLiteral("ECDSA")
                                                           : QString::fromLatin1(OBJ_nid2sn(keyNid));
    return QString::fromLatin1(OBJ_nid2sn(digestNid)).toUpper() + QLatin1Char('-') + key;
}

QString RdSignCheck::algorithmName(const QString& method)
{
    gm_crypto_init();
    const int nid = gm_txt2nid(method.trimmed().toLatin1().constData());
    ERR_clear_error();
    // Names that resolve to no NID are returned as given, untrimmed.
    return nid == NID_undef ? method : algorithmName(nid, NID_undef);
}

QDateTime RdSignCheck::declaredTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The spaced local form is tried first, then the 14-digit form ending in Z, taken as UTC. Text
    // matching neither gives an invalid time.
    QDateTime time = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (time.isValid())
        return time;
    time = QDateTime::fromString(trimmed, QStringLiteral("yyyyMMddhhmmss'Z'"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

QString RdSignCheck::localTimeText(const QDateTime& time)
{
    // Invalid times give an empty string; valid ones are shown in local time.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}
