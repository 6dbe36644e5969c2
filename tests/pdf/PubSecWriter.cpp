/*
 * Builds a one-page PDF that is encrypted under the public-key security handler and, if asked,
 * signed. write collects the object bodies in numbering order. ObjectCipher encrypts the content
 * stream and the hex strings under a file key that fileKey derives from the Layout's seed and
 * recipient entries. writePdf then assembles the file, and sign patches the byte range and
 * detached PKCS#7 in place when a signer is set. envelope, keyAgreementEnvelope and gmEnvelope
 * produce DER recipient entries of the kind Layout::recipients holds, each wrapping the seed
 * followed by four permission bytes. selfSigned makes certificates for recipients and signers.
 */
#include "PubSecWriter.h"

#include "PdfFile.h"
#include "gm_crypto.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

using GmCrypto::Owned;

namespace PubSecWriter {

const char* const kPageText = "Hello recipient";
const char* const kProducer = "nimbra pubsec writer";

namespace {

enum class Method { None, Rc4, AesV2, AesV3 };

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using FetchedCipher = std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}


// Appends the permission word low-order byte first, so permissions -4 (0xFFFFFFFC) adds FC FF FF
// FF, and a 20-byte seed becomes 24 bytes.
Bytes plaintext(const Bytes& seed, int permissions)
{
    Bytes text = seed;
    for (int i = 0; i < 4; ++i)
        text.push_back(static_cast<unsigned char>((static_cast<unsigned>(permissions) >> (8 * i)) & 0xff));
    return text;
}

// V below 4 always means RC4, whatever cfm says. For V 4 and 5 without /StmF and /StrF, strings
// and streams stay in clear. Any cfm other than V2 or AESV2 is treated as AESV3.
Method methodOf(const Layout& layout)
{
    if (layout.v < 4)
        return Method::Rc4;
    if (!layout.filters)
        return Method::None;
    const std::string cfm = layout.cfm;
    return cfm == "V2" ? Method::Rc4 : cfm == "AESV2" ? Method::AesV2 : Method::AesV3;
}

// Hashes, in order, the seed, every recipient entry and, when metadata stays clear, four 0xff
// bytes. It uses SHA-256 for V 5 and SHA-1 otherwise, and keeps the first length/8 bytes: 128 bits
// gives 16. length/8 must not exceed the digest size (20 or 32).
Bytes fileKey(const Layout& layout)
{
    Owned<EVP_MD_CTX> md(EVP_MD_CTX_new());
    check(EVP_DigestInit_ex(md.get(), layout.v == 5 ? EVP_sha256() : EVP_sha1(), nullptr) == 1, "digest");
    EVP_DigestUpdate(md.get(), layout.seed.data(), layout.seed.size());
    for (const Bytes& entry : layout.recipients)
        EVP_DigestUpdate(md.get(), entry.data(), entry.size());
    if (!layout.encryptMetadata) {
        const unsigned char pad[4] = {0xff, 0xff, 0xff, 0xff};
        EVP_DigestUpdate(md.get(), pad, sizeof pad);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(md.get(), digest, &length);
    return Bytes(digest, digest + layout.length / 8);
}

// The key length is set between two init calls so that RC4 can take keys other than its default
// size, such as the 10-byte key derived from a 40-bit file key. An empty iv passes nullptr.
Bytes cipher(const EVP_CIPHER* type, const Bytes& key, const Bytes& iv, const Bytes& data)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    check(EVP_EncryptInit_ex(ctx.get(), type, nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) == 1
              && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data()) == 1,
          "cipher");
    // 32 spare bytes cover the padding block that CBC adds at EncryptFinal. The result is then
    // trimmed to the bytes actually written.
    Bytes out(data.size() + 32);
    int n = 0, tail = 0;
    check(EVP_EncryptUpdate(ctx.get(), out.data(), &n, data.data(), static_cast<int>(data.size())) == 1
              && EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail) == 1,
          "encrypt");
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

