// Certificate loading, signer chains, chain completion (trust store and AIA
// downloads from a loopback server) and verification at a given time,
// anchored only in the program's trust store.
//
//   rsa-root ─ rsa-inter ─┬ rsa-leaf, aia-leaf (made here, AIA -> loopback)
//                         └ rsa-expired (2020..2021)
//   sm2-root ─ sm2-inter ─ sm2-leaf
//   other-root ─ other-leaf   (a root a document could carry; not trusted)

#include "LoopbackServer.h"
#include "PkiFiles.h"
#include "cert-chain-ossl.h"
#include "download-curl.h"
#include "gm_crypto.h"

#include <gtest/gtest.h>

#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using GmCrypto::Owned;
using PkiFiles::Bytes;

namespace {

// A check time inside rsa-leaf's validity (2020 to 2045, as ValidityPeriodBounds shows) and after
// the end of rsa-expired's, so the same time accepts good chains and rejects the expired one.
const time64 kIn2030 = PkiFiles::utc("20300101000000");

// Strings returned by cache_file_path are released with std::free through CString.
struct FreeC { void operator()(void* p) const { std::free(p); } };
using CString = std::unique_ptr<char, FreeC>;

// Collects the common names of a stack in stack order, so stacks can be compared with plain name
// lists; sk_X509_num gives -1 on a null stack, so a null list yields an empty vector, just like an
// empty stack.
std::vector<std::string> names(STACK_OF(X509)* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < sk_X509_num(list); ++i) {
        // OpenSSL copies at most 63 characters plus the terminator into this buffer, so longer
        // names are cut short.
        char cn[64] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(sk_X509_value(list, i)), NID_commonName, cn, sizeof cn);
        out.push_back(cn);
    }
    return out;
}

// A leaf of rsa-inter whose AIA caIssuers points at url.
Owned<X509> leafWithAia(const std::string& url)
{
    // Serial 7001 and the caIssuers URI make a leaf whose issuer, rsa-inter, can be found only in
    // a list, in the trust store or by downloading from url.
    return PkiFiles::issueLeaf("rsa-inter", "aia-leaf", 7001, {{NID_info_access, "caIssuers;URI:" + url}});
}

// The file's bytes as a string, used as PEM input and as server response bodies.
std::string fileText(const std::string& name)
{
    const Bytes bytes = PkiFiles::read(name);
    return std::string(bytes.begin(), bytes.end());
}

// Before each test, rsa-root and sm2-root are made the trusted roots; other-root is never trusted,
// so it can stand for a root that a document carries.
class Chains : public ::testing::Test
{
protected:
    void SetUp() override { PkiFiles::trustRoots({"rsa-root", "sm2-root"}); }
};

// cert_load_one takes either a buffer with its length or, when the length is 0, a file path, as
// the file cases show; each case either yields the expected certificate or yields nothing.
TEST_F(Chains, LoadOne)
{
    const Bytes der = PkiFiles::read("rsa-leaf.der");
    const std::string pem = fileText("rsa-leaf.pem");
    Owned<X509> leaf = PkiFiles::cert("rsa-leaf");
    Owned<X509> sm2Leaf = PkiFiles::cert("sm2-leaf");
    // A PKCS#12 without a password holds only the certificate.
    Owned<PKCS12> open(PKCS12_create(nullptr, nullptr, nullptr, leaf.get(), nullptr, 0, 0, 0, 0, 0));
    // i2d_PKCS12 allocates the DER; p12Owner frees it when the test ends, so p12 stays valid
    // through the loop below.
    unsigned char* p12 = nullptr;
    const int p12Len = i2d_PKCS12(open.get(), &p12);
    GmCrypto::OwnedBytes p12Owner(p12);
    // A password-protected PKCS#12, which cert_load_one is expected to refuse.
    const Bytes gmP12 = PkiFiles::read("sm2-gm.p12");
    const std::string derPath = PkiFiles::path("rsa-leaf.der");
    const std::string pemPath = PkiFiles::path("rsa-leaf.pem");
    const std::string missing = PkiFiles::path("no-such-file");

    struct {
        const char* name;
        const void* data;
        size_t len;
        X509* want;
    } const kTests[] = {
        {"der in memory", der.data(), der.size(), leaf.get()},
        {"pem in memory", pem.data(), pem.size(), leaf.get()},
        {"der file", derPath.c_str(), 0, leaf.get()},
        {"pem file", pemPath.c_str(), 0, leaf.get()},
        {"pkcs12 without password", p12, static_cast<size_t>(p12Len), leaf.get()},
        {"pkcs12 with a password", gmP12.data(), gmP12.size(), nullptr},
        {"garbage", "not a certificate", 17, nullptr},
        {"missing file", missing.c_str(), 0, nullptr},
        {"nothing", nullptr, 0, nullptr},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Owned<X509> cert(cert_load_one(t.data, t.len));
        // ASSERT stops this case when presence differs, so X509_cmp never runs on a null
        // certificate.
        ASSERT_EQ(cert != nullptr, t.want != nullptr);
        if (cert) {
            // X509_cmp returns 0 only for the same certificate, so a different certificate loaded
            // from the same source fails the check.
            EXPECT_EQ(X509_cmp(cert.get(), t.want), 0);
        }
    }
}

