// Both seal ASN.1 modules in one binary: each decodes, constraint-checks and
// re-encodes its own files and rejects the other's.
#include "CorpusGuard.h"
#include "GmSealDecoder.h"
#include "GmSealView.h"
#include "GmSignatureVerifier.h"
#include "SealFixtures.h"
#include "StpSealAsn1.h"
#include "TBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Gm = GmSealAsn1;
namespace Stp = StpSealAsn1;

namespace {

// Deleter that hands an asn1c structure to its type's free_struct with last argument 0, so the
// structure itself is freed too. Null pointers are skipped, so an empty Owned is harmless.
struct AsnFree
{
    asn_TYPE_descriptor_t* type;
    void operator()(void* structure) const
    {
        if (structure)
            type->free_struct(type, structure, 0);
    }
};
using Owned = std::unique_ptr<void, AsnFree>;

// Decodes with the BER decoder and returns null unless decoding ended with RC_OK.
Owned decode(asn_TYPE_descriptor_t* type, const Bytes& bytes)
{
    void* structure = nullptr;
    const asn_dec_rval_t rval = ber_decode(nullptr, type, &structure, bytes.data(), bytes.size());
    // Ownership is taken before the result is checked, so reset() also releases a structure that
    // the failed decoder left partly filled.
    Owned owned(structure, AsnFree{type});
    if (rval.code != RC_OK)
        owned.reset();
    return owned;
}

// DER-encodes through the AppendToBuffer callback into a TBuffer. An encoder failure, shown by a
// negative encoded count, gives an empty result.
Bytes encode(asn_TYPE_descriptor_t* type, const void* structure)
{
    TCommon::TBuffer buffer;
    const asn_enc_rval_t rval = der_encode(type, const_cast<void*>(structure), TCommon::AppendToBuffer, &buffer);
    if (rval.encoded < 0)
        return {};
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// True when asn_check_constraints returns 0. The message buffer receives the failure text, which
// is discarded.
bool constraintsPass(asn_TYPE_descriptor_t* type, const void* structure)
{
    char message[128];
    size_t length = sizeof(message);
    return asn_check_constraints(type, structure, message, &length) == 0;
}

} // namespace

TEST(SealModules, EachModuleDecodesItsOwnFilesOnly)
{
    const struct
    {
        const char* name;
        const char* file;
        asn_TYPE_descriptor_t* type;
        bool decodes;
        bool constraintsOk;
    } kTests[] = {
        {"2018 form", "sig-valid.der", &Gm::asn_DEF_SESSignature, true, true},
        {"2018 form with extras", "sig-extras.der", &Gm::asn_DEF_SESSignature, true, true},
        {"2018 form, extension data under [0]", "sig-ext-tagged.der", &Gm::asn_DEF_SESSignature, true, true},
        {"2018 form, esID above 127", "sig-bad-esid.der", &Gm::asn_DEF_SESSignature, true, false},
        {"GM form", "gm-valid.der", &Gm::asn_DEF_SESSignatureGM, true, true},
        {"GM form without lists", "gm-minimal.der", &Gm::asn_DEF_SESSignatureGM, true, true},
        {"library signature", "stp-signature.der", &Stp::asn_DEF_StpSESSignature, true, true},
        {"library seal", "stp-seal.der", &Stp::asn_DEF_StpSESeal, true, true},
        {"2018 decoder on GM form", "gm-valid.der", &Gm::asn_DEF_SESSignature, false, false},
        {"GM decoder on 2018 form", "sig-valid.der", &Gm::asn_DEF_SESSignatureGM, false, false},
        {"2018 decoder on library form", "stp-signature.der", &Gm::asn_DEF_SESSignature, false, false},
        {"GM decoder on library form", "stp-signature.der", &Gm::asn_DEF_SESSignatureGM, false, false},
        {"library decoder on 2018 form", "sig-valid.der", &Stp::asn_DEF_StpSESSignature, false, false},
        {"library decoder on GM form", "gm-valid.der", &Stp::asn_DEF_StpSESSignature, false, false},
        {"library seal decoder on a signature", "stp-signature.der", &Stp::asn_DEF_StpSESeal, false, false},
        {"OCSP list wrapped in a SEQUENCE", "gm-ocsp-wrapped.der", &Gm::asn_DEF_SESSignatureGM, false, false},
        {"CRL list under a single [0]", "gm-crl-single.der", &Gm::asn_DEF_SESSignatureGM, false, false},
    };
    // Each row decodes one fixture with one descriptor. Rows meant to decode must also reproduce
    // their input byte for byte when re-encoded, so those fixtures must be in canonical DER.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const Bytes bytes = fixture(t.file);
        const Owned structure = decode(t.type, bytes);
        // ASSERT stops the whole table at the first decoding mismatch. Rows that rightly fail to
        // decode skip the later checks, so their constraintsOk value is never read.
        ASSERT_EQ(structure != nullptr, t.decodes);
        if (!structure)
            continue;
        EXPECT_EQ(constraintsPass(t.type, structure.get()), t.constraintsOk);
        // The esID row fails its constraint check yet still decodes and re-encodes to the same
        // bytes.
        EXPECT_EQ(encode(t.type, structure.get()), bytes);
    }
}

