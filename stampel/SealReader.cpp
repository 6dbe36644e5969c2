/*
 * Decodes seal and seal-signature DER into SealFields and SignatureFields. Each reader tries the
 * library's own ASN.1 form first, then the 2018 (V4) form, and fills the same field structs
 * through the shared fieldsOf helpers. The signed parts (esealInfo, toSign) are also cut straight
 * from the input bytes with childOf. Later signature checks therefore run over the bytes as
 * stored, not over a re-encoding.
 */
#include "SealReader.h"

#include "DerElement.h"
#include "SealAsn.h"
#include "StampelUtil.h"

namespace Stp = StpSealAsn1;
namespace V4 = StpV4SealAsn1;
using GmCrypto::DerElement;

namespace {

// The first element inside the SEQUENCE at the start of bytes; with skip,
// the element after that many siblings.
QByteArray childOf(const QByteArray& bytes, int skip = 0)
{
    // Each child read is bounded by what is left of the outer element, and the result spans the
    // child's whole element, from begin() for size() bytes. Example: skip 1 reads two children and
    // returns the second. Any read failure, or an outer element that is not a SEQUENCE, gives
    // empty bytes.
    DerElement outer, child;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (!outer.read(data, static_cast<size_t>(bytes.size())) || outer.tag() != DerElement::Sequence)
        return QByteArray();
    const unsigned char* p = outer.contents();
    for (int i = 0; i <= skip; ++i) {
        if (!child.read(p, static_cast<size_t>(outer.end() - p)))
            return QByteArray();
        p = child.end();
    }
    return QByteArray(reinterpret_cast<const char*>(child.begin()), static_cast<int>(child.size()));
}

// esealInfo of a seal signature: toSign, then its second member (eseal), then
// that one's first member.
QByteArray sealInfoOfSignature(const QByteArray& toSign)
{
    // An empty result at either step passes through as empty, since childOf fails its first read
    // on empty bytes.
    return childOf(childOf(toSign, 1));
}

QString utf8Of(const UTF8String_t& text)
{
    return QString::fromUtf8(SealAsn::bytesOf(text));
}

// The vendor identifier up to its first NUL.
QString vidOf(const IA5String_t& vid)
{
    const QByteArray bytes = SealAsn::bytesOf(vid);
    // Example: "AB" followed by two NULs gives "AB"; bytes without a NUL are taken whole.
    return QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
}

using TimeOf = std::optional<time_t> (*)(const OCTET_STRING_t&);

// The seal information of either form; the forms differ in their time type.
template <class SealInfo>
SealFields fieldsOf(const SealInfo& info, TimeOf timeOf, const QByteArray& der)
{
    // UTCTime_t and GeneralizedTime_t are both OCTET_STRING_t, so utcTimeOf and generalizedTimeOf
    // both fit TimeOf. A time that does not convert stays empty.
    SealFields fields;
    fields.name = utf8Of(info.property.name);
    fields.vid = vidOf(info.header.vid);
    fields.picture = SealAsn::bytesOf(info.picture.data);
    fields.width = info.picture.width;
    fields.height = info.picture.height;
    fields.createDate = timeOf(info.property.createDate);
    fields.validStart = timeOf(info.property.validStart);
    fields.validEnd = timeOf(info.property.validEnd);
    fields.sealInfoDer = der;
    return fields;
}

SealFields fieldsOf(const Stp::StpSESeal& seal, const QByteArray& der)
{
    SealFields fields = fieldsOf(seal.esealInfo, SealAsn::utcTimeOf, der);
    fields.makerCert = SealAsn::bytesOf(seal.signInfo.cert);
    fields.makerSignature = SealAsn::bytesOf(seal.signInfo.signData);
    const Stp::StpCertList& users = seal.esealInfo.property.certlist;
    // User certificates are copied in list order. This form lists only whole certificates, so
    // userDigests stays empty.
    for (int i = 0; i < users.list.count; ++i)
        fields.userCerts.append(SealAsn::bytesOf(*users.list.array[i]));
    return fields;
}

SealFields fieldsOf(const V4::StpV4SESeal& seal, const QByteArray& der)
{
    SealFields fields = fieldsOf(seal.esealInfo, SealAsn::generalizedTimeOf, der);
    fields.makerCert = SealAsn::bytesOf(seal.cert);
    fields.makerSignature = SealAsn::bytesOf(seal.signedValue);
    const V4::StpV4CertList& users = seal.esealInfo.property.certList;
    for (int i = 0; i < users.list.count; ++i) {
        const V4::StpV4CertEntry& user = *users.list.array[i];
        // Entries of any other choice are skipped. A digest's algorithm name is kept as Latin-1
        // text, for DigestAlgorithmOf to map when a signer is checked.
        if (user.present == V4::StpV4CertEntry_PR_cert)
            fields.userCerts.append(SealAsn::bytesOf(user.choice.cert));
        else if (user.present == V4::StpV4CertEntry_PR_digest)
            fields.userDigests.append(qMakePair(QString::fromLatin1(SealAsn::bytesOf(user.choice.digest.type)),
                                                SealAsn::bytesOf(user.choice.digest.value)));
    }
    return fields;
}

// A signature value stored raw, or as Base64 text of the raw bytes.
QByteArray rawSignature(const QByteArray& stored)
{
    // 0x30 is the DER SEQUENCE tag, so bytes starting with it are taken as raw. Otherwise a strict
    // Base64 decode is tried and kept only when it also starts with 0x30. Text that fails to
    // decode, and empty input, come back unchanged.
    if (stored.startsWith('\x30'))
        return stored;
    const QByteArray decoded = QByteArray::fromBase64(stored, QByteArray::AbortOnBase64DecodingErrors);
    return decoded.startsWith('\x30') ? decoded : stored;
}

} // namespace

