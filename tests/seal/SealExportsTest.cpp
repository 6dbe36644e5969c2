// The program's three exported seal data functions and their status codes.
#include "GmSealData.h"
#include "GmSealDecoder.h"
#include "SealFixtures.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>

namespace {

using Getter = int (*)(const char*, int, unsigned int, void*, int*);

// What fetch saw: both return codes, the announced length and the delivered bytes; -1 marks a call
// not made, so second stays -1 when the first call fails.
struct TwoCalls
{
    int first = -1;
    int length = -1;
    int second = -1;
    std::string content;
};

// The caller's side of the two-call protocol: ask the length, allocate
// length + 1 zeroed bytes, fetch.
TwoCalls fetch(Getter getter, const Bytes& bytes, unsigned item)
{
    TwoCalls calls;
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const int count = static_cast<int>(bytes.size());
    // The first call passes no buffer and only asks for the length.
    calls.first = getter(data, count, item, nullptr, &calls.length);
    // Stops on an error or a negative length, leaving second at -1 and content empty.
    if (calls.first != GMSEAL_OK || calls.length < 0)
        return calls;
    // One byte more than announced, all zero, so delivered can see that nothing past the item was
    // written.
    std::string buffer(static_cast<size_t>(calls.length) + 1, '\0');
    // A copy is passed, so calls.length keeps the announced value whatever the second call writes
    // back.
    int length = calls.length;
    calls.second = getter(data, count, item, buffer.data(), &length);
    calls.content = buffer.substr(0, static_cast<size_t>(calls.length));
    return calls;
}

// The item equals want, followed by nothing but the zeros of the caller's
// buffer (list texts are shorter than the length announced for them).
::testing::AssertionResult delivered(const std::string& content, const std::string& want)
{
    // The prefix must match and the rest be zeros: want abc passes abc followed by two zero bytes
    // but not abcd; a content shorter than want fails the compare.
    if (content.compare(0, want.size(), want) != 0 || content.find_first_not_of('\0', want.size()) != std::string::npos)
        return ::testing::AssertionFailure() << "delivered " << content.size() << " bytes, not the item";
    return ::testing::AssertionSuccess();
}

std::string base64(const Bytes& bytes)
{
    // EVP_EncodeBlock writes 4 characters per started 3 bytes plus a closing NUL and no line
    // breaks: 300 bytes need 400 + 1; the resize drops the NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(written));
    return text;
}

// Base64 of each element followed by |, so a list of two gives two bars; a null list gives an
// empty text.
template <class List>
std::string listText(const List* list)
{
    std::string text;
    for (int i = 0; list && i < list->list.count; ++i)
        text += base64(Bytes(list->list.array[i]->buf, list->list.array[i]->buf + list->list.array[i]->size)) + "|";
    return text;
}

// SetUp runs before each test, so every expected time string below is in UTC+8.
class SealExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Times are shown in local time: run at UTC+8.
        setenv("TZ", "CST-8", 1);
        // tzset makes the C library read TZ again; CST-8 is the POSIX form for eight hours east of
        // UTC.
        tzset();
    }
};

} // namespace

// For both getters and items 0 to 11: null data gives GMSEAL_NO_DATA whatever the length,
// undecodable bytes or a negative length give GMSEAL_NOT_DECODABLE, and valid data with no length
// pointer gives GMSEAL_NO_DATA.
TEST_F(SealExports, GettersWithoutUsableBytes)
{
    const char garbage[] = "\x30\x03\x02\x01";
    int length = 0;
    for (Getter getter : {GetGMSealDataWithType, GetGM31SealDataWithType}) {
        for (unsigned item = 0; item < 12; ++item) {
            SCOPED_TRACE(item);
            EXPECT_EQ(getter(nullptr, 10, item, nullptr, &length), GMSEAL_NO_DATA);
            // sizeof minus one leaves out the literal's closing NUL, so four bytes are passed.
            EXPECT_EQ(getter(garbage, sizeof(garbage) - 1, item, nullptr, &length), GMSEAL_NOT_DECODABLE);
            EXPECT_EQ(getter(garbage, -5, item, nullptr, &length), GMSEAL_NOT_DECODABLE);
        }
    }
    const Bytes valid = fixture("sig-valid.der");
    EXPECT_EQ(GetGMSealDataWithType(reinterpret_cast<const char*>(valid.data()), static_cast<int>(valid.size()), 0,
                                    nullptr, nullptr),
              GMSEAL_NO_DATA);
}

