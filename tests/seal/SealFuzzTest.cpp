// Mutation regression over both seal modules: bit flips and truncations of
// valid files must give clean results, never a crash or a sanitizer finding.
#include "GmSealData.h"
#include "SealFixtures.h"
#include "../DeepNesting.h"
#include "StpSealAsn1.h"

#include <gtest/gtest.h>

#include <random>

namespace Stp = StpSealAsn1;

namespace {

// Each seed file gets this many bit-flip mutants and then kTruncations truncated copies, so every
// seed sends 200 inputs through both modules.
const int kFlipRounds = 150;
const int kTruncations = 50;

// Decodes with the asn1c runtime and, on success, also runs the constraint check and a size-only
// DER encode with a null callback. Results are ignored; only a crash or a sanitizer report counts.
void decodeWithLibraryModule(asn_TYPE_descriptor_t* type, const Bytes& bytes)
{
    void* structure = nullptr;
    const asn_dec_rval_t rval = ber_decode(nullptr, type, &structure, bytes.data(), bytes.size());
    if (rval.code == RC_OK) {
        char message[128];
        size_t length = sizeof(message);
        asn_check_constraints(type, structure, message, &length);
        der_encode(type, structure, nullptr, nullptr);
    }
    // Called whatever the decode result, since a failed ber_decode can leave a partly built
    // structure behind.
    type->free_struct(type, structure, 0);
}

// Both getters on one item (the rounds take turns over the items), then the verifier.
void runProgramModule(const Bytes& bytes, unsigned item)
{
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const int count = static_cast<int>(bytes.size());
    for (auto getter : {GetGMSealDataWithType, GetGM31SealDataWithType}) {
        int length = 0;
        // Each getter is called twice. The first call, with a null buffer, reports the needed
        // length; the second fills a buffer one byte larger. An error or a negative length skips
        // the getter.
        if (getter(data, count, item, nullptr, &length) != GMSEAL_OK || length < 0)
            continue;
        std::string buffer(static_cast<size_t>(length) + 1, '\0');
        getter(data, count, item, buffer.data(), &length);
    }
    Bytes digest = documentDigest();
    const int code = VerifyGMSignature(data, count, digest.data(), static_cast<int>(digest.size()));
    // Any verifier outcome passes if it is success or a code inside the GMSEAL_CONSTRAINTS to
    // GMSEAL_NO_SIGNATURE range.
    EXPECT_TRUE(code == GMSEAL_OK || (code >= GMSEAL_CONSTRAINTS && code <= GMSEAL_NO_SIGNATURE)) << code;
}

void runBoth(const Bytes& bytes, int round)
{
    // round % 12 cycles the requested item through 0 to 11 across rounds.
    runProgramModule(bytes, static_cast<unsigned>(round % 12));
    decodeWithLibraryModule(&Stp::asn_DEF_StpSESSignature, bytes);
    decodeWithLibraryModule(&Stp::asn_DEF_StpSESeal, bytes);
}

} // namespace

TEST(SealFuzz, MutatedFilesGiveCleanResults)
{
    const char* const kSeeds[] = {"sig-extras.der", "gm-valid.der", "stp-signature.der", "stp-seal.der"};
    // A fixed seed makes every mutation and every cut repeat exactly from run to run.
    std::mt19937 random(20240601);
    for (const char* seed : kSeeds) {
        SCOPED_TRACE(seed);
        const Bytes original = fixture(seed);
        // Also guards the size() - 1 bounds below, which would wrap on an empty file.
        ASSERT_FALSE(original.empty());
        std::uniform_int_distribution<size_t> position(0, original.size() - 1);
        // A cut keeps between one byte and all but the last byte, so a truncation is never empty
        // and never the whole file.
        std::uniform_int_distribution<size_t> cut(1, original.size() - 1);
        for (int round = 0; round < kFlipRounds; ++round) {
            Bytes mutated = original;
            // 1 + round % 3 gives one, two or three flips in turn. Each XOR toggles one random bit
            // at a random position, and two flips may hit the same bit and cancel.
            for (int flips = 1 + round % 3; flips > 0; --flips)
                mutated[position(random)] ^= static_cast<unsigned char>(1u << (random() % 8));
            runBoth(mutated, round);
        }
        for (int round = 0; round < kTruncations; ++round)
            runBoth(Bytes(original.begin(), original.begin() + static_cast<long>(cut(random))), round);
    }
}


// Input nested deeper than any seal structure is not decodable for both
// getters and the verifier, quickly and without exhausting the stack.
TEST(SealFuzz, DeepNestingIsNotDecodable)
{
    using DeepNesting::kDepth;
    const struct
    {
        const char* name;
        Bytes bytes;
    } kTests[] = {
        {"sequences 10000 deep", DeepNesting::sequences(kDepth)},
        {"2018 form, seal maker certificate nested 10000 deep", DeepNesting::nestFirst(fixture("sig-valid.der"), 0x04, kDepth)},
        {"GM form, seal maker certificate nested 10000 deep", DeepNesting::nestFirst(fixture("gm-valid.der"), 0x04, kDepth)},
        {"GM form, header id nested 10000 deep", DeepNesting::nestFirst(fixture("gm-valid.der"), 0x16, kDepth)},
        {"2018 form, nested 33 deep", DeepNesting::nestFirst(fixture("sig-valid.der"), 0x04, 33)},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const auto* data = reinterpret_cast<const char*>(t.bytes.data());
        const int count = static_cast<int>(t.bytes.size());
        int length = 0;
        EXPECT_EQ(GetGMSealDataWithType(data, count, 1, nullptr, &length), GMSEAL_NOT_DECODABLE);
        EXPECT_EQ(GetGM31SealDataWithType(data, count, 1, nullptr, &length), GMSEAL_NOT_DECODABLE);
        Bytes digest = documentDigest();
        EXPECT_EQ(VerifyGMSignature(data, count, digest.data(), static_cast<int>(digest.size())), GMSEAL_NO_SIGNATURE);
    }
}
