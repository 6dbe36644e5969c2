#pragma once

#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "stampel_global.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <string>

namespace StpSealAsn1 {
struct StpSESeal;
struct StpSESSignature;
}

// Seal files, seal records and certificate queries. Seals and seal
// signatures are read in both the library's own form and the 2018 form;
// they are built in the library's own form. Results are status codes:
//   0 success
//  -1 not a decodable seal signature (or, when sealing a folder, seal)
//  -2 a file cannot be read (or is larger than the input cap)
//  -3 the signing material cannot be read
//  -4 no PIN set
//  -5 wrong PIN
//  -6 the signature's data hash differs from the digest of Signature.xml
//  -7 the signature value does not verify with the signer certificate
//  -8 the seal maker's signature over the seal does not verify
//  -9 the signer certificate is not valid at the recorded signing time
// -10 a file cannot be written
// -11 the signer certificate is not one of the seal's users
// -12 the seal's validity period does not hold its signing time (or the
//     check time, when the signature states no signing time)
// -13 the seal maker's certificate is not trusted, or was not valid when the
//     seal was made
// -14 the signer certificate's key is not SM2: it cannot make a seal signature
// -15 the seal's validity period holds its signing time but not the check
//     time: the seal has expired (or not begun) since
//   1 encoding failed, 2 a required value is missing or invalid,
//   3 no seal signature structure; Certoria's codes (1001 and up) pass up.
// A Stampel object owns the seal structures it builds; it is not copied.
class STAMPEL_EXPORT Stampel
{
public:
    // VerifySignData: the signer certificate is not one of the seal's users.
    static constexpr long kSignerNotInSeal = -11;
    // VerifySealValidity: the seal's period, and its maker.
    static constexpr long kSealNotInPeriod = -12;
    static constexpr long kMakerNotTrusted = -13;
    static constexpr long kSealExpired = -15;
    // SignSealDigest: the signer certificate's key cannot make a seal signature.
    static constexpr long kSignerKeyNotSm2 = -14;

    using SESeal = StpSealAsn1::StpSESeal;
    using SESSignature = StpSealAsn1::StpSESSignature;

    Stampel();
    ~Stampel();
    Stampel(const Stampel&) = delete;
    Stampel& operator=(const Stampel&) = delete;

    void setSealPathFile(const QString& path);
    void setSignCertPathFile(const QString& path);
    void setPin(const QString& pin);

    // Reading seals and seal signatures into records.
    long GetSignDataWFilePath(const QString& signaturePath, CT_SealData* record);
    // As GetSignDataWFilePath, writing no file: picture receives what that
    // writes to the record's picPath, which stays empty.
    long GetSignDataWithPicture(const QString& signaturePath, CT_SealData* record, QByteArray* picture);
    long GetSealFilePath(const QString& sealPath, CT_SealData* record);
    // Picture bytes of a seal: a null destination asks for the length; the
    // destination then holds length + 1 bytes and receives them NUL-terminated.
    long GetGMSealDataWithType(const char* seal, long count, long type, unsigned char* destination, long* length);
    long GetGMSealImgData(const QString& sealPath, char* destination, long* length);
    // Checks an OFD seal signature itself: its data hash against Signature.xml,
    // the signature value, the signer among the seal's users, the seal
    // maker's signature and the signer certificate at the signing time.
    // 0, -1, -2, -6, -7, -11, -8 or -9, the first failing check deciding.
    long VerifySignData(const QString& signedValuePath, const QString& signatureXmlPath);
    // Checks the seal inside an OFD seal signature at a check time (seconds
    // since 1970: a trusted time stamp's time, else now): its validity
    // period holds the signing time the signature states (else -12) and the
    // check time (else -15), and its maker's certificate chains to the trust
    // store at the check time and was valid at the seal's creation date
    // (else -13).
    // 0, -1 or -2 as for VerifySignData.
    long VerifySealValidity(const QString& signedValuePath, long long at);
    // Whether the certificate (DER) may sign with the seal file: 0 when it is
    // one of the seal's users, listed as it stands or by its digest;
    // kSignerNotInSeal when it is not, also for a seal without users; -1
    // when the file is no seal, -2 when it cannot be read.
    static long CheckSealUser(const QString& sealPath, const QByteArray& certificate);
    // True for the results of VerifySignData and VerifySealValidity that
    // concern the certificates or the seal (-9, -11, -12, -13, -15), not the
    // signed document.
    static bool IsCertificateResult(long result);
    // The reason (a code of seal-reason.h) shown for a result of those
    // checks; 0 when the result needs none.
    static int ResultReason(long result);
    // Checks the seal signature of an OFD record: the record's signer
    // certificate (VerifyCertsValidity), VerifySignData, then
    // VerifySealValidity now (seal signatures carry no trusted time stamp
    // here). The result's reason goes into the record's reason; a signer
    // certificate not valid at the signing time (-9) also into
    // certVerifyResult, which otherwise keeps the signer chain's result. True
    // when the signature shows the document changed; a fault of the seal
    // itself (-8, and the certificate results) is not a change. A caller
    // that keeps the package's digests gives signatureXmlDigest, asked for
    // Signature.xml's SM3 digest as DigestFile gives it when the check needs
    // it; without it the file is read and hashed here.
    static bool CheckSealRecord(CT_SealData* record, const QString& signedValuePath, const QString& signatureXmlPath,
                                const std::function<QByteArray()>& signatureXmlDigest = nullptr);

