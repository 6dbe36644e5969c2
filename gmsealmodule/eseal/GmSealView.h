#pragma once

#include "GmSealDecoder.h"

#include <ctime>
#include <optional>
#include <vector>

namespace GmSeal {

// A run of bytes inside a decoded structure (borrowed).
struct ByteSpan
{
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// A signed value: what was signed (DER), by which certificate, with which
// algorithm (OBJECT IDENTIFIER contents) and the signature bytes.
struct SignedPart
{
    std::vector<unsigned char> der;
    ByteSpan cert;
    ByteSpan algorithm;
    ByteSpan signature;
    bool signatureWholeBytes = false;
};

// A seal user listed by the digest of its certificate: the algorithm's name
// (SM3, SHA1, SHA256, ...) and the digest.
struct CertDigestSpan
{
    ByteSpan type;
    ByteSpan value;
};

// The members the verifier checks, taken from either signature form. Spans
// borrow from the decoded structure, which must outlive the view.
struct GmSealView
{
    bool constraintsOk = false;
    bool sealConstraintsOk = false;
    ByteSpan dataHash;
    // The seal's users: certificates, and certificates by their digest.
    std::vector<ByteSpan> certList;
    std::vector<CertDigestSpan> certDigests;
    std::optional<time_t> signTime;
    std::optional<time_t> createDate;
    std::optional<time_t> validStart;
    std::optional<time_t> validEnd;
    // The signature over toSign by the signer certificate.
    SignedPart signature;
    // The seal maker's signature over esealInfo.
    SignedPart sealSignature;

    static GmSealView fromSignature(const Asn::SESSignature_t& signature);
    static GmSealView fromSignatureGM(const Asn::SESSignatureGM_t& signature);
};

// The contents of a primitive value (OCTET STRING and its kin, BIT STRING,
// OBJECT IDENTIFIER).
template <class Primitive>
ByteSpan spanOf(const Primitive& value)
{
    return ByteSpan{value.buf, value.buf && value.size > 0 ? static_cast<size_t>(value.size) : 0};
}

// The entries of a SEQUENCE OF primitive values.
template <class List>
std::vector<ByteSpan> spansOf(const List& list)
{
    std::vector<ByteSpan> spans;
    for (int i = 0; i < list.count; ++i)
        spans.push_back(spanOf(*list.array[i]));
    return spans;
}

// Seconds since 1970; a time without zone reads as local time.
std::optional<time_t> generalizedTimeOf(const GeneralizedTime_t& time);
std::optional<time_t> utcTimeOf(const UTCTime_t& time);

} // namespace GmSeal
