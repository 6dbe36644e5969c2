// pdf_verify_file over fixtures made by make-fixtures.sh (signatures that
// pdfsig, the independent oracle, judges the same way) and over the corpus.

#include "CorpusGuard.h"
#include "Verified.h"
#include "cert-chain-ossl.h"
#include "../DeepNesting.h"

#include <gtest/gtest.h>
#include <mupdf/pdf.h>

#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

using PdfTest::engine;
using PdfTest::kCorpus;
using PdfTest::kFixtures;
using PdfTest::Verified;

// Seconds since the Unix epoch. SealItems expects every seal record's gm_sign_time to equal this
// value exactly.
constexpr int64_t kGenTime = 1622548800; // 2021-06-01 12:00:00 UTC, the fixtures' time-stamp and seal signing time
// TimeStampTimes expects sign_time to equal this value in every row, with or without a token. So
// sign_time follows /M and never a token's genTime.
constexpr int64_t kClaimedTime = 1893553445; // /M of the fixtures: 2030-01-02 03:04:05 UTC

// One expected record: which field of which fixture to read, and the values that RecordsOfFixtures
// compares against it one by one.
struct RecordCase {
    const char* name;
    const char* file; // below the fixture folder
    const char* field; // nullptr: the first record
    // A PDF_SIG_* value compared with the record's status.
    int status;
    // A PDF_SIG_KIND_* value. A PKCS#7 that carries another signature has its own kind, and the
    // inner one is described by nestedKind.
    int kind;
    int nestedKind; // -1: no nested record
    // Expected coverage_ok. The unsigned and broken fields of mixed.pdf expect 0, while a forged
    // or tampered signature still expects 1: coverage is judged apart from the signature value.
    int coverage;
};

