/*
 * Reads seals and seal signatures into records and checks OFD seal signatures through the Certoria
 * calls. A check reads the signature value once with readSignatureValue. signDataResult then tests
 * the data hash, the signature value, the signer among the seal's users, the maker's signature and
 * the signer certificate at the signing time, in that order. If all of these pass, sealValidity
 * tests the seal's period and its maker certificate. Maker signatures that verify are kept in a
 * small shared cache, keyed by their bytes. The remaining members convert pictures, digests, files
 * and pixel sizes.
 */
#include "Stampel.h"

#include "WipedBytes.h"

#include "Certoria.h"
#include "SealPicture.h"
#include "SealReader.h"
#include "SealPeriod.h"
#include "SealRecord.h"
#include "StampelUtil.h"
#include "seal-reason.h"
#include "TempFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>

namespace {

// Picture length, or the picture copied NUL-terminated into length + 1 bytes.
long pictureOut(const std::optional<SealFields>& seal, void* destination, long* length)
{
    // Returns 0 in every case. A seal that did not decode leaves both destination and length
    // untouched, and the copy path does not write length.
    if (!seal)
        return 0;
    if (!destination) {
        *length = seal->picture.size();
        return 0;
    }
    // The destination must hold picture size + 1 bytes; zeroing it first leaves the final byte as
    // the NUL terminator.
    std::memset(destination, 0, static_cast<size_t>(seal->picture.size()) + 1);
    std::memcpy(destination, seal->picture.constData(), static_cast<size_t>(seal->picture.size()));
    return 0;
}

bool verifies(const QByteArray& certificate, const QByteArray& data, const QByteArray& signature)
{
    const auto* cert = reinterpret_cast<const unsigned char*>(certificate.constData());
    // Only CERTORIA_OK counts as verified; every other Certoria code reads as false.
    return VerifySignature(cert, certificate.size(), reinterpret_cast<const unsigned char*>(data.constData()),
                           data.size(), reinterpret_cast<const unsigned char*>(signature.constData()),
                           signature.size()) == CERTORIA_OK;
}

// True when the seal's maker signed its contents. A document stamped many
// times with one seal carries the same seal in every signature: a seal once
// verified is known by its bytes.
bool makerVerifies(const SealFields& seal)
{
    // Only successes are cached, so a seal that fails is verified again on every call. The cache
    // holds at most 8 keys, newest first, and drops the earliest insert when full.
    static const int kKept = 8;
    static std::mutex lock;
    static QList<QByteArrayList> verified;
    const QByteArrayList key = {seal.makerCert, seal.sealInfoDer, seal.makerSignature};
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (verified.contains(key))
            return true;
    }
    // The lock is released during verification, so other threads can still look up the cache
    // meanwhile.
    if (!verifies(seal.makerCert, seal.sealInfoDer, seal.makerSignature))
        return false;
    const std::lock_guard<std::mutex> guard(lock);
    if (verified.size() == kKept)
        verified.removeLast();
    verified.prepend(key);
    return true;
}

std::optional<QByteArray> digestOf(const QByteArray& data, int algorithm)
{
    unsigned char digest[64] = {};
    // length goes in as the buffer's room (64) and comes back as the digest's actual length, e.g.
    // 32 for SM3.
    long length = sizeof digest;
    if (DigestData(reinterpret_cast<const unsigned char*>(data.constData()), data.size(), algorithm, digest, &length)
        != CERTORIA_OK)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length));
}

// True when the signer certificate is one of the seal's users, listed as it
// stands or by its digest.
bool signerIsUser(const SealFields& seal, const QByteArray& signer)
{
    // An empty signer never matches, even when the seal lists an empty certificate.
    if (signer.isEmpty())
        return false;
    if (seal.userCerts.contains(signer))
        return true;
    // Each digest entry is tried with its own algorithm. Names that DigestAlgorithmOf does not
    // know (-1) and empty digests are skipped, and the signer's digest is computed again for each
    // entry.
    return std::any_of(seal.userDigests.cbegin(), seal.userDigests.cend(), [&signer](const auto& user) {
        const int algorithm = Stampel::DigestAlgorithmOf(user.first);
        return algorithm >= 0 && !user.second.isEmpty() && digestOf(signer, algorithm) == user.second;
    });
}

// Same text as DigestFile's failure result; it is compared before any Base64 decoding.
const QByteArray kDigestError("DigestFile err");

// A signature value file read and decoded: result -2 when it cannot be read,
// -1 when it does not decode, else 0 with its fields.
struct ReadSignature
{
    // The default of -2 means that returning {} reports an unreadable file.
    long result = -2;
    std::optional<SignatureFields> fields;
};

