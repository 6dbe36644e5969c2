#include "GmSealDecoder.h"

#include "BerNesting.h"
#include "TBuffer.h"

namespace GmSeal {

namespace {

template <class T>
bool decodeInto(asn_TYPE_descriptor_t* type, const void* bytes, long count, T** out)
{
    *out = nullptr;
    if (!bytes || count <= 0 || !TCommon::BerNesting::within(bytes, static_cast<size_t>(count)))
        return false;
    void* structure = nullptr;
    const asn_dec_rval_t rval = ber_decode(nullptr, type, &structure, bytes, static_cast<size_t>(count));
    if (rval.code != RC_OK) {
        AsnStructDeleter{type}(structure);
        return false;
    }
    *out = static_cast<T*>(structure);
    return true;
}

} // namespace

void AsnStructDeleter::operator()(void* structure) const
{
    if (structure)
        type->free_struct(type, structure, 0);
}

OwnedSignature decodeSignature(const void* bytes, long count)
{
    Asn::SESSignature_t* structure = nullptr;
    decodeInto(&Asn::asn_DEF_SESSignature, bytes, count, &structure);
    return OwnedSignature(structure, AsnStructDeleter{&Asn::asn_DEF_SESSignature});
}

OwnedSignatureGM decodeSignatureGM(const void* bytes, long count)
{
    Asn::SESSignatureGM_t* structure = nullptr;
    decodeInto(&Asn::asn_DEF_SESSignatureGM, bytes, count, &structure);
    return OwnedSignatureGM(structure, AsnStructDeleter{&Asn::asn_DEF_SESSignatureGM});
}

std::vector<unsigned char> encodeDer(asn_TYPE_descriptor_t* type, const void* structure)
{
    TCommon::TBuffer buffer;
    const asn_enc_rval_t rval = der_encode(type, const_cast<void*>(structure), TCommon::AppendToBuffer, &buffer);
    if (rval.encoded < 0 || !buffer.data())
        return {};
    return std::vector<unsigned char>(buffer.data(), buffer.data() + buffer.size());
}

bool checkConstraints(asn_TYPE_descriptor_t* type, const void* structure)
{
    char message[128];
    size_t length = sizeof(message);
    return asn_check_constraints(type, structure, message, &length) == 0;
}

} // namespace GmSeal

bool DecodeSESSignature(const void* bytes, long count, GmSealAsn1::SESSignature_t** out)
{
    return GmSeal::decodeInto(&GmSealAsn1::asn_DEF_SESSignature, bytes, count, out);
}

bool DecodeSESSignatureGM(const void* bytes, long count, GmSealAsn1::SESSignatureGM_t** out)
{
    return GmSeal::decodeInto(&GmSealAsn1::asn_DEF_SESSignatureGM, bytes, count, out);
}