// Encrypts one string or stream of object num (generation 0).
class ObjectCipher
{
public:
    // The file key is derived only when something will be encrypted.
    explicit ObjectCipher(const Layout& layout) : m_method(methodOf(layout))
    {
        if (m_method != Method::None)
            m_key = fileKey(layout);
    }

    // For RC4 and AESV2, the object key is MD5 over: the file key, the three low bytes of num, two
    // zero generation bytes, and "sAlT" for AES only. It is cut to min(key length + 5, 16), so a
    // 5-byte key gives 10 bytes and a 16-byte key gives 16. AESV3 uses the file key itself.
    Bytes apply(int num, const std::string& text) const
    {
        const Bytes data(text.begin(), text.end());
        if (m_method == Method::None)
            return data;
        if (m_method == Method::AesV3)
            return withIv(EVP_aes_256_cbc(), m_key, data);
        Bytes material = m_key;
        for (int shift : {0, 8, 16})
            material.push_back(static_cast<unsigned char>((num >> shift) & 0xff));
        material.push_back(0);
        material.push_back(0);
        if (m_method == Method::AesV2)
            material.insert(material.end(), {'s', 'A', 'l', 'T'});
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(material.data(), material.size(), digest, &length, EVP_md5(), nullptr);
        const Bytes key(digest, digest + std::min<size_t>(m_key.size() + 5, 16));
        if (m_method == Method::AesV2)
            return withIv(EVP_aes_128_cbc(), key, data);
        FetchedCipher rc4(EVP_CIPHER_fetch(nullptr, "RC4", nullptr), EVP_CIPHER_free);
        check(rc4 != nullptr, "RC4");
        return cipher(rc4.get(), key, {}, data);
    }

private:
    // The output is a fresh random 16-byte IV followed by the CBC ciphertext with its padding, so
    // 15 bytes of data become 32.
    static Bytes withIv(const EVP_CIPHER* type, const Bytes& key, const Bytes& data)
    {
        Bytes iv(16);
        RAND_bytes(iv.data(), 16);
        Bytes out = iv;
        const Bytes body = cipher(type, key, iv, data);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    Method m_method;
    Bytes m_key;
};

// Wraps the digits in angle brackets as a PDF hex string; no bytes give "<>".
std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + ">";
}

// For V below 4, uses SubFilter s4 with /Recipients at the top level. Otherwise uses s5, and the
// recipients and /EncryptMetadata sit inside the crypt filter named filterName.
std::string encryptDictionary(const Layout& layout)
{
    std::string recipients = "[";
    for (const Bytes& entry : layout.recipients)
        recipients += hex(entry) + " ";
    recipients += "]";
    std::string dict = "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s" + std::string(layout.v < 4 ? "4" : "5")
        + " /V " + std::to_string(layout.v) + " /Length " + std::to_string(layout.length);
    if (layout.v < 4)
        return dict + " /Recipients " + recipients + " >>";
    dict += " /CF << /" + std::string(layout.filterName) + " << /CFM /" + layout.cfm + " /Length "
        + std::to_string(layout.length) + " /Recipients " + recipients
        + (layout.encryptMetadata ? "" : " /EncryptMetadata false") + " >> >>";
    if (layout.filters)
        dict += " /StmF /" + std::string(layout.filterName) + " /StrF /" + layout.filterName;
    return dict + " >>";
}

// Bytes reserved for the DER signature; the placeholder holds twice as many hex digits.
constexpr size_t kContentsSize = 8192;

