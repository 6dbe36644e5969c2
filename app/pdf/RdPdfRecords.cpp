#include "RdPdfRecords.h"

#include "BoundedImage.h"
#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "RdPkiDelegate.h"
#include "Stampel.h"

#include <QDateTime>
#include <QDebug>

namespace {

// Certificate-verification error numbers of the cryptographic library for a
// signature whose chain passed but whose signer the verifier still rejects.
constexpr int kCertRevoked = 23;
constexpr int kCertRejected = 28;

// Seconds since 1970 as local time text; none for a time the verifier
// withheld (0).
QString timeText(qint64 seconds)
{
    return seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd hh:mm:ss") : QString();
}

// Why a status rejects the signer, or the seal as not valid; none for a
// status that names none.
int rejectionReason(int status)
{
    switch (status) {
    case PDF_SIG_SEAL_INVALID:
        return SEAL_REASON_SEAL_INVALID;
    case PDF_SIG_TIMESTAMP_INVALID:
        return SEAL_REASON_TIMESTAMP_UNTRUSTED;
    case PDF_SIG_TIME_NOT_IN_VALIDITY:
        return SEAL_REASON_SIGNER_NOT_VALID_THEN;
    case PDF_SIG_SIGNER_REVOKED:
        return SEAL_REASON_SIGNER_REVOKED;
    default:
        return SEAL_REASON_NONE;
    }
}

QByteArray textUpToNul(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}

template <size_t N>
QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, qstrnlen(field, N));
}

bool isGmSealKind(int kind)
{
    return kind == PDF_SIG_KIND_GM_SEAL || kind == PDF_SIG_KIND_GM_0031;
}

// The name a record shows: a seal signature's seal name, else the field's name.
QString recordName(const pdf_signature_record* record, bool gmSeal)
{
    if (gmSeal && record->seal_name && record->seal_name_len > 0)
        return QString::fromUtf8(reinterpret_cast<const char*>(record->seal_name), record->seal_name_len);
    return fieldText(record->field_name);
}

// A status that rejects the signer or its seal: a certificate failure,
// unless the signature does not cover the document.
void rejectSigner(CT_SealData* seal, const pdf_signature_record* record)
{
    seal->docModified = !record->coverage_ok;
    if (!seal->docModified)
        seal->setReason(rejectionReason(record->status));
    if (seal->certVerifyResult == 0)
        seal->certVerifyResult = record->status == PDF_SIG_SIGNER_REVOKED ? kCertRevoked : kCertRejected;
}

// A seal that does not conform to its format, made when its maker's
// certificate was not valid, whose maker's signature does not verify, used
// outside its period, expired since its use or whose users do not include
// the signer: the seal's own fault, as for an OFD seal, told by its reason
// beside the signer chain's result.
void rejectSeal(CT_SealData* seal, const pdf_signature_record* record, int reason)
{
    seal->docModified = !record->coverage_ok;
    if (!seal->docModified)
        seal->setReason(reason);
}

// The seal a seal signature carries: its times and its maker, named by the
// maker certificate's common name.
void fillSeal(CT_SealData* seal, const pdf_signature_record* record)
{
    seal->carriesSeal = true;
    seal->setSealCreateTime(timeText(record->seal_created));
    seal->setSealvaildStart(timeText(record->seal_valid_from));
    seal->setSealvaildEnd(timeText(record->seal_valid_to));
    const QByteArray maker = textUpToNul(record->gm_maker_chain_pem);
    seal->setSealCert(maker);
    if (maker.isEmpty())
        return;
    CertDetailInfo_st details;
    Stampel().getSignCertFromCertChain(maker.constData(), maker.size(), details);
    seal->setVidOfCompany(QString::fromStdString(details.subjectCommonName));
}

// The picture of a seal signature's seal; none when it does not decode.
QImage sealPicture(const pdf_signature_record* record)
{
    if (!isGmSealKind(record->kind) || !record->seal_picture || record->seal_picture_len <= 0)
        return QImage();
    return TCommon::BoundedImage::fromData(
        QByteArray(reinterpret_cast<const char*>(record->seal_picture), record->seal_picture_len));
}

// A seal whose maker's chain was checked and failed is an invalid seal,
// unless the record already fails for another reason.
void rejectUntrustedMaker(CT_SealData* seal, const pdf_signature_record* record)
{
    const int maker = record->gm_maker_chain_result;
    if (maker == 0 || maker == PDF_CHAIN_NOT_CHECKED || seal->docModified || seal->unverifiable || seal->unsignedField
        || seal->reasonCode != SEAL_REASON_NONE)
        return;
    seal->setReason(SEAL_REASON_MAKER_UNTRUSTED);
}

