// Revocation: CRLs and OCSP responses judged only once their signatures
// verify (SM2 with the GM identifier), chains checked against carried data,
// and online checks from a loopback server through caches that keep only
// verified answers.
//
//   rsa-root ─ rsa-inter ─┬ rsa-leaf            good (rsa-ocsp-resp.der)
//                         └ rsa-expired         revoked (rsa-inter.crl, rsa-ocsp-revoked.der)
//   sm2-root ─ sm2-inter ─ sm2-leaf             good (sm2-ocsp-resp.der, sm2-inter.crl)

#include "LoopbackServer.h"
#include "PkiFiles.h"
#include "cert-revoke-check-ossl.h"
#include "download-curl.h"

#include <gtest/gtest.h>

#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using GmCrypto::Owned;
using PkiFiles::Bytes;

namespace {

// kMid2020 comes before the revocation recorded for rsa-expired, kIn2044 is past the rsa-inter
// CRL's nextUpdate but inside the rsa-ocsp-resp window, kIn2099 is past that response's
// nextUpdate, and kNow as 0 means the current time.
const time64 kMid2020 = PkiFiles::utc("20200601000000");
const time64 kIn2044 = PkiFiles::utc("20440601000000");
const time64 kIn2099 = PkiFiles::utc("20990101000000");
const time64 kNow = 0;

struct FreeC { void operator()(void* p) const { std::free(p); } };
using CString = std::unique_ptr<char, FreeC>;

// Revocation data zeroed on creation and released by revocation_data_free at scope end; each case
// builds a fresh one so that no entries carry over.
struct Data {
    pdf_revocation_data d = {};
    ~Data() { revocation_data_free(&d); }
};

// Changes one byte eight from the end; the tests use it wherever a signature must fail to verify.
// It needs at least eight bytes.
Bytes tampered(Bytes bytes)
{
    bytes[bytes.size() - 8] ^= 0x55;
    return bytes;
}

// The certificate returned by PkiFiles::cert lives until the end of this statement, so its serial
// is read while it still exists; online-leaf borrows this serial so that the PKI's OCSP answers
// and CRLs apply to it.
long serialOf(const char* name)
{
    return ASN1_INTEGER_get(X509_get0_serialNumber(PkiFiles::cert(name).get()));
}

using Asn1Time = std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)>;

Asn1Time asn1Time(time64 t)
{
    // time64 is narrowed to time_t; the deleter frees the new ASN1_TIME.
    return Asn1Time(ASN1_TIME_set(nullptr, static_cast<time_t>(t)), ASN1_TIME_free);
}

// DER-encodes object with an i2d function that allocates its output; owner frees that buffer, and
// a failed encoding gives an empty vector.
template<class T> Bytes encoded(const T* object, int (*i2d)(const T*, unsigned char**))
{
    unsigned char* der = nullptr;
    const int len = i2d(object, &der);
    GmCrypto::OwnedBytes owner(der);
    return len > 0 ? Bytes(der, der + len) : Bytes();
}

// A CRL of the issuer made at lastUpdate, up to nextUpdate (0: none), that
// lists the serial (0: none) as revoked at lastUpdate.
Bytes crlOf(const char* issuer, time64 lastUpdate, time64 nextUpdate, long revokedSerial)
{
    Owned<X509> ca = PkiFiles::cert(issuer);
    Owned<EVP_PKEY> key = PkiFiles::key(issuer);
    Owned<X509_CRL> crl(X509_CRL_new());
    // Both times are built even when nextUpdate is 0; the unused one is simply freed.
    const Asn1Time made = asn1Time(lastUpdate), next = asn1Time(nextUpdate);
    // Version value 1 makes this a v2 CRL.
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(ca.get()));
    X509_CRL_set1_lastUpdate(crl.get(), made.get());
    // A nextUpdate of 0 leaves the field out entirely, which is the case CrlFreshness tests.
    if (nextUpdate)
        X509_CRL_set1_nextUpdate(crl.get(), next.get());
    if (revokedSerial) {
        // The CRL takes over the entry through add0, while the serial and the date are copied into
        // it, which is why serial is freed here.
        X509_REVOKED* entry = X509_REVOKED_new();
        ASN1_INTEGER* serial = ASN1_INTEGER_new();
        ASN1_INTEGER_set(serial, revokedSerial);
        X509_REVOKED_set_serialNumber(entry, serial);
        ASN1_INTEGER_free(serial);
        X509_REVOKED_set_revocationDate(entry, made.get());
        X509_CRL_add0_revoked(crl.get(), entry);
    }
    // Signed with the issuer's own key, so the CRL verifies against the issuer certificate in a
    // chain.
    X509_CRL_sign(crl.get(), key.get(), EVP_sha256());
    return encoded(crl.get(), i2d_X509_CRL);
}