// Fills the byte range and the detached PKCS#7 of the one signature.
void sign(std::string& file, X509* signer, EVP_PKEY* key)
{
    // Adding 10 to the match moves past "/Contents " to the '<'. end lies just past the matching
    // '>': with '<' at 1000, end is 1000 + 16384 + 2 = 17386.
    const size_t contents = file.find("/Contents <0000");
    const size_t start = contents + 10;
    const size_t end = start + 2 * kContentsSize + 2;
    char range[64];
    // Each number is padded to ten digits, so the filled range is exactly as wide as the
    // placeholder and no offset moves.
    std::snprintf(range, sizeof range, "[0 %010zu %010zu %010zu]", start, end, file.size() - end);
    const size_t placeholder = file.find("[0 0000000000 0000000000 0000000000]");
    file.replace(placeholder, std::strlen(range), range);
    // The signed bytes are the whole file except the hex string of /Contents, delimiters included.
    const std::string signedBytes = file.substr(0, start) + file.substr(end);
    Owned<BIO> data(BIO_new_mem_buf(signedBytes.data(), static_cast<int>(signedBytes.size())));
    Owned<PKCS7> p7(PKCS7_sign(signer, key, nullptr, data.get(), PKCS7_DETACHED | PKCS7_BINARY));
    check(p7 != nullptr, "PKCS7_sign");
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(p7.get(), &der);
    GmCrypto::OwnedBytes owner(der);
    check(length > 0 && static_cast<size_t>(length) <= kContentsSize, "signature size");
    const std::string value = hex(Bytes(der, der + length));
    // Writes "<" plus the signature's digits over the opening '<' and as many zeros. The original
    // '>' and the remaining zero padding stay, so the file length is unchanged.
    file.replace(start, value.size() - 1, value.substr(0, value.size() - 1));
}

} // namespace

// Each certificate gets an extra reference before joining the stack owned here.
Bytes envelope(const std::vector<X509*>& recipients, const Bytes& seed, int permissions, const EVP_CIPHER* type)
{
    Owned<STACK_OF(X509)> certs(sk_X509_new_null());
    for (X509* cert : recipients) {
        X509_up_ref(cert);
        sk_X509_push(certs.get(), cert);
    }
    const Bytes text = plaintext(seed, permissions);
    Owned<BIO> in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    Owned<PKCS7> p7(PKCS7_encrypt(certs.get(), in.get(), type, PKCS7_BINARY));
    check(p7 != nullptr, "PKCS7_encrypt");
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(p7.get(), &der);
    GmCrypto::OwnedBytes owner(der);
    return Bytes(der, der + length);
}

// Encrypts the content with AES-128-CBC. OpenSSL picks the recipient info type from the
// certificate's key.
Bytes keyAgreementEnvelope(X509* recipient, const Bytes& seed, int permissions)
{
    Owned<STACK_OF(X509)> certs(sk_X509_new_null());
    X509_up_ref(recipient);
    sk_X509_push(certs.get(), recipient);
    const Bytes text = plaintext(seed, permissions);
    Owned<BIO> in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_encrypt(certs.get(), in.get(), EVP_aes_128_cbc(), CMS_BINARY), CMS_ContentInfo_free);
    check(cms != nullptr, "CMS_encrypt");
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    GmCrypto::OwnedBytes owner(der);
    return Bytes(der, der + length);
}

