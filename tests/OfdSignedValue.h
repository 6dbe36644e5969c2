#pragma once

// The signature value of an OFD "Sign" signature made by tests: a detached
// PKCS#7 signed-data over the bytes of a Signature.xml, by the key of a
// PKCS#12 file.

#include "GmSignedData.h"
#include "Pkcs12Key.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace OfdSignedValue {

// Empty when the file does not open with the PIN or signing fails.
inline QByteArray detachedPkcs7(const QString& pfx, const char* pin, const QByteArray& content)
{
    Pkcs12Key key;
    if (key.openFile(pfx.toLocal8Bit().constData(), pin) != CERTORIA_OK)
        return QByteArray();
    const std::vector<unsigned char> der = key.certificateDer();
    const unsigned char* in = der.data();
    const GmCrypto::Owned<X509> cert(d2i_X509(nullptr, &in, long(der.size())));
    const GmCrypto::Bytes signedData = GmCrypto::detachedSignedData(
        cert.get(), reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size()),
        [&key](const GmCrypto::Bytes& attributes) {
            GmCrypto::Bytes signature;
            key.sign(attributes.data(), long(attributes.size()), signature);
            return signature;
        });
    return QByteArray(reinterpret_cast<const char*>(signedData.data()), int(signedData.size()));
}

} // namespace OfdSignedValue