// Both modules are linked into this binary. Their descriptors keep their own type names, and the
// TBSSign descriptors are separate objects, so neither module's symbols stand in for the other's.
TEST(SealModules, DescriptorsStayApart)
{
    EXPECT_STREQ(Gm::asn_DEF_SESSignature.name, "SESSignature");
    EXPECT_STREQ(Stp::asn_DEF_StpSESSignature.name, "StpSESSignature");
    EXPECT_NE(static_cast<void*>(&Gm::asn_DEF_TBSSign), static_cast<void*>(&Stp::asn_DEF_StpTBSSign));
}

TEST(SealModules, OptionalMembersOfTheProgramForms)
{
    Gm::SESSignature_t* plain = nullptr;
    const Bytes valid = fixture("sig-valid.der");
    // The program decoder returns false on failure and hands out a structure for the caller to
    // free. The OwnedSignature with an AsnStructDeleter frees it when the test ends, even after a
    // failed assertion.
    ASSERT_TRUE(DecodeSESSignature(valid.data(), static_cast<long>(valid.size()), &plain));
    const GmSeal::OwnedSignature ownedPlain(plain, GmSeal::AsnStructDeleter{&Gm::asn_DEF_SESSignature});
    // Optional members absent from the file decode as null pointers.
    EXPECT_EQ(plain->timeStamp, nullptr);
    EXPECT_EQ(plain->toSign.exDatas, nullptr);
    EXPECT_EQ(plain->toSign.version, 4);

    Gm::SESSignatureGM_t* gm = nullptr;
    const Bytes gmBytes = fixture("gm-valid.der");
    ASSERT_TRUE(DecodeSESSignatureGM(gmBytes.data(), static_cast<long>(gmBytes.size()), &gm));
    const GmSeal::OwnedSignatureGM ownedGm(gm, GmSeal::AsnStructDeleter{&Gm::asn_DEF_SESSignatureGM});
    // The GM fixture carries every optional list: two OCSP entries, one CRL, other revocation
    // info, a two-entry signer chain and a time stamp.
    const Gm::RevocationInfoArchival_t& archival = gm->toSign.revInfo.revValue;
    ASSERT_NE(archival.ocsp, nullptr);
    EXPECT_EQ(archival.ocsp->list.count, 2);
    ASSERT_NE(archival.crl, nullptr);
    EXPECT_EQ(archival.crl->list.count, 1);
    ASSERT_NE(archival.otherRevInfo, nullptr);
    ASSERT_NE(gm->toSign.signerChain, nullptr);
    EXPECT_EQ(gm->toSign.signerChain->list.count, 2);
    ASSERT_NE(gm->timeStamp, nullptr);
}

TEST(SealModules, FailedDecodingLeavesNoStructure)
{
    const Bytes bytes = fixture("gm-valid.der");
    // The out pointer starts at a non-null sentinel, so the test proves the decoders write nullptr
    // on failure instead of leaving it untouched.
    auto* plain = reinterpret_cast<Gm::SESSignature_t*>(1);
    EXPECT_FALSE(DecodeSESSignature(bytes.data(), static_cast<long>(bytes.size()), &plain));
    EXPECT_EQ(plain, nullptr);
    auto* gm = reinterpret_cast<Gm::SESSignatureGM_t*>(1);
    // Only the first 40 bytes of a valid GM file are offered, so decoding meets truncated input.
    EXPECT_FALSE(DecodeSESSignatureGM(bytes.data(), 40, &gm));
    EXPECT_EQ(gm, nullptr);
    // A null data pointer must also be refused. gm still holds the nullptr from the call before.
    EXPECT_FALSE(DecodeSESSignatureGM(nullptr, 10, &gm));
}

// Seal signature files of other software (2018 form, versions 4 and 5).
TEST(SealModules, CorpusSignaturesDecodeAndVerify)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const struct
    {
        const char* name;
        const char* file;
        long version;
    } kTests[] = {
        {"version 4", "seal/SignedValueV4.dat", 4},
        {"version 5", "seal/SignedValueV5.dat", 5},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const Bytes bytes = corpusFile(t.file);
        const GmSeal::OwnedSignature signature = GmSeal::decodeSignature(bytes.data(), static_cast<long>(bytes.size()));
        ASSERT_NE(signature, nullptr);
        EXPECT_EQ(signature->toSign.version, t.version);
        const GmSeal::GmSealView view = GmSeal::GmSealView::fromSignature(*signature);
        // Both corpus versions must pass the constraint check and all three verifier checks.
        EXPECT_TRUE(view.constraintsOk);
        const GmSeal::GmSignatureVerifier verifier(view, 0);
        EXPECT_TRUE(verifier.signerInSeal());
        EXPECT_TRUE(verifier.signatureVerifies());
        EXPECT_TRUE(verifier.sealSignatureVerifies());
    }
}