// Item numbers as these rows use them: 0 and 1 certificates, 3 seal name, 4 to 7 times as
// year/month/day hours:minutes:seconds, 8 time stamp, 9 extension value on the first getter but
// the OCSP list on the GM one, 10 and 11 certificate chains.
TEST_F(SealExports, GetterItems)
{
    // The texts that items 0 and 1 must deliver.
    const std::string signer = text(fixture("signer.der"));
    const std::string maker = text(fixture("maker.der"));
    const struct
    {
        const char* name;
        Getter getter;
        const char* file;
        unsigned item;
        int first;
        int second;
        std::string want;
    } kTests[] = {
        {"signer certificate", GetGMSealDataWithType, "sig-valid.der", 0, 0, 0, signer},
        {"seal maker certificate", GetGMSealDataWithType, "sig-valid.der", 1, 0, 0, maker},
        {"picture", GetGMSealDataWithType, "sig-valid.der", 2, 0, 0, "\x89PNG\r\n\x1a\n"},
        {"seal name", GetGMSealDataWithType, "sig-valid.der", 3, 0, 0, "测试印章"},
        {"signing time at UTC+8", GetGMSealDataWithType, "sig-extras.der", 4, 0, 0, "2020/09/03 15:03:20"},
        {"creation time", GetGMSealDataWithType, "sig-valid.der", 5, 0, 0, "2020/06/01 08:00:00"},
        {"validity start", GetGMSealDataWithType, "sig-valid.der", 6, 0, 0, "2020/06/01 08:00:00"},
        {"validity end", GetGMSealDataWithType, "sig-valid.der", 7, 0, 0, "2044/12/31 08:00:00"},
        {"unreadable signing time", GetGMSealDataWithType, "sig-bad-time.der", 4, GMSEAL_TIME_UNREADABLE, -1, ""},
        {"time stamp", GetGMSealDataWithType, "sig-extras.der", 8, 0, 0, "TST0"},
        {"no time stamp", GetGMSealDataWithType, "sig-valid.der", 8, GMSEAL_NO_TIMESTAMP, -1, ""},
        {"empty time stamp", GetGMSealDataWithType, "sig-empty-extras.der", 8, 0, GMSEAL_NO_TIMESTAMP, ""},
        {"extension value", GetGMSealDataWithType, "sig-extras.der", 9, 0, 0, "EXTVALUE"},
        {"extension value under [0]", GetGMSealDataWithType, "sig-ext-tagged.der", 9, 0, 0, "EXTVALUE"},
        {"no extensions", GetGMSealDataWithType, "sig-valid.der", 9, GMSEAL_NO_EXTENSION, -1, ""},
        {"other extension", GetGMSealDataWithType, "sig-other-extension.der", 9, GMSEAL_NO_EXTENSION, -1, ""},
        {"empty extension value", GetGMSealDataWithType, "sig-empty-extras.der", 9, 0, GMSEAL_EMPTY_EXTENSION, ""},
        {"GM signer certificate", GetGM31SealDataWithType, "gm-valid.der", 0, 0, 0, signer},
        {"GM seal maker certificate", GetGM31SealDataWithType, "gm-valid.der", 1, 0, 0, maker},
        {"GM seal name", GetGM31SealDataWithType, "gm-valid.der", 3, 0, 0, "测试印章"},
        {"GM signing time", GetGM31SealDataWithType, "gm-valid.der", 4, 0, 0, "2021/06/01 20:00:00"},
        {"GM validity end", GetGM31SealDataWithType, "gm-valid.der", 7, 0, 0, "2044/12/31 08:00:00"},
        {"GM no time stamp", GetGM31SealDataWithType, "gm-minimal.der", 8, GMSEAL_NO_TIMESTAMP, -1, ""},
        {"GM no OCSP list", GetGM31SealDataWithType, "gm-minimal.der", 9, 0, 0, ""},
        {"GM no signer chain", GetGM31SealDataWithType, "gm-minimal.der", 10, 0, 0, ""},
        {"GM seal maker chain", GetGM31SealDataWithType, "gm-valid.der", 11, 0, 0, base64(fixture("maker.der")) + "|"},
    };
    // Rows with second -1 fail at the first call, so no second call is made; "empty time stamp"
    // and "empty extension value" pass the length call and fail only when fetching.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const TwoCalls calls = fetch(t.getter, fixture(t.file), t.item);
        EXPECT_EQ(calls.first, t.first);
        EXPECT_EQ(calls.second, t.second);
        // Content is checked only when the fetch succeeded; for the GM rows without lists want is
        // empty, so every delivered byte must be zero.
        if (t.second == GMSEAL_OK) {
            EXPECT_TRUE(delivered(calls.content, t.want));
        }
    }
}

