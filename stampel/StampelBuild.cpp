/*
 * Builds and signs electronic seals and seal signatures in two ASN.1 forms: the library's own
 * SESeal/SESSignature and the V4 form. Seal fields go into the member seal through the set* calls
 * after InitSealParams, and EncodederSESeal writes the result. signFolder signs a document folder.
 * It copies the seal beside the signature path as Seal.esl and tries to decode it in the library's
 * own form. On success it fills the member signature through setTBSSign, EncodederTBSignData and
 * EncodederSignature; otherwise it builds a V4 signature through signFolderV4 and signSealV4. Both
 * paths sign an SM3 digest of the folder's Signature.xml with the material in signCertPathFile,
 * unlocked by pin.
 */
#include "Stampel.h"

#include "Certoria.h"
#include "GmSignedData.h"
#include "Pkcs12File.h"
#include "SealAsn.h"
#include "SealPicture.h"
#include "SealReader.h"
#include "SealRecord.h"
#include "StampelUtil.h"
#include "WipedBytes.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <ctime>
#include <cstring>

namespace Stp = StpSealAsn1;
namespace V4 = StpV4SealAsn1;

namespace {

// Algorithm OID written into the seal's signInfo, into toSign and into the V4 signatureAlgID.
const char kSm2WithSm3[] = "1.2.156.10197.1.501";
// The version of toSign in the 2018 form.
constexpr long kSignatureVersion2018 = 4;
// The largest signature value SignData may return.
constexpr long kSignatureCapacity = 2048;
// The longest DER SM2 signature: a SEQUENCE of two INTEGERs of 33 bytes.
constexpr int kSm2SignatureMaxDer = 72;
// Length in bytes of an SM3 digest; folderDigest and signSealV4 reject any other length.
constexpr int kSm3Size = 32;

QByteArray textBytes(const QString& text)
{
    return text.toUtf8();
}

std::optional<time_t> localTimeOf(const QString& text)
{
    return StampelUtil::localTimeOf(text.toUtf8());
}

// A deep copy of a seal, so the signature owns every member it holds.
bool copySeal(const Stp::StpSESeal& from, Stp::StpSESeal& to)
{
    // A DER round trip gives to its own fresh allocations instead of pointers shared with from.
    const QByteArray der = SealAsn::encode(&Stp::asn_DEF_StpSESeal, &from);
    auto copy = SealAsn::decodeAs<Stp::StpSESeal>(&Stp::asn_DEF_StpSESeal, der);
    if (!copy)
        return false;
    // Frees what to held before, because the memcpy below overwrites those pointers.
    SealAsn::freeContents(&Stp::asn_DEF_StpSESeal, &to);
    std::memcpy(&to, copy.get(), sizeof to);
    // Only the outer shell is freed; its members now belong to to and are released with it.
    std::free(copy.release());
    return true;
}

// The DER of the signer certificate in the signing material: the PKCS#12's
// certificate, opened with the PIN, or the first certificate of a certificate
// file (DER or PEM). Nothing else of the material goes into a signature.
long signerCertificate(const QByteArray& material, const QString& pin, QByteArray& der)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(material.constData());
    if (TCommon::Pkcs12File::isPkcs12(material)) {
        const TCommon::WipedBytes secret(pin);
        long length = 0;
        // The first call passes a null buffer to learn the length; the second call fills der with
        // that length.
        int result = GetCertsKeyFromPfx(bytes, material.size(), secret.data(), nullptr, &length);
        if (result == CERTORIA_OK) {
            der = QByteArray(static_cast<int>(length), '\0');
            result = GetCertsKeyFromPfx(bytes, material.size(), secret.data(),
                                        reinterpret_cast<unsigned char*>(der.data()), &length);
        }
        // A wrong PIN maps to -5; any other library result is passed back unchanged.
        if (result == CERTORIA_ERR_PIN)
            return -5;
        return result;
    }
    // Non-PKCS#12 material is split twice: first with null buffers to get each certificate's
    // length, then into buffers sized from those lengths.
    long lengths[kCertoriaMaxChain] = {};
    const int count = SplitSignCertChain(bytes, material.size(), 0, nullptr, lengths);
    // A count below 1 means no certificate was found, reported as -3.
    if (count < 1)
        return -3;
    QByteArray parts[kCertoriaMaxChain];
    unsigned char* buffers[kCertoriaMaxChain] = {};
    for (int i = 0; i < count; ++i) {
        parts[i] = QByteArray(static_cast<int>(lengths[i]), '\0');
        buffers[i] = reinterpret_cast<unsigned char*>(parts[i].data());
    }
    if (SplitSignCertChain(bytes, material.size(), 0, buffers, lengths) < 1)
        return -3;
    // Only the first certificate is kept; any others in the chain are dropped.
    der = parts[0];
    return 0;
}