// A good answer about the certificate signed by its issuer itself, made in
// 2021 and stale since 2022.
Bytes staleGoodAnswer(const char* about, const char* issuer)
{
    Owned<X509> subject = PkiFiles::cert(about), ca = PkiFiles::cert(issuer);
    Owned<EVP_PKEY> key = PkiFiles::key(issuer);
    Owned<OCSP_BASICRESP> basic(OCSP_BASICRESP_new());
    const Asn1Time made = asn1Time(PkiFiles::utc("20210101000000")), next = asn1Time(PkiFiles::utc("20220101000000"));
    // The certificate ID hashes the issuer's name and key with SHA-1 and adds the subject's
    // serial, so the answer matches only certificates of this issuer with this serial.
    OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), subject.get(), ca.get());
    OCSP_basic_add1_status(basic.get(), id, V_OCSP_CERTSTATUS_GOOD, 0, nullptr, made.get(), next.get());
    OCSP_CERTID_free(id);
    // The issuer signs the answer directly rather than through a separate responder certificate.
    OCSP_basic_sign(basic.get(), ca.get(), key.get(), EVP_sha256(), nullptr, 0);
    Owned<OCSP_RESPONSE> response(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
    return encoded(response.get(), i2d_OCSP_RESPONSE);
}

class Revocation : public ::testing::Test
{
protected:
    void SetUp() override { PkiFiles::trustRoots({"rsa-root", "sm2-root"}); }
};

