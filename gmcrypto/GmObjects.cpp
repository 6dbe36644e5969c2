// Registration of the GM objects with OpenSSL, and name lookups.

#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct ObjectEntry
{
    const char* oid;
    const char* shortName;
    const char* longName;
};

const ObjectEntry kObjects[GM_OBJECT_COUNT] = {
    {"1.2.156.10197.6.1.4.2.1", "gm-pkcs7-data", "gm-pkcs7-data"},
    {"1.2.156.10197.6.1.4.2.2", "gm-pkcs7-signedData", "gm-pkcs7-signedData"},
    {"1.2.156.10197.6.1.4.2.3", "gm-pkcs7-envelopedData", "gm-pkcs7-envelopedData"},
    {"1.2.156.10197.6.1.4.2.4", "gm-pkcs7-signedAndEnvelopedData", "gm-pkcs7-signedAndEnvelopedData"},
    {"1.2.156.10197.6.1.4.2.5", "gm-pkcs7-encryptedData", "gm-pkcs7-encryptedData"},
    {"1.2.156.10197.6.1.4.2.6", "gm-pkcs7-keyAgreementInfo", "gm-pkcs7-keyAgreementInfo"},
    {"1.2.156.163852.2.2.1", "embedgmsig", "embedgmsignature"},
    {"1.2.156.163852.2.2.2", "gmtssig", "gmtimestampsignature"},
    {"1.2.840.113583.1.1.8", "pdfcertrevoke", "pdfcertrevokeinfo"},
};

// Names of SM2-with-SM3 used by GM software; OpenSSL knows the object as "SM2-with-SM3".
const char* const kSm2WithSm3Names[] = {"SM2-SM3", "sm3Withsm2Encryption"};

std::mutex registryMutex;
int registered[GM_OBJECT_COUNT] = {};

// Finds the object when an earlier registration (or another copy of this
// layer in the process) made it, else creates it.
int registerObject(const ObjectEntry& entry)
{
    int nid = OBJ_txt2nid(entry.oid);
    if (nid == NID_undef)
        nid = OBJ_create(entry.oid, entry.shortName, entry.longName);
    ERR_clear_error();
    return nid;
}

OSSL_PROVIDER* defaultProvider = nullptr;
OSSL_PROVIDER* legacyProvider = nullptr;

void unloadProviders()
{
    OSSL_PROVIDER_unload(legacyProvider);
    OSSL_PROVIDER_unload(defaultProvider);
}

void loadProviders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Old PKCS#12 files and RC2/RC4 envelopes need the legacy algorithms.
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
        std::atexit(unloadProviders);
    });
}

} // namespace

int gm_object_nid(enum gm_object object)
{
    if (object < 0 || object >= GM_OBJECT_COUNT)
        return NID_undef;
    std::lock_guard<std::mutex> lock(registryMutex);
    if (registered[object] == NID_undef)
        registered[object] = registerObject(kObjects[object]);
    return registered[object];
}

int gm_crypto_init(void)
{
    loadProviders();
    int ok = 1;
    for (int i = 0; i < GM_OBJECT_COUNT; ++i)
        ok &= gm_object_nid(static_cast<gm_object>(i)) != NID_undef;
    return ok;
}

int gm_txt2nid(const char* text)
{
    if (!text)
        return NID_undef;
    for (const char* name : kSm2WithSm3Names) {
        if (std::strcmp(text, name) == 0)
            return NID_SM2_with_SM3;
    }
    gm_crypto_init();
    const int nid = OBJ_txt2nid(text);
    ERR_clear_error();
    return nid;
}
