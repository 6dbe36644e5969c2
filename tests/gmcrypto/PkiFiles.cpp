/*
 * Loads the test PKI from the folder GM_PKI_DIR names and builds from it the OpenSSL objects the
 * tests need. path joins a name onto that folder. read returns raw bytes, cert reads a PEM
 * certificate from NAME.pem and key reads a PEM private key from NAME.key; certs, store and
 * issueLeaf are built on cert and key. issueLeaf signs a new certificate with the issuer's key but
 * gives it the public key of rsa-leaf, so every leaf it makes pairs with the rsa-leaf private key.
 * trustRoots copies PEM files into the per-user configuration folder, and utc turns compact UTC
 * text into seconds since 1970.
 */
#include "PkiFiles.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace PkiFiles {

std::string path(const std::string& name)
{
    // The name is used as it stands, so it must carry its own suffix; cert and key add .pem and
    // .key themselves.
    return std::string(GM_PKI_DIR) + "/" + name;
}

Bytes read(const std::string& name)
{
    // A file that cannot be opened leaves the stream failed, and the iterator pair then yields
    // nothing, so a missing file reads as an empty vector rather than as an error.
    std::ifstream in(path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

GmCrypto::Owned<X509> cert(const std::string& name)
{
    // A missing file gives a null BIO and so a null certificate; a file holding no PEM certificate
    // also yields null from PEM_read_bio_X509.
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
    // Each certificate is released into the stack, which then owns and frees it. The list keeps
    // the order of names.
    GmCrypto::Owned<STACK_OF(X509)> list(sk_X509_new_null());
    for (const char* name : names)
        sk_X509_push(list.get(), cert(name).release());
    return list;
}

GmCrypto::Owned<X509_STORE> store(std::initializer_list<const char*> names)
{
    // X509_STORE_add_cert takes its own reference, so the temporary Owned certificate may be freed
    // at the end of each iteration.
    GmCrypto::Owned<X509_STORE> anchors(X509_STORE_new());
    for (const char* name : names)
        X509_STORE_add_cert(anchors.get(), cert(name).get());
    return anchors;
}

void trustRoots(std::initializer_list<const char*> names)
{
    // XDG_CONFIG_HOME must be set in the environment. create_directories makes every missing
    // folder of the chain and is a no-op when they all exist.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Lumvard" / "TrustedRoots";
    std::filesystem::create_directories(folder);
    // overwrite_existing lets the same roots be copied again when a file of that name is already
    // there.
    for (const char* name : names)
        std::filesystem::copy_file(path(std::string(name) + ".pem"), folder / (std::string(name) + ".pem"),
            std::filesystem::copy_options::overwrite_existing);
}

GmCrypto::Owned<X509> issueLeaf(const std::string& issuer, const char* commonName, long serial,
    std::initializer_list<std::pair<int, std::string>> extensions)
{
    // Three loads: the issuer's certificate for the issuer name and the extension context, its key
    // for signing, and rsa-leaf only for its public key.
    GmCrypto::Owned<X509> ca = cert(issuer);
    GmCrypto::Owned<EVP_PKEY> caKey = key(issuer);
    GmCrypto::Owned<X509> leaf = cert("rsa-leaf");
    GmCrypto::Owned<X509> made(X509_new());
    // Version value 2 encodes an X.509 v3 certificate, which extensions require.
    X509_set_version(made.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(made.get()), serial);
    X509_set_issuer_name(made.get(), X509_get_subject_name(ca.get()));
    // X509_set_subject_name stores a copy of the name, so the local X509_NAME is freed straight
    // after.
    X509_NAME* subject = X509_NAME_new();
    // Length -1 reads the text up to its NUL; loc -1 appends the entry and set 0 starts a new RDN.
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_subject_name(made.get(), subject);
    X509_NAME_free(subject);
    ASN1_TIME_set_string(X509_getm_notBefore(made.get()), "20200101000000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(made.get()), "20450101000000Z");
    // The public key is encoded into the new certificate, so leaf can be freed on return without
    // affecting made.
    X509_set_pubkey(made.get(), X509_get0_pubkey(leaf.get()));
    X509V3_CTX ctx;
    // The context names ca as issuer and made as subject, so extension values that refer to either
    // certificate can be resolved. It passes no request, no CRL and no flags.
    X509V3_set_ctx(&ctx, ca.get(), made.get(), nullptr, nullptr, 0);
    for (const auto& extension : extensions) {
        // Each pair is a NID and an openssl-config value, for example NID_basic_constraints with
        // "critical,CA:FALSE".
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, extension.first, extension.second.c_str());
        X509_add_ext(made.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last so the signature covers every field and extension set above.
    X509_sign(made.get(), caKey.get(), EVP_sha256());
    return made;
}

time_t utc(const char* text)
{
    // Fields missing from a short text keep the zero of this initialiser.
    std::tm tm = {};
    // The field widths fix how many digits each field takes, so the text needs no separators.
    std::sscanf(text, "%4d%2d%2d%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec);
    // The year is read in full and the month as 1..12, then shifted to struct tm's years since
    // 1900 and months 0..11; a month field of 03 gives tm_mon 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC, whereas mktime would apply the local time zone.
    return timegm(&tm);
}

} // namespace PkiFiles
