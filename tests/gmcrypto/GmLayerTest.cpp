// The GM layer over OpenSSL 3: objects, GM content types, SM2 signer infos,
// time-stamp tokens, GM PKCS#12, and SM2-signed certificates, CRLs and OCSP.

#include "DerElement.h"
#include "PkiFiles.h"
#include "gm_crypto.h"
#include "../DeepNesting.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using GmCrypto::Owned;
using GmCrypto::OwnedBytes;
using PkiFiles::Bytes;

namespace {

// The signature tests check the fixtures' signatures against these bytes; callers copy sizeof
// kContent - 1 bytes so the terminating NUL is not hashed.
const char kContent[] = "NimbraTool signed content";
// A fixed verification time for the chain checks, so their results do not depend on the clock;
// VerifyAtTime expects both the SM2 and RSA chains to be valid at it.
const time_t kIn2030 = PkiFiles::utc("20300101000000");

// Runs gm_retype_content_info in the given direction and copies its output into a Bytes. The
// library buffer goes to OwnedBytes before the copy, so it is released on both return paths. A
// null output gives an empty result, while *status still reports the outcome.
Bytes retype(const Bytes& der, gm_direction direction, gm_retype_status* status)
{
    unsigned char* out = nullptr;
    size_t len = 0;
    *status = gm_retype_content_info(der.data(), der.size(), direction, &out, &len);
    OwnedBytes owner(out);
    return out ? Bytes(out, out + len) : Bytes();
}

// Decodes a fixture with gm_d2i_pkcs7, which these tests use for both GM and plain PKCS#7 files;
// no status pointer is passed, so callers learn only whether a PKCS7 came back.
Owned<PKCS7> loadPkcs7(const std::string& name)
{
    const Bytes der = PkiFiles::read(name);
    return Owned<PKCS7>(gm_d2i_pkcs7(der.data(), der.size(), nullptr));
}

// Hashes the content with the digest the signer info names, in the form gm_pkcs7_signer_verify
// receives it. The buffer starts at EVP_MAX_MD_SIZE and is cut to the length EVP_Digest reports,
// e.g. 32 bytes for SM3. An unknown digest or a failed hash yields an empty vector, which callers
// then pass on as a zero-length digest.
Bytes contentDigest(const PKCS7_SIGNER_INFO* si, const Bytes& content)
{
    const EVP_MD* md = gm_signer_digest(si);
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (!md || EVP_Digest(content.data(), content.size(), digest.data(), &len, md, nullptr) != 1)
        return {};
    digest.resize(len);
    return digest;
}

// Returns the first size bytes of a fixture, to build truncated inputs; a file shorter than size
// would be padded with zero bytes instead.
Bytes head(const char* name, size_t size)
{
    Bytes der = PkiFiles::read(name);
    der.resize(size);
    return der;
}

// Takes index 0 of the signer-info stack; sk_value returns null when there is no signer, which
// Verify guards with ASSERT_NE.
PKCS7_SIGNER_INFO* firstSigner(PKCS7* p7)
{
    return sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
}

// Returns the full DER encoding (tag, length and value) of the identifier registered for a GM
// object, so it can be spliced into hand-built structures; an empty vector means the encoding
// failed.
Bytes oidOf(gm_object object)
{
    unsigned char* der = nullptr;
    const int n = i2d_ASN1_OBJECT(OBJ_nid2obj(gm_object_nid(object)), &der);
    OwnedBytes owner(der);
    return n > 0 ? Bytes(der, der + n) : Bytes();
}

// A ContentInfo { gm-pkcs7-keyAgreementInfo, [0] { OCTET STRING } }.
Bytes keyAgreementInfo()
{
    // The OID element is already complete DER, so the [0] element is appended to it and both
    // together become the SEQUENCE body.
    Bytes oid = oidOf(GM_PKCS7_KEY_AGREEMENT_INFO);
    Bytes octets;
    // Tag 0x04 is OCTET STRING; its three bytes only make the structure well formed, and
    // ContentTypes expects the whole ContentInfo to be reported GM_RETYPE_UNSUPPORTED.
    GmCrypto::DerElement::append(octets, 0x04, {1, 2, 3});
    Bytes explicitContent;
    // 0xa0 is the constructed context tag [0] that explicitly wraps ContentInfo content.
    GmCrypto::DerElement::append(explicitContent, 0xa0, octets);
    oid.insert(oid.end(), explicitContent.begin(), explicitContent.end());
    Bytes info;
    GmCrypto::DerElement::append(info, 0x30, oid);
    return info;
}

// GM signed data whose content is GM signed data, 'depth' levels deep.
Bytes nestedSignedData(int depth)
{
    // Each level carries the GM signed-data identifier and the innermost content carries GM data;
    // ContentTypes expects 32 levels to be retyped and 33 or more to be refused as too deep.
    return DeepNesting::signedData(depth, oidOf(GM_PKCS7_SIGNED_DATA), oidOf(GM_PKCS7_DATA));
}

// PFX { version 3, authSafe } around the given authenticated safe.
Bytes pfxAround(const Bytes& authSafe)
{
    // DER INTEGER 3 (tag 0x02, length 1, value 3); the auth safe follows as given, and no macData
    // is appended.
    Bytes fields{0x02, 0x01, 0x03};
    fields.insert(fields.end(), authSafe.begin(), authSafe.end());
    Bytes pfx;
    GmCrypto::DerElement::append(pfx, 0x30, fields);
    return pfx;
}

// TimeStampResp { status { granted }, token } around the given token.
Bytes responseAround(const Bytes& token)
{
    // PKIStatusInfo as a SEQUENCE of length 3 holding INTEGER 0, the value time-stamp responses
    // use for granted; the token follows as the response's second field.
    Bytes fields{0x30, 0x03, 0x02, 0x01, 0x00};
    fields.insert(fields.end(), token.begin(), token.end());
    Bytes response;
    GmCrypto::DerElement::append(response, 0x30, fields);
    return response;
}

// Every spelling of SM2-with-SM3 must resolve to OpenSSL's one NID, and OpenSSL's
// signature-algorithm table must link that NID to SM3 and SM2 in both directions.
TEST(GmObjects, NamesOfSm2WithSm3)
{
    // No other test in this file calls gm_crypto_init; if the assertion fails, this test stops
    // before any lookup.
    ASSERT_EQ(gm_crypto_init(), 1);
    const char* const kNames[] = {"sm3Withsm2Encryption", "SM2-SM3", "1.2.156.10197.1.501", "SM2-with-SM3"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(gm_txt2nid(name), NID_SM2_with_SM3);
    }
    int digest = 0, key = 0, signature = 0;
    // Checks the mapping from the combined NID to its digest and key NIDs first, then from that
    // pair back to the combined NID.
    ASSERT_EQ(OBJ_find_sigid_algs(NID_SM2_with_SM3, &digest, &key), 1);
    EXPECT_EQ(digest, NID_sm3);
    EXPECT_EQ(key, NID_sm2);
    ASSERT_EQ(OBJ_find_sigid_by_algs(&signature, NID_sm3, NID_sm2), 1);
    EXPECT_EQ(signature, NID_SM2_with_SM3);
}

// Each GM object must resolve to one NID from both its dotted identifier and its short name, and
// OpenSSL must give exactly that short name back for the NID.
TEST(GmObjects, RegisteredByIdentifierAndName)
{
    struct {
        gm_object object;
        const char* oid;
        const char* shortName;
    } const kTests[] = {
        {GM_PKCS7_DATA, "1.2.156.10197.6.1.4.2.1", "gm-pkcs7-data"},
        {GM_PKCS7_SIGNED_DATA, "1.2.156.10197.6.1.4.2.2", "gm-pkcs7-signedData"},
        {GM_PKCS7_ENVELOPED_DATA, "1.2.156.10197.6.1.4.2.3", "gm-pkcs7-envelopedData"},
        {GM_PKCS7_SIGNED_AND_ENVELOPED_DATA, "1.2.156.10197.6.1.4.2.4", "gm-pkcs7-signedAndEnvelopedData"},
        {GM_PKCS7_ENCRYPTED_DATA, "1.2.156.10197.6.1.4.2.5", "gm-pkcs7-encryptedData"},
        {GM_PKCS7_KEY_AGREEMENT_INFO, "1.2.156.10197.6.1.4.2.6", "gm-pkcs7-keyAgreementInfo"},
        {GM_ATTR_EMBEDDED_SEAL, "1.2.156.163852.2.2.1", "embedgmsig"},
        {GM_ATTR_TIME_STAMP, "1.2.156.163852.2.2.2", "gmtssig"},
        {GM_ATTR_CERT_REVOCATION, "1.2.840.113583.1.1.8", "pdfcertrevoke"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.shortName);
        const int nid = gm_object_nid(t.object);
        // Stops the row here, because a lookup of unknown text would also give NID_undef and the
        // equality checks below would then pass.
        ASSERT_NE(nid, NID_undef);
        EXPECT_EQ(gm_txt2nid(t.oid), nid);
        EXPECT_EQ(gm_txt2nid(t.shortName), nid);
        EXPECT_STREQ(OBJ_nid2sn(nid), t.shortName);
    }
    // GM_OBJECT_COUNT is expected to map to NID_undef, not to a registered object.
    EXPECT_EQ(gm_object_nid(GM_OBJECT_COUNT), NID_undef);
}

// Each row must get the same status from the raw retype call and from gm_d2i_pkcs7. Depth 32 is
// the last accepted nesting: one more level already gives GM_RETYPE_TOO_DEEP, and so does 10000.
TEST(GmRetype, ContentTypes)
{
    struct {
        const char* name;
        Bytes der;
        gm_retype_status want;
    } const kTests[] = {
        {"gm signed data", PkiFiles::read("sm2-attrs.p7"), GM_RETYPE_CHANGED},
        {"gm time-stamp token", PkiFiles::read("sm2-tst.p7"), GM_RETYPE_CHANGED},
        {"gm pkcs12 is no content info", PkiFiles::read("sm2-gm.p12"), GM_RETYPE_MALFORMED},
        {"pkcs7 signed data", PkiFiles::read("rsa-attrs.p7"), GM_RETYPE_UNCHANGED},
        {"key agreement info", keyAgreementInfo(), GM_RETYPE_UNSUPPORTED},
        {"empty", Bytes(), GM_RETYPE_MALFORMED},
        {"truncated", head("sm2-attrs.p7", 40), GM_RETYPE_MALFORMED},
        {"not a sequence", Bytes{0x04, 0x01, 0x00}, GM_RETYPE_MALFORMED},
        {"signed data nested 32 deep", nestedSignedData(32), GM_RETYPE_CHANGED},
        {"signed data nested 33 deep", nestedSignedData(33), GM_RETYPE_TOO_DEEP},
        {"signed data nested 10000 deep", nestedSignedData(10000), GM_RETYPE_TOO_DEEP},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        gm_retype_status status;
        // The retyped bytes are discarded; only the status is compared.
        retype(t.der, GM_TO_PKCS7, &status);
        EXPECT_EQ(status, t.want);
        Owned<PKCS7> p7(gm_d2i_pkcs7(t.der.data(), t.der.size(), &status));
        EXPECT_EQ(status, t.want);
        // Only too-deep input is required to give null; a MALFORMED status can still come with a
        // decoded PKCS7, as BerInputGoesToOpenSsl shows.
        if (t.want == GM_RETYPE_TOO_DEEP) {
            EXPECT_EQ(p7, nullptr);
        }
    }
}

TEST(GmRetype, RoundTripKeepsEveryOtherByte)
{
    for (const char* name : {"sm2-attrs.p7", "sm2-noattrs.p7", "sm2-tst.p7"}) {
        SCOPED_TRACE(name);
        const Bytes gm = PkiFiles::read(name);
        gm_retype_status status;
        const Bytes pkcs7 = retype(gm, GM_TO_PKCS7, &status);
        ASSERT_EQ(status, GM_RETYPE_CHANGED);
        // Each of the two rewritten identifiers is one byte shorter in PKCS#7.
        EXPECT_LT(pkcs7.size(), gm.size());
        // Converting back must rebuild the original file byte for byte, so nothing but the
        // identifiers may differ between the two forms.
        EXPECT_EQ(retype(pkcs7, GM_FROM_PKCS7, &status), gm);
    }
}

// 64 zero bytes after the ContentInfo must neither change the status nor stop the signed data from
// decoding.
TEST(GmRetype, TrailingBytesAreIgnored)
{
    Bytes der = PkiFiles::read("sm2-attrs.p7");
    der.resize(der.size() + 64, 0);
    enum gm_retype_status status;
    Owned<PKCS7> p7(gm_d2i_pkcs7(der.data(), der.size(), &status));
    EXPECT_EQ(status, GM_RETYPE_CHANGED);
    ASSERT_TRUE(p7);
    EXPECT_TRUE(PKCS7_type_is_signed(p7.get()));
}

// The outer SEQUENCE of a DER structure in indefinite-length form.
Bytes indefiniteOuter(const Bytes& der)
{
    // Returns empty if the input does not start with a readable element.
    GmCrypto::DerElement outer;
    if (!outer.read(der.data(), der.size()))
        return {};
    // 0x30 0x80 opens a SEQUENCE of indefinite length, which DER forbids, and 0x00 0x00 closes it.
    // For example, a SEQUENCE of 300 content bytes with header 30 82 01 2c becomes 30 80, the same
    // 300 bytes, then 00 00, so the total length stays the same.
    Bytes ber{0x30, 0x80};
    ber.insert(ber.end(), outer.contents(), outer.end());
    ber.insert(ber.end(), {0x00, 0x00});
    return ber;
}

// The status is MALFORMED, yet a signed PKCS7 comes back, so callers must test the pointer rather
// than the status to know whether decoding succeeded.
TEST(GmRetype, BerInputGoesToOpenSsl)
{
    const Bytes ber = indefiniteOuter(PkiFiles::read("rsa-attrs.p7"));
    enum gm_retype_status status;
    Owned<PKCS7> p7(gm_d2i_pkcs7(ber.data(), ber.size(), &status));
    EXPECT_EQ(status, GM_RETYPE_MALFORMED);
    ASSERT_TRUE(p7);
    EXPECT_TRUE(PKCS7_type_is_signed(p7.get()));
}

// All three decoders must refuse prefixes of 0, 3, 6 … bytes of each fixture, all shorter than the
// file, whichever structure the fixture holds.
TEST(GmRetype, CutInputIsRefused)
{
    for (const char* name : {"sm2-attrs.p7", "sm2-tst.p7", "sm2-gm.p12"}) {
        SCOPED_TRACE(name);
        const Bytes der = PkiFiles::read(name);
        for (size_t size = 0; size < der.size(); size += 3) {
            EXPECT_EQ(Owned<PKCS7>(gm_d2i_pkcs7(der.data(), size, nullptr)), nullptr);
            EXPECT_EQ(Owned<TS_TST_INFO>(gm_ts_token_info(der.data(), size)), nullptr);
            EVP_PKEY* key = nullptr;
            X509* cert = nullptr;
            EXPECT_NE(gm_pkcs12_parse(der.data(), size, "test-pass", &key, &cert, nullptr), GM_PKCS12_OK);
        }
    }
    // The refusals must leave OpenSSL's error queue empty, so they are reported only through
    // return values.
    EXPECT_EQ(ERR_peek_error(), 0u);
}

// After retyping, the signed data's inner content must read as plain data, and its one signer must
// be found among its own certificates as sm2-leaf. The key-agreement ContentInfo must be refused
// with GM_RETYPE_UNSUPPORTED.
TEST(GmRetype, GmSignedDataHasSigners)
{
    Owned<PKCS7> p7 = loadPkcs7("sm2-attrs.p7");
    ASSERT_TRUE(p7);
    ASSERT_TRUE(PKCS7_type_is_signed(p7.get()));
    EXPECT_TRUE(PKCS7_type_is_data(p7->d.sign->contents));
    // With no extra certificates and flags 0, the signer is looked up in the PKCS7's own list; the
    // returned stack is freed with sk_X509_free only, which leaves its certificates to the PKCS7.
    STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
    ASSERT_EQ(sk_X509_num(signers), 1);
    EXPECT_EQ(X509_cmp(sk_X509_value(signers, 0), PkiFiles::cert("sm2-leaf").get()), 0);
    sk_X509_free(signers);

    const Bytes keyAgreement = keyAgreementInfo();
    enum gm_retype_status status;
    EXPECT_EQ(gm_d2i_pkcs7(keyAgreement.data(), keyAgreement.size(), &status), nullptr);
    EXPECT_EQ(status, GM_RETYPE_UNSUPPORTED);
}

// Says how a Verify row alters the loaded fixture or its content before the check.
enum class Change { None, WrongContent, Signature, DropCertificates };

// The expected results follow PKCS#7. With signed attributes, changed content no longer matches
// the messageDigest attribute, giving DIGEST_MISMATCH. Without them, the signature covers the
// content digest directly, so the same change shows as SIGNATURE_MISMATCH. A file naming SM3 but
// signed with an RSA key gives KEY_NOT_SM2.
TEST(GmSigner, Verify)
{
    struct {
        const char* name;
        const char* file;
        Change change;
        gm_signer_result want;
    } const kTests[] = {
        {"sm2 with signed attributes", "sm2-attrs.p7", Change::None, GM_SIGNER_VERIFIED},
        {"sm2 without signed attributes", "sm2-noattrs.p7", Change::None, GM_SIGNER_VERIFIED},
        {"rsa with signed attributes", "rsa-attrs.p7", Change::None, GM_SIGNER_VERIFIED},
        {"sm3 named with an rsa key", "rsa-named-sm3.p7", Change::None, GM_SIGNER_KEY_NOT_SM2},
        {"sm2 other content", "sm2-attrs.p7", Change::WrongContent, GM_SIGNER_DIGEST_MISMATCH},
        {"rsa other content", "rsa-attrs.p7", Change::WrongContent, GM_SIGNER_DIGEST_MISMATCH},
        {"sm2 without attributes, other content", "sm2-noattrs.p7", Change::WrongContent, GM_SIGNER_SIGNATURE_MISMATCH},
        {"sm2 signature changed", "sm2-attrs.p7", Change::Signature, GM_SIGNER_SIGNATURE_MISMATCH},
        {"rsa signature changed", "rsa-attrs.p7", Change::Signature, GM_SIGNER_SIGNATURE_MISMATCH},
        {"no signer certificate", "sm2-attrs.p7", Change::DropCertificates, GM_SIGNER_MISSING_CERTIFICATE},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Owned<PKCS7> p7 = loadPkcs7(t.file);
        ASSERT_TRUE(p7);
        PKCS7_SIGNER_INFO* si = firstSigner(p7.get());
        ASSERT_NE(si, nullptr);
        // Built without the terminating NUL, because the unchanged rows expect these bytes to
        // verify.
        Bytes content(kContent, kContent + sizeof kContent - 1);
        if (t.change == Change::WrongContent)
            content.back() ^= 1;
        if (t.change == Change::Signature)
            si->enc_digest->data[si->enc_digest->length / 2] ^= 1;
        if (t.change == Change::DropCertificates) {
            // Frees the certificates and their stack, then clears the pointer so the PKCS7's own
            // cleanup does not free them again.
            sk_X509_pop_free(p7->d.sign->cert, X509_free);
            p7->d.sign->cert = nullptr;
        }
        // Computed after the changes, so WrongContent rows pass the digest of the altered bytes.
        const Bytes digest = contentDigest(si, content);
        // A null third argument offers no certificates beyond those inside the PKCS7.
        EXPECT_EQ(gm_pkcs7_signer_verify(p7.get(), si, nullptr, digest.data(), digest.size()), t.want);
        // Even a refused signature must leave no error on OpenSSL's queue.
        EXPECT_EQ(ERR_peek_error(), 0u);
    }
}

// With the embedded certificates removed, the signer must be found in the list passed as the third
// argument; the leaf comes second there, after the intermediate, so the match is not by position.
TEST(GmSigner, CertificateFromExtraList)
{
    Owned<PKCS7> p7 = loadPkcs7("sm2-attrs.p7");
    ASSERT_TRUE(p7);
    sk_X509_pop_free(p7->d.sign->cert, X509_free);
    p7->d.sign->cert = nullptr;
    PKCS7_SIGNER_INFO* si = firstSigner(p7.get());
    const Bytes digest = contentDigest(si, Bytes(kContent, kContent + sizeof kContent - 1));
    auto extra = PkiFiles::certs({"sm2-inter", "sm2-leaf"});
    EXPECT_EQ(gm_pkcs7_signer_verify(p7.get(), si, extra.get(), digest.data(), digest.size()), GM_SIGNER_VERIFIED);
}

// gm_ts_token_info must pull the TSTInfo out of a GM time-stamp token, and must give null for an
// ordinary signed-data file whose content is not a TSTInfo.
TEST(GmTimeStamp, GmTokenYieldsItsInfo)
{
    const Bytes der = PkiFiles::read("sm2-tst.p7");
    Owned<TS_TST_INFO> info(gm_ts_token_info(der.data(), der.size()));
    ASSERT_TRUE(info);
    EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(info.get())), 42);
    const ASN1_GENERALIZEDTIME* when = TS_TST_INFO_get_time(info.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(when->data), when->length), "20240301120000Z");

    // The token's own signature covers the TSTInfo.
    Owned<PKCS7> token(gm_d2i_pkcs7(der.data(), der.size(), nullptr));
    ASSERT_TRUE(token);
    // The inner content type is not one PKCS7 decodes into a named member, so it sits in d.other
    // as an ASN1_TYPE whose OCTET STRING holds the TSTInfo DER.
    const ASN1_TYPE* wrapped = token->d.sign->contents->d.other;
    const Bytes tst(wrapped->value.octet_string->data, wrapped->value.octet_string->data + wrapped->value.octet_string->length);
    PKCS7_SIGNER_INFO* si = firstSigner(token.get());
    // The signer's digest is taken over those DER bytes, as for any encapsulated content.
    const Bytes digest = contentDigest(si, tst);
    EXPECT_EQ(gm_pkcs7_signer_verify(token.get(), si, nullptr, digest.data(), digest.size()), GM_SIGNER_VERIFIED);

    const Bytes data = PkiFiles::read("rsa-attrs.p7");
    EXPECT_EQ(gm_ts_token_info(data.data(), data.size()), nullptr);
}

