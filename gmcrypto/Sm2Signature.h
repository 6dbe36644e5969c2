#pragma once

#include <cstddef>
#include <vector>

namespace GmCrypto {

// The DER form (ECDSA-Sig-Value) of an SM2 signature value, which producers
// store either as DER or as the raw 64 bytes r || s. DER is returned as it
// stands; any other input is empty.
std::vector<unsigned char> sm2SignatureDer(const unsigned char* signature, std::size_t size);

} // namespace GmCrypto
