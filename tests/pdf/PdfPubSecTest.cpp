// Certificate-encrypted (Adobe.PubSec) documents: the corpus files of another
// producer, and files written here for the cases the corpus lacks.

#include "CorpusGuard.h"
#include "LoopbackServer.h"
#include "OsslOwned.h"
#include "PkiFiles.h"
#include "PubSecWriter.h"
#include "Verified.h"
#include "gm_crypto.h"
#include "pubsec_call.h"

#include <openssl/pem.h>
#include <openssl/rand.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using GmCrypto::Owned;
using PdfTest::engine;
using PdfTest::kCorpus;
using PdfTest::Verified;

// The user's keys as the program registers them.
class UserKeys {
public:
    // Registers lookup with this object as its opaque pointer, and the destructor clears the
    // registration. Only one UserKeys should therefore live at a time: destroying any instance
    // unregisters the lookup for every holder.
    UserKeys() { pdf_pubsec_set_key_lookup(&UserKeys::lookup, this); }
    ~UserKeys() { pdf_pubsec_set_key_lookup(nullptr, nullptr); }
    // Copying is deleted because the registration holds this object's address. A copy's destructor
    // would clear the lookup while the original is still alive.
    UserKeys(const UserKeys&) = delete;
    UserKeys& operator=(const UserKeys&) = delete;

    // Takes ownership of both halves. The key may be null; lookup then hands out the certificate
    // alone.
    void add(Owned<X509> cert, Owned<EVP_PKEY> key) { m_keys.emplace_back(std::move(cert), std::move(key)); }
    // Counts every call to lookup, whether or not an entry matched.
    int lookups = 0;

private:
    // Matches a stored certificate by issuer name and serial number, and the first match in
    // insertion order wins. On a match it returns 1 with cert set, and key set only if one is
    // held. On no match it returns 0 and leaves *cert and *key untouched.
    static int lookup(void* opaque, const X509_NAME* issuer, const ASN1_INTEGER* serial, X509** cert, EVP_PKEY** key)
    {
        auto* self = static_cast<UserKeys*>(opaque);
        self->lookups++;
        for (const auto& entry : self->m_keys) {
            if (X509_NAME_cmp(X509_get_issuer_name(entry.first.get()), issuer) != 0
                || ASN1_INTEGER_cmp(X509_get0_serialNumber(entry.first.get()), serial) != 0)
                continue;
            // The vector keeps its own reference, so an extra one is taken for the caller, who
            // must free what it receives.
            X509_up_ref(entry.first.get());
            *cert = entry.first.get();
            if (entry.second) {
                EVP_PKEY_up_ref(entry.second.get());
                *key = entry.second.get();
            }
            return 1;
        }
        return 0;
    }
    std::vector<std::pair<Owned<X509>, Owned<EVP_PKEY>>> m_keys;
};

// Reads the corpus recipient certificate from PEM. Yields null if the file cannot be opened or
// parsed.
Owned<X509> corpusCert()
{
    Owned<BIO> in(BIO_new_file((kCorpus + "selfsigned.cert.pem").c_str(), "r"));
    return Owned<X509>(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

Owned<EVP_PKEY> corpusKey()
{
    Owned<BIO> in(BIO_new_file((kCorpus + "selfsigned.key.pem").c_str(), "r"));
    // Passphrase for the encrypted PEM key. It is a mutable array because PEM_read_bio_PrivateKey
    // takes its callback argument as a non-const pointer.
    char passphrase[] = "secret";
    return Owned<EVP_PKEY>(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, passphrase) : nullptr);
}

using PubSecWriter::Bytes;

// Writes data to TMPDIR, or to the current directory when TMPDIR is unset, and returns the path. A
// repeated name overwrites the earlier file.
std::string writeTemp(const std::string& name, const std::string& data)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : ".") + "/" + name;
    // The temporary stream is flushed and closed at the end of this full expression, so the file
    // is complete before the path is returned.
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

