/*
 * Implements the Certoria C interface over OpenSSL. It covers signing with a PKCS#12 key, digests,
 * chain and time checks of certificates, signature verification, splitting a certificate chain and
 * certificate details. Each entry point that takes a certificate's DER decodes it through
 * decodeCertificate, which keeps the sixteen most recently used certificates so that repeated
 * signers are parsed once. Functions that fill a caller's buffer copy through copyOut. Digest
 * objects are fetched once and kept in function-local statics.
 */
#include "Certoria.h"

#include "CertDetails.h"
#include "Pkcs12Key.h"
#include "Sm2Signature.h"
#include "TrustStore.h"
#include "gm_crypto.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

using GmCrypto::Owned;

namespace {

using Der = std::vector<unsigned char>;

// Copies bytes to a caller's buffer whose size *length gives on entry.
int copyOut(const Der& bytes, unsigned char* out, long* length)
{
    // On entry *length is the buffer's capacity; on success it becomes the written size. On a
    // short buffer nothing is written and *length keeps its value.
    if (static_cast<size_t>(*length) < bytes.size())
        return CERTORIA_ERR_BUFFER;
    std::memcpy(out, bytes.data(), bytes.size());
    *length = static_cast<long>(bytes.size());
    return CERTORIA_OK;
}

// Certificates decoded lately, by their DER. A document's seals and
// signatures mostly share a few signer and maker certificates, and decoding
// one (its key above all) costs more than checking a signature with it. The
// objects are only read once decoded, so every thread may hold them.
class DecodedCertificates
{
public:
    Owned<X509> find(const Der& der)
    {
        // Lookup compares the full DER bytes, so two different encodings of one certificate are
        // separate entries.
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&der](const Entry& entry) { return entry.der == der; });
        if (found == m_entries.end())
            return nullptr;
        // Moves the hit to the front, which keeps the vector ordered from most to least recently
        // used; add then drops from the back. For example, entries A B C after a find of C become
        // C A B.
        std::rotate(m_entries.begin(), found, found + 1);
        // Each caller gets its own reference while the cached entry keeps one, so a certificate
        // stays alive after eviction for as long as a caller still holds it.
        return shared(m_entries.front().certificate.get());
    }

    void add(Der der, X509* certificate)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // When all sixteen places are full, the last and least recently used entry is dropped
        // before the new one goes to the front.
        if (m_entries.size() == kKept)
            m_entries.pop_back();
        m_entries.insert(m_entries.begin(), Entry{std::move(der), shared(certificate)});
    }

private:
    static constexpr size_t kKept = 16;
    struct Entry
    {
        Der der;
        Owned<X509> certificate;
    };

    static Owned<X509> shared(X509* certificate)
    {
        // X509_up_ref adds the reference that the returned Owned will release, so the cache and
        // every caller each hold one.
        X509_up_ref(certificate);
        return Owned<X509>(certificate);
    }

    std::mutex m_lock;
    std::vector<Entry> m_entries;
};

Owned<X509> decodeCertificate(const unsigned char* der, long length)
{
    // A function-local static, built on first use and shared by all threads; its mutex guards each
    // find and add.
    static DecodedCertificates decoded;
    if (!der || length <= 0)
        return nullptr;
    Der bytes(der, der + length);
    // A cache hit skips parsing and the SM2 id setup, which was done before the entry was added.
    if (Owned<X509> known = decoded.find(bytes))
        return known;
    const unsigned char* p = der;
    Owned<X509> certificate(d2i_X509(nullptr, &p, length));
    // Bytes left after the certificate make the whole input invalid instead of being ignored.
    if (certificate && p != der + length)
        certificate.reset();
    ERR_clear_error();
    if (!certificate)
        return nullptr;
    // Set before it is shared, so a chain check never changes it.
    gm_x509_set_sm2_id(certificate.get());
    // The cache takes its own reference, and the caller keeps the one in certificate.
    decoded.add(std::move(bytes), certificate.get());
    return certificate;
}

Der encodeCertificate(X509* certificate)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    // i2d_X509 allocates the buffer itself; owner frees it after the copy.
    GmCrypto::OwnedBytes owner(der);
    return length > 0 ? Der(der, der + length) : Der();
}

