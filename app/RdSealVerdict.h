#pragma once

#include <QString>

class CT_SealData;

// What one seal record proves, decided in one place for the signature list,
// the status bar and the dialogs.
enum class RdSealVerdict {
    Valid, // intact, the signer's chain trusted
    IdentityUnverified, // intact; trust, time or revocation of the signer not established
    Modified, // changed after signing, or the digest or signature value does not match
    Unverifiable, // the signature could not be checked at all
    Unsigned, // a signature field without a signature
};

RdSealVerdict sealVerdict(const CT_SealData& record);

// A checked signature whose signer chains to the trust store: the only case
// in which the signer's identity is shown as verified.
bool sealIdentityVerified(const CT_SealData& record);

// The dialogs' text for a signature that could not be verified, with its reason.
QString sealUnverifiedText(const CT_SealData& record);