// Any type other than "SM2" yields a 2048-bit RSA key.
Owned<EVP_PKEY> newKey(const char* type)
{
    return Owned<EVP_PKEY>(std::string(type) == "SM2" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2")
                                                     : EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)));
}

// Opens through the shared engine context; every result field comes from the call.
pubsec_opened openFile(const std::string& path)
{
    pubsec_opened out;
    pubsec_open_call(engine().ctx, path.c_str(), &out);
    return out;
}

// Each corpus file must open with the registered corpus key. The same file is then checked through
// Verified, and its recipient and cipher details must agree with the open result.
TEST(PdfPubSec, CorpusFilesOpenWithTheRecipientKey)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    struct {
        const char* file;
        const char* method;
        int keyLength;
        int cryptMethod;
    } const kTests[] = {
        { "minimal-pubkey-aes256.pdf", "AES", 256, 2 },
        { "minimal-pubkey-rc4.pdf", "RC4", 128, 1 },
    };
    UserKeys keys;
    keys.add(corpusCert(), corpusKey());
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.file);
        // The path is kCorpus plus the file name, so kCorpus must end in a separator.
        const pubsec_opened opened = openFile(kCorpus + t.file);
        ASSERT_EQ(opened.opened, 1) << opened.error;
        EXPECT_STREQ(opened.error, "");
        EXPECT_NE(std::string(opened.text).find("Hello"), std::string::npos) << opened.text;
        EXPECT_STREQ(opened.producer, "pyhanko");
        EXPECT_EQ(opened.cert_encrypted, 1);
        EXPECT_EQ(opened.needs_password, 0);
        EXPECT_GT(opened.recipient_len, 0);
        EXPECT_STREQ(opened.method, t.method);
        EXPECT_EQ(opened.key_length, t.keyLength);
        EXPECT_EQ(opened.permissions, -4);

        Verified v(kCorpus + t.file);
        EXPECT_EQ(v.rc, 0) << v.error;
        EXPECT_EQ(v.info.encrypt_kind, PDF_ENCRYPTED_CERTIFICATE);
        EXPECT_EQ(v.info.crypt_method, t.cryptMethod);
        EXPECT_EQ(v.info.key_length, t.keyLength);
        // The recipient certificate length seen while verifying must equal the one seen while
        // opening.
        EXPECT_EQ(v.info.recipient_cert_len, opened.recipient_len);
    }
}

// No UserKeys exists here, so no lookup is registered and every recipient goes unmatched. The
// refusal kind reports a missing key rather than a damaged file.
TEST(PdfPubSec, CorpusFilesWithoutTheKeyNameTheMissingRecipient)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    for (const char* file : { "minimal-pubkey-aes256.pdf", "minimal-pubkey-rc4.pdf" }) {
        SCOPED_TRACE(file);
        const pubsec_opened opened = openFile(kCorpus + file);
        EXPECT_EQ(opened.opened, 0);
        EXPECT_STREQ(opened.error, "not found useful recipient");
        EXPECT_EQ(opened.refusal, PDF_OPEN_REFUSED_NO_KEY);
    }
}

// Learning that a file is not encrypted for a certificate reads its
// cross-reference data, not the whole file; an encrypted one is still read.
TEST(PdfPubSec, PlainFileIsNotReadWhole)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    // 4 << 20 is 4,194,304 bytes of padding. This makes a whole-file read stand out as an
    // allocation at least the file's size.
    constexpr size_t kPadding = 4 << 20;
    const std::string plain = writeTemp("padded.pdf", "");
    ASSERT_EQ(write_padded_pdf(engine().ctx, plain.c_str(), kPadding), 0);
    struct {
        const char* name;
        std::string path;
        int recipients;
        bool readWhole;
    } const kTests[] = {
        { "not encrypted", plain, 0, false },
        { "certificate-encrypted", kCorpus + "minimal-pubkey-rc4.pdf", 1, true },
    };
    UserKeys keys;
    keys.add(corpusCert(), corpusKey());
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        int recipients = 0;
        // Reports the largest single allocation made while opening. A value at or above the file
        // size means the whole file was read.
        const size_t largest = largest_allocation_opening(t.path.c_str(), &recipients);
        EXPECT_EQ(recipients, t.recipients);
        const size_t size = std::filesystem::file_size(t.path);
        EXPECT_EQ(largest >= size, t.readWhole) << largest << " of " << size;
    }
}

