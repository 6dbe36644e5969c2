/*
 * Tests for the Certoria signing and certificate functions: digest argument checks, SM2 signing
 * checked by openssl, PKCS#12 opening, chain verification against trusted test roots, time
 * windows, certificate detail extraction, and chain splitting. Most functions follow a two-call
 * pattern, where a null or sized output buffer and an in/out length let a caller first learn the
 * size needed and then fill a buffer; the tests check both calls and the too-small case.
 * TrustedTestRoot puts the test root in the trust store only while it exists, and the shared
 * store's build counter shows when the store is read again.
 */
#include "CorpusGuard.h"
#include "Certoria.h"
#include "StampelFixtures.h"
#include "TrustStore.h"

#include <QDir>
#include <QFile>

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <vector>

using namespace StampelFixtures;

namespace {

const char kPin[] = "123456";

// Views a QByteArray's data as the unsigned byte pointer that the Certoria C interface takes.
const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

QByteArray signWith(const QString& pfx, const QByteArray& data, int* result)
{
    // A 2048-byte buffer is passed with its full size as the in/out length. SignData reports its
    // status through result, and the returned array is cut to the length it writes back.
    unsigned char signature[2048] = {};
    long length = sizeof signature;
    *result = SignData(bytes(data), data.size(), pfx.toLocal8Bit().constData(), 0, kPin, 0, signature, &length);
    return QByteArray(reinterpret_cast<const char*>(signature), static_cast<int>(length));
}

class CertoriaTest : public ::testing::Test
{
protected:
    void SetUp() override { useTimeZone("UTC"); }
};

} // namespace

TEST_F(CertoriaTest, DigestRefusals)
{
    // SM3 produces 32 bytes, so the 16-byte buffer is too small; the null buffer with a size of 64
    // instead fails with CERTORIA_ERR_ARGUMENT.
    unsigned char small[16] = {};
    unsigned char digest[64] = {};
    const struct
    {
        const char* name;
        int algorithm;
        unsigned char* out;
        long size;
        int want;
    } kTests[] = {
        {"unknown algorithm", 5, digest, 64, CERTORIA_ERR_ALGORITHM},
        {"negative algorithm", -1, digest, 64, CERTORIA_ERR_ALGORITHM},
        {"buffer too small", CERTORIA_SM3, small, 16, CERTORIA_ERR_BUFFER},
        {"no buffer", CERTORIA_SM3, nullptr, 64, CERTORIA_ERR_ARGUMENT},
    };
    const unsigned char data[] = "abc";
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        long length = t.size;
        EXPECT_EQ(DigestData(data, 3, t.algorithm, t.out, &length), t.want);
    }
}

TEST_F(CertoriaTest, Sm2SignatureVerifiesWithOpensslAndTheGmIdentifier)
{
    const QByteArray data("seal library signing test");
    const QString folder = newFolder();
    write(folder + "/data.bin", data);
    for (const char* pfx : {"signer-default.pfx", "signer-sm4.pfx", "signer-legacy.pfx"}) {
        SCOPED_TRACE(pfx);
        int result = -1;
        // The same data is signed with each PKCS#12 encoding; openssl must verify each signature
        // with the signer's public key.
        const QByteArray signature = signWith(path(pfx), data, &result);
        ASSERT_EQ(result, CERTORIA_OK);
        write(folder + "/sig.bin", signature);
        EXPECT_EQ(run(QStringLiteral("openssl"),
                      {"dgst", "-sm3", "-verify", path("signer.pub"), "-sigopt", "distid:1234567812345678",
                       "-signature", folder + "/sig.bin", folder + "/data.bin"}),
                  0);
        const QByteArray cert = read(path("signer.der"));
        EXPECT_EQ(VerifySignature(bytes(cert), cert.size(), bytes(data), data.size(), bytes(signature), signature.size()),
                  CERTORIA_OK);
        // Leaving off the last byte of the data must make VerifySignature return
        // CERTORIA_ERR_CRYPTO.
        EXPECT_EQ(VerifySignature(bytes(cert), cert.size(), bytes(data), data.size() - 1, bytes(signature),
                                  signature.size()),
                  CERTORIA_ERR_CRYPTO);
    }
}

