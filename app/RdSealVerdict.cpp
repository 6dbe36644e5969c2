/*
 * Decides from a seal record's flags, certificate result and reason code which verdict it earns.
 * It then turns that verdict into an icon kind, a colour, a headline and a reason sentence for the
 * views. sealVerdict is the single decision, and sealVerdictText, sealReasonText and the dialogs'
 * helpers all call it. The reason falls back from the verifier's reason code to the certificate
 * result. The tables hold source sentences marked under the RdSealVerdict context, translated only
 * when a text is built.
 */
#include "RdSealVerdict.h"

#include "CT_SealData.h"
#include "RdParseOfd.h"
#include "Stampel.h"
#include "pdf-verify.h"
#include "seal-reason.h"

#include <openssl/x509_vfy.h>

#include <algorithm>
#include <iterator>

#include <QCoreApplication>

namespace {

// translated looks up under this context while the QT_TRANSLATE_NOOP marks repeat it as a literal,
// so the two must change together.
const char kContext[] = "RdSealVerdict";

QString translated(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// Pairs a verifier reason code with its untranslated sentence; sealReasonOfCode translates it only
// once matched.
struct ReasonText
{
    int code;
    const char* text;
};

// What the user is shown for each reason code of the verifiers; "%1"
// stands for the value the reason names.
const ReasonText kReasons[] = {
    // PDF signatures
    {SEAL_REASON_FILE_DAMAGED,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the file is damaged, so changes after signing cannot be judged")},
    {SEAL_REASON_SHA1_SUBFILTER, QT_TRANSLATE_NOOP("RdSealVerdict", "adbe.pkcs7.sha1 signatures are not supported")},
    {SEAL_REASON_UNREADABLE,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the signature or the updates after it could not be read")},
    {SEAL_REASON_NOT_CHECKED, QT_TRANSLATE_NOOP("RdSealVerdict", "the signature could not be checked")},
    {SEAL_REASON_SIGNER_CERT_MISSING,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate is not in the signature")},
    {SEAL_REASON_SIGNATURE_ALGORITHM, QT_TRANSLATE_NOOP("RdSealVerdict", "the signature algorithm is not supported")},
    {SEAL_REASON_DIGEST_ALGORITHM, QT_TRANSLATE_NOOP("RdSealVerdict", "the digest algorithm is not supported")},
    {SEAL_REASON_DIGEST_FAILED, QT_TRANSLATE_NOOP("RdSealVerdict", "the signed bytes could not be digested")},
    {SEAL_REASON_UNDECODABLE, QT_TRANSLATE_NOOP("RdSealVerdict", "the signature data cannot be decoded")},
    {SEAL_REASON_SIGNER_NOT_IN_SEAL, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer is not authorised by the seal")},
    {SEAL_REASON_SEAL_INVALID, QT_TRANSLATE_NOOP("RdSealVerdict", "the seal is not valid")},
    {SEAL_REASON_TIMESTAMP_UNTRUSTED, QT_TRANSLATE_NOOP("RdSealVerdict", "the time stamp is not trusted")},
    {SEAL_REASON_SIGNER_NOT_VALID_THEN,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate was not valid at the signing time")},
    {SEAL_REASON_SIGNER_REVOKED, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate is revoked")},
    // Seals, PDF and OFD
    {SEAL_REASON_SEAL_NOT_AUTHENTIC,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the seal is not authentic: its maker's signature does not verify")},
    {SEAL_REASON_SEAL_NOT_IN_PERIOD, QT_TRANSLATE_NOOP("RdSealVerdict", "the seal was not valid at the signing time")},
    {SEAL_REASON_SEAL_EXPIRED, QT_TRANSLATE_NOOP("RdSealVerdict", "the seal has expired")},
    {SEAL_REASON_MAKER_UNTRUSTED, QT_TRANSLATE_NOOP("RdSealVerdict", "the seal's maker is not trusted")},
    {SEAL_REASON_SEAL_MALFORMED, QT_TRANSLATE_NOOP("RdSealVerdict", "the seal's data does not conform to its format")},
    {SEAL_REASON_MAKER_NOT_VALID_THEN,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the seal maker's certificate was not valid when the seal was made")},
    // OFD seals and signatures
    {SEAL_REASON_ENTRY_TYPES_DISAGREE,
     QT_TRANSLATE_NOOP("RdSealVerdict", "entries of different types name one Signature.xml")},
    {SEAL_REASON_NO_SIGNATURE_VALUE, QT_TRANSLATE_NOOP("RdSealVerdict", "no signature value found")},
    {SEAL_REASON_UNKNOWN_DIGEST_METHOD, QT_TRANSLATE_NOOP("RdSealVerdict", "unknown digest method %1")},
    {SEAL_REASON_NOT_A_SIGNATURE_LIST, QT_TRANSLATE_NOOP("RdSealVerdict", "the signature list is not a signature list")},
    {SEAL_REASON_DOCUMENT_UNPROTECTED,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the seal does not protect the document shown")},
    {SEAL_REASON_PAGE_UNPROTECTED, QT_TRANSLATE_NOOP("RdSealVerdict", "the seal does not protect the page it stands on")},
    {SEAL_REASON_UNSUPPORTED_DIGEST, QT_TRANSLATE_NOOP("RdSealVerdict", "unsupported digest algorithm")},
    {SEAL_REASON_NO_SIGNER_CERT, QT_TRANSLATE_NOOP("RdSealVerdict", "no signer certificate")},
    {SEAL_REASON_UNSUPPORTED_SIGNATURE, QT_TRANSLATE_NOOP("RdSealVerdict", "unsupported signature algorithm")},
    {SEAL_REASON_BARE_SIGNATURE_VALUE,
     QT_TRANSLATE_NOOP("RdSealVerdict", "a bare signature value without the signer's certificate")},
    {SEAL_REASON_NOT_SIGNED_DATA,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the signature value is not a signed-data structure")},
    {SEAL_REASON_OTHER_CONTENT,
     QT_TRANSLATE_NOOP("RdSealVerdict", "the signature covers other data than Signature.xml")},
    {SEAL_REASON_NO_SIGNER, QT_TRANSLATE_NOOP("RdSealVerdict", "the signed data has no signer")},
};

// Pairs a signer certificate result with its sentence. The results are OpenSSL verify codes and
// the verifiers' own values alike, and certificateReason compares each against certVerifyResult.
struct CertificateReason
{
    int result;
    const char* text;
};

// Results of the signer's certificate checks that have a reason of their own.
const CertificateReason kCertificateReasons[] = {
    {X509_V_ERR_CERT_HAS_EXPIRED, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate has expired")},
    {X509_V_ERR_CERT_NOT_YET_VALID, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate is not yet valid")},
    {X509_V_ERR_CERT_REVOKED, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate is revoked")},
    {X509_V_ERR_UNABLE_TO_GET_CRL,
     QT_TRANSLATE_NOOP("RdSealVerdict", "whether the signer's certificate is revoked is unknown")},
    {-9, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate was not valid at the signing time")},
    {int(Stampel::kSignerNotInSeal), QT_TRANSLATE_NOOP("RdSealVerdict", "the signer is not authorised by the seal")},
    {int(Stampel::kSealNotInPeriod), QT_TRANSLATE_NOOP("RdSealVerdict", "the seal was not valid at the signing time")},
    {int(Stampel::kSealExpired), QT_TRANSLATE_NOOP("RdSealVerdict", "the seal has expired")},
    {int(Stampel::kMakerNotTrusted), QT_TRANSLATE_NOOP("RdSealVerdict", "the seal's maker is not trusted")},
    {RdParseOfd::kNotVerified, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate was not checked")},
    {PDF_CHAIN_NOT_CHECKED, QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate was not checked")},
};

// Reached from sealReasonText only when no reason code is set and the verdict is neither changed
// nor unverifiable. That leaves an unverified identity or a seal fault known through the
// certificate result. The first equal table entry wins. With none, a skipped online check is
// named, and otherwise the generic untrusted sentence is used, even for a result no row lists.
QString certificateReason(const CT_SealData& record)
{
    for (const CertificateReason& reason : kCertificateReasons) {
        if (reason.result == record.certVerifyResult)
            return translated(reason.text);
    }
    if (record.onlineSkipped)
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "online certificate checks were skipped"));
    return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "the signer's certificate is not trusted"));
}

struct Look
{
    RdVerdictIcon icon;
    QColor colour;
};

// Valid splits by certifyFlag into the certified and the plain icon. Modified and SealInvalid
// share the red invalid look, so only the headline and reason tell them apart.
Look lookOf(const CT_SealData& record, RdSealVerdict verdict)
{
    switch (verdict) {
    case RdSealVerdict::Valid:
        return {record.certifyFlag != 0 ? RdVerdictIcon::Certified : RdVerdictIcon::Valid, QColor(0, 140, 70)};
    case RdSealVerdict::IdentityUnverified:
        return {RdVerdictIcon::Warning, QColor(190, 120, 0)};
    case RdSealVerdict::Modified:
    case RdSealVerdict::SealInvalid:
        return {RdVerdictIcon::Invalid, QColor(200, 30, 30)};
    case RdSealVerdict::Unverifiable:
        return {RdVerdictIcon::Unknown, QColor(100, 100, 100)};
    case RdSealVerdict::Unsigned:
        return {RdVerdictIcon::Unsigned, QColor(100, 100, 100)};
    }
    // Reached only for a value outside the enum, which gets the neutral grey unknown look.
    return {RdVerdictIcon::Unknown, QColor(100, 100, 100)};
}

// The wording of a valid and of a changed signature, each view its own.
QString ownWording(RdSealVerdict verdict, RdVerdictView view)
{
    const bool valid = verdict == RdSealVerdict::Valid;
    switch (view) {
    case RdVerdictView::List:
        return valid ? translated(QT_TRANSLATE_NOOP("RdSealVerdict", "Valid verified document"))
                     : translated(QT_TRANSLATE_NOOP("RdSealVerdict", "Invalid signaturet"));
    case RdVerdictView::Result:
        // The Result and Properties wordings are fixed Chinese literals, not looked up, so they
        // read the same whatever translation is installed.
        return valid ? QStringLiteral("签章验证成功") : QStringLiteral("签章验证失败");
    case RdVerdictView::Properties:
        return valid ? QStringLiteral("签名有效") : QStringLiteral("签名无效");
    }
    return QString();
}

// Only Valid and Modified depend on the view. Example: a Modified record reads differently in the
// list and in the result dialog, while Unverifiable reads the same in both.
QString headlineOf(RdSealVerdict verdict, RdVerdictView view)
{
    switch (verdict) {
    case RdSealVerdict::Valid:
    case RdSealVerdict::Modified:
        return ownWording(verdict, view);
    case RdSealVerdict::IdentityUnverified:
        return translated(
            QT_TRANSLATE_NOOP("RdSealVerdict", "The signature is valid, but the signer's identity could not be verified"));
    case RdSealVerdict::SealInvalid:
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "Invalid seal"));
    case RdSealVerdict::Unverifiable:
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "The signature could not be verified"));
    case RdSealVerdict::Unsigned:
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "Unsigned signature field"));
    }
    return QString();
}

// Reason codes that blame the seal rather than the signature; sealFaulted checks reasonCode
// against them.
const int kSealFaultReasons[] = {SEAL_REASON_SEAL_NOT_AUTHENTIC, SEAL_REASON_SEAL_NOT_IN_PERIOD,
                                 SEAL_REASON_SEAL_EXPIRED, SEAL_REASON_MAKER_UNTRUSTED,
                                 SEAL_REASON_SIGNER_NOT_IN_SEAL, SEAL_REASON_SEAL_MALFORMED,
                                 SEAL_REASON_MAKER_NOT_VALID_THEN};

// The same kind of faults as certificate results, for records that carry them in certVerifyResult
// instead of a reason code.
const long kSealFaultResults[] = {Stampel::kSignerNotInSeal, Stampel::kSealNotInPeriod, Stampel::kSealExpired,
                                  Stampel::kMakerNotTrusted};

} // namespace

// Either source suffices. Example: reasonCode SEAL_REASON_SEAL_EXPIRED with certVerifyResult 0 is
// faulted, as is no reason code with certVerifyResult Stampel::kSealExpired.
bool sealFaulted(const CT_SealData& record)
{
    return std::find(std::begin(kSealFaultReasons), std::end(kSealFaultReasons), record.reasonCode)
               != std::end(kSealFaultReasons)
           || std::find(std::begin(kSealFaultResults), std::end(kSealFaultResults), record.certVerifyResult)
                  != std::end(kSealFaultResults);
}

// The order decides what wins. A changed record with an untrusted signer is Modified, an
// uncheckable one with a seal fault is Unverifiable, and a seal fault outranks an untrusted
// signer. Example: reasonCode SEAL_REASON_TIMESTAMP_UNTRUSTED with certVerifyResult 0 passes the
// first five tests and, still having a reason, ends as Unverifiable.
RdSealVerdict sealVerdict(const CT_SealData& record)
{
    if (record.unsignedField)
        return RdSealVerdict::Unsigned;
    if (record.docModified)
        return RdSealVerdict::Modified;
    if (record.unverifiable)
        return RdSealVerdict::Unverifiable;
    if (sealFaulted(record))
        return RdSealVerdict::SealInvalid;
    if (record.certVerifyResult != 0)
        return RdSealVerdict::IdentityUnverified;
    // A reason no rule above explains is never shown as valid.
    if (record.reasonCode != SEAL_REASON_NONE)
        return RdSealVerdict::Unverifiable;
    return RdSealVerdict::Valid;
}

// sealVerdict runs here and again inside sealReasonText. The look and the headline come from the
// verdict, the reason from the record.
RdVerdictText sealVerdictText(const CT_SealData& record, RdVerdictView view)
{
    RdVerdictText text;
    text.verdict = sealVerdict(record);
    const Look look = lookOf(record, text.verdict);
    text.icon = look.icon;
    text.colour = look.colour;
    text.headline = headlineOf(text.verdict, view);
    text.reason = sealReasonText(record);
    return text;
}

// Returns Qt resource paths. small picks the 16-pixel file of each kind, and a kind outside the
// enum gets an empty path.
QString sealIconPath(RdVerdictIcon icon, bool small)
{
    switch (icon) {
    case RdVerdictIcon::Valid:
        return small ? ":/icons/source/icons/signature_16.png" : ":/icons/source/icons/signature_1.png";
    case RdVerdictIcon::Certified:
        return small ? ":/icons/source/icons/certify_16.png" : ":/icons/source/icons/certify_22.png";
    case RdVerdictIcon::Warning:
        return small ? ":/icons/source/icons/warning_16.png" : ":/icons/source/icons/warning_1.png";
    case RdVerdictIcon::Invalid:
        return small ? ":/icons/source/icons/signerror_16.png" : ":/icons/source/icons/signerror_1.png";
    case RdVerdictIcon::Unknown:
        return small ? ":/icons/source/icons/unknown_16.png" : ":/icons/source/icons/unknown_1.png";
    case RdVerdictIcon::Unsigned:
        return small ? ":/icons/source/icons/unsigned_16.png" : ":/icons/source/icons/unknown_1.png";
    }
    return QString();
}

// Looks only at whether the signature was checked and at its certificate result, not at
// docModified or seal faults. So a changed or seal-invalid record can still report a verified
// signer, which the summary and the result dialog treat separately.
bool sealIdentityVerified(const CT_SealData& record)
{
    return !record.unsignedField && !record.unverifiable && record.certVerifyResult == 0;
}

QString sealReasonText(const CT_SealData& record)
{
    const RdSealVerdict verdict = sealVerdict(record);
    if (verdict == RdSealVerdict::Valid || verdict == RdSealVerdict::Unsigned)
        return QString();
    // A verifier's reason code takes precedence over every fallback below. A code with no table
    // entry yields an empty reason even for a failed record.
    if (record.reasonCode != SEAL_REASON_NONE)
        return sealReasonOfCode(record.reasonCode, record.reasonValue);
    if (verdict == RdSealVerdict::Modified)
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "the document has been changed since it was signed"));
    if (verdict == RdSealVerdict::Unverifiable)
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "the signature could not be checked"));
    return certificateReason(record);
}

// Searches kReasons in order. With a value, the sentence's %1 is filled; without one, the sentence
// is returned as is. Example: SEAL_REASON_UNKNOWN_DIGEST_METHOD with value "x" gives "unknown
// digest method x".
QString sealReasonOfCode(int code, const QString& value)
{
    for (const ReasonText& reason : kReasons) {
        if (reason.code == code)
            return value.isEmpty() ? translated(reason.text) : translated(reason.text).arg(value);
    }
    return QString();
}

// laterChange 1, 2 and 3 each name one kind of later revision. Any other value gives an empty
// text, which the result dialog replaces with its unchanged wording.
QString sealLaterChangeText(const CT_SealData& record)
{
    switch (record.laterChange) {
    case 1:
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "Validation data was added after signing"));
    case 2:
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "A form was filled in after signing"));
    case 3:
        return translated(QT_TRANSLATE_NOOP("RdSealVerdict", "Annotations were added after signing"));
    default:
        return QString();
    }
}

QString sealUnverifiedText(const CT_SealData& record)
{
    const QString text = headlineOf(RdSealVerdict::Unverifiable, RdVerdictView::Result);
    const QString reason = sealReasonText(record);
    // The reason follows a full-width colon; with no reason the headline stands alone.
    return reason.isEmpty() ? text : text + QStringLiteral("：") + reason;
}