// A response built around the GM token must decode with gm_d2i_ts_resp, expose the token's TSTInfo
// and verify, while the same bytes give stock OpenSSL no TSTInfo.
TEST(GmTimeStamp, WholeResponseWithGmTokenDecodesAndVerifies)
{
    const Bytes token = PkiFiles::read("sm2-tst.p7");
    const Bytes der = responseAround(token);
    Owned<TS_RESP> resp(gm_d2i_ts_resp(der.data(), der.size()));
    ASSERT_TRUE(resp);
    const TS_TST_INFO* info = TS_RESP_get_tst_info(resp.get());
    ASSERT_TRUE(info);
    EXPECT_EQ(ASN1_INTEGER_get(TS_TST_INFO_get_serial(info)), 42);
    EXPECT_EQ(gm_ts_resp_verify(resp.get(), nullptr), GM_SIGNER_VERIFIED);

    // A token whose signature covers other bytes does not verify.
    Bytes changed = token;
    // Serial 42 in DER is INTEGER tag 0x02, length 1, value 0x2a; the first such run in the token
    // is taken to be the serial.
    const Bytes serial = {0x02, 0x01, 0x2a};
    auto at = std::search(changed.begin(), changed.end(), serial.begin(), serial.end());
    ASSERT_NE(at, changed.end());
    // Makes the serial 43, so the TSTInfo differs from the one that was signed.
    at[2] = 0x2b;
    const Bytes changedDer = responseAround(changed);
    Owned<TS_RESP> changedResp(gm_d2i_ts_resp(changedDer.data(), changedDer.size()));
    ASSERT_TRUE(changedResp);
    // The expected result is a digest mismatch, not a signature error, since only the signed
    // content changed.
    EXPECT_EQ(gm_ts_resp_verify(changedResp.get(), nullptr), GM_SIGNER_DIGEST_MISMATCH);

    // Stock OpenSSL finds no TSTInfo in the GM token.
    const unsigned char* p = der.data();
    Owned<TS_RESP> stock(d2i_TS_RESP(nullptr, &p, static_cast<long>(der.size())));
    // Accepts both outcomes: the stock decoder refuses the response, or it decodes it with no
    // TSTInfo.
    EXPECT_TRUE(!stock || !TS_RESP_get_tst_info(stock.get()));
    // A 10-byte prefix of the response must be refused.
    EXPECT_EQ(gm_d2i_ts_resp(der.data(), 10), nullptr);
    // Clears errors the stock decoder may have queued, because other tests here expect an empty
    // queue.
    ERR_clear_error();
}