ReadSignature readSignatureValue(const QString& path)
{
    const std::optional<QByteArray> bytes = StampelUtil::readFile(path);
    if (!bytes)
        return {};
    // The file was read, so the result is 0, or -1 below when neither form decodes.
    ReadSignature read{0, SealReader::readSignature(*bytes)};
    if (!read.fields)
        read.result = -1;
    return read;
}

// VerifySignData on a signature value read; signatureXmlDigest gives the SM3
// digest of its Signature.xml as Stampel::DigestFile does, when needed.
long signDataResult(const ReadSignature& read, const std::function<QByteArray()>& signatureXmlDigest)
{
    // An unreadable file returns before the closure runs, so Signature.xml is not read at all. A
    // failed digest gives -2 even when the value file did not decode.
    if (read.result == -2)
        return -2;
    const QByteArray digest = signatureXmlDigest();
    if (digest == kDigestError)
        return -2;
    if (!read.fields)
        return read.result;
    const SignatureFields& signature = *read.fields;
    // The digest comes back as Base64 text and is compared as raw bytes. An empty dataHash always
    // fails with -6.
    if (signature.dataHash.isEmpty() || QByteArray::fromBase64(digest) != signature.dataHash)
        return -6;
    if (!verifies(signature.signerCert, signature.toSignDer, signature.signature))
        return -7;
    // The user check comes before the maker check, so a seal failing both reports -11, not -8.
    if (!signerIsUser(signature.seal, signature.signerCert))
        return Stampel::kSignerNotInSeal;
    if (!makerVerifies(signature.seal))
        return -8;
    const QByteArray& signer = signature.signerCert;
    // A signature without a signing time also gives -9.
    if (!signature.signTime
        || CheckCertTime(reinterpret_cast<const unsigned char*>(signer.constData()), signer.size(), *signature.signTime)
            != CERTORIA_OK)
        return -9;
    return 0;
}

// VerifySealValidity on a decoded signature value.
long sealValidity(const SignatureFields& signature, long long at)
{
    const SealFields& seal = signature.seal;
    // The signing time may be empty. SealPeriod::check decides which of the two period results
    // applies.
    switch (TCommon::SealPeriod::check(seal.validStart, seal.validEnd, static_cast<time_t>(at), signature.signTime)) {
    case TCommon::SealPeriod::Outcome::NotAtSigning:
        return Stampel::kSealNotInPeriod;
    case TCommon::SealPeriod::Outcome::NotAtCheck:
        return Stampel::kSealExpired;
    case TCommon::SealPeriod::Outcome::Holds:
        break;
    }
    const auto* maker = reinterpret_cast<const unsigned char*>(seal.makerCert.constData());
    // A missing creation date gives kMakerNotTrusted. The maker certificate must be valid both at
    // the check time and at the seal's creation date.
    if (!seal.createDate || VerifyCertValidityAt(maker, seal.makerCert.size(), at) != CERTORIA_OK
        || CheckCertTime(maker, seal.makerCert.size(), *seal.createDate) != CERTORIA_OK)
        return Stampel::kMakerNotTrusted;
    return 0;
}

} // namespace

Stampel::Stampel() = default;

Stampel::~Stampel()
{
    // The seal structures are released first, then the PIN text is wiped.
    UnInitSealParams();
    TCommon::wipe(pin);
}

void Stampel::setSealPathFile(const QString& path)
{
    sealPathFile = path;
}

void Stampel::setSignCertPathFile(const QString& path)
{
    signCertPathFile = path;
}

void Stampel::setPin(const QString& newPin)
{
    pin = newPin;
}

long Stampel::GetSignDataWFilePath(const QString& signaturePath, CT_SealData* record)
{
    return readSignature(signaturePath, record);
}

long Stampel::GetSignDataWithPicture(const QString& signaturePath, CT_SealData* record, QByteArray* picture)
{
    // Null outputs are rejected before any file is read.
    if (!record || !picture)
        return -2;
    const ReadSignature read = readSignatureValue(signaturePath);
    if (!read.fields)
        return read.result;
    const SealFields& seal = read.fields->seal;
    SealRecord::fill(seal, record);
    *picture = SealPicture::shown(seal.picture, SealPicture::pixelsOf(seal.width, seal.height));
    if (!read.fields->signerCert.isEmpty())
        record->signCert = read.fields->signerCert.toBase64();
    return 0;
}

long Stampel::readSignature(const QString& signaturePath, CT_SealData* record)
{
    QByteArray picture;
    const long result = GetSignDataWithPicture(signaturePath, record, &picture);
    if (result != 0)
        return result;
    // The picture file is only made after a successful read. A write failure is logged, and the
    // result stays 0.
    record->picPath = CreateTempPath();
    if (!StampelUtil::writeFile(record->picPath, picture))
        qWarning() << "Stampel::readSignature" << "cannot write" << record->picPath;
    return 0;
}

