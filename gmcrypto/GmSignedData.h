#pragma once

// PKCS#7 signed data of our own making: signer infos with signed attributes,
// for RSA and for SM2, which OpenSSL 3.0 cannot sign as PKCS#7.

#include "OsslOwned.h"

#include <functional>
#include <vector>

namespace GmCrypto {

using Bytes = std::vector<unsigned char>;

// Signs DER(signed attributes); SM2 keys sign SM3(Z || DER) with the GM
// identifier. Returns the signature, empty on failure.
using AttributeSigner = std::function<Bytes(const Bytes& attributes)>;

// A signer info for cert without signature: version 1, issuer and serial,
// digest algorithm md, the signature named SM2-with-SM3 for an SM2
// certificate key and rsaEncryption otherwise. Empty on failure.
Owned<PKCS7_SIGNER_INFO> newSignerInfo(X509* cert, const EVP_MD* md);

// Adds a signer info (newSignerInfo) to a signed PKCS#7 with the signed
// attributes contentType, messageDigest (digest) and signing-certificate-v2
// (the certificate's SHA-256 hash) and their signature.
// The certificate joins the PKCS#7's certificates. Returns the signer info
// (owned by p7), nullptr on failure.
PKCS7_SIGNER_INFO* addAttributeSigner(PKCS7* p7, X509* cert, const EVP_MD* md, int contentType,
    const Bytes& digest, const AttributeSigner& sign);

// True when the certificate's key is on the SM2 curve.
bool hasSm2Key(X509* cert);

// DER of a detached signed-data PKCS#7 over the content bytes with one signer: SM3
// and GM content types (the contentType attribute naming the GM data type)
// for an SM2 certificate key, SHA-256 otherwise.
// Empty on failure.
Bytes detachedSignedData(X509* cert, const unsigned char* content, size_t length, const AttributeSigner& sign);

} // namespace GmCrypto
