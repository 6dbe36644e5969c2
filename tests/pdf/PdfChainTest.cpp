// Certificate and revocation passes of the verifier: chains judged against
// the program's trust anchors only, at the time of a verified time stamp or
// now; revocation data the document carries (DSS/VRI) judged before any
// online query.

#include "Verified.h"
#include "dss_call.h"

extern "C" {
#include "pdf-verify-imp.h"
}

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using PdfTest::engine;
using PdfTest::kFixtures;
using PdfTest::Verified;

namespace fs = std::filesystem;

// Root of the PKI fixtures; each file name below is joined to it directly, so it keeps its
// trailing slash.
const std::string kPki = kFixtures + "/pki/";
constexpr int64_t kGenTime = 1622548800; // 2021-06-01 12:00:00 UTC, the fixtures' time-stamp time

// Turns an OpenSSL free function into a unique_ptr deleter, so each handle below is released when
// it leaves scope.
template<class T, void (*F)(T*)>
struct Free { void operator()(T* p) const { F(p); } };
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using Crl = std::unique_ptr<X509_CRL, Free<X509_CRL, X509_CRL_free>>;
// A list that borrows its certificates.
struct BorrowingList { void operator()(STACK_OF(X509)* list) const { sk_X509_free(list); } };

// Returns null when the file cannot be opened or parses neither as PEM nor as DER.
Cert readCert(const std::string& path)
{
    std::unique_ptr<BIO, Free<BIO, BIO_vfree>> bio(BIO_new_file(path.c_str(), "r"));
    // The PEM attempt consumes input even when it fails, so the DER attempt below first rewinds
    // the BIO.
    Cert cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // BIO_reset reports success with 0 on a file BIO; if the rewind fails the null certificate is
    // returned as is.
    if (!cert && bio && BIO_reset(bio.get()) == 0)
        cert.reset(d2i_X509_bio(bio.get(), nullptr));
    return cert;
}

