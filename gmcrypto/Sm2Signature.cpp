/*
 * Turns an SM2 signature value into the DER ECDSA-Sig-Value that OpenSSL verifies. Input that
 * parses as exactly one DER signature is copied unchanged. A 64-byte value is split into 32-byte r
 * and s and re-encoded. Anything else gives an empty vector.
 */
#include "Sm2Signature.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>

#include <climits>
#include <memory>

namespace GmCrypto {

namespace {

constexpr std::size_t kRawHalf = 32;

using OwnedSig = std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)>;

// True when the bytes are exactly one DER ECDSA-Sig-Value.
bool isDerSignature(const unsigned char* signature, std::size_t size)
{
    // d2i_ECDSA_SIG takes a long length, so sizes above LONG_MAX are refused rather than cast.
    if (size > LONG_MAX)
        return false;
    const unsigned char* in = signature;
    OwnedSig sig(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(size)), ECDSA_SIG_free);
    // The error queue is cleared because a failed parse here is expected for raw values and must
    // not leak into later OpenSSL calls.
    ERR_clear_error();
    // Trailing bytes after a valid signature leave in short of the end, so such input is not taken
    // as DER and falls through to the 64-byte check.
    return sig && in == signature + size;
}

std::vector<unsigned char> derOfRaw(const unsigned char* signature)
{
    OwnedSig sig(ECDSA_SIG_new(), ECDSA_SIG_free);
    BIGNUM* r = BN_bin2bn(signature, kRawHalf, nullptr);
    BIGNUM* s = BN_bin2bn(signature + kRawHalf, kRawHalf, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only when it returns 1, so they are freed here
    // only on failure.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ERR_clear_error();
        return {};
    }
    const int length = i2d_ECDSA_SIG(sig.get(), nullptr);
    std::vector<unsigned char> der(length > 0 ? static_cast<std::size_t>(length) : 0);
    unsigned char* out = der.data();
    if (der.empty() || i2d_ECDSA_SIG(sig.get(), &out) != length)
        der.clear();
    ERR_clear_error();
    return der;
}

} // namespace

std::vector<unsigned char> sm2SignatureDer(const unsigned char* signature, std::size_t size)
{
    if (!signature || size == 0)
        return {};
    if (isDerSignature(signature, size))
        return std::vector<unsigned char>(signature, signature + size);
    return size == 2 * kRawHalf ? derOfRaw(signature) : std::vector<unsigned char>();
}

} // namespace GmCrypto