// OpenSSL 3.0 itself: an SM2 key read from a PKCS#12 is an SM2 key that
// signs with SM3 and the GM identifier, and equals its certificate's key.
TEST(GmKeys, Pkcs12Sm2KeySignsAndEqualsItsCertificateKey)
{
    const Bytes der = PkiFiles::read("sm2-gm.p12");
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    // No CA stack is asked for.
    ASSERT_EQ(gm_pkcs12_parse(der.data(), der.size(), "test-pass", &rawKey, &rawCert, nullptr), GM_PKCS12_OK);
    Owned<EVP_PKEY> key(rawKey);
    Owned<X509> cert(rawCert);
    ASSERT_TRUE(EVP_PKEY_is_a(key.get(), "SM2"));
    EXPECT_EQ(EVP_PKEY_eq(key.get(), X509_get0_pubkey(cert.get())), 1);

    const unsigned char message[] = "signed with a key from a PKCS#12";
    // Sets up signing or verifying with SM3, then sets the SM2 distinguishing identifier on the
    // key context that the init returns; that context belongs to md and is not freed here. Signer
    // and verifier both set GM_SM2_ID, because SM2 hashes the identifier into the signed value and
    // differing identifiers would not verify.
    auto digestContext = [](EVP_PKEY* k, bool sign, EVP_MD_CTX* md) {
        EVP_PKEY_CTX* pctx = nullptr;
        const int ready = sign ? EVP_DigestSignInit(md, &pctx, EVP_sm3(), nullptr, k)
                               : EVP_DigestVerifyInit(md, &pctx, EVP_sm3(), nullptr, k);
        return ready == 1 && EVP_PKEY_CTX_set1_id(pctx, GM_SM2_ID, GM_SM2_ID_LEN) == 1;
    };
    Owned<EVP_MD_CTX> signer(EVP_MD_CTX_new());
    ASSERT_TRUE(digestContext(key.get(), true, signer.get()));
    // Room for a DER-encoded SM2 signature, which is at most 72 bytes; EVP_DigestSign lowers
    // signatureLen to the length written.
    unsigned char signature[128];
    size_t signatureLen = sizeof signature;
    // sizeof message counts the terminating NUL; signing and verifying use the same length, so the
    // result is unaffected.
    ASSERT_EQ(EVP_DigestSign(signer.get(), signature, &signatureLen, message, sizeof message), 1);
    Owned<EVP_MD_CTX> verifier(EVP_MD_CTX_new());
    // Verifies with the certificate's public key rather than the parsed private key, which also
    // ties the two together.
    ASSERT_TRUE(digestContext(X509_get0_pubkey(cert.get()), false, verifier.get()));
    EXPECT_EQ(EVP_DigestVerify(verifier.get(), signature, signatureLen, message, sizeof message), 1);
    // Clears anything queued, because other tests here expect an empty queue.
    ERR_clear_error();
}

