/*
 * Recognises PKCS#12 bytes by parsing them with OpenSSL, accepting them only when the parse used
 * every byte and the first INTEGER inside the outer SEQUENCE is 3. Input over kMaxSize is refused
 * before parsing, and a larger file is never read.
 */
#include "Pkcs12File.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <QFile>

#include <memory>

namespace TCommon {

namespace {

// PFX ::= SEQUENCE { version INTEGER {v3(3)}, authSafe ContentInfo, macData MacData OPTIONAL }
constexpr long kPfxVersion = 3;

// The version of a PFX: the first INTEGER inside its outer SEQUENCE.
long pfxVersion(const unsigned char* bytes, size_t length)
{
    const unsigned char* p = bytes;
    long contentLength = 0;
    int tag = 0;
    int xclass = 0;
    const int outer = ASN1_get_object(&p, &contentLength, &tag, &xclass, static_cast<long>(length));
    // Bit 0x80 of the answer marks a parse error; anything but a constructed SEQUENCE has no
    // version to read.
    if ((outer & 0x80) || tag != V_ASN1_SEQUENCE || !(outer & V_ASN1_CONSTRUCTED))
        return -1;
    const long rest = static_cast<long>(length - static_cast<size_t>(p - bytes));
    std::unique_ptr<ASN1_INTEGER, decltype(&ASN1_INTEGER_free)> version(d2i_ASN1_INTEGER(nullptr, &p, rest),
                                                                        ASN1_INTEGER_free);
    return version ? ASN1_INTEGER_get(version.get()) : -1;
}

} // namespace

bool Pkcs12File::isPkcs12(const unsigned char* bytes, size_t length)
{
    if (!bytes || length == 0 || length > static_cast<size_t>(kMaxSize))
        return false;
    const unsigned char* p = bytes;
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> pfx(d2i_PKCS12(nullptr, &p, static_cast<long>(length)),
                                                         PKCS12_free);
    // The pointer check refuses bytes trailing after a valid PFX.
    const bool whole = pfx && p == bytes + length && pfxVersion(bytes, length) == kPfxVersion;
    // Failed parses leave entries on OpenSSL's per-thread error queue; clearing them keeps them
    // out of later unrelated error checks.
    ERR_clear_error();
    return whole;
}

bool Pkcs12File::isPkcs12(const QByteArray& bytes)
{
    return isPkcs12(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

bool Pkcs12File::isPkcs12File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSize)
        return false;
    return isPkcs12(file.read(kMaxSize));
}

} // namespace TCommon