// Files using the standard password handler open as well. An empty user password needs no password
// and verifies normally, while a real user password makes verification refuse.
TEST(PdfPubSec, StandardHandlerWorksAsTheEngines)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    struct {
        const char* name;
        const char* userPassword;
        int needsPassword;
    } const kTests[] = {
        { "empty user password", "", 0 },
        { "user password", "user", 1 },
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Every case reuses one temporary name, so each iteration overwrites the previous file.
        const std::string path = writeTemp("password.pdf", "");
        ASSERT_EQ(write_password_pdf(engine().ctx, path.c_str(), t.userPassword), 0);
        const pubsec_opened opened = openFile(path);
        ASSERT_EQ(opened.opened, 1) << opened.error;
        EXPECT_EQ(opened.cert_encrypted, 0);
        EXPECT_EQ(opened.needs_password, t.needsPassword);
        EXPECT_EQ(opened.recipient_len, 0);
        EXPECT_STREQ(opened.method, "AES");

        // A file that needs a password is not verified with undecrypted strings.
        Verified v(path);
        EXPECT_EQ(v.rc, t.needsPassword ? -1 : 0);
        EXPECT_EQ(v.info.encrypt_kind, t.needsPassword ? PDF_ENCRYPTED_PASSWORD : PDF_ENCRYPTED_NOT);
        // Comparing against a string literal works because v.error is compared with EXPECT_EQ, not
        // EXPECT_STREQ.
        EXPECT_EQ(v.error, t.needsPassword ? "the document is protected by a password" : "");
    }
}

// The recipient material of the written files: the corpus key, a key the
// user does not hold, and an SM2 key.
struct Recipients {
    // gm_crypto_init runs before the SM2 key is generated. The constructor builds the corpus pair,
    // an RSA key the user will not hold, SM2 and P-256 keys with self-signed certificates, and a
    // 20-byte random seed shared by every written file.
    Recipients()
    {
        gm_crypto_init();
        mine = corpusCert();
        myKey = corpusKey();
        otherKey = newKey("RSA");
        // Each self-signed certificate gets its own subject and serial (7, 8 and 9). This lets the
        // issuer-and-serial matching in UserKeys tell them apart.
        other = PubSecWriter::selfSigned(otherKey.get(), "Nimbra other recipient", 7);
        sm2Key = newKey("SM2");
        sm2 = PubSecWriter::selfSigned(sm2Key.get(), "Nimbra SM2 recipient", 8);
        ecKey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
        ec = PubSecWriter::selfSigned(ecKey.get(), "Nimbra ECDH recipient", 9);
        seed.resize(20);
        // The seed is the key material every written file's envelopes carry.
        RAND_bytes(seed.data(), 20);
    }
    Owned<X509> mine, other, sm2, ec;
    Owned<EVP_PKEY> myKey, otherKey, sm2Key, ecKey;
    Bytes seed;
};

// A function-local static is built once on first use and shared by all tests. Keys are therefore
// generated once per run.
Recipients& recipients()
{
    static Recipients r;
    return r;
}

// A permission word whose bytes differ, so a reversed reading shows.
constexpr int kPermissions = -3904;

// Builds one envelope addressed to all the given certificates, carrying the shared seed and
// kPermissions. Its content cipher defaults to AES-128-CBC.
Bytes entryFor(std::vector<X509*> certs, const EVP_CIPHER* cipher = EVP_aes_128_cbc())
{
    return PubSecWriter::envelope(certs, recipients().seed, kPermissions, cipher);
}