bool hasSm2Key(const QByteArray& certDer)
{
    const auto* p = reinterpret_cast<const unsigned char*>(certDer.constData());
    // d2i_X509 gives null on bad DER, so unparsable input yields false; Owned frees the
    // certificate.
    const GmCrypto::Owned<X509> cert(d2i_X509(nullptr, &p, certDer.size()));
    return cert && GmCrypto::hasSm2Key(cert.get());
}

QString folderOf(const QString& path)
{
    // Only '/' counts as a separator: "a/b/Signature.xml" gives "a/b", and a bare file name gives
    // ".".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : path.left(slash);
}

// Puts the seal file in the document folder as Seal.esl, replacing one there.
bool placeSealCopy(const QString& seal, const QString& copy)
{
    if (!QFileInfo(seal).isFile())
        return false;
    // When both paths resolve to one file nothing is copied. A missing copy has an empty canonical
    // path, so it never matches the existing seal.
    if (QFileInfo(seal).canonicalFilePath() == QFileInfo(copy).canonicalFilePath())
        return QFileInfo::exists(copy);
    // QFile::copy does not overwrite, so an existing copy is removed first; a failed removal fails
    // the whole step.
    if (QFileInfo::exists(copy) && !QFile::remove(copy))
        return false;
    return QFile::copy(seal, copy);
}

} // namespace

// Sets *out to a seal decoded in the library's own form, or to null when count is not positive or
// decoding fails; release the result with FreeSealData.
bool Stampel::DecodeSealData(const unsigned char* bytes, long count, SESeal** out)
{
    if (!out)
        return false;
    *out = count > 0 ? static_cast<SESeal*>(SealAsn::decode(&Stp::asn_DEF_StpSESeal, bytes, static_cast<size_t>(count)))
                     : nullptr;
    return *out != nullptr;
}

// Same contract as DecodeSealData, but for a signature; release the result with FreeSignData.
bool Stampel::DecodeSignData(const unsigned char* bytes, long count, SESSignature** out)
{
    if (!out)
        return false;
    *out = count > 0 ? static_cast<SESSignature*>(
               SealAsn::decode(&Stp::asn_DEF_StpSESSignature, bytes, static_cast<size_t>(count)))
                     : nullptr;
    return *out != nullptr;
}

void Stampel::FreeSealData(SESeal* structure)
{
    SealAsn::Release{&Stp::asn_DEF_StpSESeal}(structure);
}

void Stampel::FreeSignData(SESSignature* structure)
{
    SealAsn::Release{&Stp::asn_DEF_StpSESSignature}(structure);
}

// Does nothing once seal exists, even when signature is null; otherwise allocates a zeroed seal,
// plus a zeroed signature if there is none.
void Stampel::InitSealParams()
{
    if (seal)
        return;
    seal = static_cast<SESeal*>(std::calloc(1, sizeof(SESeal)));
    if (!signature)
        signature = static_cast<SESSignature*>(std::calloc(1, sizeof(SESSignature)));
}

// Nulls both pointers after freeing, so a later InitSealParams allocates fresh structures.
void Stampel::UnInitSealParams()
{
    FreeSealData(seal);
    FreeSignData(signature);
    seal = nullptr;
    signature = nullptr;
}

