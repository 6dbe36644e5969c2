// Seal signature bytes from outside through the program's three exported
// seal functions (its seal module, 2018 and GM forms): every item of both
// getters with the two-call protocol, then the verifier.
#include "GmSealData.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const unsigned int kItems = 12;

void fetch(int (*getter)(const char*, int, unsigned int, void*, int*), const char* data, int count, unsigned int item)
{
    int length = 0;
    if (getter(data, count, item, nullptr, &length) != GMSEAL_OK || length < 0 || length > (64 << 20))
        return;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    getter(data, count, item, buffer.data(), &length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > INT_MAX)
        return 0;
    const auto* data = reinterpret_cast<const char*>(bytes);
    const int count = static_cast<int>(size);
    for (unsigned int item = 0; item <= kItems; ++item) {
        fetch(GetGMSealDataWithType, data, count, item);
        fetch(GetGM31SealDataWithType, data, count, item);
    }
    unsigned char digest[32] = {};
    VerifyGMSignature(data, count, digest, sizeof digest);
    return 0;
}
