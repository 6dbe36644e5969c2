// PKCS#12 files from outside (signing material), opened with the test
// fixtures' password and with none.
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* password : {"test-pass", static_cast<const char*>(nullptr)}) {
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        STACK_OF(X509)* ca = nullptr;
        gm_pkcs12_parse(data, size, password, &key, &cert, &ca);
        GmCrypto::Owned<EVP_PKEY> ownedKey(key);
        GmCrypto::Owned<X509> ownedCert(cert);
        GmCrypto::Owned<STACK_OF(X509)> ownedCa(ca);
    }
    return 0;
}