long Stampel::setHeaderParam(const QString& id, int version, const QString& vid)
{
    if (!seal || id.isEmpty() || vid.isEmpty())
        return 2;
    Stp::StpSESHeader& header = seal->esealInfo.header;
    // The version is stored even when copying id or vid fails and 2 is returned.
    header.version = version;
    const bool set = SealAsn::setBytes(header.id, textBytes(id)) && SealAsn::setBytes(header.vid, textBytes(vid));
    return set ? 0 : 2;
}

long Stampel::setSealInfo(const QString& esID)
{
    if (!seal || esID.isEmpty())
        return 2;
    return SealAsn::setBytes(seal->esealInfo.esID, textBytes(esID)) ? 0 : 2;
}

long Stampel::setPropertyParam(int type, const QString& name, const QString& createDate, const QString& validStart,
                               const QString& validEnd)
{
    if (!seal || name.isEmpty())
        return 2;
    // All three dates must parse as local time in the form "yyyy-MM-dd hh:mm:ss", or with ':'
    // between date and time; any failure returns 2 before the seal changes.
    const std::optional<time_t> created = localTimeOf(createDate);
    const std::optional<time_t> start = localTimeOf(validStart);
    const std::optional<time_t> end = localTimeOf(validEnd);
    if (!created || !start || !end)
        return 2;
    Stp::StpSESESPropertyInfo& property = seal->esealInfo.property;
    property.type = type;
    const bool set = SealAsn::setBytes(property.name, name.toUtf8())
        && SealAsn::setUtcTime(property.createDate, *created) && SealAsn::setUtcTime(property.validStart, *start)
        && SealAsn::setUtcTime(property.validEnd, *end);
    return set ? 0 : 2;
}

long Stampel::setPicParam(const QString& type, int height, int width, const QString& data)
{
    if (!seal || type.isEmpty() || data.isEmpty())
        return 2;
    Stp::StpSESESPictrueInfo& picture = seal->esealInfo.picture;
    picture.height = height;
    picture.width = width;
    if (!SealAsn::setBytes(picture.type, textBytes(type)))
        return 2;
    // data must be strict base64 of a non-empty image. Height, width and type are already stored
    // when decoding fails.
    const std::optional<QByteArray> bytes = StampelUtil::decodeBase64(data);
    return bytes && SealAsn::setBytes(picture.data, *bytes) ? 0 : 2;
}

// Reports no result. Any step that fails stops silently, and signData stays unset when
// makerSignature is not valid base64.
void Stampel::setSignInfo(const QString& cert, const QString& makerSignature)
{
    if (!seal || cert.isEmpty() || makerSignature.isEmpty())
        return;
    Stp::StpSESSignInfo& signInfo = seal->signInfo;
    SealAsn::setOid(signInfo.signatureAlgorithm, kSm2WithSm3);
    const std::optional<QByteArray> certBytes = StampelUtil::decodeBase64(cert);
    if (!certBytes || !SealAsn::setBytes(signInfo.cert, *certBytes))
        return;
    if (const std::optional<QByteArray> value = StampelUtil::decodeBase64(makerSignature))
        SealAsn::setBits(signInfo.signData, *value);
}

long Stampel::EncodederSESeal(const QString& sealPath)
{
    if (!seal)
        return 2;
    const QByteArray der = SealAsn::encode(&Stp::asn_DEF_StpSESeal, seal);
    // An empty encoding returns 2, a failed constraint check returns 1, and a failed write returns
    // -10.
    if (der.isEmpty())
        return 2;
    if (!SealAsn::constraintsHold(&Stp::asn_DEF_StpSESeal, seal))
        return 1;
    return StampelUtil::writeFile(sealPath, der) ? 0 : -10;
}