// A wrong password and an absent one must both fail the MAC check rather than report malformed
// input; a PFX whose auth safe is nested 10000 deep must be refused as MALFORMED.
TEST(GmPkcs12, GmSafes)
{
    struct {
        const char* name;
        Bytes der;
        const char* password;
        gm_pkcs12_status want;
    } const kTests[] = {
        {"right password", PkiFiles::read("sm2-gm.p12"), "test-pass", GM_PKCS12_OK},
        {"wrong password", PkiFiles::read("sm2-gm.p12"), "wrong", GM_PKCS12_MAC_FAILURE},
        {"no password", PkiFiles::read("sm2-gm.p12"), nullptr, GM_PKCS12_MAC_FAILURE},
        {"truncated", head("sm2-gm.p12", 100), "test-pass", GM_PKCS12_MALFORMED},
        {"not pkcs12", PkiFiles::read("sm2-leaf.der"), "test-pass", GM_PKCS12_MALFORMED},
        {"safe nested 10000 deep", pfxAround(nestedSignedData(10000)), "test-pass", GM_PKCS12_MALFORMED},
    };
    Owned<X509> leaf = PkiFiles::cert("sm2-leaf");
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EVP_PKEY* rawKey = nullptr;
        X509* rawCert = nullptr;
        STACK_OF(X509)* rawCa = nullptr;
        EXPECT_EQ(gm_pkcs12_parse(t.der.data(), t.der.size(), t.password, &rawKey, &rawCert, &rawCa), t.want);
        Owned<EVP_PKEY> key(rawKey);
        Owned<X509> cert(rawCert);
        Owned<STACK_OF(X509)> ca(rawCa);
        // Whatever a failed parse returned is already owned above, so skipping the checks still
        // frees it.
        if (t.want != GM_PKCS12_OK)
            continue;
        ASSERT_TRUE(key && cert);
        EXPECT_TRUE(EVP_PKEY_is_a(key.get(), "SM2"));
        EXPECT_EQ(X509_cmp(cert.get(), leaf.get()), 0);
        // Returns 1 only when the private key matches the certificate's public key.
        EXPECT_EQ(X509_check_private_key(cert.get(), key.get()), 1);
    }
    EXPECT_EQ(ERR_peek_error(), 0u);
}

