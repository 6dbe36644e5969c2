// Makes the fixtures the openssl CLI cannot: SM2 PKCS#7 signatures, an SM2
// time-stamp token and a GM PKCS#12, all with GM content types.
//
//   fixture_maker PKIDIR   (reads the keys and certificates of make-pki.sh)

#include "GmSignedData.h"
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using GmCrypto::Owned;
using GmCrypto::OwnedBytes;
using GmCrypto::Bytes;

namespace {

// The signed-data content and the time-stamp imprint are both taken from this text without its
// terminating NUL.
const char kContent[] = "NimbraTool signed content";
// The same password serves both the PKCS#12 encryption in PKCS12_create and the MAC that
// PKCS12_set_mac recomputes.
const char kPkcs12Password[] = "test-pass";

// main sets this once from argv[1] before any load or write; every file name below is taken
// relative to it.
std::string dir;

// Printing empties OpenSSL's error queue to stderr before the throw, so the output shows why the
// named step failed; main catches the exception and exits with 1.
void check(bool ok, const char* what)
{
    if (!ok) {
        ERR_print_errors_fp(stderr);
        throw std::runtime_error(what);
    }
}

// Generic over the PEM_read_bio_* functions, which share this signature. A missing file and an
// unparsable one both throw with the name.
template<class T>
Owned<T> loadPem(const std::string& name, const char* suffix, T* (*read)(BIO*, T**, pem_password_cb*, void*))
{
    Owned<BIO> bio(BIO_new_file((dir + "/" + name + suffix).c_str(), "r"));
    check(bio != nullptr, name.c_str());
    Owned<T> object(read(bio.get(), nullptr, nullptr, nullptr));
    check(object != nullptr, name.c_str());
    return object;
}

Owned<X509> loadCert(const std::string& name)
{
    return loadPem<X509>(name, ".pem", PEM_read_bio_X509);
}

Owned<EVP_PKEY> loadKey(const std::string& name)
{
    return loadPem<EVP_PKEY>(name, ".key", PEM_read_bio_PrivateKey);
}

void writeFile(const std::string& name, const Bytes& data)
{
    // Binary mode writes DER bytes unchanged; good() after the write also reports a file that
    // could not be opened.
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    check(out.good(), name.c_str());
}

template<class T>
Bytes encode(T* object, int (*i2d)(const T*, unsigned char**))
{
    // With a null output pointer, i2d allocates the buffer itself; owner frees it on every path,
    // including when check throws because n is zero or negative.
    unsigned char* der = nullptr;
    const int n = i2d(object, &der);
    OwnedBytes owner(der);
    check(n > 0, "encode");
    return Bytes(der, der + n);
}

// The DER with its content types changed to the GM ones.
Bytes toGm(const Bytes& der)
{
    unsigned char* out = nullptr;
    size_t outLen = 0;
    // Only GM_RETYPE_CHANGED is accepted, so input that is left unchanged counts as a failure and
    // every fixture written through toGm carries the GM types.
    check(gm_retype_content_info(der.data(), der.size(), GM_FROM_PKCS7, &out, &outLen) == GM_RETYPE_CHANGED, "retype");
    OwnedBytes owner(out);
    return Bytes(out, out + outLen);
}

Bytes digestOf(const EVP_MD* md, const Bytes& data)
{
    // The buffer is sized for the largest digest, then cut to the length EVP_Digest reports, which
    // is 32 bytes for both SM3 and SHA-256.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    check(EVP_Digest(data.data(), data.size(), digest.data(), &len, md, nullptr) == 1, "digest");
    digest.resize(len);
    return digest;
}

Bytes signData(EVP_PKEY* key, const EVP_MD* md, const Bytes& data)
{
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyCtx = nullptr;
    // keyCtx belongs to ctx and is only borrowed. An SM2 key gets GM_SM2_ID before signing, so the
    // signature covers the Z value derived from that ID; RSA keys skip this step.
    check(EVP_DigestSignInit(ctx.get(), &keyCtx, md, nullptr, key) == 1, "sign init");
    if (EVP_PKEY_is_a(key, "SM2"))
        check(EVP_PKEY_CTX_set1_id(keyCtx, GM_SM2_ID, GM_SM2_ID_LEN) == 1, "sm2 id");
    size_t len = 0;
    // Two passes: a null buffer asks for the maximum size, then the real call sets len to the
    // actual size, which can be smaller for DER-encoded SM2 signatures, hence the resize.
    check(EVP_DigestSign(ctx.get(), nullptr, &len, data.data(), data.size()) == 1, "sign size");
    Bytes signature(len);
    check(EVP_DigestSign(ctx.get(), signature.data(), &len, data.data(), data.size()) == 1, "sign");
    signature.resize(len);
    return signature;
}

// A signature over the digest itself (no signed attributes, no SM2 Z value).
Bytes signDigest(EVP_PKEY* key, const EVP_MD* md, const Bytes& digest)
{
    // EVP_PKEY_sign treats its input as a finished digest, so unlike signData nothing here hashes
    // it or adds a Z value; md only tells the key which digest the input is.
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(key, nullptr));
    check(ctx && EVP_PKEY_sign_init(ctx.get()) == 1 && EVP_PKEY_CTX_set_signature_md(ctx.get(), md) == 1, "sign init");
    size_t len = 0;
    check(EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) == 1, "sign size");
    Bytes signature(len);
    check(EVP_PKEY_sign(ctx.get(), signature.data(), &len, digest.data(), digest.size()) == 1, "sign");
    signature.resize(len);
    return signature;
}