// The second and fifth parameters are ignored; the signer certificate and the folder's digest come
// from signingInputs.
long Stampel::setTBSSign(int version, const QString&, const QString& documentPath, const QString& property,
                         const QString&)
{
    if (!signature)
        return 3;
    QByteArray cert;
    QByteArray digest;
    const long prepared = signingInputs(documentPath, cert, digest);
    if (prepared != 0)
        return prepared;
    Stp::StpTBSSign& toSign = signature->toSign;
    // timeInfo carries local time as "yyyy-MM-dd:hh:mm:ss" text, stored as a bit string.
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd:hh:mm:ss")).toLatin1();
    toSign.version = version;
    const bool set = SealAsn::setBits(toSign.timeInfo, now)
        && SealAsn::setBits(toSign.dataHash, digest) && SealAsn::setBytes(toSign.propertyInfo, textBytes(property))
        && SealAsn::setBytes(toSign.cert, cert) && SealAsn::setOid(toSign.signatureAlgorithm, kSm2WithSm3);
    return set ? 0 : 1;
}

// Must follow setTBSSign, since it signs the DER of whatever toSign holds.
long Stampel::EncodederTBSignData(const QString&)
{
    if (!signature)
        return 3;
    if (pin.isEmpty())
        return -4;
    QByteArray value;
    const long result = signDer(SealAsn::encode(&Stp::asn_DEF_StpTBSSign, &signature->toSign), value);
    if (result != 0)
        return result;
    return SealAsn::setBits(signature->signature, value) ? 0 : 1;
}

long Stampel::signingInputs(const QString& documentPath, QByteArray& cert, QByteArray& digest)
{
    const long certResult = signingCertificate(cert);
    if (certResult != 0)
        return certResult;
    return folderDigest(documentPath, digest);
}

long Stampel::signingCertificate(QByteArray& cert)
{
    const std::optional<QByteArray> material = StampelUtil::readFile(signCertPathFile);
    if (!material)
        return -3;
    return signerCertificate(*material, pin, cert);
}

long Stampel::folderDigest(const QString& documentPath, QByteArray& digest)
{
    // DigestFile's result is decoded as strict base64. A decoding failure leaves the digest empty,
    // which fails the 32-byte check and returns -2.
    digest = QByteArray::fromBase64(DigestFile(folderOf(documentPath) + "/Signature.xml", CERTORIA_SM3),
                                    QByteArray::AbortOnBase64DecodingErrors);
    return digest.size() == kSm3Size ? 0 : -2;
}

long Stampel::signDer(const QByteArray& der, QByteArray& value)
{
    if (der.isEmpty())
        return 1;
    // The signer writes into a fixed buffer of kSignatureCapacity bytes; length goes in as the
    // capacity and comes back as the signature size.
    unsigned char bytes[kSignatureCapacity] = {};
    long length = kSignatureCapacity;
    const TCommon::WipedBytes secret(pin);
    // The signer uses the key material at signCertPathFile with the PIN from pin.
    const int result = SignData(reinterpret_cast<const unsigned char*>(der.constData()), der.size(),
                                signCertPathFile.toLocal8Bit().constData(), 0, secret.data(), 0, bytes, &length);
    // A signing failure returns the library's code unchanged.
    if (result != CERTORIA_OK)
        return result;
    value = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(length));
    return 0;
}

long Stampel::SignSealDigest(const QByteArray& digest, QByteArray& der, long& size)
{
    // A seal that cannot be read returns -2.
    const std::optional<QByteArray> sealDer = StampelUtil::readFile(sealPathFile);
    if (!sealDer)
        return -2;
    SESeal* ownForm = nullptr;
    // Only V4 seals are signed here: a seal that decodes in the library's own form is freed and
    // refused with -1.
    if (DecodeSealData(reinterpret_cast<const unsigned char*>(sealDer->constData()), sealDer->size(), &ownForm)) {
        FreeSealData(ownForm);
        return -1;
    }
    return signSealV4(*sealDer, digest, der, size);
}

