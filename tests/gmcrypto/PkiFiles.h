#pragma once

// Access to the test PKI made by make-pki.sh and fixture_maker.

#include "OsslOwned.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace PkiFiles {

using Bytes = std::vector<unsigned char>;

std::string path(const std::string& name);
Bytes read(const std::string& name);
// NAME.pem of the PKI.
GmCrypto::Owned<X509> cert(const std::string& name);
// NAME.key of the PKI.
GmCrypto::Owned<EVP_PKEY> key(const std::string& name);
// A new list of the named certificates, in order.
GmCrypto::Owned<STACK_OF(X509)> certs(std::initializer_list<const char*> names);
// A store trusting only the named certificates.
GmCrypto::Owned<X509_STORE> store(std::initializer_list<const char*> names);
// d2i of a DER object read from the named file.
template<class T>
GmCrypto::Owned<T> decode(const std::string& name, T* (*d2i)(T**, const unsigned char**, long))
{
    const Bytes der = read(name);
    const unsigned char* p = der.data();
    return GmCrypto::Owned<T>(d2i(nullptr, &p, static_cast<long>(der.size())));
}
// Copies the named roots into the program's per-user trusted roots.
void trustRoots(std::initializer_list<const char*> names);
// A leaf (2020..2045, the key of rsa-leaf) issued by the named CA with the
// serial and the extensions given as (NID, openssl config value).
GmCrypto::Owned<X509> issueLeaf(const std::string& issuer, const char* commonName, long serial,
    std::initializer_list<std::pair<int, std::string>> extensions);
// Seconds since 1970 of a UTC "YYYYMMDDHHMMSS" text.
time_t utc(const char* text);

} // namespace PkiFiles