// Builds the expected list texts from the GM fixture decoded directly, then checks the announced
// length, the delivered text and its two elements.
TEST_F(SealExports, GmListTexts)
{
    const Bytes bytes = fixture("gm-valid.der");
    const GmSeal::OwnedSignatureGM gm = GmSeal::decodeSignatureGM(bytes.data(), static_cast<long>(bytes.size()));
    // ASSERT stops the test before a failed decode is dereferenced.
    ASSERT_NE(gm, nullptr);
    // The announced length is the sum of n*4/3+4 per element with integer division: 1000 and 1200
    // bytes give 1337 + 1604 = 2941, while their text is only 1337 + 1601 = 2938, the rest zeros;
    // 300 and 301 give 404 + 405.
    const struct
    {
        const char* name;
        unsigned item;
        int length;
        std::string want;
    } kTests[] = {
        {"OCSP responses", 9, (300 * 4 / 3 + 4) + (301 * 4 / 3 + 4), listText(gm->toSign.revInfo.revValue.ocsp)},
        {"signer chain of 1000 and 1200 bytes", 10, 2941, listText(gm->toSign.signerChain)},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const TwoCalls calls = fetch(GetGM31SealDataWithType, bytes, t.item);
        EXPECT_EQ(calls.first, GMSEAL_OK);
        EXPECT_EQ(calls.length, t.length);
        EXPECT_EQ(calls.second, GMSEAL_OK);
        EXPECT_TRUE(delivered(calls.content, t.want));
        // Exactly two bars, one per element; the trailing zeros don't count.
        EXPECT_EQ(std::count(calls.content.begin(), calls.content.end(), '|'), 2);
    }
}

// Item 10 on the first getter returns GMSEAL_OK and must not write the length; 1234 shows whether
// it was touched.
TEST_F(SealExports, UnknownItemLeavesLengthAlone)
{
    const Bytes bytes = fixture("sig-valid.der");
    int length = 1234;
    EXPECT_EQ(GetGMSealDataWithType(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 10,
                                    nullptr, &length),
              GMSEAL_OK);
    EXPECT_EQ(length, 1234);
}

// After a successful length call, a second call whose length is 1 or -1 must return
// GMSEAL_LENGTH_TOO_SMALL.
TEST_F(SealExports, SecondCallNeedsRoomForTheItem)
{
    const struct
    {
        const char* name;
        Getter getter;
        const char* file;
        unsigned item;
    } kTests[] = {
        {"certificate", GetGMSealDataWithType, "sig-valid.der", 0},
        {"seal name", GetGMSealDataWithType, "sig-valid.der", 3},
        {"time", GetGMSealDataWithType, "sig-valid.der", 4},
        {"list", GetGM31SealDataWithType, "gm-valid.der", 10},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const Bytes bytes = fixture(t.file);
        const auto* data = reinterpret_cast<const char*>(bytes.data());
        int length = 0;
        ASSERT_EQ(t.getter(data, static_cast<int>(bytes.size()), t.item, nullptr, &length), GMSEAL_OK);
        // Makes sure a length of 1 is really too small for the item.
        ASSERT_GT(length, 1);
        // Filled with # so the check after the call shows that the too-short call wrote nothing.
        std::string buffer(static_cast<size_t>(length), '#');
        int shorter = 1;
        EXPECT_EQ(t.getter(data, static_cast<int>(bytes.size()), t.item, buffer.data(), &shorter),
                  GMSEAL_LENGTH_TOO_SMALL);
        EXPECT_EQ(buffer, std::string(static_cast<size_t>(length), '#'));
        int negative = -1;
        EXPECT_EQ(t.getter(data, static_cast<int>(bytes.size()), t.item, buffer.data(), &negative),
                  GMSEAL_LENGTH_TOO_SMALL);
    }
}

