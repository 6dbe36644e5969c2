#pragma once

#include "stampel_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CT_SignedInfo;

// Flat record of one seal or signature, filled in stages by the seal library
// (name, picture, times, certificates, vendor) and by the program
// (position, page, verification flags). The program reads and writes the
// members without accessors directly.
class STAMPEL_EXPORT CT_SealData
{
public:
    CT_SealData(const QString& sealName = QString(), int sealPicWidth = 0, int sealPicHeigth = 0,
                const QString& picPath = QString(), const QString& sealCreateTime = QString(),
                const QString& sealvaildStart = QString(), const QString& sealvaildEnd = QString(),
                const QByteArray& signCert = QByteArray(), const QByteArray& sealCert = QByteArray(),
                const QString& vidOfCompany = QString(), double x = 0.0, double y = 0.0,
                const QString& signTime = QString(), const QString& signAlgorithm = QString(),
                const QByteArray& tsaCert = QByteArray());

    // "kongkong" when the name is empty.
    QString getSealName() const;
    void setSealName(const QString& name);
    int getSealPicWidth() const;
    void setSealPicWidth(int width);
    int getSealPicHeigth() const;
    void setSealPicHeigth(int height);
    QString getPicPath() const;
    void setPicPath(const QString& path);
    QString getSealCreateTime() const;
    void setSealCreateTime(const QString& time);
    QString getSealvaildStart() const;
    void setSealvaildStart(const QString& time);
    QString getSealvaildEnd() const;
    void setSealvaildEnd(const QString& time);
    QByteArray getSealCert() const;
    void setSealCert(const QByteArray& cert);
    QByteArray getSignCert() const;
    void setSignCert(const QByteArray& cert);
    QString getVidOfCompany() const;
    void setVidOfCompany(const QString& vid);
    // The signed-info object belongs to the OFD model; the record only
    // refers to it. A null pointer leaves the current one in place.
    CT_SignedInfo* getSignedInfo() const;
    void setSignedInfo(CT_SignedInfo* signedInfo);
    // Positions are kept as doubles and read back truncated toward zero.
    int getSealX() const;
    void setSealX(double x);
    int getSealY() const;
    void setSealY(double y);
    QString getSignTime() const;
    void setSignTime(const QString& time);
    QString getSignAlgorithm() const;
    void setSignAlgorithm(const QString& algorithm);
    QByteArray getTsaCert() const;
    void setTsaCert(const QByteArray& cert);

    QString sealName;
    int sealPicWidth = 0;
    int sealPicHeigth = 0;
    QString picPath;
    QString sealCreateTime;
    QString sealvaildStart;
    QString sealvaildEnd;
    QByteArray sealCert;
    QByteArray signCert;
    QString vidOfCompany;
    CT_SignedInfo* signedInfo = nullptr;
    bool docModified = false;
    int certVerifyResult = 0;
    // The signature could not be verified at all (contents not decodable,
    // algorithm or digest method unsupported, no signer certificate, a file
    // that cannot be judged): neither intact nor modified.
    bool unverifiable = false;
    // Why the record is unverifiable or its seal not authentic: a code of
    // seal-reason.h, shown in the user's language; 0 when there is none.
    // reasonValue is the value the reason names (a digest method), and
    // unverifiedReason its English sentence, for the log.
    int reasonCode = 0;
    QString reasonValue;
    QString unverifiedReason;
    // Sets the reason, its value and its sentence; code 0 clears them.
    void setReason(int code, const QString& value = QString());
    // Files the document's pages draw from (contents, templates, resource
    // files) that no reference of the seal covers, package-relative ("/Doc_0/...").
    // Shown to the user; they do not change the verdict.
    QStringList unprotectedFiles;
    // A signature field that holds no signature: listed as such, neither
    // valid nor invalid.
    bool unsignedField = false;
    // PDF: what later revisions wrote after the signature: 0 nothing, 1
    // validation data only, 2 form filling, 3 annotations, 4 anything else.
    int laterChange = 0;
    // PDF: downloads of issuers, OCSP answers or CRLs were skipped because
    // the document's time for them ran out; revocation stays undetermined.
    bool onlineSkipped = false;
    double sealX = 0.0;
    double sealY = 0.0;
    QString signTime;
    // 1 PDF, 2 OFD.
    int docFormat = 2;
    // PDF: a seal signature, whose record holds its seal (name, maker, times)
    // as an OFD record does.
    bool carriesSeal = false;
    QString signAlgorithm;
    int pageIndex = 0;
    bool hasTsa = false;
    QByteArray tsaCert;
    int ltvEnabled = 0;
    int certifyFlag = 0;
};