// crl_check returns 0 when the CRL confirms the certificate it covers, and hands that certificate
// back through checked; any other result leaves checked null. In these cases a listed certificate
// gives 23 even after nextUpdate, an unlisted one past nextUpdate gives 12, and a CRL that cannot
// be judged gives 1.
TEST_F(Revocation, CrlVerdicts)
{
    struct {
        const char* name;
        std::initializer_list<const char*> chain;
        Bytes crl;
        time64 at;
        int want;
        const char* wantChecked;
    } const kTests[] = {
        {"leaf not listed", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-inter.crl"), kNow, 0, "rsa-leaf"},
        {"PEM form", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-inter.crl.pem"), kNow, 0, "rsa-leaf"},
        {"listed leaf", {"rsa-expired", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-inter.crl"), kNow, 23, nullptr},
        {"listed, checked before its revocation", {"rsa-expired", "rsa-inter"}, PkiFiles::read("rsa-inter.crl"), kMid2020, 0, "rsa-expired"},
        {"SM2-signed CRL", {"sm2-leaf", "sm2-inter", "sm2-root"}, PkiFiles::read("sm2-inter.crl"), kNow, 0, "sm2-leaf"},
        {"root's CRL about the intermediate", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-root.crl"), kNow, 0, "rsa-inter"},
        {"after nextUpdate", {"rsa-leaf", "rsa-inter"}, PkiFiles::read("rsa-inter.crl"), kIn2044, 12, nullptr},
        {"listed leaf, after nextUpdate", {"rsa-expired", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-inter.crl"), kIn2044, 23, nullptr},
        {"signature does not verify", {"rsa-expired", "rsa-inter"}, tampered(PkiFiles::read("rsa-inter.crl")), kNow, 1, nullptr},
        {"issuer not in the chain", {"rsa-expired"}, PkiFiles::read("rsa-inter.crl"), kNow, 1, nullptr},
        {"CRL of another issuer", {"other-leaf", "other-root"}, PkiFiles::read("rsa-inter.crl"), kNow, 1, nullptr},
        {"not a CRL", {"rsa-leaf", "rsa-inter"}, PkiFiles::read("rsa-leaf.der"), kNow, 1, nullptr},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Owned<STACK_OF(X509)> chain = PkiFiles::certs(t.chain);
        X509* checked = nullptr;
        EXPECT_EQ(crl_check(chain.get(), t.crl.data(), static_cast<int>(t.crl.size()), &t.at, &checked), t.want);
        // A certificate returned through checked belongs to the caller and is freed here.
        Owned<X509> owned(checked);
        // The ternary skips the comparison when checked is null, so PkiFiles::cert is never called
        // with a null name.
        EXPECT_EQ(checked ? X509_cmp(checked, PkiFiles::cert(t.wantChecked).get()) : 0, 0);
        EXPECT_EQ(checked != nullptr, t.wantChecked != nullptr);
    }
}

// A certificate named like rsa-inter but with another key, and a CRL it signed.
TEST_F(Revocation, CrlOfAnIssuerImpostorDecidesNothing)
{
    Owned<X509> inter = PkiFiles::cert("rsa-inter");
    Owned<EVP_PKEY> key = PkiFiles::key("rsa-leaf");
    // A self-signed certificate with rsa-inter's subject and issuer names but the key of rsa-leaf.
    Owned<X509> impostor(X509_new());
    X509_set_version(impostor.get(), 2);
    X509_set_subject_name(impostor.get(), X509_get_subject_name(inter.get()));
    X509_set_issuer_name(impostor.get(), X509_get_issuer_name(inter.get()));
    X509_set1_notBefore(impostor.get(), X509_get0_notBefore(inter.get()));
    X509_set1_notAfter(impostor.get(), X509_get0_notAfter(inter.get()));
    X509_set_pubkey(impostor.get(), key.get());
    X509_sign(impostor.get(), key.get(), EVP_sha256());
    Owned<X509_CRL> crl(X509_CRL_new());
    X509_CRL_set_version(crl.get(), 1);
    // The CRL names rsa-inter, covers rsa-inter's validity period, lists nothing and is signed
    // with the impostor's key, so its signature matches the impostor in the chain.
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(inter.get()));
    X509_CRL_set1_lastUpdate(crl.get(), X509_get0_notBefore(inter.get()));
    X509_CRL_set1_nextUpdate(crl.get(), X509_get0_notAfter(inter.get()));
    X509_CRL_sign(crl.get(), key.get(), EVP_sha256());
    unsigned char* der = nullptr;
    const int len = i2d_X509_CRL(crl.get(), &der);
    GmCrypto::OwnedBytes owner(der);
    Owned<STACK_OF(X509)> chain = PkiFiles::certs({"rsa-expired"});
    // The stack takes a reference of its own while impostor keeps one, so each can release
    // independently.
    X509_up_ref(impostor.get());
    sk_X509_push(chain.get(), impostor.get());
    // A matching name and signature are not enough: rsa-expired was issued by the real rsa-inter,
    // so the CRL decides nothing and the result is 1.
    EXPECT_EQ(crl_check(chain.get(), der, len, &kNow, nullptr), 1);
}

// A CRL without nextUpdate issued in 2024 by the real issuer: it confirms
// checks up to its issue (less five minutes' tolerance), decides nothing after.
TEST_F(Revocation, CrlFreshness)
{
    const time64 kIssued = PkiFiles::utc("20240101000000");
    struct {
        const char* name;
        time64 at;
        int want;
    } const kTests[] = {
        {"check time before the issue", kMid2020, 0},
        {"check time five minutes after the issue", kIssued + 300, 0},
        {"check time just over five minutes after", kIssued + 301, 1},
        {"check time years later", kIn2044, 1},
    };
    // Issued by rsa-inter in 2024 with no nextUpdate and no revoked entries.
    const Bytes crl = crlOf("rsa-inter", kIssued, 0, 0);
    Owned<STACK_OF(X509)> chain = PkiFiles::certs({"rsa-leaf", "rsa-inter", "rsa-root"});
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(crl_check(chain.get(), crl.data(), static_cast<int>(crl.size()), &t.at, nullptr), t.want);
    }
}

// ocsp_check_response returns 0 for a good answer valid at the check time, 23 for a revocation
// before that time, 74 for a good answer past nextUpdate, and 1 when the response cannot be
// judged.
TEST_F(Revocation, OcspVerdicts)
{
    struct {
        const char* name;
        std::initializer_list<const char*> chain;
        Bytes response;
        time64 at;
        int want;
    } const kTests[] = {
        {"good", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-resp.der"), kNow, 0},
        {"good, SM2 responder", {"sm2-leaf", "sm2-inter", "sm2-root"}, PkiFiles::read("sm2-ocsp-resp.der"), kNow, 0},
        {"revoked", {"rsa-expired", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-revoked.der"), kNow, 23},
        {"revoked after the check time", {"rsa-expired", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-revoked.der"), kMid2020, 0},
        {"after nextUpdate", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-resp.der"), kIn2099, 74},
        {"within its window, long after it was made", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-resp.der"), kIn2044, 0},
        // Without nextUpdate a response speaks of the time it was made: it
        // confirms a check at an earlier time, never a later one.
        {"no nextUpdate, made after the check time", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-open.der"), kMid2020, 0},
        {"no nextUpdate, older than the check time", {"rsa-leaf", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-open.der"), kIn2044, 1},
        {"about another certificate", {"rsa-tsa", "rsa-inter", "rsa-root"}, PkiFiles::read("rsa-ocsp-resp.der"), kNow, 1},
        {"revoked, signature does not verify", {"rsa-expired", "rsa-inter", "rsa-root"}, tampered(PkiFiles::read("rsa-ocsp-revoked.der")), kNow, 1},
        {"not a response", {"rsa-leaf", "rsa-inter"}, PkiFiles::read("rsa-inter.crl"), kNow, 1},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Owned<STACK_OF(X509)> chain = PkiFiles::certs(t.chain);
        X509* checked = nullptr;
        EXPECT_EQ(ocsp_check_response(chain.get(), t.response.data(), static_cast<int>(t.response.size()), &t.at, &checked), t.want);
        Owned<X509> owned(checked);
        // In these cases a certificate comes back through checked exactly when the result is 0.
        EXPECT_EQ(checked != nullptr, t.want == 0);
    }
}

// A failed ASSERT inside this void helper returns only from the helper, not from the calling test;
// revocation_data_add returns 1 when the entry is stored.
void add(pdf_revocation_data* d, int isCrl, const char* name)
{
    const Bytes bytes = PkiFiles::read(name);
    ASSERT_EQ(revocation_data_add(d, isCrl, bytes.data(), bytes.size()), 1);
}

// cert_chain_revocation_with_data needs every non-root certificate in the chain confirmed. For
// rsa-leaf that means the OCSP response for the leaf and the root's CRL for rsa-inter. A duplicate
// entry changes nothing, and sm2-inter has no data here, so the SM2 case stays at 1.
TEST_F(Revocation, ChainAgainstCarriedData)
{
    struct {
        const char* name;
        const char* cert;
        std::initializer_list<std::pair<int, const char*>> entries; // (is CRL, file)
        int want;
    } const kTests[] = {
        {"no data", "rsa-leaf", {}, 1},
        {"leaf confirmed, intermediate not", "rsa-leaf", {{0, "rsa-ocsp-resp.der"}}, 1},
        {"leaf by OCSP, intermediate by the root's CRL", "rsa-leaf", {{0, "rsa-ocsp-resp.der"}, {1, "rsa-root.crl"}}, 0},
        {"the same response twice", "rsa-leaf", {{0, "rsa-ocsp-resp.der"}, {0, "rsa-ocsp-resp.der"}, {1, "rsa-root.crl"}}, 0},
        {"leaf revoked by the CRL", "rsa-expired", {{1, "rsa-root.crl"}, {1, "rsa-inter.crl"}}, 23},
        {"SM2 chain", "sm2-leaf", {{0, "sm2-ocsp-resp.der"}}, 1},
    };
    // Intermediates and roots of both PKIs; each check uses only those that fit its certificate.
    Owned<STACK_OF(X509)> extra = PkiFiles::certs({"rsa-inter", "rsa-root", "sm2-inter", "sm2-root"});
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Data data;
        for (const auto& entry : t.entries)
            add(&data.d, entry.first, entry.second);
        EXPECT_EQ(cert_chain_revocation_with_data(PkiFiles::cert(t.cert).get(), extra.get(), &data.d, &kNow), t.want);
    }
}

// Signatures of one document sharing its OCSP responses and CRLs: each is
// decoded once and every verdict stays what an uncached check gives.
TEST_F(Revocation, SharedDataDecodedOncePerDocument)
{
    const struct {
        const char* cert;
        int want;
    } kSignatures[] = {{"rsa-leaf", 0}, {"rsa-expired", 23}, {"rsa-leaf", 0}, {"sm2-leaf", 1}, {"rsa-leaf", 0}};
    Owned<STACK_OF(X509)> extra = PkiFiles::certs({"rsa-inter", "rsa-root", "sm2-inter", "sm2-root"});
    std::unique_ptr<pdf_revocation_cache, decltype(&revocation_cache_free)> cache(revocation_cache_new(),
        revocation_cache_free);
    ASSERT_TRUE(cache);
    for (const auto& s : kSignatures) {
        SCOPED_TRACE(s.cert);
        // Each signature is checked once without a cache and once with the shared cache, and both
        // runs must give the same verdict.
        for (pdf_revocation_cache* shared : {static_cast<pdf_revocation_cache*>(nullptr), cache.get()}) {
            Data data;
            add(&data.d, 0, "rsa-ocsp-resp.der");
            add(&data.d, 0, "sm2-ocsp-resp.der");
            add(&data.d, 1, "rsa-root.crl");
            add(&data.d, 1, "rsa-inter.crl");
            // revocation_data_add accepts bytes that are not a CRL, so the failure only shows when
            // the data is decoded during a check.
            ASSERT_EQ(revocation_data_add(&data.d, 1, "not a CRL", 9), 1);
            data.d.cache = shared;
            EXPECT_EQ(cert_chain_revocation_with_data(PkiFiles::cert(s.cert).get(), extra.get(), &data.d, &kNow),
                s.want);
        }
    }
    // Five distinct entries, four valid and one not, are each decoded once across all five
    // signatures, the failed decode included.
    EXPECT_EQ(revocation_cache_decodes(cache.get()), 5);
}

TEST(RevocationData, TenOfEachKindAtMost)
{
    Data data;
    const Bytes response = PkiFiles::read("rsa-ocsp-resp.der");
    for (int i = 0; i < PDF_REVOCATION_SLOTS; ++i)
        EXPECT_EQ(revocation_data_add(&data.d, 0, response.data(), response.size()), 1);
    // The eleventh OCSP entry is refused with 0, while CRLs have separate slots, so the same bytes
    // still go in as a CRL.
    EXPECT_EQ(revocation_data_add(&data.d, 0, response.data(), response.size()), 0);
    EXPECT_EQ(revocation_data_add(&data.d, 1, response.data(), response.size()), 1);
    // The CRL slot records the length of the bytes as given, without checking that they form a
    // CRL.
    EXPECT_EQ(data.d.crl_len[0], static_cast<int>(response.size()));
    EXPECT_EQ(data.d.crl_len[1], 0);
}

// Online checks of a leaf made here whose AIA and distribution point name
// the loopback server; its serial is that of a PKI leaf, so the PKI's OCSP
// answers and CRL speak about it.
class Online : public Revocation
{
protected:
    void SetUp() override
    {
        Revocation::SetUp();
        ASSERT_TRUE(server.listening());
        server.setRoute("/good", {200, bytes("rsa-ocsp-resp.der"), "", false});
        server.setRoute("/revoked", {200, bytes("rsa-ocsp-revoked.der"), "", false});
        server.setRoute("/forged", {200, tamperedText("rsa-ocsp-revoked.der"), "", false});
        // Four paths serve the same CRL, so each Verdicts case counts hits on a path of its own.
        for (const char* path : {"/crl", "/crl-a", "/crl-b", "/crl-c"})
            server.setRoute(path, {200, bytes("rsa-inter.crl"), "", false});
        server.setRoute("/forged.crl", {200, tamperedText("rsa-inter.crl"), "", false});
    }

    static std::string bytes(const char* name)
    {
        return text(PkiFiles::read(name));
    }
    static std::string tamperedText(const char* name)
    {
        return text(tampered(PkiFiles::read(name)));
    }
    static std::string text(const Bytes& b)
    {
        return std::string(b.begin(), b.end());
    }
    // The leaf is issued by issuer and borrows the serial of like, with an OCSP responder URL and
    // a CRL distribution point on the loopback server.
    Owned<X509> leaf(const char* like, const std::string& ocspPath, const std::string& crlPath,
        const char* issuer = "rsa-inter")
    {
        return PkiFiles::issueLeaf(issuer, "online-leaf", serialOf(like),
            {{NID_info_access, "OCSP;URI:" + server.url(ocspPath)}, {NID_crl_distribution_points, "URI:" + server.url(crlPath)}});
    }
    // Builds the issuer chain afresh on each call and returns the online verdict, storing fetched
    // answers in data; ocspOnly set to 1 forbids the CRL.
    int check(X509* cert, Data* data, int ocspOnly = 0,
        std::initializer_list<const char*> issuers = {"rsa-inter", "rsa-root"})
    {
        Owned<STACK_OF(X509)> chain = PkiFiles::certs(issuers);
        return cert_chain_online_revocation(cert, &data->d, ocspOnly, chain.get());
    }

    LoopbackServer server;
};

// OCSP is asked first, and the CRL only when the answer decides nothing: a good or revoked answer
// leaves the CRL untouched, while a forged or absent answer sends the check to the CRL.
TEST_F(Online, Verdicts)
{
    struct {
        const char* name;
        const char* like;
        const char* ocsp;
        const char* crl;
        int want;
        int wantOcsp; // hits of the responder
        int wantCrl; // hits of the distribution point
    } const kTests[] = {
        // The intermediate names no responder, so a good leaf stays undetermined.
        {"good answer", "rsa-leaf", "/good", "/crl-a", 1, 1, 0},
        {"revoked answer", "rsa-expired", "/revoked", "/crl-a", 23, 1, 0},
        {"forged answer, CRL says revoked", "rsa-expired", "/forged", "/crl-b", 23, 1, 1},
        {"no responder, CRL says revoked", "rsa-expired", "/absent", "/crl-c", 23, 1, 1},
        {"forged answer and forged CRL", "rsa-expired", "/forged", "/forged.crl", 1, 1, 1},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Hits are taken as differences because /forged is asked in more than one case.
        const int ocspBefore = server.hits(t.ocsp), crlBefore = server.hits(t.crl);
        Data data;
        EXPECT_EQ(check(leaf(t.like, t.ocsp, t.crl).get(), &data), t.want);
        EXPECT_EQ(server.hits(t.ocsp) - ocspBefore, t.wantOcsp);
        EXPECT_EQ(server.hits(t.crl) - crlBefore, t.wantCrl);
    }
}

// Stale answers and CRLs: a revocation they list counts, anything else is
// undetermined, and after a stale answer the CRL is still asked.
TEST_F(Online, StaleData)
{
    // A stale good answer about rsa-expired from rsa-inter, which the fresh CRL contradicts.
    server.setRoute("/stale", {200, text(staleGoodAnswer("rsa-expired", "rsa-inter")), "", false});
    // A stale answer about rsa-leaf signed by rsa-root, used where the leaf is issued directly by
    // rsa-root.
    server.setRoute("/stale-root", {200, text(staleGoodAnswer("rsa-leaf", "rsa-root")), "", false});
    server.setRoute("/crl-d", {200, bytes("rsa-inter.crl"), "", false});
    // A CRL of rsa-inter valid only in 2021, listing the serial of rsa-expired.
    server.setRoute("/stale.crl", {200,
        text(crlOf("rsa-inter", PkiFiles::utc("20210101000000"), PkiFiles::utc("20220101000000"), serialOf("rsa-expired"))),
        "", false});
    server.setRoute("/root.crl", {200, bytes("rsa-root.crl"), "", false});
    struct {
        const char* name;
        std::initializer_list<const char*> chain; // the leaf's issuer up to the root
        const char* like;
        const char* ocsp;
        const char* crl;
        int want;
        int wantCrl; // hits of the distribution point
    } const kTests[] = {
        {"stale good answer, fresh CRL says revoked", {"rsa-inter", "rsa-root"}, "rsa-expired", "/stale", "/crl-d", 23, 1},
        {"no responder, stale CRL lists the leaf", {"rsa-inter", "rsa-root"}, "rsa-expired", "/absent", "/stale.crl", 23, 1},
        {"stale good answer, no CRL", {"rsa-root"}, "rsa-leaf", "/stale-root", "/absent.crl", 1, 1},
        {"stale good answer, fresh CRL confirms", {"rsa-root"}, "rsa-leaf", "/stale-root", "/root.crl", 0, 1},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const int ocspBefore = server.hits(t.ocsp), crlBefore = server.hits(t.crl);
        Data data;
        // The chain's first name is the leaf's issuer.
        EXPECT_EQ(check(leaf(t.like, t.ocsp, t.crl, *t.chain.begin()).get(), &data, 0, t.chain), t.want);
        // The responder is asked exactly once in each case.
        EXPECT_EQ(server.hits(t.ocsp) - ocspBefore, 1);
        EXPECT_EQ(server.hits(t.crl) - crlBefore, t.wantCrl);
    }
}

TEST_F(Online, VerifiedAnswersAreCachedUnverifiedOnesNot)
{
    // The first check downloads and verifies the good answer, and the second reuses it from the
    // cache, so /good is asked once; the second run's data still receives the answer.
    Owned<X509> good = leaf("rsa-leaf", "/good", "/none");
    Data first, second;
    check(good.get(), &first);
    check(good.get(), &second);
    EXPECT_EQ(server.hits("/good"), 1);
    EXPECT_GT(second.d.ocsp_len[0], 0);

    // A forged answer fails verification and is not cached, so each check asks the responder
    // again.
    Owned<X509> forged = leaf("rsa-expired", "/forged", "/forged.crl");
    Data third, fourth;
    check(forged.get(), &third);
    check(forged.get(), &fourth);
    EXPECT_EQ(server.hits("/forged"), 2);
}

TEST_F(Online, OcspOnlyNeverAsksForTheCrl)
{
    Data data;
    // With ocspOnly set and no responder the result stays 1, and the distribution point is never
    // asked.
    EXPECT_EQ(check(leaf("rsa-expired", "/absent", "/crl").get(), &data, 1), 1);
    EXPECT_EQ(server.hits("/crl"), 0);
}

TEST_F(Online, NetworkSettingKeepsRequestsAtHome)
{
    // By default only loopback URLs pass; hosts elsewhere, named or numeric, are refused.
    EXPECT_FALSE(download_network_allows("http://example.com/ocsp"));
    EXPECT_FALSE(download_network_allows("https://203.0.113.7/crl"));
    EXPECT_TRUE(download_network_allows(server.url("/good").c_str()));
    // Setting the network variable to off blocks even loopback, so the check decides nothing and
    // sends no request; the variable is set back to loopback for the tests that follow.
    ASSERT_EQ(setenv("NIMBRA_NETWORK", "off", 1), 0);
    Data data;
    EXPECT_EQ(check(leaf("rsa-expired", "/revoked", "/crl").get(), &data), 1);
    EXPECT_EQ(server.hits("/revoked") + server.hits("/crl"), 0);
    ASSERT_EQ(setenv("NIMBRA_NETWORK", "loopback", 1), 0);
}

TEST(RevocationChain, SelfSignedCertificateNeedsNoQuery)
{
    Data data;
    // A self-signed certificate needs no query, gives 0 with a null chain, and collects no data.
    EXPECT_EQ(cert_chain_online_revocation(PkiFiles::cert("other-root").get(), &data.d, 0, nullptr), 0);
    EXPECT_EQ(data.d.ocsp_len[0] + data.d.crl_len[0], 0);
}

// Last: it empties the trusted roots.
TEST(RevocationTrust, ResponderUnderAnUntrustedRootDecidesNothing)
{
    // Relies on XDG_CONFIG_HOME being set; emptying and recreating the trusted-roots folder leaves
    // no trusted root.
    const std::filesystem::path roots = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Lumvard" / "TrustedRoots";
    std::filesystem::remove_all(roots);
    std::filesystem::create_directories(roots);
    Owned<STACK_OF(X509)> chain = PkiFiles::certs({"rsa-expired", "rsa-inter", "rsa-root"});
    const Bytes revoked = PkiFiles::read("rsa-ocsp-revoked.der");
    // The revoked response now ends in an untrusted root, so it decides nothing and the result is
    // 1 instead of 23.
    EXPECT_EQ(ocsp_check_response(chain.get(), revoked.data(), static_cast<int>(revoked.size()), &kNow, nullptr), 1);
}

} // namespace
