// PKCS#12 files whose safes carry GM content types.

#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>

#include <initializer_list>

using GmCrypto::Owned;
using GmCrypto::OwnedBytes;

namespace {

// The password that opens the MAC, as PKCS12_parse tries it: an empty
// password may also have been used as "no password". Empty when none fits.
bool macPassword(PKCS12* p12, const char* pass, const char** opened)
{
    if (!PKCS12_mac_present(p12)) {
        *opened = nullptr;
        return !pass || !*pass;
    }
    if (pass && *pass) {
        *opened = pass;
        return PKCS12_verify_mac(p12, pass, -1) == 1;
    }
    for (const char* candidate : {static_cast<const char*>(nullptr), ""}) {
        if (PKCS12_verify_mac(p12, candidate, 0) == 1) {
            *opened = candidate;
            return true;
        }
    }
    return false;
}

// Each safe re-typed to its PKCS#7 counterpart; false when a safe cannot be.
bool retypeSafes(STACK_OF(PKCS7)* safes, bool* changed)
{
    *changed = false;
    for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
        unsigned char* der = nullptr;
        const int derLen = i2d_PKCS7(sk_PKCS7_value(safes, i), &der);
        OwnedBytes owner(der);
        if (derLen <= 0)
            return false;
        unsigned char* rewritten = nullptr;
        size_t rewrittenLen = 0;
        const gm_retype_status status = gm_retype_content_info(der, derLen, GM_TO_PKCS7, &rewritten, &rewrittenLen);
        OwnedBytes rewrittenOwner(rewritten);
        if (status == GM_RETYPE_UNCHANGED)
            continue;
        if (status != GM_RETYPE_CHANGED)
            return false;
        const unsigned char* p = rewritten;
        PKCS7* safe = d2i_PKCS7(nullptr, &p, static_cast<long>(rewrittenLen));
        if (!safe)
            return false;
        PKCS7_free(sk_PKCS7_set(safes, i, safe));
        *changed = true;
    }
    return true;
}

// A PKCS#12 holding the re-typed safes, sealed again with the password whose
// MAC over the original bytes was already checked, so PKCS12_parse accepts it.
Owned<PKCS12> repack(STACK_OF(PKCS7)* safes, bool withMac, const char* pass)
{
    Owned<PKCS12> p12(PKCS12_init(NID_pkcs7_data));
    if (!p12 || PKCS12_pack_authsafes(p12.get(), safes) != 1)
        return nullptr;
    if (withMac && PKCS12_set_mac(p12.get(), pass, -1, nullptr, 0, 1, nullptr) != 1)
        return nullptr;
    return p12;
}

gm_pkcs12_status parse(const unsigned char* der, size_t len, const char* pass,
    EVP_PKEY** pkey, X509** cert, STACK_OF(X509)** ca)
{
    unsigned char* outer = nullptr;
    size_t outerLen = 0;
    const gm_retype_status status = gm_retype_content_info(der, len, GM_TO_PKCS7, &outer, &outerLen);
    OwnedBytes outerOwner(outer);
    if (status == GM_RETYPE_MALFORMED || status == GM_RETYPE_UNSUPPORTED)
        return GM_PKCS12_MALFORMED;
    const unsigned char* p = outer ? outer : der;
    Owned<PKCS12> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(outer ? outerLen : len)));
    if (!p12)
        return GM_PKCS12_MALFORMED;
    // The re-typing above left the MAC-protected bytes untouched.
    const char* opened = nullptr;
    if (!macPassword(p12.get(), pass, &opened))
        return GM_PKCS12_MAC_FAILURE;

    Owned<STACK_OF(PKCS7)> safes(PKCS12_unpack_authsafes(p12.get()));
    bool changed = false;
    if (!safes || !retypeSafes(safes.get(), &changed))
        return GM_PKCS12_MALFORMED;
    if (changed) {
        p12 = repack(safes.get(), PKCS12_mac_present(p12.get()), opened);
        if (!p12)
            return GM_PKCS12_MALFORMED;
    }
    return PKCS12_parse(p12.get(), opened, pkey, cert, ca) == 1 ? GM_PKCS12_OK : GM_PKCS12_MALFORMED;
}

} // namespace

enum gm_pkcs12_status gm_pkcs12_parse(const unsigned char* der, size_t len, const char* pass,
    EVP_PKEY** pkey, X509** cert, STACK_OF(X509)** ca)
{
    if (!der || len == 0)
        return GM_PKCS12_MALFORMED;
    gm_crypto_init();
    const gm_pkcs12_status result = parse(der, len, pass, pkey, cert, ca);
    ERR_clear_error();
    return result;
}