// name selects both NAME.pem and NAME.key. withAttributes chooses between a signer info with
// signed attributes and one whose signature is made straight over the content digest.
struct Signer
{
    const char* name;
    const EVP_MD* md;
    bool withAttributes;
};

void addSigner(PKCS7* p7, const Signer& signer, const Bytes& content, int contentType)
{
    Owned<X509> cert = loadCert(signer.name);
    Owned<EVP_PKEY> key = loadKey(signer.name);
    // The content digest uses the signer's md in both branches: with attributes it goes into the
    // signed attributes, without them it is the value that gets signed.
    const Bytes digest = digestOf(signer.md, content);
    if (signer.withAttributes) {
        // OpenSSL refuses RSA with SM3; such a signer info is refused before its signature is read.
        const bool rsaNamingSm3 = EVP_MD_is_a(signer.md, "SM3") && !EVP_PKEY_is_a(key.get(), "SM2");
        // For rsa-named-sm3.p7 the signer info still records signer.md (SM3) through
        // addAttributeSigner, while the lambda signs the attributes with SHA-256.
        const EVP_MD* md = rsaNamingSm3 ? EVP_sha256() : signer.md;
        const auto sign = [&key, md](const Bytes& attributes) { return signData(key.get(), md, attributes); };
        check(GmCrypto::addAttributeSigner(p7, cert.get(), signer.md, contentType, digest, sign) != nullptr, "add signer");
        return;
    }
    // A signer info without attributes is filled by hand, with the raw digest signature placed in
    // enc_digest.
    Owned<PKCS7_SIGNER_INFO> si = GmCrypto::newSignerInfo(cert.get(), signer.md);
    check(si != nullptr, "signer info");
    const Bytes signature = signDigest(key.get(), signer.md, digest);
    check(ASN1_OCTET_STRING_set(si->enc_digest, signature.data(), static_cast<int>(signature.size())) == 1, "signature");
    check(PKCS7_add_signer(p7, si.get()) == 1, "add signer");
    // Once PKCS7_add_signer succeeds the PKCS7 owns si, and release stops the Owned wrapper from
    // freeing it a second time.
    si.release();
    // PKCS7_add_certificate takes its own reference, so the local certificate is still freed on
    // return.
    check(PKCS7_add_certificate(p7, cert.get()) == 1, "add certificate");
}

