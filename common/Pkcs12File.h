#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace TCommon {

// Tells a PKCS#12 (PFX) file by its content, whatever it is called: ".pfx",
// ".p12" or anything else. A certificate, a key or any other file is not one.
class Pkcs12File
{
public:
    // The largest file that is looked at.
    static constexpr qint64 kMaxSize = 4 * 1024 * 1024;

    // True when the bytes are exactly one PFX structure (version 3, an
    // authenticated safe and an optional MAC), BER or DER.
    static bool isPkcs12(const unsigned char* bytes, size_t length);
    static bool isPkcs12(const QByteArray& bytes);
    // The same for a file; false when it cannot be read or is too large.
    static bool isPkcs12File(const QString& path);
};

} // namespace TCommon