// A plain RSA PKCS#12 whose outer SEQUENCE is rewritten in indefinite-length form must still parse
// with GM_PKCS12_OK.
TEST(GmPkcs12, BerPkcs12GoesToOpenSsl)
{
    Owned<X509> leaf = PkiFiles::cert("rsa-leaf");
    Owned<EVP_PKEY> key = PkiFiles::key("rsa-leaf");
    // Zero for the algorithm, iteration and key-type arguments selects PKCS12_create's defaults.
    Owned<PKCS12> plain(PKCS12_create("pw", nullptr, key.get(), leaf.get(), nullptr, 0, 0, 0, 0, 0));
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(plain.get(), &der);
    OwnedBytes owner(der);
    const Bytes ber = indefiniteOuter(Bytes(der, der + n));
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    EXPECT_EQ(gm_pkcs12_parse(ber.data(), ber.size(), "pw", &rawKey, &rawCert, nullptr), GM_PKCS12_OK);
    // Taken into ownership so the parsed key is freed, although only the certificate is checked.
    Owned<EVP_PKEY> parsedKey(rawKey);
    Owned<X509> parsedCert(rawCert);
    ASSERT_TRUE(parsedCert);
    EXPECT_EQ(X509_cmp(parsedCert.get(), leaf.get()), 0);
}