std::vector<Der> pemCertificates(const unsigned char* chain, long length)
{
    std::vector<Der> certificates;
    Owned<BIO> bio(BIO_new_mem_buf(chain, static_cast<int>(length)));
    // Reads PEM blocks until the end or the first block that is not a certificate, re-encoding
    // each as DER. Text with no readable certificate gives an empty list.
    while (bio) {
        Owned<X509> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!certificate)
            break;
        certificates.push_back(encodeCertificate(certificate.get()));
    }
    return certificates;
}

std::vector<Der> derCertificates(const unsigned char* chain, long length)
{
    std::vector<Der> certificates;
    const unsigned char* p = chain;
    // Certificates are read back to back, and each entry keeps the original bytes of its
    // certificate. Any piece that does not decode empties the whole result.
    while (p < chain + length) {
        const unsigned char* start = p;
        Owned<X509> certificate(d2i_X509(nullptr, &p, chain + length - p));
        if (!certificate)
            return {};
        certificates.emplace_back(start, p);
    }
    return certificates;
}

std::vector<Der> splitChain(const unsigned char* chain, long length)
{
    static const char kPemStart[] = "-----BEGIN";
    // The input counts as PEM when the marker appears anywhere in it; otherwise it is read as
    // concatenated DER.
    const bool pem = std::search(chain, chain + length, kPemStart, kPemStart + sizeof kPemStart - 1) != chain + length;
    std::vector<Der> certificates = pem ? pemCertificates(chain, length) : derCertificates(chain, length);
    ERR_clear_error();
    // Certificates past kCertoriaMaxChain are dropped, so callers' fixed arrays of that size are
    // never overrun.
    if (certificates.size() > static_cast<size_t>(kCertoriaMaxChain))
        certificates.resize(kCertoriaMaxChain);
    return certificates;
}

const EVP_MD* fetchDigest(const char* name)
{
    gm_crypto_init();
    // The reference from EVP_MD_fetch is not freed, because digestOf keeps it for the rest of the
    // process.
    const EVP_MD* digest = EVP_MD_fetch(nullptr, name, nullptr);
    ERR_clear_error();
    return digest;
}

// Each digest fetched once, at its first use, and kept to the end: a digest
// named by EVP_sm3() and the like is fetched again on every use under
// OpenSSL's global lock, which threads checking signatures at once wait for.
const EVP_MD* digestOf(int algorithm)
{
    switch (algorithm) {
    case CERTORIA_SM3: {
        // Each static is initialised once, thread-safely, on the first call for its algorithm. A
        // failed fetch stays null, and every later call for that algorithm returns null too.
        static const EVP_MD* const sm3 = fetchDigest("SM3");
        return sm3;
    }
    case CERTORIA_MD5: {
        static const EVP_MD* const md5 = fetchDigest("MD5");
        return md5;
    }
    case CERTORIA_SHA1: {
        static const EVP_MD* const sha1 = fetchDigest("SHA1");
        return sha1;
    }
    case CERTORIA_SHA256: {
        static const EVP_MD* const sha256 = fetchDigest("SHA256");
        return sha256;
    }
    case CERTORIA_SHA224: {
        static const EVP_MD* const sha224 = fetchDigest("SHA224");
        return sha224;
    }
    }
    // Any other algorithm number gives null, which DigestData reports as CERTORIA_ERR_ALGORITHM.
    return nullptr;
}

} // namespace

int SignData(const unsigned char* data, long length, const char* pfxPath, int, const char* pin, int,
             unsigned char* signature, long* signatureLength)
{
    // The output buffer must be given; unlike GetCertsKeyFromPfx, there is no null-buffer query
    // for the size.
    if (!data || length < 0 || !signature || !signatureLength)
        return CERTORIA_ERR_ARGUMENT;
    Pkcs12Key key;
    const CertoriaResult opened = key.openFile(pfxPath, pin);
    if (opened != CERTORIA_OK)
        return opened;
    Der value;
    const CertoriaResult result = key.sign(data, length, value);
    // On success *signatureLength becomes the signature's size; a buffer too small gives
    // CERTORIA_ERR_BUFFER.
    return result != CERTORIA_OK ? result : copyOut(value, signature, signatureLength);
}

