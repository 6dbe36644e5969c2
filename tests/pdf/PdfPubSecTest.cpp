// Certificate-encrypted (Adobe.PubSec) documents: the corpus files of another
// producer, and files written here for the cases the corpus lacks.

#include "OsslOwned.h"
#include "Verified.h"
#include "pubsec_call.h"

#include <openssl/pem.h>

#include <gtest/gtest.h>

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
    UserKeys() { pdf_pubsec_set_key_lookup(&UserKeys::lookup, this); }
    ~UserKeys() { pdf_pubsec_set_key_lookup(nullptr, nullptr); }
    UserKeys(const UserKeys&) = delete;
    UserKeys& operator=(const UserKeys&) = delete;

    void add(Owned<X509> cert, Owned<EVP_PKEY> key) { m_keys.emplace_back(std::move(cert), std::move(key)); }
    int lookups = 0;

private:
    static int lookup(void* opaque, const X509_NAME* issuer, const ASN1_INTEGER* serial, X509** cert, EVP_PKEY** key)
    {
        auto* self = static_cast<UserKeys*>(opaque);
        self->lookups++;
        for (const auto& entry : self->m_keys) {
            if (X509_NAME_cmp(X509_get_issuer_name(entry.first.get()), issuer) != 0
                || ASN1_INTEGER_cmp(X509_get0_serialNumber(entry.first.get()), serial) != 0)
                continue;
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

Owned<X509> corpusCert()
{
    Owned<BIO> in(BIO_new_file((kCorpus + "selfsigned.cert.pem").c_str(), "r"));
    return Owned<X509>(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

Owned<EVP_PKEY> corpusKey()
{
    Owned<BIO> in(BIO_new_file((kCorpus + "selfsigned.key.pem").c_str(), "r"));
    char passphrase[] = "secret";
    return Owned<EVP_PKEY>(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, passphrase) : nullptr);
}

pubsec_opened openFile(const std::string& path)
{
    pubsec_opened out;
    pubsec_open_call(engine().ctx, path.c_str(), &out);
    return out;
}

TEST(PdfPubSec, CorpusFilesOpenWithTheRecipientKey)
{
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
        EXPECT_EQ(v.info.recipient_cert_len, opened.recipient_len);
    }
}

TEST(PdfPubSec, CorpusFilesWithoutTheKeyNameTheMissingRecipient)
{
    for (const char* file : { "minimal-pubkey-aes256.pdf", "minimal-pubkey-rc4.pdf" }) {
        SCOPED_TRACE(file);
        const pubsec_opened opened = openFile(kCorpus + file);
        EXPECT_EQ(opened.opened, 0);
        EXPECT_STREQ(opened.error, "not found useful recipient");
        EXPECT_EQ(opened.refusal, PDF_OPEN_REFUSED_NO_KEY);
    }
}

} // namespace