TEST(GmPkcs12, StockOpenSslRefusesGmSafes)
{
    auto p12 = PkiFiles::decode<PKCS12>("sm2-gm.p12", d2i_PKCS12);
    ASSERT_TRUE(p12);
    // A length of -1 means the password is NUL-terminated; plain PKCS12_verify_mac must not accept
    // the MAC on this GM safe.
    EXPECT_NE(PKCS12_verify_mac(p12.get(), "test-pass", -1), 1);
    ERR_clear_error();
}

// Each row builds a store from its anchors and an untrusted list, then checks gm_verify_chain's
// X509 verification code at a fixed time. When the SM2 root appears only in the untrusted list and
// the store holds another root, the expected code is SELF_SIGNED_CERT_IN_CHAIN; an intermediate
// may also come from the store.
TEST(GmChain, VerifyAtTime)
{
    struct {
        const char* name;
        const char* leaf;
        std::initializer_list<const char*> untrusted;
        std::initializer_list<const char*> anchors;
        time_t at;
        int want;
    } const kTests[] = {
        {"sm2 chain", "sm2-leaf", {"sm2-inter"}, {"sm2-root"}, kIn2030, X509_V_OK},
        {"rsa chain", "rsa-leaf", {"rsa-inter"}, {"rsa-root"}, kIn2030, X509_V_OK},
        {"sm2 intermediate from the store", "sm2-leaf", {}, {"sm2-root", "sm2-inter"}, kIn2030, X509_V_OK},
        {"sm2 root not trusted", "sm2-leaf", {"sm2-inter", "sm2-root"}, {"rsa-root"}, kIn2030, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN},
        {"sm2 intermediate missing", "sm2-leaf", {}, {"sm2-root"}, kIn2030, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {"sm2 after the end", "sm2-leaf", {"sm2-inter"}, {"sm2-root"}, PkiFiles::utc("20450101000001"), X509_V_ERR_CERT_HAS_EXPIRED},
        {"sm2 before the start", "sm2-leaf", {"sm2-inter"}, {"sm2-root"}, PkiFiles::utc("20191231235959"), X509_V_ERR_CERT_NOT_YET_VALID},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        auto anchors = PkiFiles::store(t.anchors);
        auto untrusted = PkiFiles::certs(t.untrusted);
        // The leaf certificate temporary lives until the end of this full expression, which is
        // long enough for the call.
        EXPECT_EQ(gm_verify_chain(anchors.get(), PkiFiles::cert(t.leaf).get(), untrusted.get(), t.at), t.want);
    }
}

// The same SM2 chain that gm_verify_chain accepts fails plain X509_verify_cert with a certificate
// signature error.
TEST(GmChain, StockOpenSslNeedsTheIdentifier)
{
    auto anchors = PkiFiles::store({"sm2-root"});
    auto untrusted = PkiFiles::certs({"sm2-inter"});
    Owned<X509> leaf = PkiFiles::cert("sm2-leaf");
    Owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
    ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), anchors.get(), leaf.get(), untrusted.get()), 1);
    // Uses the same fixed time that gm_verify_chain is given, so only the signature handling
    // differs.
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), kIn2030);
    EXPECT_NE(X509_verify_cert(ctx.get()), 1);
    EXPECT_EQ(X509_STORE_CTX_get_error(ctx.get()), X509_V_ERR_CERT_SIGNATURE_FAILURE);
    ERR_clear_error();
}

