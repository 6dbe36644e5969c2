#pragma once

#include "StpSealAsn1.h"
#include "StpV4SealAsn1.h"

#include <QByteArray>

#include <ctime>
#include <memory>
#include <optional>

// Decoding, encoding and member helpers for the seal library's ASN.1 types.
namespace SealAsn {

// Frees a decoded structure with its type's own release function.
struct Release
{
    asn_TYPE_descriptor_t* type;
    void operator()(void* structure) const;
};

// Frees what a structure holds, not the structure itself.
void freeContents(asn_TYPE_descriptor_t* type, void* structure);

template <class T>
using Owned = std::unique_ptr<T, Release>;

// BER-decodes a structure; null when the bytes do not decode or nest
// deeper than any seal structure.
void* decode(asn_TYPE_descriptor_t* type, const void* bytes, size_t count);

template <class T>
Owned<T> decodeAs(asn_TYPE_descriptor_t* type, const QByteArray& bytes)
{
    return Owned<T>(static_cast<T*>(decode(type, bytes.constData(), static_cast<size_t>(bytes.size()))), Release{type});
}

// DER encoding; empty when the structure cannot be encoded.
QByteArray encode(asn_TYPE_descriptor_t* type, const void* structure);
bool constraintsHold(asn_TYPE_descriptor_t* type, const void* structure);

// The contents of a primitive value as bytes.
template <class Primitive>
QByteArray bytesOf(const Primitive& value)
{
    return value.buf && value.size > 0
        ? QByteArray(reinterpret_cast<const char*>(value.buf), static_cast<int>(value.size))
        : QByteArray();
}

bool setBytes(OCTET_STRING_t& member, const QByteArray& bytes);
bool setBits(BIT_STRING_t& member, const QByteArray& bytes);
bool setOid(OBJECT_IDENTIFIER_t& member, const char* dotted);
bool setUtcTime(UTCTime_t& member, time_t when);
// The time in UTC ("Z").
bool setGeneralizedTime(GeneralizedTime_t& member, time_t when);

// Seconds since 1970; a time without zone reads as local time.
std::optional<time_t> utcTimeOf(const UTCTime_t& time);
std::optional<time_t> generalizedTimeOf(const GeneralizedTime_t& time);

} // namespace SealAsn
