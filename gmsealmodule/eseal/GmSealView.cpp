/*
 * Builds a GmSealView from either decoded signature form: the one whose times are GeneralizedTime
 * (SESSignature) or the one whose times are UTCTime (SESSignatureGM). Each builder runs the ASN.1
 * constraint checks on the whole signature and on the seal, and takes the data hash and the four
 * times through takeCommon. It then gathers the seal's users and encodes the signed structures as
 * DER for the signature checks. Only the DER buffers are owned by the view, so the decoded
 * structure must outlive it.
 */
#include "GmSealView.h"

namespace GmSeal {

namespace {

// The converters return (time_t)-1 for a time they cannot read, and that value becomes nullopt, so
// callers test for presence instead of comparing against a magic number.
std::optional<time_t> readableTime(time_t seconds)
{
    if (seconds == static_cast<time_t>(-1))
        return std::nullopt;
    return seconds;
}

// The signed bytes come from encodeDer applied to the decoded structure, not from the input bytes.
// signatureWholeBytes records whether the BIT STRING has no unused bits, because partVerifies in
// the verifier refuses a signature whose bit count is not a multiple of eight.
SignedPart signedPart(asn_TYPE_descriptor_t* type, const void* structure, const OCTET_STRING_t& cert,
                      const OBJECT_IDENTIFIER_t& algorithm, const BIT_STRING_t& signature)
{
    SignedPart part;
    part.der = encodeDer(type, structure);
    part.cert = spanOf(cert);
    part.algorithm = spanOf(algorithm);
    part.signature = spanOf(signature);
    part.signatureWholeBytes = signature.bits_unused == 0;
    return part;
}

// The members both forms keep at the same places.
template <class ToSign, class TimeOf>
void takeCommon(GmSealView& view, const ToSign& toSign, TimeOf timeOf)
{
    // timeOf is generalizedTimeOf or utcTimeOf, depending on the form; any of the four times may
    // end up absent when its text cannot be converted.
    const auto& property = toSign.eseal.esealInfo.property;
    view.dataHash = spanOf(toSign.dataHash);
    view.signTime = timeOf(toSign.timeInfo);
    view.createDate = timeOf(property.createDate);
    view.validStart = timeOf(property.validStart);
    view.validEnd = timeOf(property.validEnd);
}

// The users of a seal of the 2018 form, listed by certificate or by digest.
void takeUsers(GmSealView& view, const Asn::SESCertList_t& users)
{
    // CertEntry is a CHOICE, so an entry whose present tag is neither cert nor digest is skipped
    // and can never match the signer.
    for (int i = 0; i < users.list.count; ++i) {
        const Asn::CertEntry_t& user = *users.list.array[i];
        if (user.present == Asn::CertEntry_PR_cert)
            view.certList.push_back(spanOf(user.choice.cert));
        else if (user.present == Asn::CertEntry_PR_digest)
            view.certDigests.push_back({spanOf(user.choice.digest.type), spanOf(user.choice.digest.value)});
    }
}

} // namespace

std::optional<time_t> generalizedTimeOf(const GeneralizedTime_t& time)
{
    return readableTime(asn_GT2time(&time, nullptr, 0));
}

std::optional<time_t> utcTimeOf(const UTCTime_t& time)
{
    return readableTime(asn_UT2time(&time, nullptr, 0));
}

// Both constraint results are stored rather than acted on here. In this form the signer's
// certificate and algorithm sit beside toSign, outside the signed TBSSign.
GmSealView GmSealView::fromSignature(const Asn::SESSignature_t& signature)
{
    const Asn::TBSSign_t& toSign = signature.toSign;
    const Asn::SESeal_t& seal = toSign.eseal;
    GmSealView view;
    view.constraintsOk = checkConstraints(&Asn::asn_DEF_SESSignature, &signature);
    view.sealConstraintsOk = checkConstraints(&Asn::asn_DEF_SESeal, &seal);
    takeCommon(view, toSign, generalizedTimeOf);
    takeUsers(view, seal.esealInfo.property.certList);
    view.signature = signedPart(&Asn::asn_DEF_TBSSign, &toSign, signature.cert, signature.signatureAlgID,
                                signature.signature);
    view.sealSignature = signedPart(&Asn::asn_DEF_SESSealInfo, &seal.esealInfo, seal.cert, seal.signAlgID,
                                    seal.signedValue);
    return view;
}

// In the GM form the signer's certificate and algorithm lie inside toSign and so are covered by
// the signature. The seal's users are plain certificates, which leaves certDigests empty.
GmSealView GmSealView::fromSignatureGM(const Asn::SESSignatureGM_t& signature)
{
    const Asn::TBSSignGM_t& toSign = signature.toSign;
    const Asn::SESealGM_t& seal = toSign.eseal;
    GmSealView view;
    view.constraintsOk = checkConstraints(&Asn::asn_DEF_SESSignatureGM, &signature);
    view.sealConstraintsOk = checkConstraints(&Asn::asn_DEF_SESealGM, &seal);
    takeCommon(view, toSign, utcTimeOf);
    view.certList = spansOf(seal.esealInfo.property.certlist.list);
    view.signature = signedPart(&Asn::asn_DEF_TBSSignGM, &toSign, toSign.cert, toSign.signatureAlgorithm,
                                signature.signature);
    view.sealSignature = signedPart(&Asn::asn_DEF_SESSealInfoGM, &seal.esealInfo, seal.signInfo.cert,
                                    seal.signInfo.signatureAlgorithm, seal.signInfo.signData);
    return view;
}

} // namespace GmSeal