// Reads PEM only, with no password callback; a missing or unreadable file gives a null key.
Key readKey(const std::string& path)
{
    std::unique_ptr<BIO, Free<BIO, BIO_vfree>> bio(BIO_new_file(path.c_str(), "r"));
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The returned string is a copy made while the memory BIO still owns the buffer that data points
// into.
std::string pem(X509* cert)
{
    std::unique_ptr<BIO, Free<BIO, BIO_vfree>> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

// Built from XDG_CONFIG_HOME on each call, so the folder follows whatever the environment holds at
// that moment.
fs::path rootsFolder()
{
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Lumvard" / "TrustedRoots";
}

// Makes the certificate (PEM or DER) a trust anchor under the given name.
void trustCert(const std::string& path, const std::string& name)
{
    // create_directories does nothing when the folder exists, so trusting several certificates in
    // a row is fine.
    fs::create_directories(rootsFolder());
    Cert cert = readCert(path);
    // Always stored as PEM whatever the source format; a second call with the same name overwrites
    // the first anchor.
    std::ofstream(rootsFolder() / (name + ".pem")) << pem(cert.get());
}

// Trusts the seal certificates of one seal fixture folder (seals-LAYOUT).
void trustSealCerts(const std::string& layout)
{
    // Expects signer.der and maker.der in the folder, trusted as LAYOUT-signer and LAYOUT-maker.
    for (const char* name : {"signer", "maker"})
        trustCert(kFixtures + "/seals-" + layout + "/" + name + ".der", layout + "-" + name);
}

// Trusts the test roots: the PKI's two roots and the self-signed certificates
// of the seal-*.pdf signatures.
void trustTestRoots()
{
    // Each root is read from kPki as NAME.pem and stored under the same name.
    for (const char* name : {"quiltar-root", "sm2-root"})
        trustCert(kPki + name + ".pem", name);
    trustSealCerts("seal");
}

// Removing and recreating the folder leaves an existing but empty set of anchors, rather than none
// at all.
void trustNothing()
{
    fs::remove_all(rootsFolder());
    fs::create_directories(rootsFolder());
}

// Expected chain results per record field: 0 is a valid chain, and PDF_CHAIN_NOT_CHECKED marks a
// pass that does not apply to the signature's kind.
struct ChainCase {
    const char* name;
    const char* file;
    int signer;
    int tsa;
    int gmSigner;
    int gmMaker;
    // Compared with the nested record's signer_chain_result.
    int nestedSigner; // -1: no nested record
};

// The nonzero codes in the tsa column are what the verifier reports for a signature without a time
// stamp; they are kept as literals here and not named.
const ChainCase kChains[] = {
    {"RSA", "rsa.pdf", 0, 2, PDF_CHAIN_NOT_CHECKED, PDF_CHAIN_NOT_CHECKED, -1},
    {"RSA with time stamp", "rsa-ts.pdf", 0, 0, PDF_CHAIN_NOT_CHECKED, PDF_CHAIN_NOT_CHECKED, -1},
    {"SM2", "sm2.pdf", 0, 2, PDF_CHAIN_NOT_CHECKED, PDF_CHAIN_NOT_CHECKED, -1},
    {"mutool", "mutool.pdf", 0, 2, PDF_CHAIN_NOT_CHECKED, PDF_CHAIN_NOT_CHECKED, -1},
    {"seal signature", "seal-sig-valid.pdf", 2, 2, 0, 0, -1},
    {"PKCS#7 with SM3 PKCS#7", "rsa-sm2.pdf", 0, 2, PDF_CHAIN_NOT_CHECKED, PDF_CHAIN_NOT_CHECKED, 0},
};

class Chains : public ::testing::Test
{
protected:
    // Clearing after every test keeps one test's anchors from deciding the chains of the next.
    void TearDown() override { trustNothing(); }
};

// Runs check on the first record of each case's document.
void forEachChainCase(const std::function<void(const ChainCase&, const pdf_signature_record*)>& check)
{
    // An ASSERT failure returns from this helper, so the cases after a failing one are not run.
    for (const ChainCase& t : kChains) {
        SCOPED_TRACE(t.name);
        Verified v(kFixtures + "/" + t.file);
        ASSERT_EQ(v.rc, 0) << v.error;
        ASSERT_NE(v.info.head, nullptr);
        check(t, v.info.head);
    }
}

TEST_F(Chains, TrustedRootsMakeChainsValid)
{
    trustTestRoots();
    forEachChainCase([](const ChainCase& t, const pdf_signature_record* r) {
        EXPECT_EQ(r->status, PDF_SIG_OK);
        EXPECT_EQ(r->signer_chain_result, t.signer);
        EXPECT_EQ(r->tsa_chain_result, t.tsa);
        EXPECT_EQ(r->gm_signer_chain_result, t.gmSigner);
        EXPECT_EQ(r->gm_maker_chain_result, t.gmMaker);
        // A missing nested record reads as -1, matching the table's marker.
        EXPECT_EQ(r->nested ? r->nested->signer_chain_result : -1, t.nestedSigner);
        // A valid chain is asked about online; the test certificates name no responder.
        EXPECT_EQ(r->signer_online_result, t.signer == 0 ? 1 : 0);
    });
}

// The same documents carry their own roots; those never make a chain valid,
// and an invalid chain directs no online query.
TEST_F(Chains, DocumentRootsAreNotTrusted)
{
    // TearDown only clears after a test, so this test empties the anchors itself in case the
    // folder holds files from outside the suite.
    trustNothing();
    forEachChainCase([](const ChainCase&, const pdf_signature_record* r) {
        // PDF_CHAIN_NOT_CHECKED must therefore be nonzero, since the fields that are not checked
        // take part in this expectation too.
        for (int result : {r->signer_chain_result, r->tsa_chain_result, r->gm_signer_chain_result, r->gm_maker_chain_result})
            EXPECT_NE(result, 0);
        for (int online : {r->signer_online_result, r->tsa_online_result, r->gm_signer_online_result, r->gm_maker_online_result})
            EXPECT_EQ(online, 0);
    });
}

TEST_F(Chains, UnsignedFieldIsNotChecked)
{
    // The field named empty carries no signature, so neither chain pass may run on it.
    Verified v(kFixtures + "/mixed.pdf");
    ASSERT_EQ(v.rc, 0) << v.error;
    const pdf_signature_record* r = v.field("empty");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->signer_chain_result, PDF_CHAIN_NOT_CHECKED);
    EXPECT_EQ(r->tsa_chain_result, PDF_CHAIN_NOT_CHECKED);
}

// A leaf of the Quiltar root made here, with the key of rsa-signer.
std::string quiltarLeaf(const char* notBefore, const char* notAfter, const char* keyUsage)
{
    // The leaf copies rsa-signer's subject and public key and is issued and signed by the Quiltar
    // root; the result is the leaf's PEM followed by the root's.
    Cert root = readCert(kPki + "quiltar-root.pem");
    Key rootKey = readKey(kPki + "quiltar-root.key");
    Cert signer = readCert(kPki + "rsa-signer.pem");
    Cert cert(X509_new());
    // Version value 2 is X.509 v3, which extensions such as key usage require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 9001);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(root.get()));
    X509_set_subject_name(cert.get(), X509_get_subject_name(signer.get()));
    ASN1_TIME_set_string(X509_getm_notBefore(cert.get()), notBefore);
    ASN1_TIME_set_string(X509_getm_notAfter(cert.get()), notAfter);
    X509_set_pubkey(cert.get(), X509_get0_pubkey(signer.get()));
    // A null keyUsage leaves the certificate with no key usage extension at all.
    if (keyUsage) {
        X509V3_CTX ctx;
        X509V3_set_ctx(&ctx, root.get(), cert.get(), nullptr, nullptr, 0);
        // The value uses OpenSSL's configuration syntax; the critical prefix marks the extension
        // critical.
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_key_usage, keyUsage);
        // X509_add_ext stores a copy, so the extension built here is freed right after.
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because any field set afterwards would no longer match the signature.
    X509_sign(cert.get(), rootKey.get(), EVP_sha256());
    return pem(cert.get()) + pem(root.get());
}

TEST_F(Chains, KeyUsageAndCheckTime)
{
    trustTestRoots();
    const std::string plain = quiltarLeaf("20200101000000Z", "20450101000000Z", nullptr);
    const std::string noSigning = quiltarLeaf("20200101000000Z", "20450101000000Z", "critical,keyEncipherment");
    const std::string signing = quiltarLeaf("20200101000000Z", "20450101000000Z", "critical,digitalSignature");
    const std::string expired = quiltarLeaf("20200101000000Z", "20220101000000Z", "critical,digitalSignature");
    // An at of 0 checks at the current time; kGenTime falls inside the expired leaf's validity
    // window, and 1500000000 lies before notBefore.
    struct {
        const char* name;
        const std::string* pem;
        int skipKeyUsage;
        int64_t at;
        int want;
    } const kTests[] = {
        {"no key usage extension", &plain, 0, 0, 0},
        {"digitalSignature", &signing, 0, 0, 0},
        {"no digitalSignature", &noSigning, 0, 0, X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE},
        {"no digitalSignature, test skipped", &noSigning, 1, 0, 0},
        {"expired now", &expired, 0, 0, X509_V_ERR_CERT_HAS_EXPIRED},
        {"valid at the time-stamp time", &expired, 0, kGenTime, 0},
        {"not yet valid", &signing, 0, 1500000000, X509_V_ERR_CERT_NOT_YET_VALID},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Starts at -1 so a call that never writes the result fails the expectation.
        int result = -1;
        cert_pem_verify_at_time(t.skipKeyUsage, t.pem->c_str(), static_cast<int>(t.pem->size()), t.at, &result);
        EXPECT_EQ(result, t.want);
    }
    int none = -1;
    // With no PEM there is no certificate to chain, and the call reports that the issuer cannot be
    // found.
    cert_pem_verify_at_time(0, nullptr, 0, 0, &none);
    EXPECT_EQ(none, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT);
}

// The chains of an embedded seal or PKCS#7 count like the outer one's: an
// outer RSA signer under a trusted root with an embedded seal or SM2 signer
// that chains nowhere is not a trusted signature.
TEST_F(Chains, NestedChainsDecide)
{
    struct {
        const char* name;
        const char* file;
        std::function<void()> trust;
        bool valid;
    } const kTests[] = {
        {"embedded seal, its certificates trusted", "rsa-seal.pdf",
            [] { trustTestRoots(); trustSealCerts("pkcs7"); }, true},
        {"embedded seal, its certificates untrusted", "rsa-seal.pdf", trustTestRoots, false},
        {"embedded SM2 PKCS#7 under a trusted root", "rsa-sm2.pdf", trustTestRoots, true},
        {"embedded SM2 PKCS#7 under an untrusted root", "rsa-sm2.pdf",
            [] { trustCert(kPki + "quiltar-root.pem", "quiltar-root"); }, false},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Each case starts from no anchors and adds only what its trust function grants.
        trustNothing();
        t.trust();
        Verified v(kFixtures + "/" + t.file);
        const pdf_signature_record* r = v.info.head;
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->nested, nullptr);
        if (t.valid) {
            EXPECT_EQ(r->signer_chain_result, 0);
            continue;
        }
        const pdf_signature_record* n = r->nested;
        // An SM3 PKCS#7 record reports through signer_chain_result; a seal reports through
        // gm_signer_chain_result, or through gm_maker_chain_result when the signer's chain is
        // fine.
        const int nested = n->kind == PDF_SIG_KIND_PKCS7_SM3 ? n->signer_chain_result
            : n->gm_signer_chain_result != 0 ? n->gm_signer_chain_result : n->gm_maker_chain_result;
        EXPECT_NE(nested, 0);
        // The outer record must carry the nested failure code itself, not a code of its own.
        EXPECT_EQ(r->signer_chain_result, nested);
    }
}