TEST(PdfPubSec, WrittenFilesOpenOrSayWhyNot)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    Recipients& r = recipients();
    const Bytes notPkcs7 = {0x30, 0x03, 0x02, 0x01, 0x05};
    struct Case {
        const char* name;
        // Adjusts a default Layout whose seed is already set.
        std::function<void(PubSecWriter::Layout&)> setUp;
        const char* error; // nullptr: opens and shows its text
        const char* method;
        int keyLength;
    };
    // Cases with a non-null error must be refused with exactly that message. The rest must open
    // and report the given method and key length.
    const Case kTests[] = {
        { "V 1, RC4 40", [&](PubSecWriter::Layout& s) { s.v = 1; s.length = 40; s.recipients = {entryFor({r.mine.get()})}; }, nullptr, "RC4", 40 },
        { "V 2, RC4 128, 3DES envelope", [&](PubSecWriter::Layout& s) { s.recipients = {entryFor({r.mine.get()}, EVP_des_ede3_cbc())}; }, nullptr, "RC4", 128 },
        { "V 4, AESV2 in DefaultCryptFilter", [&](PubSecWriter::Layout& s) { s.v = 4; s.cfm = "AESV2"; s.recipients = {entryFor({r.mine.get()})}; }, nullptr, "AES", 128 },
        { "V 4, RC4 in DefaultCryptFilter", [&](PubSecWriter::Layout& s) { s.v = 4; s.cfm = "V2"; s.recipients = {entryFor({r.mine.get()})}; }, nullptr, "RC4", 128 },
        { "V 4, /EncryptMetadata false", [&](PubSecWriter::Layout& s) { s.v = 4; s.cfm = "AESV2"; s.encryptMetadata = false; s.recipients = {entryFor({r.mine.get()})}; }, nullptr, "AES", 128 },
        { "V 5, AESV3", [&](PubSecWriter::Layout& s) { s.v = 5; s.length = 256; s.cfm = "AESV3"; s.recipients = {entryFor({r.mine.get()})}; }, nullptr, "AES", 256 },
        { "entry that is no PKCS#7, then a good one", [&](PubSecWriter::Layout& s) { s.recipients = {notPkcs7, entryFor({r.mine.get()})}; }, nullptr, "RC4", 128 },
        { "two recipients, the user's second", [&](PubSecWriter::Layout& s) { s.recipients = {entryFor({r.other.get(), r.mine.get()})}; }, nullptr, "RC4", 128 },
        { "two entries, the user's second", [&](PubSecWriter::Layout& s) { s.v = 5; s.length = 256; s.cfm = "AESV3"; s.recipients = {entryFor({r.other.get()}), entryFor({r.mine.get()})}; }, nullptr, "AES", 256 },
        { "GM enveloped data, SM2 and SM4", [&](PubSecWriter::Layout& s) { s.v = 4; s.cfm = "AESV2"; s.recipients = {PubSecWriter::gmEnvelope({r.sm2.get()}, r.seed, kPermissions)}; }, nullptr, "AES", 128 },
        { "V 4 without /StmF and /StrF: nothing to decrypt", [&](PubSecWriter::Layout& s) { s.v = 4; s.filters = false; s.recipients = {entryFor({r.other.get()})}; }, nullptr, "None", 128 },
        { "key agreement (ECDH) entry is skipped", [&](PubSecWriter::Layout& s) { s.recipients = {PubSecWriter::keyAgreementEnvelope(r.ec.get(), r.seed, kPermissions)}; }, "not found useful recipient", nullptr, 0 },
        { "key agreement entry, then a good one", [&](PubSecWriter::Layout& s) { s.recipients = {PubSecWriter::keyAgreementEnvelope(r.ec.get(), r.seed, kPermissions), entryFor({r.mine.get()})}; }, nullptr, "RC4", 128 },
        { "only another recipient", [&](PubSecWriter::Layout& s) { s.recipients = {entryFor({r.other.get()})}; }, "not found useful recipient", nullptr, 0 },
        { "V 4 naming /StdCF", [&](PubSecWriter::Layout& s) { s.v = 4; s.cfm = "AESV2"; s.filterName = "StdCF"; s.recipients = {entryFor({r.mine.get()})}; }, "Crypt Filter DefaultCryptFilter or DefEmbeddedFile (0 0 R)", nullptr, 0 },
        { "V 3", [&](PubSecWriter::Layout& s) { s.v = 3; s.recipients = {entryFor({r.mine.get()})}; }, "unknown encryption version", nullptr, 0 },
        { "recipient entry that is not a string", [&](PubSecWriter::Layout& s) { s.recipients = {Bytes()}; }, "parse recipient fail", nullptr, 0 },
    };
    // The user holds the corpus, SM2 and EC keys, but not the key of the other recipient.
    UserKeys keys;
    // Recipients keeps its own Owned references, so each certificate and key is up-referenced
    // before a second Owned wraps it. Each wrapper then frees exactly one reference.
    X509_up_ref(r.mine.get());
    EVP_PKEY_up_ref(r.myKey.get());
    keys.add(Owned<X509>(r.mine.get()), Owned<EVP_PKEY>(r.myKey.get()));
    X509_up_ref(r.sm2.get());
    EVP_PKEY_up_ref(r.sm2Key.get());
    keys.add(Owned<X509>(r.sm2.get()), Owned<EVP_PKEY>(r.sm2Key.get()));
    // The user holds the ECDH recipient's key as well: its entry is skipped all the same.
    X509_up_ref(r.ec.get());
    EVP_PKEY_up_ref(r.ecKey.get());
    keys.add(Owned<X509>(r.ec.get()), Owned<EVP_PKEY>(r.ecKey.get()));
    // For each case the seed is set first, then setUp overrides fields, and the file is written to
    // the same temporary path and opened.
    for (const Case& t : kTests) {
        SCOPED_TRACE(t.name);
        PubSecWriter::Layout layout;
        layout.seed = r.seed;
        t.setUp(layout);
        const std::string path = writeTemp("pubsec.pdf", PubSecWriter::write(layout));
        const pubsec_opened opened = openFile(path);
        if (t.error) {
            EXPECT_EQ(opened.opened, 0);
            EXPECT_STREQ(opened.error, t.error);
            // A refused case must report some refusal kind other than PDF_OPEN_REFUSED_NOT.
            EXPECT_NE(opened.refusal, PDF_OPEN_REFUSED_NOT);
            continue;
        }
        ASSERT_EQ(opened.opened, 1) << opened.error;
        EXPECT_STREQ(opened.error, "");
        // The extracted text is the page text followed by two newlines.
        EXPECT_STREQ(opened.text, (std::string(PubSecWriter::kPageText) + "\n\n").c_str());
        EXPECT_STREQ(opened.producer, PubSecWriter::kProducer);
        EXPECT_EQ(opened.cert_encrypted, 1);
        EXPECT_EQ(opened.needs_password, 0);
        EXPECT_STREQ(opened.method, t.method);
        EXPECT_EQ(opened.key_length, t.keyLength);
        // Permissions and recipient length are checked only when the layout writes filters. The
        // case without /StmF and /StrF turns filters off and is addressed to a recipient the user
        // lacks.
        if (layout.filters) {
            EXPECT_EQ(opened.permissions, kPermissions);
            EXPECT_GT(opened.recipient_len, 0);
        }
    }
}

