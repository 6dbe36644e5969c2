#pragma once

#include "Certoria.h"
#include "OsslOwned.h"

#include <vector>

// The private key and certificate of a PKCS#12 file, opened with its PIN.
// The key stays inside this object and is freed (and so wiped) with it.
class Pkcs12Key
{
public:
    // CERTORIA_OK, CERTORIA_ERR_PIN, CERTORIA_ERR_PFX or CERTORIA_ERR_ARGUMENT.
    CertoriaResult open(const unsigned char* der, long length, const char* pin);
    // Reads the file first (CERTORIA_ERR_FILE when it cannot be read).
    CertoriaResult openFile(const char* path, const char* pin);

    // DER of the certificate; empty until opened.
    std::vector<unsigned char> certificateDer() const;
    // A new reference to the certificate; null until opened.
    GmCrypto::Owned<X509> certificate() const;

    // Signs with SM2/SM3 and the GM identifier, or SHA-256 with RSA; the DER
    // signature goes into out.
    CertoriaResult sign(const unsigned char* data, long length, std::vector<unsigned char>& out) const;

private:
    GmCrypto::Owned<EVP_PKEY> m_key;
    GmCrypto::Owned<X509> m_certificate;
};