// A time stamp dates the signature only when its authority chains to a
// trusted root: a self-made authority cannot backdate the check of a signer
// whose certificate expired in 2022 (rsa-old-signer).
TEST_F(Chains, TimeStampTrust)
{
    // A zero tsTime means the verifier took no time from the time stamp.
    struct {
        const char* name;
        bool trusted;
        const char* file;
        int status;
        int64_t tsTime;
        int signer;
    } const kTests[] = {
        {"trusted authority", true, "rsa-ts.pdf", PDF_SIG_OK, kGenTime, 0},
        {"authority under an untrusted root", false, "rsa-ts.pdf", PDF_SIG_TIMESTAMP_INVALID, 0, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {"self-made authority", true, "rsa-ts-rogue.pdf", PDF_SIG_TIMESTAMP_INVALID, 0, 0},
        {"expired signer, trusted time stamp", true, "rsa-old-ts.pdf", PDF_SIG_OK, kGenTime, 0},
        {"expired signer, self-made time stamp", true, "rsa-old-ts-rogue.pdf", PDF_SIG_TIMESTAMP_INVALID, 0, X509_V_ERR_CERT_HAS_EXPIRED},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // The untrusted case removes every anchor, so even the signer's root is then unknown.
        if (t.trusted)
            trustTestRoots();
        else
            trustNothing();
        Verified v(kFixtures + "/" + t.file);
        ASSERT_NE(v.info.head, nullptr);
        EXPECT_EQ(v.info.head->status, t.status);
        EXPECT_EQ(v.info.head->ts_time, t.tsTime);
        EXPECT_EQ(v.info.head->signer_chain_result, t.signer);
    }
}

// rsa.pdf with a DSS/VRI entry holding one CRL of the Quiltar root.
class VriRevocation : public Chains
{
protected:
    // A CRL for the Quiltar root from 2020 to nextUpdate, listing revoked (a
    // PKI certificate) unless null, signed with the named key.
    static std::string crl(const char* revoked, const char* signingKey, const char* nextUpdate = "20450101000000Z")
    {
        Cert root = readCert(kPki + "quiltar-root.pem");
        Key key = readKey(kPki + signingKey);
        Crl crl(X509_CRL_new());
        // Version value 1 is a v2 CRL.
        X509_CRL_set_version(crl.get(), 1);
        X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(root.get()));
        // The set1 calls copy the times, so both are freed at the end of the call.
        std::unique_ptr<ASN1_TIME, Free<ASN1_TIME, ASN1_TIME_free>> last(ASN1_TIME_new()), next(ASN1_TIME_new());
        ASN1_TIME_set_string(last.get(), "20200101000000Z");
        ASN1_TIME_set_string(next.get(), nextUpdate);
        X509_CRL_set1_lastUpdate(crl.get(), last.get());
        X509_CRL_set1_nextUpdate(crl.get(), next.get());
        if (revoked) {
            X509_REVOKED* entry = X509_REVOKED_new();
            // The serial is copied into the entry, so the temporary certificate may be freed at
            // the end of this statement.
            X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(readCert(kPki + revoked).get()));
            // Revoked at lastUpdate, which lies before any check time the tests use.
            X509_REVOKED_set_revocationDate(entry, last.get());
            // add0 hands the entry's ownership to the CRL.
            X509_CRL_add0_revoked(crl.get(), entry);
        }
        // Sorting changes the encoded order, so it must come before signing.
        X509_CRL_sort(crl.get());
        X509_CRL_sign(crl.get(), key.get(), EVP_sha256());
        unsigned char* der = nullptr;
        // With der null, i2d allocates the buffer, which is released with OPENSSL_free once
        // copied.
        const int n = i2d_X509_CRL(crl.get(), &der);
        std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(n));
        OPENSSL_free(der);
        return bytes;
    }

    // The signed fixture with the CRL under the signature's VRI key.
    static std::string withVriCrl(const std::string& crlBytes, const char* name)
    {
        Verified plain(kFixtures + "/rsa.pdf");
        const pdf_signature_record* r = plain.field(nullptr);
        // The VRI key is the uppercase hex SHA-1 of the signature's /Contents bytes.
        unsigned char sha1[20];
        EVP_Digest(r->contents, static_cast<size_t>(r->contents_len), sha1, nullptr, EVP_sha1(), nullptr);
        // 40 hex digits and a terminating NUL.
        char key[41];
        for (int i = 0; i < 20; ++i)
            std::snprintf(key + 2 * i, 3, "%02X", sha1[i]);
        // Written under TMPDIR with a name per case, so the cases do not overwrite each other's
        // files.
        const std::string out = std::string(std::getenv("TMPDIR")) + "/" + name;
        char error[256];
        EXPECT_EQ(dss_add_vri_crl(engine().ctx, (kFixtures + "/rsa.pdf").c_str(), out.c_str(), key,
            reinterpret_cast<const unsigned char*>(crlBytes.data()), crlBytes.size(), error, sizeof error), 0) << error;
        return out;
    }
};