int DigestData(const unsigned char* data, long length, int algorithm, unsigned char* digest, long* digestLength)
{
    // A null data pointer is accepted only with length 0, which gives the digest of empty input.
    if ((!data && length > 0) || length < 0 || !digest || !digestLength)
        return CERTORIA_ERR_ARGUMENT;
    gm_crypto_init();
    const EVP_MD* md = digestOf(algorithm);
    if (!md)
        return CERTORIA_ERR_ALGORITHM;
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data, static_cast<size_t>(length), value, &size, md, nullptr) != 1) {
        ERR_clear_error();
        return CERTORIA_ERR_CRYPTO;
    }
    // For example, SHA256 writes 32 bytes and needs *digestLength of at least 32.
    return copyOut(Der(value, value + size), digest, digestLength);
}

int GetCertsKeyFromPfx(const unsigned char* pfx, long length, const char* pin, unsigned char* certificate,
                       long* certificateLength)
{
    if (!certificateLength)
        return CERTORIA_ERR_ARGUMENT;
    Pkcs12Key key;
    const CertoriaResult opened = key.open(pfx, length, pin);
    if (opened != CERTORIA_OK)
        return opened;
    const Der der = key.certificateDer();
    // With a null buffer the call only reports the DER size, so a caller can allocate a buffer and
    // call again.
    if (!certificate) {
        *certificateLength = static_cast<long>(der.size());
        return CERTORIA_OK;
    }
    return copyOut(der, certificate, certificateLength);
}

int VerifyCertValidity(const unsigned char* der, long length)
{
    return VerifyCertValidityAt(der, length, std::time(nullptr));
}

int VerifyCertValidityAt(const unsigned char* der, long length, long long when)
{
    gm_crypto_init();
    Owned<X509> certificate = decodeCertificate(der, length);
    if (!certificate)
        return CERTORIA_ERR_CERTIFICATE;
    // The Owned wrapper releases the store when the call returns.
    Owned<X509_STORE> anchors(TCommon::TrustStore::shared());
    if (!anchors)
        return CERTORIA_ERR_CRYPTO;
    const int result = gm_verify_chain(anchors.get(), certificate.get(), nullptr, static_cast<time_t>(when));
    // Negative results from gm_verify_chain become CERTORIA_ERR_CRYPTO; zero and positive values
    // pass through unchanged.
    return result < 0 ? CERTORIA_ERR_CRYPTO : result;
}

int VerifySignature(const unsigned char* der, long length, const unsigned char* data, long dataLength,
                    const unsigned char* signature, long signatureLength)
{
    if ((!data && dataLength > 0) || dataLength < 0 || !signature || signatureLength <= 0)
        return CERTORIA_ERR_ARGUMENT;
    gm_crypto_init();
    Owned<X509> certificate = decodeCertificate(der, length);
    if (!certificate)
        return CERTORIA_ERR_CERTIFICATE;
    EVP_PKEY* key = X509_get0_pubkey(certificate.get());
    // Only SM2 and RSA keys are accepted. SM2 verifies with SM3 and the GM SM2 identifier; RSA
    // verifies with SHA-256.
    const bool sm2 = key && EVP_PKEY_is_a(key, "SM2");
    if (!sm2 && !(key && EVP_PKEY_is_a(key, "RSA"))) {
        ERR_clear_error();
        return CERTORIA_ERR_ALGORITHM;
    }
    // An SM2 signature goes through sm2SignatureDer first, while an RSA signature is used as
    // given. An empty result fails the check below.
    const std::vector<unsigned char> value = sm2
        ? GmCrypto::sm2SignatureDer(signature, static_cast<size_t>(signatureLength))
        : std::vector<unsigned char>(signature, signature + signatureLength);
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr;
    // keyCtx is owned by ctx and exists only after EVP_DigestVerifyInit, which is why the SM2 id
    // is set in between initialisation and verification.
    const bool verified = ctx && !value.empty()
        && EVP_DigestVerifyInit(ctx.get(), &keyCtx, digestOf(sm2 ? CERTORIA_SM3 : CERTORIA_SHA256), nullptr, key) == 1
        && (!sm2 || EVP_PKEY_CTX_set1_id(keyCtx, GM_SM2_ID, GM_SM2_ID_LEN) == 1)
        && EVP_DigestVerify(ctx.get(), value.data(), value.size(), data, static_cast<size_t>(dataLength)) == 1;
    // Whichever step failed, the queued errors are dropped so the result code is the only report.
    ERR_clear_error();
    return verified ? CERTORIA_OK : CERTORIA_ERR_CRYPTO;
}