// A file signed by the other recipient and encrypted for the user verifies with V 2 and V 5. After
// one ciphertext byte is flipped, the same signature reports a change.
TEST(PdfPubSec, SignedThenEncryptedVerifiesOverTheFileBytes)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    Recipients& r = recipients();
    UserKeys keys;
    X509_up_ref(r.mine.get());
    EVP_PKEY_up_ref(r.myKey.get());
    keys.add(Owned<X509>(r.mine.get()), Owned<EVP_PKEY>(r.myKey.get()));
    for (int v : {2, 5}) {
        SCOPED_TRACE(v);
        PubSecWriter::Layout layout;
        layout.seed = r.seed;
        layout.v = v;
        layout.length = v == 5 ? 256 : 128;
        layout.cfm = "AESV3";
        layout.recipients = {entryFor({r.mine.get()})};
        // The signer is the other recipient's certificate and key; the user holds no decryption
        // key for it.
        layout.signer = r.other.get();
        layout.signerKey = r.otherKey.get();
        std::string file = PubSecWriter::write(layout);
        Verified v1(writeTemp("pubsec-signed.pdf", file));
        ASSERT_EQ(v1.rc, 0) << v1.error;
        ASSERT_EQ(v1.count(), 1);
        EXPECT_EQ(v1.info.head->status, PDF_SIG_OK);
        EXPECT_EQ(v1.info.head->coverage_ok, 1);
        EXPECT_STREQ(v1.info.head->field_name, "sig");
        EXPECT_EQ(v1.info.encrypt_kind, PDF_ENCRYPTED_CERTIFICATE);

        // One encrypted byte of the page changed after signing.
        file[file.find("stream\n") + 7] ^= 1;
        Verified v2(writeTemp("pubsec-signed.pdf", file));
        ASSERT_EQ(v2.count(), 1);
        EXPECT_EQ(v2.info.head->status, PDF_SIG_CHANGED);
    }
}