TEST_F(VriRevocation, DocumentDataDecidesBeforeAnyQuery)
{
    trustTestRoots();
    struct {
        const char* name;
        std::string crl;
        int wantStatus;
        int wantLtv;
        int wantOnline; // rsa-signer names no responder: an online query stays undetermined
    } const kTests[] = {
        {"signer not listed", crl(nullptr, "quiltar-root.key"), PDF_SIG_OK, 1, 0},
        {"another certificate listed", crl("rsa-second.pem", "quiltar-root.key"), PDF_SIG_OK, 1, 0},
        {"signer listed", crl("rsa-signer.pem", "quiltar-root.key"), PDF_SIG_SIGNER_REVOKED, 0, 0},
        {"CRL not signed by the issuer", crl("rsa-signer.pem", "rsa-second.key"), PDF_SIG_OK, 0, 1},
        // Stale at the check time (/M, 2030): a listed revocation still counts.
        {"signer listed by a stale CRL", crl("rsa-signer.pem", "quiltar-root.key", "20210101000000Z"), PDF_SIG_SIGNER_REVOKED, 0, 0},
    };
    // Numbers the output files vri-0.pdf, vri-1.pdf and so on.
    int n = 0;
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Verified v(withVriCrl(t.crl, ("vri-" + std::to_string(n++) + ".pdf").c_str()));
        ASSERT_EQ(v.rc, 0) << v.error;
        const pdf_signature_record* r = v.field(nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->status, t.wantStatus);
        EXPECT_EQ(r->ltv, t.wantLtv);
        EXPECT_EQ(r->signer_online_result, t.wantOnline);
        // The chain is valid in every case; only the revocation data differ.
        EXPECT_EQ(r->signer_chain_result, 0);
    }
}

