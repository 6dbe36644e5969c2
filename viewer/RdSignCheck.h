#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Checks the signature value of an OFD signature of type "Sign": a detached
// PKCS#7 / CMS signed-data (GM content types with SM2/SM3, or the standard
// ones with RSA or ECDSA) over the bytes of its Signature.xml. Every signer
// must verify; the signer's chain is then verified against the trust store at
// the time of the signer's time-stamp token when it verifies and its
// authority is trusted, else now.
class RdSignCheck
{
public:
    enum class State { Intact, Modified, Unverifiable };

    struct Result
    {
        State state = State::Unverifiable;
        // The trust store's verdict on the signer's chain (0 trusted); only
        // set when the signature verified.
        int certResult = -1;
        // Why the signature could not be verified (seal-reason.h).
        int reason = 0;
        // The signer's DER certificate, the signing time (the trusted time
        // stamp's, else the one the signer states: the signingTime attribute,
        // else SignatureDateTime) and the signature algorithm ("SM2-SM3",
        // "SHA256-RSA", ...).
        QByteArray signerCert;
        QDateTime signTime;
        QString algorithm;
    };

    static Result check(const QByteArray& signedValue, const QByteArray& signatureXml,
                        const QString& signatureDateTime);

    // The name of a signature algorithm ("SM2-SM3", "SHA256-RSA",
    // "SHA256-ECDSA") from its OpenSSL numbers; the digest may be NID_undef
    // when the signature algorithm names it.
    static QString algorithmName(int signatureNid, int digestNid);
    // The same for an algorithm given by object identifier or name; the
    // text itself when it names no known algorithm.
    static QString algorithmName(const QString& method);

    // A SignatureDateTime of Signature.xml: "yyyy-MM-dd hh:mm:ss" (local
    // time) or "yyyyMMddhhmmssZ" (UTC); invalid when it reads as neither.
    static QDateTime declaredTime(const QString& text);
    // A time as the records show it: local, "yyyy-MM-dd hh:mm:ss"; empty when invalid.
    static QString localTimeText(const QDateTime& time);
};