long Stampel::signSealV4(const QByteArray& sealDer, const QByteArray& digest, QByteArray& der, long& size)
{
    if (pin.isEmpty())
        return -4;
    // An empty digest asks only for the size; any other digest must be exactly 32 bytes.
    if (!digest.isEmpty() && digest.size() != kSm3Size)
        return 2;
    auto seal = SealAsn::decodeAs<V4::StpV4SESeal>(&V4::asn_DEF_StpV4SESeal, sealDer);
    SealAsn::Owned<V4::StpV4SESSignature> built(
        static_cast<V4::StpV4SESSignature*>(std::calloc(1, sizeof(V4::StpV4SESSignature))),
        SealAsn::Release{&V4::asn_DEF_StpV4SESSignature});
    if (!seal || !built)
        return -1;
    V4::StpV4TBSSign& toSign = built->toSign;
    // The decoded seal's members move into toSign.eseal and only its shell is freed, so built now
    // owns the seal and frees it with the signature.
    std::memcpy(&toSign.eseal, seal.get(), sizeof toSign.eseal);
    std::free(seal.release());
    QByteArray signerCert;
    const long certResult = signingCertificate(signerCert);
    if (certResult != 0)
        return certResult;
    // The certificate must carry an SM2 key, because the algorithm is fixed to SM2 with SM3.
    if (!hasSm2Key(signerCert))
        return kSignerKeyNotSm2;
    // Asked for the size only: an empty digest and the longest signature value.
    const bool sizeOnly = digest.isEmpty();
    toSign.version = kSignatureVersion2018;
    if (!SealAsn::setGeneralizedTime(toSign.timeInfo, std::time(nullptr))
        || !SealAsn::setBits(toSign.dataHash, sizeOnly ? QByteArray(kSm3Size, '\0') : digest)
        || !SealAsn::setBytes(toSign.propertyInfo, QByteArrayLiteral("SignedValue.dat")))
        return 1;
    // In size-only mode this 72-byte zero value stays in place, so the encoded size covers the
    // longest possible DER signature.
    QByteArray value(kSm2SignatureMaxDer, '\0');
    const long signedResult = sizeOnly ? 0 : signDer(SealAsn::encode(&V4::asn_DEF_StpV4TBSSign, &toSign), value);
    if (signedResult != 0)
        return signedResult;
    if (!SealAsn::setBytes(built->cert, signerCert) || !SealAsn::setOid(built->signatureAlgID, kSm2WithSm3)
        || !SealAsn::setBits(built->signature, value))
        return 1;
    const QByteArray encoded = SealAsn::encode(&V4::asn_DEF_StpV4SESSignature, built.get());
    if (encoded.isEmpty())
        return 1;
    // size is set in both modes; der is written only when a real signature was made.
    size = encoded.size();
    if (!sizeOnly)
        der = encoded;
    return 0;
}

long Stampel::signFolderV4(const QString& signaturePath, const QByteArray& sealDer, QByteArray& signerCert)
{
    if (pin.isEmpty())
        return -4;
    QByteArray digest;
    // The digest comes from Signature.xml in the folder of signaturePath.
    const long digested = folderDigest(signaturePath, digest);
    if (digested != 0)
        return digested;
    QByteArray der;
    long size = 0;
    const long result = signSealV4(sealDer, digest, der, size);
    if (result != 0)
        return result;
    // The new DER is parsed back before it is written, and the signer certificate is taken from
    // the parsed fields.
    const std::optional<SignatureFields> written = SealReader::readSignature(der);
    if (!written)
        return 1;
    if (!StampelUtil::writeFile(signaturePath, der))
        return -10;
    signerCert = written->signerCert;
    return 0;
}

long Stampel::setSESSignatureData(const QString& text)
{
    if (!signature)
        return 3;
    const std::optional<QByteArray> value = StampelUtil::decodeBase64(text);
    // Replaces the signature value with the decoded text; empty or invalid base64 returns 2.
    return value && SealAsn::setBits(signature->signature, *value) ? 0 : 2;
}