// cert_load_stack keeps the order the certificates have in the file; a file holding no
// certificates, here a CRL, gives an empty list.
TEST_F(Chains, LoadStack)
{
    struct {
        const char* name;
        const char* file;
        std::vector<std::string> want;
    } const kTests[] = {
        {"three pem certificates in file order", "rsa-chain.pem", {"rsa-leaf", "rsa-inter", "rsa-root"}},
        {"two concatenated der certificates", "rsa-pair.der", {"rsa-leaf", "rsa-inter"}},
        {"one der certificate", "sm2-leaf.der", {"sm2-leaf"}},
        {"not certificates", "rsa-inter.crl", {}},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // The temporary path string lives until the end of this statement, long enough for the
        // call that uses its c_str.
        Owned<STACK_OF(X509)> list(cert_load_stack(PkiFiles::path(t.file).c_str(), 0));
        EXPECT_EQ(names(list.get()), t.want);
    }
}

TEST_F(Chains, SignerChainFromThePkcs7)
{
    const Bytes der = PkiFiles::read("sm2-attrs.p7");
    Owned<PKCS7> p7(gm_d2i_pkcs7(der.data(), der.size(), nullptr));
    ASSERT_TRUE(p7);
    // With only the signer's certificate embedded, the chain holds just the leaf.
    Owned<STACK_OF(X509)> alone(pkcs7_signer_chain(p7.get()));
    EXPECT_EQ(names(alone.get()), (std::vector<std::string>{"sm2-leaf"}));
    // The root is added before the intermediate, yet the expected result below is leaf,
    // intermediate, root, so the chain follows issuer links and not the order of storage.
    PKCS7_add_certificate(p7.get(), PkiFiles::cert("sm2-root").get());
    PKCS7_add_certificate(p7.get(), PkiFiles::cert("sm2-inter").get());
    Owned<STACK_OF(X509)> chain(pkcs7_signer_chain(p7.get()));
    EXPECT_EQ(names(chain.get()), (std::vector<std::string>{"sm2-leaf", "sm2-inter", "sm2-root"}));
    // A null PKCS#7 gives a null chain rather than an empty one.
    EXPECT_EQ(pkcs7_signer_chain(nullptr), nullptr);
}