// The recipient certificate's revocation is asked of its OCSP responder once
// a run. Recipients are leaves of the test PKI whose responder and issuer
// lie on a loopback server; the per-user caches are emptied before each open,
// so a request that is not made was spared by the rings.
class RecipientRevocation : public ::testing::Test
{
protected:
    // Trusts the RSA root and serves a good OCSP response, a revoked one and the intermediate
    // certificate on the loopback server.
    void SetUp() override
    {
        PkiFiles::trustRoots({"rsa-root"});
        ASSERT_TRUE(server.listening());
        server.setRoute("/good", {200, bytes("rsa-ocsp-resp.der"), "", false});
        server.setRoute("/revoked", {200, bytes("rsa-ocsp-revoked.der"), "", false});
        server.setRoute("/inter.der", {200, bytes("rsa-inter.der"), "", false});
    }

    // Returns a PKI file's bytes as a response body.
    static std::string bytes(const char* name)
    {
        const Bytes b = PkiFiles::read(name);
        return std::string(b.begin(), b.end());
    }

    // A file encrypted for a new leaf with the serial; the user holds its key.
    // A signer and its key sign the file.
    std::string fileFor(long serial, const char* responder, X509* signer = nullptr, EVP_PKEY* signerKey = nullptr)
    {
        // The leaf's authority information access points its OCSP lookups at the given responder
        // route and its issuer download at /inter.der.
        Owned<X509> leaf = PkiFiles::issueLeaf("rsa-inter", "recipient", serial,
            {{NID_info_access, "OCSP;URI:" + server.url(responder) + ",caIssuers;URI:" + server.url("/inter.der")}});
        PubSecWriter::Layout layout;
        layout.seed = recipients().seed;
        layout.recipients = {entryFor({leaf.get()})};
        layout.signer = signer;
        layout.signerKey = signerKey;
        // The leaf is moved into keys only after its envelope is built from leaf.get(). It is
        // paired with the rsa-leaf key.
        keys.add(std::move(leaf), PkiFiles::key("rsa-leaf"));
        return writeTemp("pubsec-" + std::to_string(serial) + ".pdf", PubSecWriter::write(layout));
    }

    // Opens the file with empty caches; the responder's hits it cost.
    int open(const std::string& path, const char* responder, pubsec_opened* out)
    {
        // Clears the per-user cache directory under XDG_CACHE_HOME, which must be set. Only
        // in-memory state can then spare a request.
        std::filesystem::remove_all(std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "Lumvard");
        const int before = server.hits(responder);
        *out = openFile(path);
        // The difference in hits is the number of requests this one open made.
        return server.hits(responder) - before;
    }

    LoopbackServer server;
    UserKeys keys;
};

// Returns a named test certificate's serial as a long.
long serialOf(const char* name)
{
    return ASN1_INTEGER_get(X509_get0_serialNumber(PkiFiles::cert(name).get()));
}

