// Whole time-stamp responses whose token carries the GM signed-data type.

#include "ContentTypeRetyper.h"
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>

using GmCrypto::Bytes;
using GmCrypto::ContentTypeRetyper;
using GmCrypto::DerElement;

namespace {

// TimeStampResp ::= SEQUENCE { status PKIStatusInfo, timeStampToken ContentInfo OPTIONAL }
// with the token re-typed; false when nothing is to be rewritten.
bool retypeResponse(const unsigned char* der, size_t len, Bytes& out)
{
    // Reads the outer SEQUENCE and then status as its first element. A response with nothing after
    // status has no token and is left to OpenSSL unchanged.
    DerElement response, status, token;
    if (!response.read(der, len) || response.tag() != DerElement::Sequence
        || !status.read(response.contents(), response.contentSize())
        || status.end() == response.end()
        || !token.read(status.end(), static_cast<size_t>(response.end() - status.end())))
        return false;
    // fields starts with the status bytes verbatim, and the retyper appends the rewritten token
    // after them.
    Bytes fields(status.begin(), status.end());
    if (ContentTypeRetyper(GM_TO_PKCS7).contentInfo(token, fields) != GM_RETYPE_CHANGED)
        return false;
    // Bytes after the token are kept as they are, and the whole is wrapped in a new SEQUENCE whose
    // length is recomputed.
    fields.insert(fields.end(), token.end(), response.end());
    DerElement::append(out, DerElement::Sequence, fields);
    return true;
}

} // namespace

TS_RESP* gm_d2i_ts_resp(const unsigned char* der, size_t len)
{
    if (!der)
        return nullptr;
    gm_crypto_init();
    Bytes retyped;
    const bool changed = retypeResponse(der, len, retyped);
    // When nothing was rewritten, the caller's original bytes are parsed.
    const unsigned char* p = changed ? retyped.data() : der;
    TS_RESP* resp = d2i_TS_RESP(nullptr, &p, static_cast<long>(changed ? retyped.size() : len));
    ERR_clear_error();
    return resp;
}

gm_signer_result gm_ts_resp_verify(TS_RESP* resp, STACK_OF(X509)* extra)
{
    PKCS7* token = resp ? TS_RESP_get_token(resp) : nullptr;
    // Only a signed token whose content is an octet string, the encoded TSTInfo, can be checked.
    if (!token || !PKCS7_type_is_signed(token) || !token->d.sign->contents
        || token->d.sign->contents->type == nullptr || !token->d.sign->contents->d.other
        || token->d.sign->contents->d.other->type != V_ASN1_OCTET_STRING)
        return GM_SIGNER_UNSUPPORTED;
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(token);
    // Only the first signer is verified; a token with no signers gives null and is unsupported.
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, 0);
    const EVP_MD* md = si ? gm_signer_digest(si) : nullptr;
    if (!md)
        return GM_SIGNER_UNSUPPORTED;
    const ASN1_OCTET_STRING* info = token->d.sign->contents->d.other->value.octet_string;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    // The TSTInfo octets are digested with the signer's digest, which the signer check then
    // compares with messageDigest.
    if (EVP_Digest(info->data, static_cast<size_t>(info->length), digest, &digestLen, md, nullptr) != 1) {
        ERR_clear_error();
        return GM_SIGNER_UNSUPPORTED;
    }
    return gm_pkcs7_signer_verify(token, si, extra, digest, digestLen);
}