// Both bounds are inclusive: notBefore and notAfter themselves pass, and one second outside either
// bound fails and sets exactly one of the two flags.
TEST_F(Chains, ValidityPeriodBounds)
{
    Owned<X509> leaf = PkiFiles::cert("rsa-leaf");
    struct {
        const char* name;
        time64 at;
        int want;
        int wantExpired;
        int wantNotYet;
    } const kTests[] = {
        {"at notBefore", PkiFiles::utc("20200101000000"), 1, 0, 0},
        {"one second before", PkiFiles::utc("20191231235959"), 0, 0, 1},
        {"at notAfter", PkiFiles::utc("20450101000000"), 1, 0, 0},
        {"one second after", PkiFiles::utc("20450101000001"), 0, 1, 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Starting at -1 shows that both flags are written in every case, the valid cases
        // included.
        int expired = -1, notYet = -1;
        EXPECT_EQ(cert_check_validity_period(leaf.get(), &expired, &notYet, &t.at), t.want);
        EXPECT_EQ(expired, t.wantExpired);
        EXPECT_EQ(notYet, t.wantNotYet);
    }
}

TEST_F(Chains, VerifyAtTime)
{
    // A check time of 0 means the current time.
    const time64 now = 0;
    // Return values are 0 on success, the CERT_VERIFY codes for time and missing-chain failures,
    // or OpenSSL X509_V_ERR values. Only rsa-root and sm2-root anchor, so a chain without its root
    // still verifies, and a root carried in the chain gives OpenSSL's self-signed errors. An
    // expired chain member fails even when the leaf passed in is valid.
    struct {
        const char* name;
        const char* leaf;
        std::initializer_list<const char*> chain;
        time64 at;
        int want;
    } const kTests[] = {
        {"rsa chain with its root", "rsa-leaf", {"rsa-leaf", "rsa-inter", "rsa-root"}, kIn2030, 0},
        {"rsa chain without its root", "rsa-leaf", {"rsa-leaf", "rsa-inter"}, kIn2030, 0},
        {"sm2 chain", "sm2-leaf", {"sm2-leaf", "sm2-inter", "sm2-root"}, kIn2030, 0},
        {"time 0 is now", "sm2-leaf", {"sm2-leaf", "sm2-inter"}, now, 0},
        {"expired leaf", "rsa-expired", {"rsa-expired", "rsa-inter"}, kIn2030, CERT_VERIFY_EXPIRED},
        {"expired leaf at a time it was valid", "rsa-expired", {"rsa-expired", "rsa-inter"}, PkiFiles::utc("20200601000000"), 0},
        {"expired chain member, valid leaf", "rsa-leaf", {"rsa-expired", "rsa-inter"}, kIn2030, CERT_VERIFY_EXPIRED},
        {"not yet valid", "rsa-leaf", {"rsa-leaf", "rsa-inter"}, PkiFiles::utc("20191231235959"), CERT_VERIFY_NOT_YET_VALID},
        {"root carried by the document", "other-leaf", {"other-leaf", "other-root"}, kIn2030, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN},
        {"self-signed document root alone", "other-root", {"other-root"}, kIn2030, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        {"missing intermediate", "rsa-leaf", {"rsa-leaf"}, kIn2030, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        auto chain = PkiFiles::certs(t.chain);
        // The leaf is passed separately, and the chain may or may not contain it.
        EXPECT_EQ(cert_verify_at_time(PkiFiles::cert(t.leaf).get(), chain.get(), &t.at), t.want);
    }
    EXPECT_EQ(cert_verify_at_time(PkiFiles::cert("rsa-leaf").get(), nullptr, &kIn2030), CERT_VERIFY_NO_CHAIN);
    auto chain = PkiFiles::certs({"sm2-leaf", "sm2-inter"});
    // A null time pointer behaves like 0 and checks at the current time.
    EXPECT_EQ(cert_verify_at_time(PkiFiles::cert("sm2-leaf").get(), chain.get(), nullptr), 0);
}

// cert_complete_chain adds the start certificate and then its issuers to the list, skipping
// entries already listed. It returns 1 only for a self-signed start, which leaves the list empty.
// Completion that stops at an unknown issuer still returns 0, so only the list shows how far it
// got.
TEST_F(Chains, CompleteFromListAndTrustStore)
{
    struct {
        const char* name;
        const char* start;
        std::initializer_list<const char*> list;
        int want;
        std::vector<std::string> wantList;
    } const kTests[] = {
        {"self-signed start, empty list", "other-root", {}, 1, {}},
        {"issuer already listed", "rsa-leaf", {"rsa-leaf", "rsa-inter"}, 0, {"rsa-leaf", "rsa-inter", "rsa-root"}},
        {"trust store knows the issuer", "sm2-inter", {}, 0, {"sm2-inter", "sm2-root"}},
        {"untrusted issuer, no AIA", "other-leaf", {}, 0, {"other-leaf"}},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        auto list = PkiFiles::certs(t.list);
        EXPECT_EQ(cert_complete_chain(PkiFiles::cert(t.start).get(), list.get()), t.want);
        EXPECT_EQ(names(list.get()), t.wantList);
    }
}

// Adds a loopback HTTP server that serves the right intermediate, a certificate that did not issue
// the leaf, and bytes that are not a certificate.
class AiaChains : public Chains
{
protected:
    void SetUp() override
    {
        Chains::SetUp();
        // Entries of earlier runs, whose server may have had this one's port, go.
        CString anyEntry(cache_file_path(CACHE_SUFFIX_AIA, "http://127.0.0.1/"));
        std::filesystem::remove_all(std::filesystem::path(anyEntry.get()).parent_path());
        // Without a listening server every AIA case would fail for a reason other than the one
        // tested.
        ASSERT_TRUE(server.listening());
        server.setRoute("/inter.der", {200, fileText("rsa-inter.der"), "", false});
        server.setRoute("/other.der", {200, fileText("other-root.der"), "", false});
        server.setRoute("/broken.der", {200, "not a certificate", "", false});
    }

    LoopbackServer server;
};

// Two rounds: the first downloads and caches rsa-inter, and the second must find it in the cache,
// which keeps the server's hit count at 1.
TEST_F(AiaChains, MissingIntermediateFetchedAndCached)
{
    Owned<X509> leaf = leafWithAia(server.url("/inter.der"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Owned<STACK_OF(X509)> list(sk_X509_new_null());
        // The list owns a copy of the leaf, while leaf keeps its own reference for the calls
        // below.
        sk_X509_push(list.get(), X509_dup(leaf.get()));
        EXPECT_EQ(cert_complete_chain(leaf.get(), list.get()), 0);
        EXPECT_EQ(names(list.get()), (std::vector<std::string>{"aia-leaf", "rsa-inter", "rsa-root"}));
        // The completed list verifies against the trust store, so the downloaded intermediate is
        // the real issuer.
        EXPECT_EQ(cert_verify_at_time(leaf.get(), list.get(), &kIn2030), 0);
        EXPECT_EQ(server.hits("/inter.der"), 1);
    }
    // The cache path is derived from the URL alone, and the entry is a certificate file that
    // cert_load_one reads by path.
    CString cached(cache_file_path(CACHE_SUFFIX_AIA, server.url("/inter.der").c_str()));
    Owned<X509> fromCache(cert_load_one(cached.get(), 0));
    ASSERT_TRUE(fromCache);
    EXPECT_EQ(X509_cmp(fromCache.get(), PkiFiles::cert("rsa-inter").get()), 0);
}

// The cache entry for the URL is filled in advance with rsa-expired, which did not issue the leaf;
// the fetch still returns rsa-inter after exactly one download, so the wrong entry is not used.
TEST_F(AiaChains, StaleCacheEntryIsReplaced)
{
    const std::string url = server.url("/inter.der");
    CString cached(cache_file_path(CACHE_SUFFIX_AIA, url.c_str()));
    std::filesystem::copy_file(PkiFiles::path("rsa-expired.der"), cached.get());
    Owned<X509> issuer(cert_fetch_issuer_aia(leafWithAia(url).get()));
    ASSERT_TRUE(issuer);
    EXPECT_EQ(X509_cmp(issuer.get(), PkiFiles::cert("rsa-inter").get()), 0);
    EXPECT_EQ(server.hits("/inter.der"), 1);
}

// Each bad source leaves the list at the leaf alone, so verification reports a missing issuer, and
// each URL is asked exactly once.
TEST_F(AiaChains, WrongOrBrokenDownloadsStopTheChain)
{
    struct {
        const char* name;
        const char* path;
    } const kTests[] = {
        {"not the issuer", "/other.der"},
        {"not a certificate", "/broken.der"},
        {"http error", "/absent.der"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Owned<X509> leaf = leafWithAia(server.url(t.path));
        Owned<STACK_OF(X509)> list(sk_X509_new_null());
        EXPECT_EQ(cert_complete_chain(leaf.get(), list.get()), 0);
        EXPECT_EQ(names(list.get()), (std::vector<std::string>{"aia-leaf"}));
        EXPECT_EQ(cert_verify_at_time(leaf.get(), list.get(), &kIn2030), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
        EXPECT_EQ(server.hits(t.path), 1);
    }
    // A download that is not a certificate leaves no cache entry behind.
    CString broken(cache_file_path(CACHE_SUFFIX_AIA, server.url("/broken.der").c_str()));
    EXPECT_FALSE(std::filesystem::exists(broken.get()));
}

} // namespace