TEST(GmChain, RootSignatureRecheckedWithIdentifier)
{
    // The self-signed root comes from the store without an identifier.
    auto anchors = PkiFiles::store({"sm2-root"});
    // X509_V_FLAG_CHECK_SS_SIGNATURE adds a check of the trust anchor's own SM2 signature, which
    // gm_verify_chain must also pass.
    X509_STORE_set_flags(anchors.get(), X509_V_FLAG_CHECK_SS_SIGNATURE);
    auto untrusted = PkiFiles::certs({"sm2-inter"});
    EXPECT_EQ(gm_verify_chain(anchors.get(), PkiFiles::cert("sm2-leaf").get(), untrusted.get(), kIn2030), X509_V_OK);
}

TEST(GmChain, ChangedSm2SignatureFails)
{
    Bytes der = PkiFiles::read("sm2-leaf.der");
    // The signature value is a certificate's last field, so flipping a bit 5 bytes from the end
    // changes the signature while the DER still decodes.
    der[der.size() - 5] ^= 1;
    const unsigned char* p = der.data();
    Owned<X509> leaf(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ASSERT_TRUE(leaf);
    auto anchors = PkiFiles::store({"sm2-root"});
    auto untrusted = PkiFiles::certs({"sm2-inter"});
    EXPECT_EQ(gm_verify_chain(anchors.get(), leaf.get(), untrusted.get(), kIn2030), X509_V_ERR_CERT_SIGNATURE_FAILURE);
}

// gm_x509_set_sm2_id must return 1 and leave a distinguishing identifier on an SM2-signed
// certificate, and must return 0 and leave none on an RSA-signed one.
TEST(GmChain, IdentifierOnlyOnSm2SignedCertificates)
{
    struct {
        const char* name;
        int want;
    } const kTests[] = {{"sm2-leaf", 1}, {"rsa-leaf", 0}};
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Owned<X509> cert = PkiFiles::cert(t.name);
        EXPECT_EQ(gm_x509_set_sm2_id(cert.get()), t.want);
        EXPECT_EQ(X509_get0_distinguishing_id(cert.get()) != nullptr, t.want == 1);
    }
}

// gm_crl_verify must return 1 for the issuer's key and 0 for another key, a changed signature or a
// key of the other type; plain X509_CRL_verify is expected to reject the SM2 CRL.
TEST(GmCrl, Verify)
{
    struct {
        const char* name;
        const char* crl;
        const char* issuer;
        bool changeSignature;
        int want;
    } const kTests[] = {
        {"sm2 crl", "sm2-inter.crl", "sm2-inter", false, 1},
        {"sm2 crl, other key", "sm2-inter.crl", "sm2-root", false, 0},
        {"sm2 crl, changed signature", "sm2-inter.crl", "sm2-inter", true, 0},
        {"sm2 crl, rsa key", "sm2-inter.crl", "rsa-inter", false, 0},
        {"rsa crl", "rsa-inter.crl", "rsa-inter", false, 1},
        {"rsa crl, other key", "rsa-inter.crl", "rsa-root", false, 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Bytes der = PkiFiles::read(t.crl);
        // As with certificates, the signature is the CRL's last field, so this flips a bit inside
        // it.
        if (t.changeSignature)
            der[der.size() - 5] ^= 1;
        const unsigned char* p = der.data();
        Owned<X509_CRL> crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
        ASSERT_TRUE(crl);
        EXPECT_EQ(gm_crl_verify(crl.get(), X509_get0_pubkey(PkiFiles::cert(t.issuer).get())), t.want);
    }
    auto crl = PkiFiles::decode<X509_CRL>("sm2-inter.crl", d2i_X509_CRL);
    EXPECT_NE(X509_CRL_verify(crl.get(), X509_get0_pubkey(PkiFiles::cert("sm2-inter").get())), 1);
    // Clears what X509_CRL_verify queued, because other tests here expect an empty queue.
    ERR_clear_error();
}

// Decodes a full OCSP response and returns its basic response. The get1 accessor hands the caller
// its own reference, so the outer response can be freed here. Returns null when either step fails.
Owned<OCSP_BASICRESP> basicResponse(const Bytes& der)
{
    const unsigned char* p = der.data();
    Owned<OCSP_RESPONSE> response(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(der.size())));
    return Owned<OCSP_BASICRESP>(response ? OCSP_response_get1_basic(response.get()) : nullptr);
}

// A store holding nothing that finds the root on demand, by subject, in a
// hashed certificate folder (as the system CAs are found).
Owned<X509_STORE> onDemandStore(const char* root, const std::filesystem::path& folder)
{
    Owned<X509> cert = PkiFiles::cert(root);
    char name[16];
    // Names the file from the subject hash as eight hex digits plus ".0", the names the
    // hash-directory lookup searches. For example, hash 0x1a2b3c4d gives "1a2b3c4d.0", ten
    // characters, which fits the 16-byte buffer.
    std::snprintf(name, sizeof name, "%08lx.0", X509_NAME_hash_ex(X509_get_subject_name(cert.get()), nullptr, nullptr, nullptr));
    // Overwrites because rows share one folder and can copy the same root more than once.
    std::filesystem::copy_file(PkiFiles::path(std::string(root) + ".pem"), folder / name,
        std::filesystem::copy_options::overwrite_existing);
    Owned<X509_STORE> store(X509_STORE_new());
    X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
    // A null store on failure makes the caller's ASSERT_TRUE(anchors) stop the row.
    if (!lookup || X509_LOOKUP_add_dir(lookup, folder.c_str(), X509_FILETYPE_PEM) != 1)
        store.reset();
    return store;
}

