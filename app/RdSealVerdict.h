#pragma once

#include <QColor>
#include <QString>

class CT_SealData;

// What one seal record proves, decided in one place for the signature list,
// the status bar and the dialogs.
enum class RdSealVerdict {
    Valid, // intact, the signer's chain trusted
    IdentityUnverified, // intact; trust, time or revocation of the signer not established
    SealInvalid, // intact, but the seal itself fails: its maker, its period or its users
    Modified, // changed after signing, or the digest or signature value does not match
    Unverifiable, // the signature could not be checked at all
    Unsigned, // a signature field without a signature
};

// The picture of a verdict, of the same kind in every view.
enum class RdVerdictIcon { Valid, Certified, Warning, Invalid, Unknown, Unsigned };

// The views that show a record. A valid or a changed signature keeps each
// view's own wording; every other state reads the same everywhere.
enum class RdVerdictView { List, Result, Properties };

// What a view shows for one record: the headline, the concrete reason
// (Chinese once the translation is installed; empty when there is none),
// the icon kind and the colour of the state.
struct RdVerdictText
{
    RdSealVerdict verdict = RdSealVerdict::Unsigned;
    RdVerdictIcon icon = RdVerdictIcon::Unsigned;
    QColor colour;
    QString headline;
    QString reason;
};

RdSealVerdict sealVerdict(const CT_SealData& record);

RdVerdictText sealVerdictText(const CT_SealData& record, RdVerdictView view);

// The icon file of a kind: 16 pixels for the list, else the dialogs' size.
QString sealIconPath(RdVerdictIcon icon, bool small);

// A fault of the seal itself: its maker's signature does not verify, its
// maker is not trusted, its period does not hold, or the signer is not one of
// its users.
bool sealFaulted(const CT_SealData& record);

// A checked signature whose signer chains to the trust store: the only case
// in which the signer's identity is shown as verified.
bool sealIdentityVerified(const CT_SealData& record);

// Why the record is not valid, in the user's language: the verifier's
// reason code, else the certificate result; empty for a valid record.
QString sealReasonText(const CT_SealData& record);

// A verifier's reason code (seal-reason.h) in the user's language, with the
// value it names; empty for a code without a text.
QString sealReasonOfCode(int code, const QString& value = QString());

// What a PDF revision written after the signature did, when the signature
// allows it, for the signature list; empty when nothing was written.
QString sealLaterChangeText(const CT_SealData& record);

// The dialogs' text for a signature that could not be verified, with its reason.
QString sealUnverifiedText(const CT_SealData& record);