// DER of one element: tag, definite length, content.
std::string der(unsigned char tag, const std::string& content)
{
    // The first byte is the tag; the length bytes and then the content follow it.
    std::string out(1, static_cast<char>(tag));
    const size_t n = content.size();
    // Lengths from 256 need the two-byte long form, so content is limited to 65535 bytes; for
    // example, 300 encodes as 82 01 2C.
    if (n >= 256)
        out += {'\x82', static_cast<char>(n >> 8), static_cast<char>(n & 0xff)};
    else if (n >= 128)
        out += {'\x81', static_cast<char>(n)};
    else
        out += static_cast<char>(n);
    return out + content;
}

// Attributes are built as SEQUENCE, then a context tag (A0 for CRLs, A1 for OCSP responses, A2 for
// other data), then a SEQUENCE of the items; expected returns are 0 when confirmed, 23 when
// revoked, and 1 otherwise.
TEST_F(VriRevocation, SignedRevocationAttribute)
{
    const std::string good = crl(nullptr, "quiltar-root.key");
    const std::string revoked = crl("rsa-signer.pem", "quiltar-root.key");
    const std::string revokedArchival = der(0x30, der(0xA0, der(0x30, revoked)));
    struct {
        const char* name;
        std::string attribute;
        int want;
    } const kTests[] = {
        {"CRL confirms", der(0x30, der(0xA0, der(0x30, good))), 0},
        {"CRL revokes", revokedArchival, 23},
        {"two CRLs, the second revokes", der(0x30, der(0xA0, der(0x30, good + revoked))), 23},
        {"only other data", der(0x30, der(0xA2, der(0x30, good))), 1},
        {"a CRL where OCSP responses belong", der(0x30, der(0xA1, der(0x30, good))), 1},
        {"not a SEQUENCE", der(0x31, der(0xA0, der(0x30, good))), 1},
        {"empty", std::string(), 1},
    };
    Cert signer = readCert(kPki + "rsa-signer.pem");
    // BorrowingList frees only the stack, so signer and root stay owned by their Cert handles.
    std::unique_ptr<STACK_OF(X509), BorrowingList> chain(sk_X509_new_null());
    Cert root = readCert(kPki + "quiltar-root.pem");
    sk_X509_push(chain.get(), signer.get());
    sk_X509_push(chain.get(), root.get());
    // Passed by address as the check time.
    const time64 now = 0;
    // One cache shared by all cases, so later lookups may reuse results decoded earlier.
    std::unique_ptr<pdf_revocation_cache, decltype(&revocation_cache_free)> shared(revocation_cache_new(),
        revocation_cache_free);
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Each attribute is checked once with no cache and once through the shared cache, and both
        // must give the same result.
        for (pdf_revocation_cache* cache : {static_cast<pdf_revocation_cache*>(nullptr), shared.get()})
            EXPECT_EQ(pkcs7_check_revocation_attribute(signer.get(), chain.get(),
                reinterpret_cast<const unsigned char*>(t.attribute.data()), static_cast<int>(t.attribute.size()), &now,
                cache), t.want) << (cache ? "decoded through the cache" : "decoded each time");
    }
    // Every truncation of the revoking attribute, from 0 bytes up to one short of its full length,
    // must yield 1 and never the revoked result.
    for (size_t n = 0; n < revokedArchival.size(); ++n)
        ASSERT_EQ(pkcs7_check_revocation_attribute(signer.get(), chain.get(),
            reinterpret_cast<const unsigned char*>(revokedArchival.data()), static_cast<int>(n), &now, nullptr), 1)
            << n << " bytes";
}

} // namespace
