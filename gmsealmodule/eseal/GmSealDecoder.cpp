/*
 * Wraps the ASN.1 runtime for the seal structures: BER decoding into owned structures, DER
 * encoding, constraint checks and release. Each runtime call holds one process-wide mutex.
 * Decoding first refuses input that BerNesting::within rejects, then runs ber_decode and frees any
 * partial result on failure. The owning pointer types carry their descriptor in AsnStructDeleter,
 * so release also goes through the lock.
 */
#include "GmSealDecoder.h"

#include "BerNesting.h"
#include "TBuffer.h"

#include <mutex>

namespace GmSeal {

namespace {

// The generated code sets a derived type's descriptor up from its base's on
// every call into it (writing into the shared descriptors), and signatures
// are checked on several threads at once, so the runtime is entered by one
// thread at a time.
std::mutex& runtimeLock()
{
    // As a function-local static, the mutex is constructed on first use, before any caller can
    // lock it.
    static std::mutex lock;
    return lock;
}

template <class T>
bool decodeInto(asn_TYPE_descriptor_t* type, const void* bytes, long count, T** out)
{
    *out = nullptr;
    // The nesting check runs before the lock is taken, so over-deep input is refused without
    // entering the runtime.
    if (!bytes || count <= 0 || !TCommon::BerNesting::within(bytes, static_cast<size_t>(count)))
        return false;
    void* structure = nullptr;
    // The lock is held across ber_decode and the release of a partial structure, so no other
    // thread enters the runtime in between.
    const std::lock_guard<std::mutex> held(runtimeLock());
    const asn_dec_rval_t rval = ber_decode(nullptr, type, &structure, bytes, static_cast<size_t>(count));
    // Any code other than RC_OK counts as failure, including RC_WMORE for truncated input.
    if (rval.code != RC_OK) {
        if (structure)
            type->free_struct(type, structure, 0);
        return false;
    }
    *out = static_cast<T*>(structure);
    return true;
}

} // namespace

void AsnStructDeleter::operator()(void* structure) const
{
    if (!structure)
        return;
    const std::lock_guard<std::mutex> held(runtimeLock());
    type->free_struct(type, structure, 0);
}

OwnedSignature decodeSignature(const void* bytes, long count)
{
    Asn::SESSignature_t* structure = nullptr;
    // A failed decode leaves structure null, so the returned owner is empty and its deleter does
    // nothing.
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
    const std::lock_guard<std::mutex> held(runtimeLock());
    const asn_enc_rval_t rval = der_encode(type, const_cast<void*>(structure), TCommon::AppendToBuffer, &buffer);
    // A negative encoded count means encoding failed; a null buffer also gives an empty vector.
    if (rval.encoded < 0 || !buffer.data())
        return {};
    return std::vector<unsigned char>(buffer.data(), buffer.data() + buffer.size());
}

bool checkConstraints(asn_TYPE_descriptor_t* type, const void* structure)
{
    // The runtime writes its reason into message, which is not read afterwards; only the return
    // value decides.
    char message[128];
    size_t length = sizeof(message);
    const std::lock_guard<std::mutex> held(runtimeLock());
    return asn_check_constraints(type, structure, message, &length) == 0;
}

} // namespace GmSeal

bool DecodeSESSignature(const void* bytes, long count, GmSealAsn1::SESSignature_t** out)
{
    // Unlike the GmSeal functions, these hand the raw structure to the caller, who then owns *out.
    return GmSeal::decodeInto(&GmSealAsn1::asn_DEF_SESSignature, bytes, count, out);
}

bool DecodeSESSignatureGM(const void* bytes, long count, GmSealAsn1::SESSignatureGM_t** out)
{
    return GmSeal::decodeInto(&GmSealAsn1::asn_DEF_SESSignatureGM, bytes, count, out);
}