TEST_F(CertoriaTest, PfxResults)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const QByteArray wrong("000000");
    const struct
    {
        const char* name;
        QString file;
        const char* pin;
        int want;
    } kTests[] = {
        {"default encoding", path("signer-default.pfx"), kPin, CERTORIA_OK},
        {"SM4 and SM3", path("signer-sm4.pfx"), kPin, CERTORIA_OK},
        {"legacy RC2", path("signer-legacy.pfx"), kPin, CERTORIA_OK},
        {"corpus USER.p12", corpusPath("seal/USER.p12"), "777777", CERTORIA_OK},
        {"wrong PIN", path("signer-default.pfx"), "000000", CERTORIA_ERR_PIN},
        {"wrong PIN, SM3 MAC", path("signer-sm4.pfx"), "000000", CERTORIA_ERR_PIN},
        {"empty PIN", path("signer-legacy.pfx"), "", CERTORIA_ERR_PIN},
        {"not a PKCS#12", path("signer.der"), kPin, CERTORIA_ERR_PFX},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const QByteArray pfx = read(t.file);
        long length = 0;
        // The first call passes a null buffer to learn the certificate length; it also shows the
        // PIN and format errors without any buffer.
        EXPECT_EQ(GetCertsKeyFromPfx(bytes(pfx), pfx.size(), t.pin, nullptr, &length), t.want);
        if (t.want != CERTORIA_OK)
            continue;
        std::vector<unsigned char> cert(static_cast<size_t>(length));
        ASSERT_EQ(GetCertsKeyFromPfx(bytes(pfx), pfx.size(), t.pin, cert.data(), &length), CERTORIA_OK);
        EXPECT_EQ(static_cast<size_t>(length), cert.size());
        // One byte less than the reported length must fail with CERTORIA_ERR_BUFFER.
        long tooSmall = length - 1;
        EXPECT_EQ(GetCertsKeyFromPfx(bytes(pfx), pfx.size(), t.pin, cert.data(), &tooSmall), CERTORIA_ERR_BUFFER);
    }
    int result = 0;
    // SignData reports a missing PKCS#12 file as CERTORIA_ERR_FILE.
    signWith(path("missing.pfx"), "x", &result);
    EXPECT_EQ(result, CERTORIA_ERR_FILE);
}

