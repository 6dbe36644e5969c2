#pragma once

// Writes small PDF documents encrypted for recipients with the public-key
// security handler, as ISO 32000-1 7.6.4 describes, for the cases the
// corpus lacks.

#include "OsslOwned.h"

#include <string>
#include <vector>

namespace PubSecWriter {

using Bytes = std::vector<unsigned char>;

// A recipient entry: PKCS#7 enveloped data of the seed and the permission
// word (low-order byte first) for the certificates, in this order.
Bytes envelope(const std::vector<X509*>& recipients, const Bytes& seed, int permissions,
    const EVP_CIPHER* cipher);

// The envelope above with its content type rewritten to gm-pkcs7-envelopedData
// and its recipients' keys encrypted with SM2 (each recipient certificate
// carries an SM2 key); the content is encrypted with SM4.
Bytes gmEnvelope(const std::vector<X509*>& recipients, const Bytes& seed, int permissions);

// A CMS enveloped data whose recipient agrees a key (ECDH) with the EC
// certificate; OpenSSL's PKCS#7 cannot read such an entry.
Bytes keyAgreementEnvelope(X509* recipient, const Bytes& seed, int permissions);

struct Layout {
    int v = 2;
    int length = 128; // bits
    const char* cfm = "V2"; // V 4 and 5: the crypt filter method
    const char* filterName = "DefaultCryptFilter"; // V 4 and 5: /StmF and /StrF
    bool filters = true; // V 4 and 5: /StmF and /StrF present
    bool encryptMetadata = true; // V 4 and 5: /EncryptMetadata of the crypt filter
    std::vector<Bytes> recipients;
    Bytes seed; // 20 bytes
    // Signs the encrypted file with this certificate and key (RSA, SHA-256).
    X509* signer = nullptr;
    EVP_PKEY* signerKey = nullptr;
};

// The text shown on the only page.
extern const char* const kPageText;
// /Info /Producer.
extern const char* const kProducer;

// The whole file.
std::string write(const Layout& layout);

// A self-signed certificate (2020..2045) for the key, with the serial.
GmCrypto::Owned<X509> selfSigned(EVP_PKEY* key, const char* commonName, long serial);

} // namespace PubSecWriter