long Stampel::GetSealFilePath(const QString& sealPath, CT_SealData* record)
{
    const std::optional<QByteArray> bytes = StampelUtil::readFile(sealPath);
    if (!bytes || !record) {
        qDebug() << "Stampel::GetSealFilePath open sealdata err";
        return -2;
    }
    const std::optional<SealFields> seal = SealReader::readSeal(*bytes);
    // A file that reads but does not decode returns 0 and leaves the record unchanged.
    if (!seal)
        return 0;
    SealRecord::fill(*seal, record);
    // An existing picPath is reused, and the picture is overwritten at panel size.
    if (record->picPath.isEmpty())
        record->picPath = CreateTempPath();
    SealPicture::write(record->picPath, seal->picture, SealPicture::kPanelSize);
    return 0;
}

long Stampel::GetGMSealDataWithType(const char* sealBytes, long count, long, unsigned char* destination, long* length)
{
    if (!sealBytes || !length)
        return -2;
    // The type argument is ignored. A count of zero or less, or one over kMaxInputSize, returns 0
    // without touching the outputs.
    if (count <= 0 || count > StampelUtil::kMaxInputSize)
        return 0;
    return pictureOut(SealReader::readSeal(QByteArray(sealBytes, static_cast<int>(count))), destination, length);
}

long Stampel::GetGMSealImgData(const QString& sealPath, char* destination, long* length)
{
    if (!length)
        return -2;
    // An unreadable file becomes empty bytes, which fail to decode, so the result is 0.
    const QByteArray bytes = StampelUtil::readFile(sealPath).value_or(QByteArray());
    return pictureOut(SealReader::readSeal(bytes), destination, length);
}

long Stampel::VerifySignData(const QString& signedValuePath, const QString& signatureXmlPath)
{
    // The digest is computed lazily, only once signDataResult needs it.
    return signDataResult(readSignatureValue(signedValuePath),
                          [&] { return DigestFile(signatureXmlPath, CERTORIA_SM3); });
}

long Stampel::VerifySealValidity(const QString& signedValuePath, long long at)
{
    const ReadSignature signature = readSignatureValue(signedValuePath);
    return signature.fields ? sealValidity(*signature.fields, at) : signature.result;
}

long Stampel::CheckSealUser(const QString& sealPath, const QByteArray& certificate)
{
    const std::optional<QByteArray> bytes = StampelUtil::readFile(sealPath);
    // An unreadable file gives -2 before the decoding attempt can give -1.
    if (!bytes)
        return -2;
    const std::optional<SealFields> seal = SealReader::readSeal(*bytes);
    if (!seal)
        return -1;
    return signerIsUser(*seal, certificate) ? 0 : kSignerNotInSeal;
}

bool Stampel::IsCertificateResult(long result)
{
    return result == -9 || result == kSignerNotInSeal || result == kSealNotInPeriod || result == kSealExpired
        || result == kMakerNotTrusted;
}

int Stampel::ResultReason(long result)
{
    // -8 maps to a reason but is not a certificate result. -9 maps to no reason; CheckSealRecord
    // puts it into certVerifyResult instead.
    switch (result) {
    case -8:
        return SEAL_REASON_SEAL_NOT_AUTHENTIC;
    case kSealNotInPeriod:
        return SEAL_REASON_SEAL_NOT_IN_PERIOD;
    case kSealExpired:
        return SEAL_REASON_SEAL_EXPIRED;
    case kMakerNotTrusted:
        return SEAL_REASON_MAKER_UNTRUSTED;
    case kSignerNotInSeal:
        return SEAL_REASON_SIGNER_NOT_IN_SEAL;
    default:
        return SEAL_REASON_NONE;
    }
}

bool Stampel::CheckSealRecord(CT_SealData* record, const QString& signedValuePath, const QString& signatureXmlPath,
                              const std::function<QByteArray()>& signatureXmlDigest)
{
    // A local Stampel serves VerifyCertsValidity and DigestFile; record must not be null.
    Stampel stampel;
    record->certVerifyResult = stampel.VerifyCertsValidity(QString::fromLatin1(record->signCert.constData()));
    const ReadSignature signature = readSignatureValue(signedValuePath);
    long result = signDataResult(signature, [&] {
        return signatureXmlDigest ? signatureXmlDigest() : stampel.DigestFile(signatureXmlPath, CERTORIA_SM3);
    });
    // A result of 0 implies the signature decoded, so dereferencing fields is valid here.
    if (result == 0)
        result = sealValidity(*signature.fields, std::time(nullptr));
    qDebug() << "Stampel::CheckSealRecord" << "result" << result;
    record->setReason(ResultReason(result));
    // The seal's own faults are told by their reason; the certificate result
    // stays the signer chain's.
    if (result == -9)
        record->certVerifyResult = int(result);
    // True only for -1, -2, -6 and -7. For example, -7 gives true, while -12 and -8 give false.
    return result != 0 && !IsCertificateResult(result) && result != -8;
}