Owned<PKCS7> newSignedData(const Bytes& content)
{
    // Builds an attached SignedData whose inner content is id-data holding the content bytes.
    Owned<PKCS7> p7(PKCS7_new());
    check(p7 && PKCS7_set_type(p7.get(), NID_pkcs7_signed) == 1, "signed data");
    check(PKCS7_content_new(p7.get(), NID_pkcs7_data) == 1, "content");
    check(ASN1_OCTET_STRING_set(p7->d.sign->contents->d.data, content.data(), static_cast<int>(content.size())) == 1, "data");
    return p7;
}

void writeSignedData(const std::string& file, const Signer& signer, bool gm)
{
    const Bytes content(kContent, kContent + sizeof kContent - 1);
    Owned<PKCS7> p7 = newSignedData(content);
    addSigner(p7.get(), signer, content, NID_pkcs7_data);
    const Bytes der = encode<PKCS7>(p7.get(), i2d_PKCS7);
    // The gm flag alone decides the content types; the RSA fixtures keep the PKCS#7 types.
    writeFile(file, gm ? toGm(der) : der);
}

// The message imprint is the SM3 digest of imprintedData. The policy, serial 42 and time are
// fixed, so every run gives the same TSTInfo fields.
Bytes tstInfo(const Bytes& imprintedData)
{
    Owned<TS_TST_INFO> info(TS_TST_INFO_new());
    check(info && TS_TST_INFO_set_version(info.get(), 1) == 1, "tst version");
    Owned<ASN1_OBJECT> policy(OBJ_txt2obj("1.2.156.1.2.3", 1));
    check(TS_TST_INFO_set_policy_id(info.get(), policy.get()) == 1, "policy");
    // Each setter below stores a copy, which is why alg, imprint, serial and when are freed right
    // after they are handed over.
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* alg = X509_ALGOR_new();
    X509_ALGOR_set0(alg, OBJ_nid2obj(NID_sm3), V_ASN1_NULL, nullptr);
    const Bytes digest = digestOf(EVP_sm3(), imprintedData);
    check(TS_MSG_IMPRINT_set_algo(imprint, alg) == 1, "imprint algorithm");
    // The const_cast only fits the API's signature; the digest bytes are copied, not changed.
    check(TS_MSG_IMPRINT_set_msg(imprint, const_cast<unsigned char*>(digest.data()), static_cast<int>(digest.size())) == 1, "imprint");
    check(TS_TST_INFO_set_msg_imprint(info.get(), imprint) == 1, "imprint");
    X509_ALGOR_free(alg);
    TS_MSG_IMPRINT_free(imprint);
    ASN1_INTEGER* serial = ASN1_INTEGER_new();
    ASN1_INTEGER_set(serial, 42);
    check(TS_TST_INFO_set_serial(info.get(), serial) == 1, "serial");
    ASN1_INTEGER_free(serial);
    ASN1_GENERALIZEDTIME* when = ASN1_GENERALIZEDTIME_new();
    check(ASN1_GENERALIZEDTIME_set_string(when, "20240301120000Z") == 1, "time");
    check(TS_TST_INFO_set_time(info.get(), when) == 1, "time");
    ASN1_GENERALIZEDTIME_free(when);
    return encode<TS_TST_INFO>(info.get(), i2d_TS_TST_INFO);
}