// VerifyGMSignature's codes; the program's own gm_seal_verify gives the same
// but for the seal's own faults, which it tells apart where the export gives
// 16 (its period, its maker's certificate when it was made) or 5 (the seal's
// constraints).
TEST_F(SealExports, VerifyCodes)
{
    // Digest variants: one zero byte added, one bit flipped in byte 5, and the first 16 bytes;
    // each must give GMSEAL_DIGEST_MISMATCH.
    const Bytes digest = documentDigest();
    Bytes longer = digest;
    longer.push_back(0);
    Bytes wrong = digest;
    wrong[5] ^= 1;
    const Bytes shortDigest(digest.begin(), digest.begin() + 16);
    const struct
    {
        const char* name;
        const char* file;
        Bytes digest;
        int want;
        // Defaults to want, so only rows with a fifth value expect gm_seal_verify to differ.
        int wantOwn = want;
    } kTests[] = {
        {"valid 2018 form", "sig-valid.der", digest, GMSEAL_OK},
        {"valid with time stamp and extensions", "sig-extras.der", digest, GMSEAL_OK},
        {"valid RSA signer", "sig-rsa.der", digest, GMSEAL_OK},
        {"valid with extension data under [0]", "sig-ext-tagged.der", digest, GMSEAL_OK},
        {"valid, signature values as raw r||s", "sig-raw-rs.der", digest, GMSEAL_OK},
        {"valid GM form, signature values as raw r||s", "gm-raw-rs.der", digest, GMSEAL_OK},
        {"raw signature value one byte short", "sig-raw-short.der", digest, GMSEAL_SIGNATURE_INVALID},
        {"valid GM form", "gm-valid.der", digest, GMSEAL_OK},
        {"valid GM form without lists", "gm-minimal.der", digest, GMSEAL_OK},
        {"not a seal signature", "stp-signature.der", digest, GMSEAL_NO_SIGNATURE},
        {"seal's constraint failure", "sig-bad-esid.der", digest, GMSEAL_CONSTRAINTS, GMSEAL_SEAL_MALFORMED},
        {"unreadable signing time", "sig-bad-time.der", digest, GMSEAL_CONSTRAINTS},
        {"no digest", "sig-valid.der", {}, GMSEAL_DIGEST_MISMATCH},
        {"short digest", "sig-valid.der", shortDigest, GMSEAL_DIGEST_MISMATCH},
        {"longer digest", "sig-valid.der", longer, GMSEAL_DIGEST_MISMATCH},
        {"other digest", "sig-valid.der", wrong, GMSEAL_DIGEST_MISMATCH},
        {"empty dataHash, no digest", "sig-empty-hash.der", {}, GMSEAL_DIGEST_MISMATCH},
        {"empty dataHash", "sig-empty-hash.der", digest, GMSEAL_DIGEST_MISMATCH},
        {"GM form, other digest", "gm-valid.der", wrong, GMSEAL_DIGEST_MISMATCH},
        {"signer not in the seal", "sig-signer-absent.der", digest, GMSEAL_SIGNER_NOT_IN_SEAL},
        {"seal users listed by digest", "sig-user-digests.der", digest, GMSEAL_OK},
        {"signer not among the users' digests", "sig-user-digests-absent.der", digest, GMSEAL_SIGNER_NOT_IN_SEAL},
        {"signed at the certificate's start", "sig-at-cert-start.der", digest, GMSEAL_SIGNER_NOT_VALID_AT_SIGNING},
        {"seal expired", "sig-seal-expired.der", digest, GMSEAL_SEAL_INVALID, GMSEAL_SEAL_NOT_IN_PERIOD},
        {"GM seal expired", "gm-seal-expired.der", digest, GMSEAL_SEAL_INVALID, GMSEAL_SEAL_NOT_IN_PERIOD},
        {"signed before the seal's validity", "sig-signed-before-seal.der", digest, GMSEAL_SEAL_INVALID,
         GMSEAL_SEAL_NOT_IN_PERIOD},
        {"seal expired since its use", "sig-seal-ended.der", digest, GMSEAL_SEAL_INVALID, GMSEAL_SEAL_EXPIRED},
        {"seal made before its maker's certificate was valid", "sig-made-before-maker.der", digest,
         GMSEAL_SEAL_INVALID, GMSEAL_MAKER_NOT_VALID_AT_CREATION},
        {"GM seal expired since its use", "gm-seal-ended.der", digest, GMSEAL_SEAL_INVALID, GMSEAL_SEAL_EXPIRED},
        {"forged signature value", "sig-forged.der", digest, GMSEAL_SIGNATURE_INVALID},
        {"GM forged signature value", "gm-forged.der", digest, GMSEAL_SIGNATURE_INVALID},
        {"forged seal maker signature", "sig-forged-seal.der", digest, GMSEAL_SEAL_SIGNATURE_INVALID},
        {"GM forged seal maker signature", "gm-forged-seal.der", digest, GMSEAL_SEAL_SIGNATURE_INVALID},
    };
    // Both verifiers get the same bytes and digest; an empty digest goes as nullptr with size 0.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const Bytes bytes = fixture(t.file);
        Bytes given = t.digest;
        EXPECT_EQ(VerifyGMSignature(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                    given.empty() ? nullptr : given.data(), static_cast<int>(given.size())),
                  t.want);
        EXPECT_EQ(gm_seal_verify(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                 given.empty() ? nullptr : given.data(), static_cast<int>(given.size())),
                  t.wantOwn);
    }
    Bytes given = digest;
    // Null data with a nonzero length gives GMSEAL_NO_DATA; a valid seal with a digest pointer but
    // length 0 gives GMSEAL_DIGEST_MISMATCH.
    EXPECT_EQ(VerifyGMSignature(nullptr, 100, given.data(), static_cast<int>(given.size())), GMSEAL_NO_DATA);
    const Bytes valid = fixture("sig-valid.der");
    EXPECT_EQ(VerifyGMSignature(reinterpret_cast<const char*>(valid.data()), static_cast<int>(valid.size()),
                                given.data(), 0),
              GMSEAL_DIGEST_MISMATCH);
}