TEST(GmOcsp, Verify)
{
    // mkdtemp replaces the trailing XXXXXX in place, which the non-const data() of std::string
    // allows.
    std::string folderName = (std::filesystem::temp_directory_path() / "gm-ocsp-anchors-XXXXXX").string();
    ASSERT_NE(mkdtemp(folderName.data()), nullptr);
    const std::filesystem::path folder(folderName);
    struct {
        const char* name;
        const char* response;
        const char* inter;
        const char* root;
        bool changeSignature;
        bool onDemand;
        int want;
    } const kTests[] = {
        {"sm2 response", "sm2-ocsp-resp.der", "sm2-inter", "sm2-root", false, false, 1},
        {"sm2 response, changed signature", "sm2-ocsp-resp.der", "sm2-inter", "sm2-root", true, false, 0},
        {"sm2 response, untrusted root", "sm2-ocsp-resp.der", "sm2-inter", "rsa-root", false, false, 0},
        {"rsa response", "rsa-ocsp-resp.der", "rsa-inter", "rsa-root", false, false, 1},
        {"rsa response, changed signature", "rsa-ocsp-resp.der", "rsa-inter", "rsa-root", true, false, 0},
        {"sm2 response, root found on demand", "sm2-ocsp-resp.der", "sm2-inter", "sm2-root", false, true, 1},
        {"rsa response, root found on demand", "rsa-ocsp-resp.der", "rsa-inter", "rsa-root", false, true, 1},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Bytes der = PkiFiles::read(t.response);
        Owned<OCSP_BASICRESP> basic = basicResponse(der);
        ASSERT_TRUE(basic);
        if (t.changeSignature) {
            // The accessor returns const; the bit is flipped in the decoded response, so its
            // signature no longer matches.
            ASN1_BIT_STRING* signature = const_cast<ASN1_BIT_STRING*>(OCSP_resp_get0_signature(basic.get()));
            signature->data[signature->length / 2] ^= 1;
        }
        // Uses either a store with the root loaded up front or an empty one that finds the root by
        // subject hash in the folder.
        auto anchors = t.onDemand ? onDemandStore(t.root, folder) : PkiFiles::store({t.root});
        ASSERT_TRUE(anchors);
        auto certs = PkiFiles::certs({t.inter});
        // Any positive result counts as success, and everything else as failure.
        EXPECT_EQ(gm_ocsp_basic_verify(basic.get(), certs.get(), anchors.get(), 0) > 0 ? 1 : 0, t.want);
        EXPECT_EQ(ERR_peek_error(), 0u);
        // The anchors may be the process's shared store: nothing is set on it.
        EXPECT_EQ(X509_STORE_get_verify_cb(anchors.get()), nullptr);
    }
    std::filesystem::remove_all(folder);
}

// Plain OCSP_basic_verify must reject the SM2 response that gm_ocsp_basic_verify accepts with the
// same certificates and store.
TEST(GmOcsp, StockOpenSslFailsOnSm2)
{
    Owned<OCSP_BASICRESP> basic = basicResponse(PkiFiles::read("sm2-ocsp-resp.der"));
    ASSERT_TRUE(basic);
    auto anchors = PkiFiles::store({"sm2-root"});
    auto certs = PkiFiles::certs({"sm2-inter"});
    EXPECT_NE(OCSP_basic_verify(basic.get(), certs.get(), anchors.get(), 0), 1);
    // Clears what the failed verification queued, because other tests here expect an empty queue.
    ERR_clear_error();
}

// An EC key generated on the SM2 curve is typed "EC", but after a SubjectPublicKeyInfo round trip
// the same point comes back typed "SM2". gm_pkey_eq must treat the two as equal in either order
// while still telling other points and RSA keys apart.
TEST(GmKeys, EcKeyOnSm2CurveEqualsSm2Key)
{
    Owned<EVP_PKEY> ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "SM2"));
    ASSERT_TRUE(ec);
    ASSERT_TRUE(EVP_PKEY_is_a(ec.get(), "EC"));
    unsigned char* der = nullptr;
    const int n = i2d_PUBKEY(ec.get(), &der);
    OwnedBytes owner(der);
    const unsigned char* p = der;
    // p advances past the key as it decodes, while der still points at the buffer that OwnedBytes
    // frees.
    Owned<EVP_PKEY> sm2(d2i_PUBKEY(nullptr, &p, n));
    ASSERT_TRUE(sm2);
    ASSERT_TRUE(EVP_PKEY_is_a(sm2.get(), "SM2"));
    Owned<EVP_PKEY> other(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "SM2"));
    Owned<X509> rsa = PkiFiles::cert("rsa-leaf");

    struct {
        const char* name;
        const EVP_PKEY* a;
        const EVP_PKEY* b;
        int want;
    } const kTests[] = {
        {"ec and sm2, same point", ec.get(), sm2.get(), 1},
        {"sm2 and ec, same point", sm2.get(), ec.get(), 1},
        {"same key", sm2.get(), sm2.get(), 1},
        {"other point", other.get(), sm2.get(), 0},
        {"rsa and sm2", X509_get0_pubkey(rsa.get()), sm2.get(), 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Only a return of exactly 1 counts as equal.
        EXPECT_EQ(gm_pkey_eq(t.a, t.b) == 1 ? 1 : 0, t.want);
    }
    // Clears errors left by the comparisons, because other tests here expect an empty queue.
    ERR_clear_error();
}

} // namespace