int CheckCertTime(const unsigned char* der, long length, long long when)
{
    Owned<X509> certificate = decodeCertificate(der, length);
    if (!certificate)
        return CERTORIA_ERR_CERTIFICATE;
    time_t at = static_cast<time_t>(when);
    // X509_cmp_time is positive when notBefore lies after at, giving OpenSSL's not-yet-valid code;
    // a negative result for notAfter gives the expired code.
    if (X509_cmp_time(X509_get0_notBefore(certificate.get()), &at) > 0)
        return X509_V_ERR_CERT_NOT_YET_VALID;
    if (X509_cmp_time(X509_get0_notAfter(certificate.get()), &at) < 0)
        return X509_V_ERR_CERT_HAS_EXPIRED;
    return CERTORIA_OK;
}

int SplitSignCertChain(const unsigned char* chain, long length, int, unsigned char* certificates[kCertoriaMaxChain],
                       long lengths[kCertoriaMaxChain])
{
    // Returns -1 on any failure, and otherwise the number of certificates.
    if (!chain || length <= 0 || !lengths)
        return -1;
    const std::vector<Der> parts = splitChain(chain, length);
    if (parts.empty())
        return -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A null certificates array makes the call a size query: lengths receives each DER size
        // and nothing is copied. For example, a two-certificate PEM chain fills lengths[0] and
        // lengths[1] and returns 2.
        if (!certificates) {
            lengths[i] = static_cast<long>(parts[i].size());
            continue;
        }
        // With buffers, each lengths[i] is that buffer's capacity on entry and the written size
        // afterwards. A missing or short buffer fails the call, though earlier entries have
        // already been written.
        if (!certificates[i] || copyOut(parts[i], certificates[i], &lengths[i]) != CERTORIA_OK)
            return -1;
    }
    return static_cast<int>(parts.size());
}

int GetCertAllInfo(const unsigned char* der, long length, CertDetailInfo* info)
{
    if (!info)
        return CERTORIA_ERR_ARGUMENT;
    gm_crypto_init();
    Owned<X509> certificate = decodeCertificate(der, length);
    if (!certificate)
        return CERTORIA_ERR_CERTIFICATE;
    *info = CertDetails::of(certificate.get());
    return CERTORIA_OK;
}

void CertInfoFunc(CertDetailInfo* info, CertTextFunc func)
{
    if (!info || !func)
        return;
    // Applies func to every text field, then to all twenty extended key usage slots, empty ones
    // included; the two char arrays are not passed.
    for (std::string* text : {&info->subjectCommonName, &info->subjectOrganization, &info->subjectOrganizationalUnit,
                              &info->issuerCommonName, &info->issuerOrganization, &info->issuerOrganizationalUnit,
                              &info->serialNumber, &info->signatureValue, &info->subjectName, &info->issuerName,
                              &info->notBefore, &info->notAfter, &info->publicKey, &info->basicConstraints,
                              &info->subjectKeyIdentifier, &info->authorityKeyIdentifier, &info->authorityInfoAccess,
                              &info->certificatePolicies, &info->crlDistributionPoints, &info->sha1Fingerprint,
                              &info->sm3Fingerprint})
        func(*text);
    for (std::string& usage : info->extendedKeyUsages)
        func(usage);
}

void new_mem(std::string& text)
{
    // shrink_to_fit is only a request to drop spare capacity; the text is unchanged.
    text.shrink_to_fit();
}

void delete_mem(std::string& text)
{
    // OPENSSL_cleanse overwrites the characters before they are cleared and released, so the text
    // does not linger in freed memory; an empty string cleanses nothing.
    OPENSSL_cleanse(&text[0], text.size());
    text.clear();
    text.shrink_to_fit();
}