long Stampel::EncodederSignature(const QString& signaturePath)
{
    if (!signature)
        return 3;
    const QByteArray der = SealAsn::encode(&Stp::asn_DEF_StpSESSignature, signature);
    if (der.isEmpty())
        return 1;
    return StampelUtil::writeFile(signaturePath, der) ? 0 : -10;
}

long Stampel::EncodederSignatureData(const QString& signaturePath, SESeal* sealToSign)
{
    if (!signature)
        return 3;
    // The seal is deep-copied because the caller frees its own structure separately; in signFolder
    // that happens when decoded leaves scope.
    if (!sealToSign || !copySeal(*sealToSign, signature->toSign.eseal))
        return 2;
    // Fixed inputs: version 1 and the property "SignedValue.dat". The steps run in order: fill
    // toSign, sign it, then write the signature.
    const long set = setTBSSign(1, QStringLiteral("2019"), signaturePath, QStringLiteral("SignedValue.dat"), QString());
    if (set != 0)
        return set;
    const long signedResult = EncodederTBSignData(signaturePath);
    if (signedResult != 0)
        return signedResult;
    return EncodederSignature(signaturePath);
}

long Stampel::GetSealDataWFilePath(const QString& signaturePath, CT_SealData* record)
{
    return signFolder(signaturePath, record);
}

long Stampel::SignDatas(const QString& signaturePath, CT_SealData* record)
{
    return signFolder(signaturePath, record);
}

long Stampel::signFolder(const QString& signaturePath, CT_SealData* record)
{
    if (!record)
        return 2;
    const QString copy = folderOf(signaturePath) + "/Seal.esl";
    // The seal is copied into the folder before it is read, so a failed placement and a failed
    // read both return -2.
    const std::optional<QByteArray> bytes = placeSealCopy(sealPathFile, copy) ? StampelUtil::readFile(copy) : std::nullopt;
    if (!bytes) {
        qDebug() << "Stampel::signFolder open sealdata err";
        return -2;
    }
    // Both forms must pass SealReader::readSeal, whose fields later fill record.
    const std::optional<SealFields> fields = SealReader::readSeal(*bytes);
    if (!fields)
        return -1;
    // The signature takes the form of the seal: the library's own, or the 2018 form.
    QByteArray signerCert;
    SESeal* structure = nullptr;
    long result = 0;
    // Whether the bytes decode in the library's own form decides which signing path runs.
    if (DecodeSealData(reinterpret_cast<const unsigned char*>(bytes->constData()), bytes->size(), &structure)) {
        const SealAsn::Owned<SESeal> decoded(structure, SealAsn::Release{&Stp::asn_DEF_StpSESeal});
        // Makes sure signature exists; when seal already exists, any signature present is reused.
        InitSealParams();
        result = EncodederSignatureData(signaturePath, decoded.get());
        if (result == 0)
            signerCert = SealAsn::bytesOf(signature->toSign.cert);
    } else {
        result = signFolderV4(signaturePath, *bytes, signerCert);
    }
    if (result != 0)
        return result;
    // record is filled only after signing succeeds; its signCert holds the signer certificate as
    // base64.
    SealRecord::fill(*fields, record);
    SealRecord::placePicture(*fields, SealPicture::kPanelSize, record);
    record->signCert = signerCert.toBase64();
    return 0;
}

long Stampel::Logon(const QString& logonPin)
{
    const std::optional<QByteArray> material = StampelUtil::readFile(signCertPathFile);
    if (!material)
        return -3;
    // Certificate files without a PKCS#12 container pass with no PIN check.
    if (!TCommon::Pkcs12File::isPkcs12(*material))
        return 0;
    const TCommon::WipedBytes secret(logonPin);
    long length = 0;
    // A length query with a null buffer is enough to test the PIN; logonPin is not stored in pin.
    const int result = GetCertsKeyFromPfx(reinterpret_cast<const unsigned char*>(material->constData()),
                                          material->size(), secret.data(), nullptr, &length);
    if (result == CERTORIA_ERR_PIN)
        return -5;
    return result == CERTORIA_OK ? 0 : -3;
}