std::optional<SealFields> SealReader::readSeal(const QByteArray& der)
{
    // sealInfo is cut before decoding so that it holds esealInfo exactly as stored: the bytes the
    // maker's signature covers.
    const QByteArray sealInfo = childOf(der);
    if (auto seal = SealAsn::decodeAs<Stp::StpSESeal>(&Stp::asn_DEF_StpSESeal, der))
        return fieldsOf(*seal, sealInfo);
    if (auto seal = SealAsn::decodeAs<V4::StpV4SESeal>(&V4::asn_DEF_StpV4SESeal, der))
        return fieldsOf(*seal, sealInfo);
    return std::nullopt;
}

std::optional<SignatureFields> SealReader::readSignature(const QByteArray& der)
{
    SignatureFields fields;
    fields.toSignDer = childOf(der);
    const QByteArray sealInfo = sealInfoOfSignature(fields.toSignDer);
    // Only the own form's stored signature values pass through rawSignature. The V4 form's values
    // are used as they stand, and its signer certificate sits outside toSign.
    if (auto signature = SealAsn::decodeAs<Stp::StpSESSignature>(&Stp::asn_DEF_StpSESSignature, der)) {
        const Stp::StpTBSSign& toSign = signature->toSign;
        fields.seal = fieldsOf(toSign.eseal, sealInfo);
        fields.seal.makerSignature = rawSignature(fields.seal.makerSignature);
        fields.signerCert = SealAsn::bytesOf(toSign.cert);
        fields.signature = rawSignature(SealAsn::bytesOf(signature->signature));
        fields.dataHash = SealAsn::bytesOf(toSign.dataHash);
        fields.signTime = StampelUtil::localTimeOf(SealAsn::bytesOf(toSign.timeInfo));
        return fields;
    }
    if (auto signature = SealAsn::decodeAs<V4::StpV4SESSignature>(&V4::asn_DEF_StpV4SESSignature, der)) {
        const V4::StpV4TBSSign& toSign = signature->toSign;
        fields.seal = fieldsOf(toSign.eseal, sealInfo);
        fields.signerCert = SealAsn::bytesOf(signature->cert);
        fields.signature = SealAsn::bytesOf(signature->signature);
        fields.dataHash = SealAsn::bytesOf(toSign.dataHash);
        fields.signTime = SealAsn::generalizedTimeOf(toSign.timeInfo);
        return fields;
    }
    return std::nullopt;
}
