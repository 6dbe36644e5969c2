#include "PkiFiles.h"

#include <openssl/pem.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace PkiFiles {

std::string path(const std::string& name)
{
    return std::string(GM_PKI_DIR) + "/" + name;
}

Bytes read(const std::string& name)
{
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

GmCrypto::Owned<X509> cert(const std::string& name)
{
    GmCrypto::Owned<BIO> bio(BIO_new_file(path(name + ".pem").c_str(), "r"));
    return GmCrypto::Owned<X509>(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

GmCrypto::Owned<EVP_PKEY> key(const std::string& name)
{
    GmCrypto::Owned<BIO> bio(BIO_new_file(path(name + ".key").c_str(), "r"));
    return GmCrypto::Owned<EVP_PKEY>(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

GmCrypto::Owned<STACK_OF(X509)> certs(std::initializer_list<const char*> names)
{
    GmCrypto::Owned<STACK_OF(X509)> list(sk_X509_new_null());
    for (const char* name : names)
        sk_X509_push(list.get(), cert(name).release());
    return list;
}

GmCrypto::Owned<X509_STORE> store(std::initializer_list<const char*> names)
{
    GmCrypto::Owned<X509_STORE> anchors(X509_STORE_new());
    for (const char* name : names)
        X509_STORE_add_cert(anchors.get(), cert(name).get());
    return anchors;
}

time_t utc(const char* text)
{
    std::tm tm = {};
    std::sscanf(text, "%4d%2d%2d%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return timegm(&tm);
}

} // namespace PkiFiles