// The record's verdict flags from the verifier's status. Only a mismatch, a
// coverage fault or a change after signing makes the document modified; a
// status that rejects the signer or its seal is a certificate failure; a
// signature that could not be checked is neither.
void applyStatus(CT_SealData* seal, const pdf_signature_record* record, int chainResult)
{
    seal->certVerifyResult = chainResult;
    switch (record->status) {
    case PDF_SIG_OK:
        seal->docModified = !record->coverage_ok;
        return;
    case PDF_SIG_NOT_SIGNED:
        seal->unsignedField = true;
        return;
    case PDF_SIG_UNKNOWN:
        // Ranges that were read and found to leave bytes out are a fault of
        // the signature, not a lack of means to check it.
        seal->docModified = record->contents_len > 0 && !record->coverage_ok;
        if (seal->docModified)
            return;
        seal->unverifiable = true;
        seal->setReason(record->reason_code);
        return;
    case PDF_SIG_CHANGED:
        seal->docModified = true;
        return;
    case PDF_SIG_SEAL_INVALID:
    case PDF_SIG_SEAL_CHECK_FAILED:
        if (record->reason_code != SEAL_REASON_NONE)
            rejectSeal(seal, record, record->reason_code);
        else
            rejectSigner(seal, record);
        return;
    case PDF_SIG_SIGNER_NOT_IN_SEAL:
        rejectSeal(seal, record, SEAL_REASON_SIGNER_NOT_IN_SEAL);
        return;
    default:
        rejectSigner(seal, record);
        return;
    }
}

} // namespace

// The seal record of one verified signature on a page, without its time.
CT_SealData* RdPdfRecords::newRecord(const pdf_signature_record* record, int page)
{
    const bool gmSeal = isGmSealKind(record->kind);
    auto* seal = new CT_SealData;
    seal->sealX = record->rect[0];
    seal->sealY = record->rect[1];
    seal->sealPicWidth = int(record->rect[2]);
    seal->sealPicHeigth = int(record->rect[3]);
    seal->setSealName(recordName(record, gmSeal));
    applyStatus(seal, record, gmSeal ? record->gm_signer_chain_result : record->signer_chain_result);
    if (gmSeal) {
        rejectUntrustedMaker(seal, record);
        fillSeal(seal, record);
    }
    seal->laterChange = record->later_change;
    seal->onlineSkipped = record->online_skipped != 0;
    qDebug() << "RdPdfRecords::newRecord" << "--------------sign_cert result:------------"
             << seal->certVerifyResult << seal->unverifiedReason;
    seal->docFormat = 1;
    seal->pageIndex = page;
    seal->setSignAlgorithm(QString::fromLocal8Bit(record->algorithm, qstrnlen(record->algorithm, sizeof record->algorithm)).trimmed());
    seal->setSignCert(textUpToNul(gmSeal ? record->gm_signer_chain_pem : record->signer_chain_pem));
    return seal;
}

RdPdfRecord RdPdfRecords::listed(const pdf_signature_record* record, int page)
{
    CT_SealData* seal = newRecord(record, page);
    seal->certifyFlag = record->certified;
    seal->ltvEnabled = record->ltv;
    if (record->ts_time > 0) {
        seal->setSignTime(timeText(record->ts_time));
        seal->hasTsa = true;
        seal->setTsaCert(textUpToNul(record->tsa_chain_pem));
    } else {
        seal->setSignTime(timeText(record->sign_time));
    }
    return {seal, sealPicture(record)};
}

void RdPdfRecords::fillPage(RdPkiDelegate* delegate, const pdf_info& info, int page)
{
    for (const pdf_signature_record* record = info.head; record; record = record->next) {
        // An invisible signature (no page, or a rectangle without size) is
        // still a signature of the document: it is listed with the first page.
        if (qMax(record->page, 0) != page)
            continue;
        const RdPdfRecord entry = listed(record, page);
        delegate->addSealData(entry.seal, entry.picture);
    }
}

RdPdfRecord RdPdfRecords::newest(const pdf_info& info, int page)
{
    const pdf_signature_record* newest = info.head;
    if (!newest)
        return {};
    while (newest->next)
        newest = newest->next;
    return listed(newest, newest->page < 0 ? page : newest->page);
}
