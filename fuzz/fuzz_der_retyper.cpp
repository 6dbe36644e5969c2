// DER from outside through the content-type re-typer, both ways, and the
// PKCS#7 and time-stamp readers built on it.
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (gm_direction direction : {GM_TO_PKCS7, GM_FROM_PKCS7}) {
        unsigned char* out = nullptr;
        size_t length = 0;
        gm_retype_content_info(data, size, direction, &out, &length);
        GmCrypto::OwnedBytes owner(out);
        for (gm_pkcs12_part part : {GM_PKCS12_AUTH_SAFE, GM_PKCS12_SAFES}) {
            unsigned char* p12 = nullptr;
            gm_retype_pkcs12(data, size, direction, part, &p12, &length);
            GmCrypto::OwnedBytes p12Owner(p12);
        }
    }
    GmCrypto::Owned<PKCS7> p7(gm_d2i_pkcs7(data, size, nullptr));
    GmCrypto::Owned<TS_TST_INFO> info(gm_ts_token_info(data, size));
    return 0;
}
