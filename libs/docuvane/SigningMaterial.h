#pragma once

#include "OsslOwned.h"

#include <QString>

#include <openssl/x509.h>

class Stampel;

// The signing material as it is checked before anything is written: the
// seal file, and the signer's certificate taken out of its PKCS#12 file with
// the PIN (most such files encrypt their certificates). Each check gives the
// reason, for the user, why the material cannot sign; a check that cannot be
// made because a file does not open leaves the reason to the signing itself.
class SigningMaterial
{
public:
    SigningMaterial(const QString& sealPath, const QString& certPath, const QString& pin);

    // The reasons of the checks that failed, one a line; empty when the
    // material may sign.
    QString problems() const;

    // Gives the seal library the seal file, the certificate file and the PIN.
    static void giveTo(Stampel& seal, const QString& sealPath, const QString& certPath, const QString& pin);

private:
    // The seal is valid now; a picture has no dates.
    QString sealDates() const;
    // The certificate is valid now.
    QString certificateDates() const;
    // The certificate is one of the seal's users; a picture has no users.
    QString sealUser() const;
    // A seal of the 2018 form signs with its seal signature, which needs an
    // SM2 key.
    QString sealKey() const;

    QString m_sealPath;
    GmCrypto::Owned<X509> m_certificate;
    bool m_keyNotSm2 = false;
};