void writeTimeStampToken()
{
    const Bytes info = tstInfo(Bytes(kContent, kContent + sizeof kContent - 1));
    Owned<PKCS7> token(PKCS7_new());
    check(token && PKCS7_set_type(token.get(), NID_pkcs7_signed) == 1, "token");
    // The inner content is built by hand: its type is set directly to id-ct-TSTInfo and d.other
    // carries the DER TSTInfo as an octet string.
    PKCS7* inner = PKCS7_new();
    inner->type = OBJ_nid2obj(NID_id_smime_ct_TSTInfo);
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(octets, info.data(), static_cast<int>(info.size()));
    inner->d.other = ASN1_TYPE_new();
    // ASN1_TYPE_set takes ownership of octets, so octets is not freed here.
    ASN1_TYPE_set(inner->d.other, V_ASN1_OCTET_STRING, octets);
    check(PKCS7_set_content(token.get(), inner) == 1, "token content");
    // The TSA signs with attributes and SM3. The attributes record id-ct-TSTInfo as the content
    // type, and the digest is taken over the encoded TSTInfo, not over kContent.
    addSigner(token.get(), {"sm2-tsa", EVP_sm3(), true}, info, NID_id_smime_ct_TSTInfo);
    writeFile("sm2-tst.p7", toGm(encode<PKCS7>(token.get(), i2d_PKCS7)));
}

Bytes retypePkcs12(const Bytes& der, gm_pkcs12_part part)
{
    unsigned char* out = nullptr;
    size_t outLen = 0;
    // Same ownership pattern as toGm; part selects which layer of the PKCS#12 is retyped.
    check(gm_retype_pkcs12(der.data(), der.size(), GM_FROM_PKCS7, part, &out, &outLen) == GM_RETYPE_CHANGED, "retype pkcs12");
    OwnedBytes owner(out);
    return Bytes(out, out + outLen);
}

// The safes become gm-pkcs7-data / gm-pkcs7-encryptedData, the MAC is made
// over them, then the authenticated safe becomes gm-pkcs7-data.
void writeGmPkcs12()
{
    Owned<X509> cert = loadCert("sm2-leaf");
    Owned<EVP_PKEY> key = loadKey("sm2-leaf");
    // The zero arguments leave the algorithms, iteration counts and key type to PKCS12_create's
    // defaults.
    Owned<PKCS12> plain(PKCS12_create(kPkcs12Password, "sm2-leaf", key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0));
    check(plain != nullptr, "pkcs12");
    // The MAC covers the bytes of the safes, so it must be made again after they are retyped. The
    // retyped DER is decoded only so PKCS12_set_mac can work on it, with 2048 iterations and
    // SHA-256.
    const Bytes safes = retypePkcs12(encode<PKCS12>(plain.get(), i2d_PKCS12), GM_PKCS12_SAFES);
    const unsigned char* p = safes.data();
    Owned<PKCS12> gm(d2i_PKCS12(nullptr, &p, static_cast<long>(safes.size())));
    check(gm && PKCS12_set_mac(gm.get(), kPkcs12Password, -1, nullptr, 0, 2048, EVP_sha256()) == 1, "mac");
    // Retyping the outer layer after the MAC leaves the MAC over the GM-typed safes valid.
    writeFile("sm2-gm.p12", retypePkcs12(encode<PKCS12>(gm.get(), i2d_PKCS12), GM_PKCS12_AUTH_SAFE));
}

} // namespace

int main(int argc, char** argv)
{
    // Exits with 2 on bad usage, 1 on any failed step, and 0 once all six fixtures are written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fixture_maker PKIDIR\n");
        return 2;
    }
    dir = argv[1];
    try {
        // Initialisation runs before any load, signature or retype that uses the library.
        gm_crypto_init();
        // Four signed-data fixtures: SM2 with and without attributes (GM types), RSA with SHA-256,
        // and RSA whose signer info names SM3 (PKCS#7 types).
        writeSignedData("sm2-attrs.p7", {"sm2-leaf", EVP_sm3(), true}, true);
        writeSignedData("sm2-noattrs.p7", {"sm2-leaf", EVP_sm3(), false}, true);
        writeSignedData("rsa-attrs.p7", {"rsa-leaf", EVP_sha256(), true}, false);
        writeSignedData("rsa-named-sm3.p7", {"rsa-leaf", EVP_sm3(), true}, false);
        writeTimeStampToken();
        writeGmPkcs12();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fixture_maker: %s\n", e.what());
        return 1;
    }
    return 0;
}
