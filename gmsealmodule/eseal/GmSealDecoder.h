#pragma once

#include "GmSealAsn1.h"

#include <memory>
#include <vector>

namespace GmSeal {

namespace Asn = GmSealAsn1;

// Frees a decoded structure with its type's own release function.
struct AsnStructDeleter
{
    asn_TYPE_descriptor_t* type;
    void operator()(void* structure) const;
};

using OwnedSignature = std::unique_ptr<Asn::SESSignature_t, AsnStructDeleter>;
using OwnedSignatureGM = std::unique_ptr<Asn::SESSignatureGM_t, AsnStructDeleter>;

// The decoded structure, or null when the bytes do not decode or nest
// deeper than any seal structure.
OwnedSignature decodeSignature(const void* bytes, long count);
OwnedSignatureGM decodeSignatureGM(const void* bytes, long count);

// DER encoding of a structure; empty when it cannot be encoded.
std::vector<unsigned char> encodeDer(asn_TYPE_descriptor_t* type, const void* structure);

// True when the structure passes its type's constraints.
bool checkConstraints(asn_TYPE_descriptor_t* type, const void* structure);

} // namespace GmSeal

// BER-decode into a newly allocated structure; true on success. On failure
// the partly decoded structure is released and *out set to null.
bool DecodeSESSignature(const void* bytes, long count, GmSealAsn1::SESSignature_t** out);
bool DecodeSESSignatureGM(const void* bytes, long count, GmSealAsn1::SESSignatureGM_t** out);