namespace {

// A library seal built in code, as the seal library fills it before encoding.
struct LibrarySeal
{
    // Value-initialised, so every member not set below, such as the optional exDatas and the
    // certificate list, starts null or empty.
    Stp::StpSESeal_t seal = {};

    explicit LibrarySeal(const char* esID, const char* name)
    {
        Stp::StpSESSealInfo_t& info = seal.esealInfo;
        // OCTET_STRING_fromString copies the text into a newly allocated buffer, which the
        // destructor frees with the rest.
        OCTET_STRING_fromString(&info.header.id, "ES");
        info.header.version = 1;
        OCTET_STRING_fromString(&info.header.vid, "NimbraTest");
        OCTET_STRING_fromString(&info.esID, esID);
        info.property.type = 1;
        OCTET_STRING_fromString(&info.property.name, name);
        asn_time2UT(&info.property.createDate, &kTime, 1);
        asn_time2UT(&info.property.validStart, &kTime, 1);
        asn_time2UT(&info.property.validEnd, &kTime, 1);
        OCTET_STRING_fromString(&info.picture.type, "PNG");
        OCTET_STRING_fromBuf(&info.picture.data, "\x89PNG", 4);
        info.picture.width = 40;
        info.picture.height = 40;
        OCTET_STRING_fromBuf(&seal.signInfo.cert, "cert", 4);
        const unsigned long arcs[] = {1, 2, 156, 10197, 1, 501};
        // Sets six arcs, each passed as an unsigned long; sizeof(arcs[0]) gives the width of one
        // arc.
        OBJECT_IDENTIFIER_set_arcs(&seal.signInfo.signatureAlgorithm, arcs, sizeof(arcs[0]), 6);
        // Two zeroed bytes come from calloc, so free_struct can release them like the buffers it
        // allocated itself.
        seal.signInfo.signData.buf = static_cast<uint8_t*>(calloc(1, 2));
        seal.signInfo.signData.size = 2;
    }
    // The final 1 frees only the members, because seal is part of this object, not a heap
    // allocation of its own.
    ~LibrarySeal() { Stp::asn_DEF_StpSESeal.free_struct(&Stp::asn_DEF_StpSESeal, &seal, 1); }

    // One fixed time serves for creation, validity start and validity end, so every build of the
    // seal encodes the same times.
    static const struct tm kTime;
};

const struct tm LibrarySeal::kTime = [] {
    struct tm time = {};
    // struct tm counts years from 1900 and months from 0.
    time.tm_year = 121;
    time.tm_mon = 5;
    time.tm_mday = 1;
    return time;
}();

bool contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

} // namespace

TEST(SealModules, LibrarySealEdgeCases)
{
    const struct
    {
        const char* name;
        const char* esID;
        const char* sealName;
        bool constraintsOk;
    } kTests[] = {
        {"plain seal", "ES-0001", "Seal", true},
        {"Chinese name", "ES-0001", "测试印章", true},
        {"esID above 127", "ES-\xC3\xA9", "Seal", false},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        LibrarySeal built(t.esID, t.sealName);
        // An esID byte above 127 must fail the constraint check. Such rows stop there, before
        // encoding.
        EXPECT_EQ(constraintsPass(&Stp::asn_DEF_StpSESeal, &built.seal), t.constraintsOk);
        if (!t.constraintsOk)
            continue;
        const Bytes der = encode(&Stp::asn_DEF_StpSESeal, &built.seal);
        ASSERT_FALSE(der.empty());
        // The empty certificate list is an empty SEQUENCE right after the name.
        const Bytes name(t.sealName, t.sealName + strlen(t.sealName));
        // The expected run is tag 0x0C (UTF8String), a one-byte length, the name bytes, then 30
        // 00, an empty SEQUENCE. For "Seal" that is 0C 04 'S' 'e' 'a' 'l' 30 00. The one-byte
        // length form works only because both names are under 128 bytes; the Chinese name is 12
        // bytes in UTF-8.
        Bytes nameThenList = {0x0C, static_cast<unsigned char>(name.size())};
        nameThenList.insert(nameThenList.end(), name.begin(), name.end());
        nameThenList.insert(nameThenList.end(), {0x30, 0x00});
        EXPECT_TRUE(contains(der, nameThenList));

        // Round trip: the encoded bytes must decode to the same content and re-encode to identical
        // bytes.
        const Owned decoded = decode(&Stp::asn_DEF_StpSESeal, der);
        ASSERT_NE(decoded, nullptr);
        const auto* seal = static_cast<const Stp::StpSESeal_t*>(decoded.get());
        EXPECT_EQ(seal->esealInfo.exDatas, nullptr);
        EXPECT_EQ(seal->esealInfo.property.certlist.list.count, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(seal->esealInfo.property.name.buf),
                              seal->esealInfo.property.name.size),
                  t.sealName);
        EXPECT_EQ(encode(&Stp::asn_DEF_StpSESeal, seal), der);
    }
}
