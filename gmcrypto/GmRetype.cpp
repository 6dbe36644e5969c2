// Rewriting of GM content types in DER ContentInfo structures, so that
// OpenSSL's PKCS#7 code parses GM messages as their PKCS#7 counterparts.

#include "ContentTypeRetyper.h"
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>

using GmCrypto::Bytes;
using GmCrypto::ContentTypeRetyper;
using GmCrypto::DerElement;
using GmCrypto::Owned;

// Both outputs are zeroed first, so *out is non-null only when GM_RETYPE_CHANGED is returned.
// Every other status leaves *out null and *out_len zero.
enum gm_retype_status gm_retype_content_info(const unsigned char* der, size_t len,
    enum gm_direction direction, unsigned char** out, size_t* out_len)
{
    *out = nullptr;
    *out_len = 0;
    gm_crypto_init();
    DerElement element;
    // A null pointer, or bytes that do not read as one DER element, are malformed before any
    // retyping is tried.
    if (!der || !element.read(der, len))
        return GM_RETYPE_MALFORMED;
    Bytes rewritten;
    const gm_retype_status status = ContentTypeRetyper(direction).contentInfo(element, rewritten);
    // Drops whatever the retyping left on OpenSSL's error queue, so it does not reach later
    // OpenSSL calls of the caller.
    ERR_clear_error();
    if (status != GM_RETYPE_CHANGED)
        return status;
    *out = GmCrypto::copyOut(rewritten, out_len);
    return *out ? GM_RETYPE_CHANGED : GM_RETYPE_MALFORMED;
}

PKCS7* gm_d2i_pkcs7(const unsigned char* der, size_t len, enum gm_retype_status* status)
{
    unsigned char* rewritten = nullptr;
    size_t rewrittenLen = 0;
    const gm_retype_status result = gm_retype_content_info(der, len, GM_TO_PKCS7, &rewritten, &rewrittenLen);
    if (status)
        *status = result;
    // Only unsupported and too-deep input stop here. Unchanged or malformed input still goes to
    // d2i_PKCS7 with the original bytes, because rewritten stays null for those statuses.
    if (result == GM_RETYPE_UNSUPPORTED || result == GM_RETYPE_TOO_DEEP)
        return nullptr;
    GmCrypto::OwnedBytes owner(rewritten);
    const unsigned char* p = rewritten ? rewritten : der;
    const long n = static_cast<long>(rewritten ? rewrittenLen : len);
    // With a null der, d2i_PKCS7 is never called and the result is nullptr.
    PKCS7* p7 = der ? d2i_PKCS7(nullptr, &p, n) : nullptr;
    ERR_clear_error();
    return p7;
}

TS_TST_INFO* gm_ts_token_info(const unsigned char* der, size_t len)
{
    // The token is freed on return, so only the TS_TST_INFO built from it outlives this call; a
    // token that is not signed data gives nullptr.
    Owned<PKCS7> token(gm_d2i_pkcs7(der, len, nullptr));
    if (!token || !PKCS7_type_is_signed(token.get()))
        return nullptr;
    TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(token.get());
    ERR_clear_error();
    return info;
}