TEST_F(CertoriaTest, CertificateValidityNeedsATrustedRoot)
{
    const struct
    {
        const char* name;
        const char* file;
        bool trustRoot;
        int want;
    } kTests[] = {
        {"signer, root not trusted", "signer.der", false, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {"signer, root trusted", "signer.der", true, X509_V_OK},
        {"root itself, trusted", "root.der", true, X509_V_OK},
        {"expired signer", "expired.der", true, X509_V_ERR_CERT_HAS_EXPIRED},
        {"self-signed RSA", "rsa.der", true, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // The trusted root exists only for its row and is destroyed at the end of the iteration,
        // so trust never carries over into the next row.
        std::unique_ptr<TrustedTestRoot> root(t.trustRoot ? new TrustedTestRoot : nullptr);
        const QByteArray cert = read(path(t.file));
        EXPECT_EQ(VerifyCertValidity(bytes(cert), cert.size()), t.want);
    }
    const QByteArray garbage("not a certificate");
    // Unparseable bytes and a null pointer with zero length both give CERTORIA_ERR_CERTIFICATE.
    EXPECT_EQ(VerifyCertValidity(bytes(garbage), garbage.size()), CERTORIA_ERR_CERTIFICATE);
    EXPECT_EQ(VerifyCertValidity(nullptr, 0), CERTORIA_ERR_CERTIFICATE);
}

// Every verification shares one store; it is read again only when the
// folder of trusted roots changes, also when a root is replaced in place.
TEST_F(CertoriaTest, TrustStoreBuiltOncePerStateOfTheRootsFolder)
{
    const QByteArray signer = read(path("signer.der"));
    TrustedTestRoot root;
    // The counter is read after the root is installed, so five verifications against an unchanged
    // roots folder must add exactly one build.
    const int before = TCommon::TrustStore::sharedBuilds();
    for (int seal = 0; seal < 5; ++seal)
        EXPECT_EQ(VerifyCertValidity(bytes(signer), signer.size()), X509_V_OK);
    EXPECT_EQ(TCommon::TrustStore::sharedBuilds(), before + 1);

    // Rewriting this file with the self-signed RSA certificate replaces the trusted root in place.
    // The signer's issuer can then no longer be found, and the store is built once more.
    QFile rootFile(TCommon::TrustStore::userRootsFolder() + QStringLiteral("/stampel-test-root.der"));
    ASSERT_TRUE(rootFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rootFile.write(read(path("rsa.der")));
    rootFile.close();
    for (int seal = 0; seal < 5; ++seal)
        EXPECT_EQ(VerifyCertValidity(bytes(signer), signer.size()), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    EXPECT_EQ(TCommon::TrustStore::sharedBuilds(), before + 2);
}

TEST_F(CertoriaTest, CertificateTimes)
{
    const QByteArray cert = read(path("expired.der"));
    const struct
    {
        const char* name;
        long long when;
        int want;
    } kTests[] = {
        {"one second before the start", 1577836799, X509_V_ERR_CERT_NOT_YET_VALID},
        {"at the start", 1577836800, CERTORIA_OK},
        {"one second before the end", 1609459199, CERTORIA_OK},
        {"one second after the end", 1609459201, X509_V_ERR_CERT_HAS_EXPIRED},
    };
    // Each instant is a Unix time one second on either side of the certificate's start and end.
    // The start second itself is already valid, and CERTORIA_OK is returned while the time lies
    // within the window.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(CheckCertTime(bytes(cert), cert.size(), t.when), t.want);
    }
}

TEST_F(CertoriaTest, Sm2CertificateDetails)
{
    const QByteArray cert = read(path("signer.der"));
    CertDetailInfo info;
    ASSERT_EQ(GetCertAllInfo(bytes(cert), cert.size(), &info), CERTORIA_OK);
    // Version 2 is the zero-based encoding of an X.509 v3 certificate.
    EXPECT_EQ(info.version, 2);
    EXPECT_EQ(info.subjectCommonName, "Stampel Signer");
    EXPECT_EQ(info.subjectOrganization, "Nimbra Test");
    EXPECT_EQ(info.subjectOrganizationalUnit, "Seals");
    EXPECT_EQ(info.issuerCommonName, "Stampel Test Root");
    EXPECT_EQ(info.issuerOrganization, "Nimbra Test");
    EXPECT_EQ(info.issuerOrganizationalUnit, "");
    EXPECT_EQ(info.serialNumber, "1002");
    EXPECT_STREQ(info.signatureAlgorithm, "SM2-SM3");
    EXPECT_EQ(info.subjectName, "OU=Seals,O=Nimbra Test,CN=Stampel Signer");
    EXPECT_EQ(info.issuerName, "O=Nimbra Test,CN=Stampel Test Root");
    EXPECT_EQ(info.notBefore, "2020-01-01 00:00:00");
    EXPECT_EQ(info.notAfter, "2045-01-01 00:00:00");
    EXPECT_STREQ(info.publicKeyAlgorithm, "SM2");
    // 130 hex characters are 65 bytes: an uncompressed SM2 point, which begins with 04.
    EXPECT_EQ(info.publicKey.size(), 130u);
    EXPECT_EQ(info.publicKey.substr(0, 2), "04");
    // Only the low 16 bits are compared. 0xc0 is OpenSSL's digital-signature bit 0x80 plus its
    // non-repudiation bit 0x40.
    EXPECT_EQ(info.keyUsage & 0xffff, 0xc0u);
    EXPECT_EQ(info.extendedKeyUsages[0], "1.3.6.1.5.5.7.3.4");
    EXPECT_EQ(info.extendedKeyUsages[1], "1.3.6.1.5.5.7.3.3");
    // An empty string in the third slot marks the end of the extended key usage list.
    EXPECT_EQ(info.extendedKeyUsages[2], "");
    EXPECT_EQ(info.basicConstraints, "CA:FALSE");
    // 59 characters are 20 bytes written as colon-separated hex: 40 digits plus 19 colons. The
    // fingerprints are plain hex: 40 characters for SHA-1's 20 bytes and 64 for SM3's 32.
    EXPECT_EQ(info.subjectKeyIdentifier.size(), 59u);
    EXPECT_FALSE(info.authorityKeyIdentifier.empty());
    EXPECT_EQ(info.crlDistributionPoints, "");
    EXPECT_EQ(info.sha1Fingerprint.size(), 40u);
    EXPECT_EQ(info.sm3Fingerprint.size(), 64u);
    EXPECT_FALSE(info.signatureValue.empty());
}

TEST_F(CertoriaTest, RsaCertificateDetailsAndWiping)
{
    const QByteArray cert = read(path("rsa.der"));
    CertDetailInfo info;
    ASSERT_EQ(GetCertAllInfo(bytes(cert), cert.size(), &info), CERTORIA_OK);
    EXPECT_EQ(info.subjectCommonName, "RSA Test");
    EXPECT_EQ(info.subjectOrganizationalUnit, "Certificates");
    EXPECT_EQ(info.issuerCommonName, "RSA Test");
    EXPECT_STREQ(info.signatureAlgorithm, "RSA-SHA256");
    EXPECT_STREQ(info.publicKeyAlgorithm, "RSA");
    // 512 hex characters are a 256-byte RSA signature.
    EXPECT_EQ(info.signatureValue.size(), 512u);
    EXPECT_EQ(info.notAfter, "2045-01-01 00:00:00");

    // Clearing with delete_mem empties the string fields but leaves the numeric version as it was.
    CertInfoFunc(&info, delete_mem);
    EXPECT_TRUE(info.subjectCommonName.empty());
    EXPECT_TRUE(info.sha1Fingerprint.empty());
    EXPECT_EQ(info.version, 2);

    CertDetailInfo untouched;
    untouched.subjectCommonName = "kept";
    const QByteArray garbage("\x30\x03\x02\x01\x01", 5);
    // On a parse failure GetCertAllInfo must leave the caller's structure untouched.
    EXPECT_EQ(GetCertAllInfo(bytes(garbage), garbage.size(), &untouched), CERTORIA_ERR_CERTIFICATE);
    EXPECT_EQ(untouched.subjectCommonName, "kept");
}

TEST_F(CertoriaTest, ChainSplitting)
{
    const QByteArray signer = read(path("signer.der"));
    const QByteArray root = read(path("root.der"));
    const struct
    {
        const char* name;
        QByteArray chain;
        int want;
    } kTests[] = {
        {"PEM chain", read(path("chain.pem")), 2},
        {"DER chain", read(path("chain.der")), 2},
        {"one DER certificate", signer, 1},
        {"eleven certificates keep ten", signer.repeated(11), kCertoriaMaxChain},
        {"trailing garbage", read(path("chain.der")) + "xx", -1},
        {"empty", QByteArray(), -1},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        long lengths[kCertoriaMaxChain] = {};
        // The first call, with null pointers, returns the count and fills in the length of each
        // certificate; a count of zero or less means the chain was rejected.
        const int count = SplitSignCertChain(bytes(t.chain), t.chain.size(), 0, nullptr, lengths);
        ASSERT_EQ(count, t.want);
        if (count <= 0)
            continue;
        std::vector<std::vector<unsigned char>> buffers;
        unsigned char* pointers[kCertoriaMaxChain] = {};
        // One buffer is sized for each reported length. The second call copies the certificates
        // into them and must return the same count.
        for (int i = 0; i < count; ++i) {
            buffers.emplace_back(static_cast<size_t>(lengths[i]));
            pointers[i] = buffers.back().data();
        }
        ASSERT_EQ(SplitSignCertChain(bytes(t.chain), t.chain.size(), 0, pointers, lengths), count);
        // The signer certificate always comes first, and in two-certificate chains the root
        // follows it.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pointers[0]), static_cast<int>(lengths[0])), signer);
        if (count == 2) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pointers[1]), static_cast<int>(lengths[1])), root);
        }
    }
}
