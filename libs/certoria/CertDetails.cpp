/*
 * Fills a CertDetailInfo record from an OpenSSL certificate. of() reads the fields in turn through
 * small helpers: names through nameEntry and RFC 2253 printing into a memory BIO, and byte values
 * as upper-case hex. Times go through Qt into local time, extensions are given as X509V3_EXT_print
 * writes them, and fingerprints are taken with SHA-1 and SM3. A field that cannot be read stays
 * empty or zero rather than failing the whole record.
 */
#include "CertDetails.h"

#include "OsslOwned.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace GmCrypto {
// Lets Owned<EXTENDED_KEY_USAGE> release the decoded extension with its own free function.
template<> struct Deleter<EXTENDED_KEY_USAGE> { void operator()(EXTENDED_KEY_USAGE* p) const { EXTENDED_KEY_USAGE_free(p); } };
}

using GmCrypto::Owned;

namespace {

// ASN1_STRING_to_UTF8 allocates with OpenSSL's allocator, so its buffer must go back through
// OPENSSL_free.
struct Utf8Free { void operator()(unsigned char* p) const { OPENSSL_free(p); } };

// Writes two digits per byte, high nibble first; for example, the bytes 0x0A 0xF3 give "0AF3".
std::string hexOf(const unsigned char* bytes, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}

std::string bioText(BIO* bio)
{
    // The memory BIO's data is not NUL-terminated, so the returned length bounds the copy; a BIO
    // holding nothing gives an empty text.
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string nameText(const X509_NAME* name)
{
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    // These are the RFC 2253 flags without ASN1_STRFLGS_ESC_MSB, so bytes above 0x7F are written
    // as they are and UTF-8 names stay readable instead of becoming escapes.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    return bioText(bio.get());
}

std::string extensionText(X509* certificate, int nid)
{
    // Only the first extension of that kind is printed; a missing one gives an empty text.
    const int index = X509_get_ext_by_NID(certificate, nid, -1);
    if (index < 0)
        return {};
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || X509V3_EXT_print(bio.get(), X509_get_ext(certificate, index), 0, 0) != 1)
        return {};
    return bioText(bio.get());
}

std::string fingerprint(const X509* certificate, const EVP_MD* md)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, md, digest, &length) != 1)
        return {};
    return hexOf(digest, length);
}

template <size_t N>
void copyName(char (&field)[N], const char* name)
{
    // strncpy leaves no terminator when the name fills N-1 bytes, so the last byte is set
    // explicitly. A longer name is cut: a 20-character name in the 16-byte field keeps its first
    // 15. A null name gives an empty field.
    std::strncpy(field, name ? name : "", N - 1);
    field[N - 1] = '\0';
}

const char* keyAlgorithm(const EVP_PKEY* key)
{
    // The first name the key answers to wins, in the order listed; a null key or any other key
    // type gives an empty name.
    for (const char* name : {"SM2", "RSA", "EC", "DSA", "ED25519"}) {
        if (key && EVP_PKEY_is_a(key, name))
            return name;
    }
    return "";
}

void fillNameParts(const X509_NAME* name, std::string& commonName, std::string& organization, std::string& unit)
{
    commonName = CertDetails::nameEntry(name, NID_commonName);
    organization = CertDetails::nameEntry(name, NID_organizationName);
    unit = CertDetails::nameEntry(name, NID_organizationalUnitName);
}

void fillExtendedKeyUsages(X509* certificate, CertDetailInfo& info)
{
    // X509_get_ext_d2i gives null when the extension is missing, which makes count zero. Entries
    // beyond the record's twenty slots are dropped.
    Owned<EXTENDED_KEY_USAGE> usages(static_cast<EXTENDED_KEY_USAGE*>(
        X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr)));
    const int count = std::min(usages ? sk_ASN1_OBJECT_num(usages.get()) : 0, static_cast<int>(info.extendedKeyUsages.size()));
    for (int i = 0; i < count; ++i) {
        char oid[128] = {};
        // The final 1 asks for dotted numbers rather than names; an identifier that cannot be
        // written leaves its slot empty.
        if (OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(usages.get(), i), 1) > 0)
            info.extendedKeyUsages[static_cast<size_t>(i)] = oid;
    }
}

} // namespace

CertDetailInfo CertDetails::of(X509* certificate)
{
    CertDetailInfo info;
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const X509_NAME* issuer = X509_get_issuer_name(certificate);
    // Keeps the stored value, so a v3 certificate gives 2.
    info.version = static_cast<int32_t>(X509_get_version(certificate));
    fillNameParts(subject, info.subjectCommonName, info.subjectOrganization, info.subjectOrganizationalUnit);
    fillNameParts(issuer, info.issuerCommonName, info.issuerOrganization, info.issuerOrganizationalUnit);
    const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
    info.serialNumber = hexOf(serial->data, static_cast<size_t>(serial->length));
    copyName(info.signatureAlgorithm, OBJ_nid2sn(X509_get_signature_nid(certificate)));
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, certificate);
    info.signatureValue = hexOf(signature->data, static_cast<size_t>(signature->length));
    info.subjectName = nameText(subject);
    info.issuerName = nameText(issuer);
    info.notBefore = localTimeText(X509_get0_notBefore(certificate));
    info.notAfter = localTimeText(X509_get0_notAfter(certificate));
    const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(certificate);
    info.publicKey = key ? hexOf(key->data, static_cast<size_t>(key->length)) : std::string();
    copyName(info.publicKeyAlgorithm, keyAlgorithm(X509_get0_pubkey(certificate)));
    const uint32_t usage = X509_get_key_usage(certificate);
    // X509_get_key_usage returns UINT32_MAX when the certificate has no key usage extension, and
    // that case is stored as 0.
    info.keyUsage = usage == UINT32_MAX ? 0 : usage;
    fillExtendedKeyUsages(certificate, info);
    info.basicConstraints = extensionText(certificate, NID_basic_constraints);
    info.subjectKeyIdentifier = extensionText(certificate, NID_subject_key_identifier);
    info.authorityKeyIdentifier = extensionText(certificate, NID_authority_key_identifier);
    info.authorityInfoAccess = extensionText(certificate, NID_info_access);
    info.certificatePolicies = extensionText(certificate, NID_certificate_policies);
    info.crlDistributionPoints = extensionText(certificate, NID_crl_distribution_points);
    // Fingerprints are digests of the certificate's DER encoding, shown as hex.
    info.sha1Fingerprint = fingerprint(certificate, EVP_sha1());
    info.sm3Fingerprint = fingerprint(certificate, EVP_sm3());
    // Absent extensions and failed conversions above may leave errors queued; clearing them leaves
    // the thread's queue empty for the next caller.
    ERR_clear_error();
    return info;
}

std::string CertDetails::nameEntry(const X509_NAME* name, int nid)
{
    // Only the first entry of that kind is used: a name with two OU entries shows the first.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    std::unique_ptr<unsigned char, Utf8Free> owner(utf8);
    // A negative length means the conversion failed and gives an empty text; owner frees the
    // buffer in either case.
    return length > 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(length)) : std::string();
}

std::string CertDetails::localTimeText(const ASN1_TIME* time)
{
    // ASN1_TIME_to_tm yields UTC fields, and timegm turns them into seconds without applying the
    // local zone; Qt then converts the result to local time.
    struct tm utc = {};
    if (!time || ASN1_TIME_to_tm(time, &utc) != 1)
        return {};
    const QDateTime when = QDateTime::fromSecsSinceEpoch(timegm(&utc), Qt::UTC).toLocalTime();
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
}