// Builds the enveloped data by hand with SM4-CBC. The content is written through PKCS7_dataInit,
// then PKCS7_dataFinal stores the encrypted bytes in p7, and only then is the structure encoded.
Bytes gmEnvelope(const std::vector<X509*>& recipients, const Bytes& seed, int permissions)
{
    Owned<PKCS7> p7(PKCS7_new());
    check(PKCS7_set_type(p7.get(), NID_pkcs7_enveloped) == 1 && PKCS7_set_cipher(p7.get(), EVP_sm4_cbc()) == 1,
          "enveloped data");
    for (X509* cert : recipients) {
        // Set by hand: OpenSSL's recipient set-up knows no SM2 key transport.
        PKCS7_RECIP_INFO* ri = PKCS7_RECIP_INFO_new();
        check(ri && ASN1_INTEGER_set(ri->version, 0) == 1
                  && X509_NAME_set(&ri->issuer_and_serial->issuer, X509_get_issuer_name(cert)) == 1,
              "recipient");
        // Replaces the serial that PKCS7_RECIP_INFO_new allocated with a copy of the certificate's
        // serial.
        ASN1_INTEGER_free(ri->issuer_and_serial->serial);
        ri->issuer_and_serial->serial = ASN1_INTEGER_dup(X509_get0_serialNumber(cert));
        X509_ALGOR_set0(ri->key_enc_algor, OBJ_txt2obj("1.2.156.10197.1.301.3", 1), V_ASN1_NULL, nullptr);
        // The recipient info holds its own reference to the certificate and releases it when freed
        // with p7.
        X509_up_ref(cert);
        ri->cert = cert;
        check(PKCS7_add_recipient_info(p7.get(), ri) == 1, "add recipient");
    }
    const Bytes text = plaintext(seed, permissions);
    Owned<BIO> out(PKCS7_dataInit(p7.get(), nullptr));
    check(out && BIO_write(out.get(), text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size())
              && BIO_flush(out.get()) == 1 && PKCS7_dataFinal(p7.get(), out.get()) == 1,
          "SM4 content");
    // The BIO chain from dataInit is freed one link at a time, after dataFinal has run.
    BIO* chain = out.release();
    while (chain) {
        BIO* next = BIO_pop(chain);
        BIO_free(chain);
        chain = next;
    }
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(p7.get(), &der);
    GmCrypto::OwnedBytes owner(der);
    unsigned char* gm = nullptr;
    size_t gmLength = 0;
    // The conversion must report a change; an unchanged result throws.
    check(gm_retype_content_info(der, static_cast<size_t>(length), GM_FROM_PKCS7, &gm, &gmLength) == GM_RETYPE_CHANGED,
          "GM content type");
    GmCrypto::OwnedBytes gmOwner(gm);
    return Bytes(gm, gm + gmLength);
}

// The bodies are numbered from 1 in vector order, which the references assume: 1 catalog, 2 pages,
// 3 page, 4 content, 5 font, 6 info, 7 encryption dictionary, and when signing 8 widget and 9
// signature.
std::string write(const Layout& layout)
{
    const ObjectCipher objects(layout);
    // Each string is encrypted under its own object's number: 6 for /Producer and 8 for /T.
    auto string = [&](int num, const std::string& text) { return hex(objects.apply(num, text)); };
    const std::string content = "BT /F1 12 Tf 10 50 Td (" + std::string(kPageText) + ") Tj ET";
    // /Length counts the encrypted bytes, so under AES it includes the IV and padding.
    const Bytes stream = objects.apply(4, content);
    const bool signs = layout.signer != nullptr;

    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R" + std::string(signs ? " /AcroForm << /Fields [8 0 R] /SigFlags 3 >>" : "") + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>"
            + std::string(signs ? " /Annots [8 0 R]" : "") + " >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + std::string(stream.begin(), stream.end())
            + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Producer " + string(6, kProducer) + " >>",
        encryptDictionary(layout),
    };
    if (signs) {
        bodies.push_back("<< /FT /Sig /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /T " + string(8, "sig")
                         + " /V 9 0 R >>");
        // /Contents is a plain hex string of zeros, not passed through ObjectCipher, so sign can
        // find and overwrite it after encryption.
        bodies.push_back("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached"
                         " /ByteRange [0 0000000000 0000000000 0000000000] /Contents "
                         + hex(Bytes(kContentsSize)) + " >>");
    }
    std::string file = writePdf(bodies,
        " /Info 6 0 R /Encrypt 7 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]");
    if (signs)
        sign(file, layout.signer, layout.signerKey);
    return file;
}

// Version value 2 means an X.509 v3 certificate. The issuer is the subject, and it is signed with
// SM3 for SM2 keys and SHA-256 otherwise.
Owned<X509> selfSigned(EVP_PKEY* key, const char* commonName, long serial)
{
    Owned<X509> cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    ASN1_TIME_set_string(X509_getm_notBefore(cert.get()), "20200101000000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(cert.get()), "20450101000000Z");
    X509_set_pubkey(cert.get(), key);
    check(X509_sign(cert.get(), key, EVP_PKEY_is_a(key, "SM2") ? EVP_sm3() : EVP_sha256()) > 0, "X509_sign");
    return cert;
}

} // namespace PubSecWriter