// The first open asks the responder once and the second asks zero times, even with the caches
// cleared. Both opens refuse as revoked.
TEST_F(RecipientRevocation, RevokedRefusesAtOnce)
{
    // The new leaf borrows the serial of the rsa-expired certificate.
    const std::string path = fileFor(serialOf("rsa-expired"), "/revoked");
    for (int hits : {1, 0}) {
        SCOPED_TRACE(hits);
        pubsec_opened opened;
        EXPECT_EQ(open(path, "/revoked", &opened), hits);
        EXPECT_EQ(opened.opened, 0);
        EXPECT_EQ(opened.refusal, PDF_OPEN_REFUSED_REVOKED);
        EXPECT_STREQ(opened.error, "crypt cert revoked");
    }
}

// Serials 5001 to 5010 each cost one request, and reopening 5001 costs none. Opening 5011 costs
// one and displaces 5001, so 5002 is still free while 5001 costs one again.
TEST_F(RecipientRevocation, GoodIsRememberedAndTheEleventhSerialOverwritesTheFirst)
{
    std::vector<std::string> paths;
    for (long serial = 5001; serial <= 5011; ++serial)
        paths.push_back(fileFor(serial, "/good"));
    pubsec_opened opened;
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(open(paths[i], "/good", &opened), 1);
        EXPECT_EQ(opened.opened, 1) << opened.error;
    }
    EXPECT_EQ(open(paths[0], "/good", &opened), 0);
    EXPECT_EQ(opened.opened, 1);
    EXPECT_EQ(open(paths[10], "/good", &opened), 1);
    EXPECT_EQ(open(paths[1], "/good", &opened), 0);
    EXPECT_EQ(open(paths[0], "/good", &opened), 1);
    EXPECT_EQ(opened.opened, 1);
}

// Issuers on a server that never answers cost a document no more than its
// online budget (lowered here): the first download is cut short, the others
// are not made, and the record says online checks were skipped.
TEST_F(RecipientRevocation, SlowIssuerServersSpendOnlyTheBudget)
{
    const std::vector<std::string> routes = {"/slow-1", "/slow-2", "/slow-3"};
    std::string aia;
    for (const std::string& route : routes) {
        // Each route's last field is set to true, and the leaf names the routes as issuers joined
        // by commas, e.g. caIssuers;URI:a,caIssuers;URI:b,caIssuers;URI:c.
        server.setRoute(route, {200, "", "", true});
        aia += (aia.empty() ? "caIssuers;URI:" : ",caIssuers;URI:") + server.url(route);
    }
    // The signer carries serial 7101 and the recipient leaf 7102, so the two never collide in the
    // lookup.
    Owned<X509> signer = PkiFiles::issueLeaf("rsa-inter", "slow-issuers", 7101, {{NID_info_access, aia}});
    Owned<EVP_PKEY> signerKey = PkiFiles::key("rsa-leaf");
    const std::string path = fileFor(7102, "/good", signer.get(), signerKey.get());
    // fileFor does not clear the caches, so they are cleared here before verifying.
    std::filesystem::remove_all(std::filesystem::path(std::getenv("XDG_CACHE_HOME")) / "Lumvard");

    // The lowered budget is set only around the Verified call and removed right after, so later
    // tests see the default.
    setenv("NIMBRA_ONLINE_BUDGET_MS", "300", 1);
    Verified v(path);
    unsetenv("NIMBRA_ONLINE_BUDGET_MS");
    ASSERT_EQ(v.rc, 0) << v.error;
    ASSERT_EQ(v.count(), 1);
    EXPECT_EQ(v.info.head->online_skipped, 1);
    // The signer's chain result must be nonzero here.
    EXPECT_NE(v.info.head->signer_chain_result, 0);
    int hits = 0;
    for (const std::string& route : routes)
        hits += server.hits(route);
    // At least one issuer download was attempted, but fewer than all three routes were hit.
    EXPECT_GE(hits, 1);
    EXPECT_LT(hits, int(routes.size()));
}

} // namespace
