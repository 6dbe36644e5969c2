#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <ctime>
#include <optional>

// What the library reads from a seal, in either form.
struct SealFields
{
    QString name;
    QString vid;
    QByteArray picture;
    long width = 0;
    long height = 0;
    std::optional<time_t> createDate;
    std::optional<time_t> validStart;
    std::optional<time_t> validEnd;
    // The seal's users: DER certificates, or digests of them with the name
    // of their digest algorithm.
    QList<QByteArray> userCerts;
    QList<QPair<QString, QByteArray>> userDigests;
    // The seal maker's certificate and signature over esealInfo.
    QByteArray makerCert;
    QByteArray makerSignature;
    QByteArray sealInfoDer;
};

// What the library reads from a seal signature, in either form.
struct SignatureFields
{
    SealFields seal;
    QByteArray toSignDer;
    QByteArray signerCert;
    QByteArray signature;
    QByteArray dataHash;
    std::optional<time_t> signTime;
};

// Decodes seals and seal signatures: the library's own form first, then the
// 2018 form. Signed parts are taken as the bytes stand in the file.
class SealReader
{
public:
    static std::optional<SealFields> readSeal(const QByteArray& der);
    static std::optional<SignatureFields> readSignature(const QByteArray& der);
};