// Rows run in order through one loop, and each row opens its file afresh, so mixed.pdf is read
// once per field it names. Forged values map to PDF_SIG_CHANGED, while unsupported algorithms or
// missing certificates map to PDF_SIG_UNKNOWN.
const RecordCase kRecords[] = {
    { "RSA", "rsa.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "forged RSA value, issuer named Quiltar", "rsa-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "signed bytes changed", "rsa-tampered.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "two signers", "rsa-two.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "second signer without certificate", "rsa-two-nocert.pdf", nullptr, PDF_SIG_UNKNOWN, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "SM2 in gm-pkcs7-signedData", "sm2.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7_SM3, -1, 1 },
    { "forged SM2 value", "sm2-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7_SM3, -1, 1 },
    // No authority is trusted here: a sound token still dates nothing.
    { "ECDSA P-256, SHA-256", "ec256.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "ECDSA P-384, SHA-384", "ec384.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "ECDSA P-521, SHA-512", "ec521.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "forged ECDSA value", "ec256-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "Ed25519 signer, not supported", "ed25519.pdf", nullptr, PDF_SIG_UNKNOWN, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "adbe.pkcs7.sha1, not supported", "sha1.pdf", nullptr, PDF_SIG_UNKNOWN, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "signer named by subjectKeyIdentifier, not supported", "ski.pdf", nullptr, PDF_SIG_UNKNOWN, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "RFC 3161 token of an untrusted authority", "rsa-ts.pdf", nullptr, PDF_SIG_TIMESTAMP_INVALID, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "token over other bytes", "rsa-ts-forged.pdf", nullptr, PDF_SIG_TIMESTAMP_INVALID, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "field below /Kids, widget without /P", "kids.pdf", "child", PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "update appended after the signature", "rsa-dss.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "mixed: unsigned field", "mixed.pdf", "empty", PDF_SIG_NOT_SIGNED, PDF_SIG_KIND_NONE, -1, 0 },
    { "mixed: range outside the file", "mixed.pdf", "broken", PDF_SIG_UNKNOWN, PDF_SIG_KIND_PKCS7, -1, 0 },
    { "mixed: signed field after them", "mixed.pdf", "good", PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "mixed: /V not readable by number", "mixed.pdf", "direct", PDF_SIG_NOT_SIGNED, PDF_SIG_KIND_NONE, -1, 0 },
    { "mutool sign", "mutool.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "pdfsig -add-signature", "pdfsig.pdf", "pdfsig", PDF_SIG_OK, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "pdfsig, then changed", "pdfsig-tampered.pdf", "pdfsig", PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "seal signature", "seal-sig-valid.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_GM_SEAL, -1, 1 },
    { "seal: forged signature value", "seal-sig-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_GM_SEAL, -1, 1 },
    { "seal: forged maker signature", "seal-sig-forged-seal.pdf", nullptr, PDF_SIG_SEAL_CHECK_FAILED, PDF_SIG_KIND_GM_SEAL, -1, 1 },
    { "seal: signer not in the seal", "seal-sig-signer-absent.pdf", nullptr, PDF_SIG_SIGNER_NOT_IN_SEAL, PDF_SIG_KIND_GM_SEAL, -1, 1 },
    { "seal: seal expired", "seal-sig-seal-expired.pdf", nullptr, PDF_SIG_SEAL_CHECK_FAILED, PDF_SIG_KIND_GM_SEAL, -1, 1 },
    { "seal: signed bytes changed", "seal-tampered.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_GM_SEAL, -1, 1 },
    { "GM.0031", "gm0031-gm-valid.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_GM_0031, -1, 1 },
    { "GM.0031: forged signature value", "gm0031-gm-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_GM_0031, -1, 1 },
    { "GM.0031: forged maker signature", "gm0031-gm-forged-seal.pdf", nullptr, PDF_SIG_SEAL_CHECK_FAILED, PDF_SIG_KIND_GM_0031, -1, 1 },
    { "PKCS#7 with embedded seal", "rsa-seal.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7_WITH_SEAL, PDF_SIG_KIND_GM_SEAL, 1 },
    { "PKCS#7 with embedded GM.0031 seal", "rsa-seal-gm.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7_WITH_SEAL, PDF_SIG_KIND_GM_0031, 1 },
    { "PKCS#7 with forged embedded seal", "rsa-seal-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7_WITH_SEAL, PDF_SIG_KIND_GM_SEAL, 1 },
    { "PKCS#7 with embedded SM3 PKCS#7", "rsa-sm2.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7_WITH_PKCS7, PDF_SIG_KIND_PKCS7_SM3, 1 },
    { "PKCS#7 with forged embedded SM3 PKCS#7", "rsa-sm2-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7_WITH_PKCS7, PDF_SIG_KIND_PKCS7_SM3, 1 },
    { "trailing PKCS#7 of two signers", "large.pdf", nullptr, PDF_SIG_OK, PDF_SIG_KIND_PKCS7_WITH_PKCS7, PDF_SIG_KIND_TRAILING_PKCS7, 1 },
    { "forged trailing PKCS#7", "large-forged.pdf", nullptr, PDF_SIG_CHANGED, PDF_SIG_KIND_PKCS7_WITH_PKCS7, PDF_SIG_KIND_TRAILING_PKCS7, 1 },
    // Digest matches, signer not checkable: undecidable, never changed.
    { "Ed448 signer over SHAKE256, not supported", "ed448.pdf", nullptr, PDF_SIG_UNKNOWN, PDF_SIG_KIND_PKCS7, -1, 1 },
    { "document time stamp without its authority's certificate", "doc-ts-nocert.pdf", nullptr, PDF_SIG_UNKNOWN, PDF_SIG_KIND_PKCS7, -1, 1 },
};

// No root of the fixtures or the corpus is a trust anchor of the tests.
void expectNoChainValid(const pdf_signature_record* r)
{
    // A chain result of 0 is what these checks rule out. Each of the four results, including the
    // GM signer and maker chains, must be nonzero for every record.
    EXPECT_NE(r->signer_chain_result, 0);
    EXPECT_NE(r->tsa_chain_result, 0);
    EXPECT_NE(r->gm_signer_chain_result, 0);
    EXPECT_NE(r->gm_maker_chain_result, 0);
}

// The ASSERTs inside the loop return from the whole test, so the first row whose file fails to
// verify, or whose field is missing, ends the test and skips every row after it.
TEST(PdfVerify, RecordsOfFixtures)
{
    for (const RecordCase& t : kRecords) {
        SCOPED_TRACE(t.name);
        Verified v(kFixtures + "/" + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        // A null field name picks the first record, following the RecordCase convention.
        const pdf_signature_record* r = v.field(t.field);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->status, t.status);
        EXPECT_EQ(r->kind, t.kind);
        EXPECT_EQ(r->coverage_ok, t.coverage);
        // A missing nested record is compared as -1, so rows without nesting need no special case.
        EXPECT_EQ(r->nested ? r->nested->kind : -1, t.nestedKind);
        // The nested record, when there is one, must have no valid chain either.
        expectNoChainValid(r);
        if (r->nested)
            expectNoChainValid(r->nested);
    }
}

// Reads the layout and certificate facts of single fields, not their verdicts.
TEST(PdfVerify, FieldFacts)
{
    Verified v(kFixtures + "/mixed.pdf");
    ASSERT_EQ(v.rc, 0) << v.error;
    // count() includes unsigned fields: mixed.pdf yields four records, one per signature field,
    // whatever their status.
    ASSERT_EQ(v.count(), 4);
    const pdf_signature_record* good = v.field("good");
    ASSERT_NE(good, nullptr);
    // Pages are counted from 0.
    EXPECT_EQ(good->page, 0);
    EXPECT_EQ(good->locked, 1);
    // Only the first and last of the four rect values are checked.
    EXPECT_FLOAT_EQ(good->rect[0], 10);
    EXPECT_FLOAT_EQ(good->rect[3], 60);
    // The algorithm text keeps this exact spelling and case, so comparisons elsewhere must match
    // it byte for byte.
    EXPECT_STREQ(good->algorithm, "sha256WithrsaEncryption");
    EXPECT_NE(std::strstr(good->signer_chain_pem, "BEGIN CERTIFICATE"), nullptr);
    // An unsigned field reports locked 0, while the signed field 'good' reports 1.
    EXPECT_EQ(v.field("empty")->locked, 0);

    Verified kids(kFixtures + "/kids.pdf");
    ASSERT_NE(kids.field("child"), nullptr);
    EXPECT_EQ(kids.field("child")->page, 0) << "found through the page's /Annots";
}

// Each text field of the first record is compared as exact UTF-8 bytes. The escapes fix the
// expected bytes whatever the source encoding inside the PDF was.
TEST(PdfVerify, TextsAreUtf8)
{
    Verified v(kFixtures + "/rsa.pdf");
    ASSERT_NE(v.info.head, nullptr);
    EXPECT_STREQ(v.info.head->reason, "\xE5\xAE\xA1\xE6\xA0\xB8 OK"); // UTF-16BE source
    EXPECT_STREQ(v.info.head->location, "Desk \xE2\x80\xA2 1"); // PDFDocEncoding bullet
    // ASCII texts pass through unchanged.
    EXPECT_STREQ(v.info.head->contact_info, "test@example.org");
    EXPECT_STREQ(v.info.head->field_name, "Signature1");
}

// A signature that cannot be verified says why; one that can says nothing.
TEST(PdfVerify, UnverifiedReasons)
{
    // Reasons are compared with EXPECT_STREQ, so a verified signature must give an empty string,
    // not a null pointer.
    struct {
        const char* name;
        const char* file;
        const char* field;
        const char* reason;
    } const kTests[] = {
        { "verified", "rsa.pdf", nullptr, "" },
        { "Ed25519 signer", "ed25519.pdf", nullptr, "the signature algorithm is not supported" },
        { "adbe.pkcs7.sha1", "sha1.pdf", nullptr, "adbe.pkcs7.sha1 signatures are not supported" },
        { "signer named by subjectKeyIdentifier", "ski.pdf", nullptr, "the signature data cannot be decoded" },
        { "second signer without certificate", "rsa-two-nocert.pdf", nullptr, "the signer's certificate is not in the signature" },
        { "contents not a signature", "mixed.pdf", "broken", "the signature data cannot be decoded" },
        { "file repaired on opening", "changes-approval-repair.pdf", nullptr, "the file is damaged, so changes after signing cannot be judged" },
        // Digest matches, signer not checkable.
        { "Ed448 signer over SHAKE256", "ed448.pdf", nullptr, "the signature algorithm is not supported" },
        { "document time stamp without its authority's certificate", "doc-ts-nocert.pdf", nullptr, "the signer's certificate is not in the signature" },
        { "seal: forged maker signature", "seal-sig-forged-seal.pdf", nullptr, "the seal is not authentic: its maker's signature does not verify" },
        { "GM.0031: forged maker signature", "gm0031-gm-forged-seal.pdf", nullptr, "the seal is not authentic: its maker's signature does not verify" },
        { "seal: seal expired", "seal-sig-seal-expired.pdf", nullptr, "the seal was not valid at the signing time" },
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // rc is not asserted here. Only the presence of a record and its reason text are checked,
        // so a file repaired on opening still has to produce a record.
        Verified v(kFixtures + "/" + t.file);
        const pdf_signature_record* r = v.field(t.field);
        ASSERT_NE(r, nullptr);
        // The same text can stand for different faults: ski.pdf and the broken field of mixed.pdf
        // both give the decoding message.
        EXPECT_STREQ(r->unverified_reason, t.reason);
    }
}

// A seal's own faults, each with its reason: its period (the fixtures' seals
// were used on 2021-06-01; the "ended" ones ran until 2022-01-01), its
// maker's signature, its maker's certificate when it was made, its format.
TEST(PdfVerify, SealFaultResults)
{
    // Several seal faults share PDF_SIG_SEAL_CHECK_FAILED, and only reason_code tells expired, out
    // of period, not authentic and maker not valid apart. A seal that fails its constraints gets
    // the separate status PDF_SIG_SEAL_INVALID.
    const struct
    {
        const char* name;
        const char* file;
        int status;
        int reason;
    } kTests[] = {
        { "seal valid", "seal-sig-valid.pdf", PDF_SIG_OK, SEAL_REASON_NONE },
        { "seal expired since its use", "seal-sig-seal-ended.pdf", PDF_SIG_SEAL_CHECK_FAILED, SEAL_REASON_SEAL_EXPIRED },
        { "GM.0031 seal expired since its use", "gm0031-gm-seal-ended.pdf", PDF_SIG_SEAL_CHECK_FAILED, SEAL_REASON_SEAL_EXPIRED },
        { "seal used after its period", "seal-sig-seal-expired.pdf", PDF_SIG_SEAL_CHECK_FAILED, SEAL_REASON_SEAL_NOT_IN_PERIOD },
        { "seal: forged maker signature", "seal-sig-forged-seal.pdf", PDF_SIG_SEAL_CHECK_FAILED, SEAL_REASON_SEAL_NOT_AUTHENTIC },
        { "seal made before its maker's certificate was valid", "seal-sig-made-before-maker.pdf", PDF_SIG_SEAL_CHECK_FAILED,
          SEAL_REASON_MAKER_NOT_VALID_THEN },
        { "seal fails its constraints", "seal-sig-bad-esid.pdf", PDF_SIG_SEAL_INVALID, SEAL_REASON_SEAL_MALFORMED },
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kFixtures + "/" + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        // Each of these fixtures is checked through its first record.
        const pdf_signature_record* r = v.field(nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->status, t.status);
        EXPECT_EQ(r->reason_code, t.reason);
    }
}

// The check time is the genTime of a verified token of a trusted authority
// only (none is trusted here; see the chain tests); /M stays the signer's claim.
TEST(PdfVerify, TimeStampTimes)
{
    // ts_time stays 0 in all three rows, even where the token verifies, because no authority is
    // trusted.
    struct {
        const char* name;
        const char* file;
        int64_t tsTime;
    } const kTests[] = {
        { "verified token of an untrusted authority", "rsa-ts.pdf", 0 },
        { "token over other bytes", "rsa-ts-forged.pdf", 0 },
        { "no token", "rsa.pdf", 0 },
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kFixtures + "/" + t.file);
        ASSERT_NE(v.info.head, nullptr);
        // ts_time is compared as a whole value, so 0 means no trusted token dated the signature.
        EXPECT_EQ(v.info.head->ts_time, t.tsTime);
        EXPECT_EQ(v.info.head->sign_time, kClaimedTime);
    }
    // The token of rsa-ts.pdf is still parsed and exposed although it dates nothing: its length,
    // its algorithm and the authority's chain as PEM.
    Verified v(kFixtures + "/rsa-ts.pdf");
    EXPECT_GT(v.info.head->ts_token_len, 0);
    EXPECT_STREQ(v.info.head->ts_algorithm, "sha256WithrsaEncryption");
    EXPECT_NE(std::strstr(v.info.head->tsa_chain_pem, "BEGIN CERTIFICATE"), nullptr);
}

// The time stamp of the VRI entry in rsa-dss.pdf must come back as exactly 12 bytes with known
// content.
TEST(PdfVerify, VriTimeStampFoundOverDerLength)
{
    Verified v(kFixtures + "/rsa-dss.pdf");
    ASSERT_NE(v.info.head, nullptr);
    // The length is asserted first, so memcmp never reads past a shorter buffer.
    ASSERT_EQ(v.info.head->vri_ts_len, 12);
    EXPECT_EQ(std::memcmp(v.info.head->vri_ts, "vri-ts-bytes", 12), 0);
}

// The same seal facts are expected from a plain seal signature, a GM.0031 one, and a seal embedded
// in a PKCS#7.
TEST(PdfVerify, SealItems)
{
    struct {
        const char* name;
        const char* file;
        bool nested;
    } const kTests[] = {
        { "SESSignature", "seal-sig-valid.pdf", false },
        { "SESSignatureGM", "gm0031-gm-valid.pdf", false },
        { "embedded in a PKCS#7", "rsa-seal.pdf", true },
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kFixtures + "/" + t.file);
        ASSERT_NE(v.info.head, nullptr);
        // For the embedded case the seal facts live on the nested record, not on head.
        const pdf_signature_record* r = t.nested ? v.info.head->nested : v.info.head;
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->algorithm, "sm3Withsm2Encryption");
        // seal_name is a byte buffer. It is cast so it can be compared as a NUL-terminated string.
        EXPECT_STREQ(reinterpret_cast<const char*>(r->seal_name), "\xE6\xB5\x8B\xE8\xAF\x95\xE5\x8D\xB0\xE7\xAB\xA0");
        EXPECT_EQ(r->seal_picture_len, 8);
        // Only the order of the validity period is checked, not its bounds.
        EXPECT_GT(r->seal_valid_to, r->seal_valid_from);
        EXPECT_EQ(r->gm_sign_time, kGenTime);
        // Both the signer chain and the maker chain must be present as PEM.
        EXPECT_NE(std::strstr(r->gm_signer_chain_pem, "BEGIN CERTIFICATE"), nullptr);
        EXPECT_NE(std::strstr(r->gm_maker_chain_pem, "BEGIN CERTIFICATE"), nullptr);
    }
}

// Passing a reference record makes the verifier keep only the record whose contents equal the
// reference's contents.
TEST(PdfVerify, FindModeKeepsTheMatchingRecord)
{
    Verified all(kFixtures + "/rsa.pdf");
    ASSERT_NE(all.info.head, nullptr);
    // The reference starts zero-filled. It takes only contents and contents_len from the first
    // verification, and `all` stays in scope to the end, so that pointer remains valid through
    // both later calls.
    pdf_signature_record reference {};
    reference.contents = all.info.head->contents;
    reference.contents_len = all.info.head->contents_len;

    Verified found(kFixtures + "/rsa.pdf", &reference);
    ASSERT_NE(found.info.head, nullptr);
    // The kept record is a new one, not the caller's reference.
    EXPECT_NE(found.info.head, &reference);
    EXPECT_EQ(found.info.head->status, PDF_SIG_OK);

    // No signature in sm2.pdf has those contents, so the list stays empty.
    Verified missing(kFixtures + "/sm2.pdf", &reference);
    EXPECT_EQ(missing.info.head, nullptr);
}

// Each signature of a file signed 25 times continues the running digest
// from its gap start: the file is hashed at most twice over, not once per
// signature.
TEST(PdfVerify, ManySignaturesHashTheFileAtMostTwice)
{
    const std::string path = kFixtures + "/signed-25-times.pdf";
    // Opening at the end (std::ios::ate) lets tellg give the file size directly.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file);
    const int64_t size = static_cast<int64_t>(file.tellg());
    // The hashed-bytes count is cumulative, so only the difference across this one verification
    // counts.
    const int64_t before = pdf_signature_hashed_bytes();
    Verified v(path);
    const int64_t hashed = pdf_signature_hashed_bytes() - before;
    ASSERT_EQ(v.rc, 0) << v.error;
    int signatures = 0;
    for (const pdf_signature_record* r = v.info.head; r; r = r->next) {
        // Unsigned records are skipped so that exactly the 25 signatures are counted.
        if (r->status == PDF_SIG_NOT_SIGNED)
            continue; // the skeleton's empty field
        SCOPED_TRACE(r->field_name);
        signatures++;
        EXPECT_EQ(r->status, PDF_SIG_OK);
        EXPECT_EQ(r->coverage_ok, 1);
    }
    EXPECT_EQ(signatures, 25);
    // Each signature covers most of the file, so the total must exceed half of it. For example, a
    // 100000-byte file must hash more than 50000 bytes and at most 200000.
    EXPECT_GT(hashed, size / 2);
    EXPECT_LE(hashed, 2 * size);
}

// Every signature of that file but the last is followed by later
// revisions; their judgements share the current revision's map and each
// revision is mapped once: 24 signed revisions and the current one, not two
// maps per signature.
TEST(PdfVerify, ManySignaturesMapEachRevisionOnce)
{
    // The map count is cumulative, so only the difference around this verification is compared.
    const int before = pdf_revision_maps_built();
    Verified v(kFixtures + "/signed-25-times.pdf");
    const int built = pdf_revision_maps_built() - before;
    ASSERT_EQ(v.rc, 0) << v.error;
    int signatures = 0;
    for (const pdf_signature_record* r = v.info.head; r; r = r->next) {
        if (r->status == PDF_SIG_NOT_SIGNED)
            continue;
        SCOPED_TRACE(r->field_name);
        signatures++;
        EXPECT_EQ(r->status, PDF_SIG_OK);
        // A signature followed by another record must report a later form change, and the last one
        // must report none.
        EXPECT_EQ(r->later_change, r->next ? PDF_LATER_FORM : PDF_LATER_NONE);
        // No change list is kept for these signatures, even where later_change is PDF_LATER_FORM.
        EXPECT_EQ(r->changes, nullptr);
    }
    EXPECT_EQ(signatures, 25);
    // One map per revision means no signature builds a second copy of the current revision's map.
    EXPECT_EQ(built, 25);
}

// The 25 signatures share one signer and its chain: the chain is read once
// for the whole check, not again for each signature and each pass.
TEST(PdfVerify, ManySignaturesReadTheirChainOnce)
{
    // The certificate-source count is cumulative. A difference of 1 means the shared chain was
    // read once across all 25 signatures.
    const long before = cert_sources_read();
    Verified v(kFixtures + "/signed-25-times.pdf");
    const long read = cert_sources_read() - before;
    ASSERT_EQ(v.rc, 0) << v.error;
    ASSERT_NE(v.info.head, nullptr);
    EXPECT_EQ(read, 1);
}

// An engine whose context has locks, as the program's has: its clones let
// the verifier check many fields on several threads at once.
class LockedEngine {
public:
    // The lock table passes `this` as the user pointer that MuPDF hands back to lock and unlock.
    // The object must therefore not move, and declaring the copy operations deleted also
    // suppresses moves.
    LockedEngine()
    {
        fz_locks_context locks = {this, lock, unlock};
        // FZ_STORE_UNLIMITED leaves the resource store without a size limit. A null allocator
        // selects MuPDF's default one.
        ctx = fz_new_context(nullptr, &locks, FZ_STORE_UNLIMITED);
        // Warnings are routed to PdfTest::quiet, as for the shared engine.
        fz_set_warning_callback(ctx, PdfTest::quiet, nullptr);
    }
    ~LockedEngine() { fz_drop_context(ctx); }
    LockedEngine(const LockedEngine&) = delete;
    LockedEngine& operator=(const LockedEngine&) = delete;
    fz_context* ctx = nullptr;

private:
    // i is a MuPDF lock number below FZ_LOCK_MAX. Each number has its own mutex, so unrelated
    // locks never block each other.
    static void lock(void* self, int i) { static_cast<LockedEngine*>(self)->m_locks[i].lock(); }
    static void unlock(void* self, int i) { static_cast<LockedEngine*>(self)->m_locks[i].unlock(); }
    // One mutex per MuPDF lock number, indexed by the i passed to lock and unlock.
    std::mutex m_locks[FZ_LOCK_MAX];
};

// Flattens a change list into one string, so two lists, order included, compare with a single
// EXPECT_EQ. For example, change 12 with what "x", violation 1, kind 2 and page 0 gives "12 x 1 2
// 0; ". An empty list gives "".
std::string changesText(const pdf_signature_change* change)
{
    std::string text;
    for (; change; change = change->next)
        text += std::to_string(change->num) + " " + change->what + " " + std::to_string(change->violation) + " "
                + std::to_string(change->change_kind) + " " + std::to_string(change->page) + "; ";
    return text;
}

// Takes exactly len bytes, so the PEM needs no terminating NUL. A null text gives "", so two
// absent chains compare equal.
std::string pem(const char* text, int len)
{
    return text ? std::string(text, static_cast<size_t>(len)) : std::string();
}

// Everything the program reads from a record, by field.
void expectSameRecords(const Verified& one, const Verified& other)
{
    // Walks both lists in step. The loop stops at the shorter list, and the null checks after it
    // catch lists of different lengths.
    const pdf_signature_record* a = one.info.head;
    const pdf_signature_record* b = other.info.head;
    for (; a && b; a = a->next, b = b->next) {
        SCOPED_TRACE(a->field_name);
        EXPECT_STREQ(a->field_name, b->field_name);
        EXPECT_EQ(a->status, b->status);
        EXPECT_EQ(a->reason_code, b->reason_code);
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_EQ(a->coverage_ok, b->coverage_ok);
        EXPECT_EQ(a->later_change, b->later_change);
        EXPECT_EQ(changesText(a->changes), changesText(b->changes));
        EXPECT_EQ(a->page, b->page);
        EXPECT_EQ(a->certified, b->certified);
        EXPECT_EQ(a->signer_chain_result, b->signer_chain_result);
        EXPECT_EQ(a->signer_online_result, b->signer_online_result);
        EXPECT_EQ(a->tsa_chain_result, b->tsa_chain_result);
        EXPECT_EQ(a->ts_time, b->ts_time);
        EXPECT_EQ(a->sign_time, b->sign_time);
        EXPECT_EQ(a->online_skipped, b->online_skipped);
        EXPECT_EQ(pem(a->signer_chain_pem, a->signer_chain_pem_len), pem(b->signer_chain_pem, b->signer_chain_pem_len));
        EXPECT_EQ(a->contents_len, b->contents_len);
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    // Fields the verifier skipped are compared as a count, not record by record.
    EXPECT_EQ(one.info.unchecked_fields, other.info.unchecked_fields);
}

// The 25-times signed file, then the same with its page rotated in a last
// revision, which changes what every signature covered.
std::string rotatedCopy(const std::string& folder)
{
    // Writes an incremental update that sets /Rotate 90 on the first page. The signed bytes stay
    // as they were and a new revision follows them. Any MuPDF error gives an empty string.
    const std::string out = folder + "/signed-25-times-rotated.pdf";
    fz_context* ctx = engine().ctx;
    pdf_document* doc = nullptr;
    bool written = false;
    // fz_var keeps doc and written valid across the longjmp that fz_try and fz_catch use.
    fz_var(doc);
    fz_var(written);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, (kFixtures + "/signed-25-times.pdf").c_str());
        pdf_dict_put_int(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Rotate), 90);
        pdf_write_options options = pdf_default_write_options;
        options.do_incremental = 1;
        pdf_save_document(ctx, doc, out.c_str(), &options);
        written = true;
    }
    // The document is dropped on success and on error alike.
    fz_always(ctx)
        pdf_drop_document(ctx, doc);
    // Any error, including one during saving, makes the function return an empty string.
    fz_catch(ctx)
        written = false;
    return written ? out : std::string();
}

// Checked on several threads (a context with locks) or on the calling one
// alone, the 25 signatures give the same records in the same order, with
// and without a later forbidden change; each thread maps the current
// revision and the signed revisions it takes, reads the chain once and
// carries its own running digest.
TEST(PdfVerify, ManySignaturesCheckedAtOnceGiveTheSameRecords)
{
    // mkdtemp rewrites the X characters in place, so folder must be a writable array, not a
    // literal pointer.
    char folder[] = "/tmp/pdf-verify-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string rotated = rotatedCopy(folder);
    ASSERT_FALSE(rotated.empty());
    // The verification in `atOnce` runs on this locked context. The reference verification `alone`
    // uses the shared engine.
    LockedEngine locked;
    ASSERT_NE(locked.ctx, nullptr);
    const std::string path = kFixtures + "/signed-25-times.pdf";
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file);
    const int64_t size = static_cast<int64_t>(file.tellg());
    // Used only as a bound in the cost expectations below.
    constexpr int kThreads = 4;

    // The same checks run on the unchanged file and on the rotated copy.
    for (const std::string& pdf : {path, rotated}) {
        SCOPED_TRACE(pdf);
        Verified alone(pdf);
        // The counters are read after `alone` has finished, so the differences measure only the
        // multi-threaded check.
        const int helpedBefore = pdf_verify_fields_helped();
        const int mapsBefore = pdf_revision_maps_built();
        const long chainsBefore = cert_sources_read();
        const int64_t hashedBefore = pdf_signature_hashed_bytes();
        Verified atOnce(pdf, nullptr, locked.ctx);
        ASSERT_EQ(alone.rc, 0) << alone.error;
        ASSERT_EQ(atOnce.rc, 0) << atOnce.error;
        // At least one field was checked with help from another thread.
        EXPECT_GT(pdf_verify_fields_helped() - helpedBefore, 0);
        // Fewer than 25 + 4 = 29 maps: on top of the signed revisions, each thread may map the
        // current revision once.
        EXPECT_LT(pdf_revision_maps_built() - mapsBefore, 25 + kThreads);
        EXPECT_LE(cert_sources_read() - chainsBefore, kThreads);
        // Each thread may hash the file twice, with 4096 bytes of slack per pass: at most 2 * 4 *
        // (size + 4096) bytes.
        EXPECT_LE(pdf_signature_hashed_bytes() - hashedBefore, 2 * kThreads * (size + 4096));
        // 26 records: the 25 signatures and the skeleton's unsigned field.
        EXPECT_EQ(atOnce.count(), 26);
        expectSameRecords(alone, atOnce);
    }
    // In the rotated copy, every record is either unsigned or PDF_SIG_CHANGED: the new rotation
    // changes what each signature covered.
    const Verified changed(rotated, nullptr, locked.ctx);
    for (const pdf_signature_record* r = changed.info.head; r; r = r->next) {
        SCOPED_TRACE(r->field_name);
        EXPECT_TRUE(r->status == PDF_SIG_NOT_SIGNED || r->status == PDF_SIG_CHANGED);
    }
    // The copy is removed first, because rmdir only removes an empty folder.
    std::remove(rotated.c_str());
    rmdir(folder);
}

struct CorpusCase {
    const char* name;
    const char* file;
    int records;
    // kCorpus is joined to the file name without a separator, unlike kFixtures, which takes "/".
    int status; // of the first record
    int coverage;
};

// Each row checks the record count, then the status and coverage of the first record only.
TEST(PdfVerify, CorpusCoverage)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    // base.pdf holds a /Contents of zeros only: nothing to verify, though its range is sound.
    // The ranges of the others leave bytes out; a signature sound over them is still reported uncovered.
    // The corpus time stamps come from authorities the program does not trust.
    const CorpusCase kTests[] = {
        { "sound range, empty signature", "coverage-anomalies/base.pdf", 1, PDF_SIG_UNKNOWN, 1 },
        { "one range", "coverage-anomalies/one-byterange.pdf", 1, PDF_SIG_OK, 0 },
        { "gap larger than /Contents", "coverage-anomalies/signature-gap-too-big.pdf", 1, PDF_SIG_UNKNOWN, 0 },
        { "tail of the revision uncovered", "coverage-anomalies/tail-uncovered.pdf", 1, PDF_SIG_OK, 0 },
        { "ranges out of order", "coverage-anomalies/weird-byterange.pdf", 1, PDF_SIG_UNKNOWN, 0 },
        { "two signatures in two revisions", "minimal-signed-twice-both-created.pdf", 2, PDF_SIG_TIMESTAMP_INVALID, 1 },
        { "no signed attributes", "sig-no-signed-attrs.pdf", 1, PDF_SIG_OK, 1 },
        { "form filled after signing", "form-update-override-appearance-stream.pdf", 2, PDF_SIG_OK, 1 },
        { "signature and document time stamp", "pades-lta-dss-indirect-arrs-test.pdf", 2, PDF_SIG_TIMESTAMP_INVALID, 1 },
    };
    for (const CorpusCase& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(kCorpus + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        ASSERT_EQ(v.count(), t.records);
        // Only the first record is compared. The second record of the two-record files is checked
        // in CorpusFacts.
        EXPECT_EQ(v.info.head->status, t.status);
        EXPECT_EQ(v.info.head->coverage_ok, t.coverage);
        expectNoChainValid(v.info.head);
    }
}

TEST(PdfVerify, CorpusFacts)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    // Both signatures of this file give PDF_SIG_TIMESTAMP_INVALID with full coverage.
    Verified twice(kCorpus + "minimal-signed-twice-both-created.pdf");
    ASSERT_EQ(twice.count(), 2);
    EXPECT_EQ(twice.info.head->next->status, PDF_SIG_TIMESTAMP_INVALID);
    EXPECT_EQ(twice.info.head->next->coverage_ok, 1);

    // The document time stamp verifies over the ranges; its authority is not
    // trusted, so its genTime dates nothing.
    Verified pades(kCorpus + "pades-lta-dss-indirect-arrs-test.pdf");
    ASSERT_EQ(pades.count(), 2);
    // The second record is the document time stamp. Its status is PDF_SIG_OK, yet ts_time stays 0.
    EXPECT_EQ(pades.info.head->next->status, PDF_SIG_OK);
    EXPECT_EQ(pades.info.head->next->ts_time, 0);

    Verified certified(kCorpus + "certified-with-indirect-refs-in-dir.pdf");
    ASSERT_NE(certified.info.head, nullptr);
    // certified is read for a file whose references sit indirectly in its dictionaries.
    EXPECT_EQ(certified.info.head->certified, 1);
    EXPECT_EQ(certified.info.head->status, PDF_SIG_OK);
}

// A file encrypted for certificate holders fails as a whole: rc -1, a fixed message and no
// records. encrypt_kind is still set, so a caller can tell why.
TEST(PdfVerify, CertificateEncryptedWithoutTheKeyGivesClearMessage)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    for (const char* file : { "minimal-pubkey-aes256.pdf", "minimal-pubkey-rc4.pdf" }) {
        SCOPED_TRACE(file);
        Verified v(kCorpus + file);
        EXPECT_EQ(v.rc, -1);
        EXPECT_EQ(v.error, "not found useful recipient");
        EXPECT_EQ(v.info.encrypt_kind, PDF_ENCRYPTED_CERTIFICATE);
        EXPECT_EQ(v.info.head, nullptr);
    }
}

std::string writeTemp(const std::string& name, const std::string& data)
{
    // Uses TMPDIR when set, otherwise the current folder. A file with the same name is overwritten
    // each time.
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : ".") + "/" + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

// Reads the whole fixture. A missing file gives an empty string.
std::string readFixture(const std::string& name)
{
    std::ifstream in(kFixtures + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PKCS#7 signed data in signed data, 'depth' levels deep.
DeepNesting::Bytes nestedPkcs7(int depth)
{
    // Both identifiers start with these bytes and differ only in the one byte appended to each
    // below.
    const DeepNesting::Bytes pkcs7 { 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07 };
    DeepNesting::Bytes signedOid = pkcs7, dataOid = pkcs7;
    signedOid.push_back(0x02);
    dataOid.push_back(0x01);
    // DeepNesting::signedData builds the depth levels from the two identifiers.
    return DeepNesting::signedData(depth, signedOid, dataOid);
}

// The PDF with the hex string of its first /Contents replaced by the bytes.
std::string withContents(const std::string& pdf, const DeepNesting::Bytes& bytes)
{
    // Each byte becomes two lowercase digits, high nibble first: 0x2a gives "2a".
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0f];
    }
    // 11 is the length of "/Contents <", so open is the first hex digit, and everything up to the
    // next '>' is replaced. The new string may differ in length, so the result need not match the
    // file's byte range.
    const size_t open = pdf.find("/Contents <") + 11;
    return pdf.substr(0, open) + hex + pdf.substr(pdf.find('>', open));
}

// The range may leave out a /Contents string written with white space
// between its digits (a stray byte in the gap is not left out); the last
// four padding digits of the signature are replaced, so its bytes stay.
TEST(PdfVerify, ContentsGapMayHoldWhiteSpace)
{
    const std::string signedPdf = readFixture("rsa.pdf");
    const size_t close = signedPdf.find('>', signedPdf.find("/Contents <"));
    // The four digits before '>' must be padding zeros. Replacing them leaves every signature byte
    // intact.
    ASSERT_EQ(signedPdf.substr(close - 4, 4), "0000");
    const struct {
        const char* name;
        const char* padding;
        int coverage;
    } kTests[] = {
        { "line breaks and spaces", "\r\n \n", 1 },
        { "a stray byte", "0 x ", 0 },
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Four characters replace four, so every offset and the byte range stay where they were.
        const std::string edited = signedPdf.substr(0, close - 4) + t.padding + signedPdf.substr(close);
        Verified v(writeTemp("gap.pdf", edited));
        ASSERT_EQ(v.rc, 0) << v.error;
        ASSERT_NE(v.info.head, nullptr);
        EXPECT_EQ(v.info.head->coverage_ok, t.coverage);
        // Only a covered signature must verify. For the stray byte, coverage alone is checked.
        if (t.coverage) {
            EXPECT_EQ(v.info.head->status, PDF_SIG_OK);
        }
    }
}

TEST(PdfVerify, MalformedInputIsAnErrorNotACrash)
{
    const std::string signedPdf = readFixture("rsa.pdf");
    struct {
        const char* name;
        std::string data;
    } const kTests[] = {
        { "empty file", "" },
        { "not a PDF", "this is not a PDF document at all" },
        { "truncated signed PDF", signedPdf.substr(0, signedPdf.size() / 3) },
        { "signed data nested 10000 deep as the signature", withContents(signedPdf, nestedPkcs7(10000)) },
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(writeTemp("malformed.pdf", t.data));
        // Failure is allowed but must carry a message. Success is allowed too, as long as no
        // record claims PDF_SIG_OK.
        if (v.rc != 0) {
            EXPECT_FALSE(v.error.empty());
        }
        for (const pdf_signature_record* r = v.info.head; r; r = r->next)
            EXPECT_NE(r->status, PDF_SIG_OK);
    }
    // A path that does not exist gives rc -1.
    Verified missing(kFixtures + "/no-such-file.pdf");
    EXPECT_EQ(missing.rc, -1);
}

TEST(PdfVerify, NullArgumentsAreRefused)
{
    pdf_info info {};
    char message[128];
    // A null path and a null info are each refused with -1 and the same message, written into the
    // caller's buffer.
    EXPECT_EQ(verify_call(engine().ctx, nullptr, &info, message, sizeof message), -1);
    EXPECT_STREQ(message, "verify pdf, param invalid");
    EXPECT_EQ(verify_call(engine().ctx, "x.pdf", nullptr, message, sizeof message), -1);
    EXPECT_STREQ(message, "verify pdf, param invalid");
}

} // namespace