    // The library's own form, decoded into a new structure (freed with
    // FreeSealData / FreeSignData); false and null when the bytes do not decode.
    static bool DecodeSealData(const unsigned char* bytes, long count, SESeal** seal);
    static bool DecodeSignData(const unsigned char* bytes, long count, SESSignature** signature);
    static void FreeSealData(SESeal* seal);
    static void FreeSignData(SESSignature* signature);

    // Building a seal and signing.
    void InitSealParams();
    void UnInitSealParams();
    long setHeaderParam(const QString& id, int version, const QString& vid);
    long setSealInfo(const QString& esID);
    long setPropertyParam(int type, const QString& name, const QString& createDate, const QString& validStart,
                          const QString& validEnd);
    long setPicParam(const QString& type, int height, int width, const QString& data);
    void setSignInfo(const QString& cert, const QString& signature);
    long EncodederSESeal(const QString& sealPath);
    long setTBSSign(int version, const QString&, const QString& documentPath, const QString& property, const QString&);
    long EncodederTBSignData(const QString& = QString());
    // Stores a signature value given as Base64 text (as raw bytes).
    long setSESSignatureData(const QString& text);
    long EncodederSignature(const QString& signaturePath);
    long EncodederSignatureData(const QString& signaturePath, SESeal* seal);
    long GetSealDataWFilePath(const QString& signaturePath, CT_SealData* record);
    long SignDatas(const QString& signaturePath, CT_SealData* record);
    // The seal signature of the seal file (setSealPathFile), a seal of the
    // 2018 form, by the signing material (setSignCertPathFile, setPin) over
    // the SM3 digest of the signed data, as DER in the 2018 form (version 4,
    // SM2 with SM3, propertyInfo "SignedValue.dat"); size receives its byte
    // count. An empty digest asks for the size only: size then receives the
    // largest DER the signing can give, so room for it can be made before
    // the signed data is known. 0; -1 when the seal is not of the 2018 form;
    // -2, -3, -4, -5; kSignerKeyNotSm2; 2 for a digest that is not 32 bytes.
    long SignSealDigest(const QByteArray& digest, QByteArray& der, long& size);
    // 0, or -5 for a wrong PIN: the caller shows the message.
    long Logon(const QString& pin);

    // Certificate queries.
    int VerifyCertsValidity(const QString& certificate, int = 0);
    void getCertInfo(const QString& certificate, long, CertDetailInfo_st& info);
    void getSignCertFromCertChain(const char* chain, int length, CertDetailInfo_st& info);
    void getCertChainInfo(const char* chain, int length, QList<CertDetailInfo_st>& list);
    // Wipes the record's texts.
    void UndeleteCertDetail(CertDetailInfo_st& info);

    // File utilities.
    // The digest as Base64 text, or "DigestFile err".
    QByteArray DigestFile(const QString& path, int algorithm);
    // The digest code (as DigestFile takes it) of an algorithm named SM3,
    // SHA1, SHA256, SHA224 (or SHA244) or MD5, compared case-insensitively
    // with or without a hyphen, or by its object identifier; -1 for any
    // other name.
    static int DigestAlgorithmOf(const QString& name);
    // 1 when every byte was written, else 0.
    static int Save2File(const std::string& path, const unsigned char* bytes, unsigned long count);
    // The whole file (at most the input cap) in a new NUL-terminated array
    // of count + 1 bytes (array delete); false when it cannot be read.
    static bool File2Buff(const std::wstring& path, unsigned char*& buffer, unsigned long& count);
    // A new, unique, empty PNG file in the private temporary folder.
    static QString CreateTempPath();
    static void IsCheckDir(const QString& path);
    static int mmToPixel(double millimetres);
    static void ChangGray(QImage& image);

private:
    long readSignature(const QString& signaturePath, CT_SealData* record);
    long signFolder(const QString& signaturePath, CT_SealData* record);
    // A seal of the 2018 form signed into a signature of that form.
    long signFolderV4(const QString& signaturePath, const QByteArray& sealDer, QByteArray& signerCert);
    // SignSealDigest on the seal's DER.
    long signSealV4(const QByteArray& sealDer, const QByteArray& digest, QByteArray& der, long& size);
    // The signer certificate's DER and the SM3 digest of the folder's Signature.xml.
    long signingInputs(const QString& documentPath, QByteArray& cert, QByteArray& digest);
    // The signer certificate's DER from the signing material.
    long signingCertificate(QByteArray& cert);
    // The SM3 digest of the Signature.xml in the folder of documentPath.
    long folderDigest(const QString& documentPath, QByteArray& digest);
    // The signature value over DER bytes, made with the signing material.
    long signDer(const QByteArray& der, QByteArray& value);

    SESeal* seal = nullptr;
    SESSignature* signature = nullptr;
    QString sealPathFile;
    QString signCertPathFile;
    QString pin;
};