QByteArray Stampel::DigestFile(const QString& path, int algorithm)
{
    const std::optional<QByteArray> content = StampelUtil::readFile(path);
    // Both an unreadable file and a failed digest give "DigestFile err".
    const std::optional<QByteArray> digest = content ? digestOf(*content, algorithm) : std::nullopt;
    return digest ? digest->toBase64() : kDigestError;
}

int Stampel::DigestAlgorithmOf(const QString& name)
{
    static const QHash<QString, int> kAlgorithms = {
        {QStringLiteral("SM3"), CERTORIA_SM3},
        {QStringLiteral("1.2.156.10197.1.401"), CERTORIA_SM3},
        {QStringLiteral("SHA1"), CERTORIA_SHA1},
        {QStringLiteral("1.3.14.3.2.26"), CERTORIA_SHA1},
        {QStringLiteral("SHA256"), CERTORIA_SHA256},
        {QStringLiteral("2.16.840.1.101.3.4.2.1"), CERTORIA_SHA256},
        {QStringLiteral("SHA224"), CERTORIA_SHA224},
        {QStringLiteral("SHA244"), CERTORIA_SHA224},
        {QStringLiteral("2.16.840.1.101.3.4.2.4"), CERTORIA_SHA224},
        {QStringLiteral("MD5"), CERTORIA_MD5},
        {QStringLiteral("1.2.840.113549.2.5"), CERTORIA_MD5},
    };
    // Example: " sha-256 " becomes "SHA256", which maps to CERTORIA_SHA256. Object identifiers
    // contain no hyphens or letters, so they pass through unchanged.
    return kAlgorithms.value(name.trimmed().toUpper().remove(QLatin1Char('-')), -1);
}

int Stampel::Save2File(const std::string& path, const unsigned char* bytes, unsigned long count)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    // Null bytes with a nonzero count give 0. A count of 0 still truncates the file and gives 1.
    if ((!bytes && count > 0) || count > static_cast<unsigned long>(std::numeric_limits<qint64>::max())
        || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    const qint64 written = count ? file.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(count)) : 0;
    file.close();
    // The file is checked for errors after closing, so a failure during the close also gives 0.
    return written == static_cast<qint64>(count) && file.error() == QFileDevice::NoError ? 1 : 0;
}

bool Stampel::File2Buff(const std::wstring& path, unsigned char*& buffer, unsigned long& count)
{
    const std::optional<QByteArray> content = StampelUtil::readFile(QString::fromStdWString(path));
    if (!content)
        return false;
    count = static_cast<unsigned long>(content->size());
    // The empty parentheses zero the array, so its last byte is the NUL. The caller frees it with
    // delete[].
    buffer = new unsigned char[count + 1]();
    std::memcpy(buffer, content->constData(), count);
    return true;
}

QString Stampel::CreateTempPath()
{
    return TCommon::TempFolder::createFile(QStringLiteral("seal-XXXXXX.png"));
}

void Stampel::IsCheckDir(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    const bool made = QDir().mkpath(path);
    // Whether the path could be made is only logged; nothing is returned.
    qDebug() << "Stampel::IsCheckDir" << "新建目录是否成功" << made;
}

int Stampel::mmToPixel(double millimetres)
{
    // 0.0393700787 inches per millimetre times 96 pixels per inch, plus 0.5 for rounding. Example:
    // 40 mm gives 151.68, which truncates to 151.
    const double pixels = millimetres * 0.0393700787 * 96 + 0.5;
    if (std::isnan(pixels))
        return 0;
    // Clamping to the int range before the cast keeps huge values defined. NaN was handled just
    // above.
    return static_cast<int>(std::fmax(std::fmin(pixels, std::numeric_limits<int>::max()),
                                      std::numeric_limits<int>::min()));
}

void Stampel::ChangGray(QImage& image)
{
    // Palette images are converted first, so that setPixel takes a colour rather than a palette
    // index.
    if (image.colorCount() > 0)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            // The weights 11, 16 and 5 sum to 32, so the shift by 5 divides by their sum. Example:
            // white (255, 255, 255) stays 255, pure red gives 87, and alpha is kept as it was.
            const int grey = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) >> 5;
            image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(pixel)));
        }
    }
}
