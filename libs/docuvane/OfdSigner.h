#pragma once

#include "WipedBytes.h"

#include <QPointF>
#include <QString>

#include <QByteArray>

#include <map>
#include <memory>

class CT_SealData;
class CT_SignedInfo;
class Document;
class Signature;
class Signatures;

// Writes one electronic seal into an unpacked OFD package: a new Sign_N
// folder beside Signatures.xml with Signature.xml (SM3 digests of every file
// of the package), the seal and its signed value, then the new entry in
// Signatures.xml. New files are written first; Signatures.xml (and OFD.xml,
// when the package had no signature list yet) are renamed into place last,
// so a failure leaves the package as it was.
class OfdSigner
{
public:
    // Results beside the seal library's codes.
    static constexpr long kBadDocument = 2;
    static constexpr long kWriteFailed = -10;

    struct Material
    {
        ~Material() { TCommon::wipe(pin); }

        QString certPath;
        QString sealPath;
        QString pin;
    };

    struct Signed
    {
        QString id;
        // The location of the signature list as written in OFD.xml.
        QString signaturesLoc;
        QString baseLoc;
        std::unique_ptr<Signature> signature;
    };

    explicit OfdSigner(const QString& root);

    // Seals page pageIndex (zero-based) centred at the point, given in pixels
    // of the page. 0 with the record filled by the seal library and the new
    // signature in signed; otherwise the seal library's code or one above.
    long sign(const Material& material, int pageIndex, const QPointF& centre, CT_SealData* record, Signed& signed_);

private:
    using Contents = std::map<QString, QByteArray>;

    // Where the new signature goes.
    struct Layout
    {
        QString ofdXmlPath;
        QString signaturesPath;
        QString signFolder;
        int id = 0;
        // The package has no signature list yet: OFD.xml gets one.
        bool newList = false;
        QByteArray newOfdXml;
    };

    Layout layoutOf(const Document& document) const;
    bool readPackage(Layout& layout, Contents& files) const;
    bool publish(const Layout& layout, const Signatures* existing, const Signed& signed_) const;

    QString m_root;
};
