/*
 * Google Test cases check how Stampel reads seal signatures and seal files into CT_SealData
 * records or picture bytes, and what codes its verification calls return for good and damaged
 * inputs. They also cover its digests, certificate queries, file helpers and millimetre-to-pixel
 * conversion. Each test gets its own fixture object, so it works on a new Stampel with TZ set to
 * UTC. Most tests are tables walked with SCOPED_TRACE, so a failure names its row. Inputs come
 * from the fixture folder through path(), or from the corpus through corpusPath() in tests that
 * use NIMBRA_GTEST_NEEDS_CORPUS. Scratch files go into folders from newFolder(), which are left on
 * disk.
 */
#include "CorpusGuard.h"
#include "Stampel.h"
#include "StampelFixtures.h"
#include "TempFolder.h"
#include "TrustStore.h"
#include "../DeepNesting.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

using namespace StampelFixtures;

namespace {

// Gives the certificates in the same base64 form the record returns them in. A file that can't be
// opened records a failure and yields an empty array.
QByteArray base64Of(const QString& file)
{
    return read(file).toBase64();
}

class StampelRead : public ::testing::Test
{
protected:
    // TZ is set before every test, so the record's times come out as fixed UTC text such as
    // "2020-06-01 00:00:00", whatever the host's zone.
    void SetUp() override
    {
        useTimeZone("UTC");
    }

    // gtest builds a new fixture for each TEST_F, so no state carries over from one test's Stampel
    // to the next.
    Stampel stampel;
};

} // namespace

// The rows cover two fixture signatures, built in the library form and the 2018 form, and two
// corpus SignedValue files of versions 4 and 5. The created time doubles as the expected start of
// validity.
TEST_F(StampelRead, SignatureFilesOfBothForms)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const struct
    {
        const char* name;
        QString file;
        const char* sealName;
        const char* vid;
        const char* created;
        const char* validEnd;
        QByteArray sealCert;
        QByteArray signCert;
    } kTests[] = {
        {"library form", path("seal/stp-signature.der"), "测试印章", "NimbraTest", "2020-06-01 00:00:00",
         "2044-12-31 00:00:00", base64Of(path("seal/maker.der")), base64Of(path("seal/signer.der"))},
        {"2018 form", path("seal/sig-valid.der"), "测试印章", "NimbraTest", "2020-06-01 00:00:00",
         "2044-12-31 00:00:00", base64Of(path("seal/maker.der")), base64Of(path("seal/signer.der"))},
        {"corpus version 4", corpusPath("seal/SignedValueV4.dat"), "OFD R&W 测试用印章", "OFDR&WTest",
         "2020-04-22 02:09:00", "2022-04-22 02:09:00", QByteArray(), QByteArray()},
        {"corpus version 5", corpusPath("seal/SignedValueV5.dat"), "OFD R&W V5测试用印章", "OFDR&WTestV5",
         "2026-04-24 08:53:26", "2028-04-24 08:53:26", QByteArray(), QByteArray()},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        CT_SealData record;
        // An ASSERT inside the loop leaves the whole test. A row that fails to read hides the
        // checks of the rows after it.
        ASSERT_EQ(stampel.GetSignDataWFilePath(t.file, &record), 0);
        EXPECT_EQ(record.getSealName(), QString::fromUtf8(t.sealName));
        EXPECT_EQ(record.getVidOfCompany(), QString::fromUtf8(t.vid));
        EXPECT_EQ(record.getSealCreateTime(), QString::fromLatin1(t.created));
        EXPECT_EQ(record.getSealvaildStart(), QString::fromLatin1(t.created));
        EXPECT_EQ(record.getSealvaildEnd(), QString::fromLatin1(t.validEnd));
        // The picture must be written inside the shared temp folder, and the file must exist when
        // the call returns.
        EXPECT_TRUE(TCommon::TempFolder::contains(record.getPicPath()));
        EXPECT_TRUE(QFile::exists(record.getPicPath()));
        EXPECT_GT(record.sealPicWidth, 0);
        EXPECT_FALSE(record.getSealCert().isEmpty());
        EXPECT_FALSE(record.getSignCert().isEmpty());
        // The corpus rows carry empty expected certificates. For them, only the non-empty checks
        // above apply.
        if (!t.sealCert.isEmpty()) {
            EXPECT_EQ(record.getSealCert(), t.sealCert);
            EXPECT_EQ(record.getSignCert(), t.signCert);
        }
    }
}

TEST_F(StampelRead, CorpusPicturesAreScaledPngFiles)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    // 999.ofd's seal picture is of type "ofd": its file keeps the raw bytes.
    const QString signedValue = unzipEntry(corpusPath("ofd/999.ofd"), "Doc_0/Signs/Sign_0/SignedValue.dat",
                                           newFolder() + "/SignedValue.dat");
    // The picture's pixel size must equal mmToPixel of the record's width and height, which are
    // given in the unit mmToPixel takes.
    for (const QString& file : {corpusPath("seal/SignedValueV4.dat"), corpusPath("seal/SignedValueV5.dat")}) {
        SCOPED_TRACE(file.toStdString());
        CT_SealData record;
        ASSERT_EQ(stampel.GetSignDataWFilePath(file, &record), 0);
        // The seal name must not be the literal "kongkong".
        EXPECT_NE(record.getSealName(), QStringLiteral("kongkong"));
        const QImage picture(record.getPicPath(), "PNG");
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), Stampel::mmToPixel(record.sealPicWidth));
        EXPECT_EQ(picture.height(), Stampel::mmToPixel(record.sealPicHeigth));
    }
    CT_SealData first;
    CT_SealData second;
    // The same file is read twice on purpose. Each call must write its own picture file, at a new
    // path but with identical bytes.
    ASSERT_EQ(stampel.GetSignDataWFilePath(signedValue, &first), 0);
    ASSERT_EQ(stampel.GetSignDataWFilePath(signedValue, &second), 0);
    EXPECT_EQ(first.getVidOfCompany(), QStringLiteral("GOMAIN"));
    EXPECT_NE(first.getPicPath(), second.getPicPath());
    EXPECT_EQ(read(first.getPicPath()), read(second.getPicPath()));
}

// Read without a file, a signature gives the record and the picture that
// GetSignDataWFilePath gives with one, the same again when read once more.
TEST_F(StampelRead, PicturesInMemoryAreThoseOfTheFiles)
{
    // Each signature is first read the file-writing way, to get the reference picture and fields.
    for (const QString& file : {path("seal/sig-valid.der"), path("seal/stp-signature.der")}) {
        SCOPED_TRACE(file.toStdString());
        CT_SealData written;
        ASSERT_EQ(stampel.GetSignDataWFilePath(file, &written), 0);
        // A second round checks that reading again gives the same bytes.
        for (int round = 0; round < 2; ++round) {
            CT_SealData record;
            QByteArray picture;
            ASSERT_EQ(stampel.GetSignDataWithPicture(file, &record, &picture), 0);
            // When the picture comes back as bytes, no picture path is set in the record.
            EXPECT_TRUE(record.getPicPath().isEmpty());
            EXPECT_EQ(picture, read(written.getPicPath()));
            EXPECT_EQ(record.getSealName(), written.getSealName());
            EXPECT_EQ(record.getSealCert(), written.getSealCert());
            EXPECT_EQ(record.getSignCert(), written.getSignCert());
        }
    }
    CT_SealData record;
    QByteArray picture;
    // A missing file gives -2. A readable file that is a seal rather than a signature gives -1.
    EXPECT_EQ(stampel.GetSignDataWithPicture(newFolder() + "/missing.dat", &record, &picture), -2);
    EXPECT_EQ(stampel.GetSignDataWithPicture(path("seal/stp-seal.der"), &record, &picture), -1);
}

TEST_F(StampelRead, SealFilesOfBothForms)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const struct
    {
        const char* name;
        QString file;
        int width;
        bool image;
    } kTests[] = {
        {"library form, picture not an image", path("seal/stp-seal.der"), 40, false},
        {"corpus UserV4.esl", corpusPath("seal/UserV4.esl"), 40, true},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        CT_SealData record;
        // The picture path is set before the call. After the call, the picture is read back from
        // whatever path the record holds.
        record.setPicPath(newFolder() + "/seal.png");
        ASSERT_EQ(stampel.GetSealFilePath(t.file, &record), 0);
        EXPECT_EQ(record.sealPicWidth, t.width);
        const QImage picture(record.getPicPath());
        // The library-form seal holds picture bytes that QImage can't load. Only the corpus seal
        // must decode, at 160 by 160 pixels.
        EXPECT_EQ(!picture.isNull(), t.image);
        if (t.image) {
            EXPECT_EQ(picture.size(), QSize(160, 160));
        }
    }
}

TEST_F(StampelRead, ReadingFailuresLeaveTheRecord)
{
    const QString folder = newFolder();
    // 16 bytes: a DER SEQUENCE header 30 82 01 00 that claims 256 bytes of content, followed by
    // only the 12 text bytes.
    write(folder + "/random.dat", QByteArray("\x30\x82\x01\x00random bytes", 16));
    QFile oversized(folder + "/oversized.dat");
    // resize makes a 65 MiB file of zero bytes, just past the 64 MiB size named in its row,
    // without writing the data.
    ASSERT_TRUE(oversized.open(QIODevice::WriteOnly) && oversized.resize(65 * 1024 * 1024));
    oversized.close();
    // Takes a fixture's DER, applies DeepNesting::nestFirst with the given tag and
    // DeepNesting::kDepth, writes the result under the given name and returns its path. 0x04 is
    // the DER OCTET STRING tag and 0x16 the IA5String tag.
    const auto nested = [&](const char* fixture, unsigned char tag, const char* name) {
        const QByteArray der = read(path(fixture));
        const DeepNesting::Bytes deep = DeepNesting::nestFirst(DeepNesting::Bytes(der.begin(), der.end()), tag, DeepNesting::kDepth);
        write(folder + name, QByteArray(reinterpret_cast<const char*>(deep.data()), static_cast<int>(deep.size())));
        return folder + name;
    };
    const struct
    {
        const char* name;
        bool asSignature;
        QString file;
        // Signature reads fail with -1 or -2. The seal reads of bad input expect 0, yet they must
        // still leave the record as it was.
        long want;
    } kTests[] = {
        {"signature: missing file", true, folder + "/missing.dat", -2},
        {"signature: random bytes", true, folder + "/random.dat", -1},
        {"signature: a seal file", true, path("seal/stp-seal.der"), -1},
        {"signature: larger than 64 MiB", true, folder + "/oversized.dat", -2},
        {"seal: missing file", false, folder + "/missing.dat", -2},
        {"seal: random bytes", false, folder + "/random.dat", 0},
        {"seal: a signature file", false, path("seal/sig-valid.der"), 0},
        {"signature: picture nested 10000 deep", true, nested("seal/stp-signature.der", 0x04, "/deep.dat"), -1},
        {"seal: header id nested 10000 deep", false, nested("seal/stp-seal.der", 0x16, "/deep.esl"), 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // The record starts with the name "kept" and a picture path. A failed read must keep the
        // name, leave the width at 0 and write no file at that path.
        CT_SealData record(QStringLiteral("kept"));
        record.setPicPath(folder + "/kept.png");
        EXPECT_EQ(t.asSignature ? stampel.GetSignDataWFilePath(t.file, &record) : stampel.GetSealFilePath(t.file, &record),
                  t.want);
        EXPECT_EQ(record.getSealName(), QStringLiteral("kept"));
        EXPECT_EQ(record.sealPicWidth, 0);
        EXPECT_FALSE(QFile::exists(folder + "/kept.png"));
    }
}

TEST_F(StampelRead, DamagedFilesAreRefused)
{
    const QString folder = newFolder();
    write(folder + "/Signature.xml", "seal test document");
    for (const char* name : {"seal/sig-valid.der", "seal/stp-signature.der"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = read(path(name));
        // Lengths 0, 97, 194 and so on stop short of the whole file. Every cut must give -1 from
        // both the reading and the verifying call.
        for (int length = 0; length < whole.size(); length += 97) {
            write(folder + "/damaged.dat", whole.left(length));
            CT_SealData record;
            EXPECT_EQ(stampel.GetSignDataWFilePath(folder + "/damaged.dat", &record), -1) << length;
            EXPECT_EQ(stampel.VerifySignData(folder + "/damaged.dat", folder + "/Signature.xml"), -1) << length;
        }
        // Every byte up to the end of toSign (30 82 LL LL 30 82 LL LL) is
        // covered by the checks; the 2018 form's signer certificate after it
        // is left to the certificate check.
        const int toSignEnd = 8 + (static_cast<unsigned char>(whole[6]) << 8 | static_cast<unsigned char>(whole[7]));
        for (int at = 0; at < toSignEnd; at += 89) {
            QByteArray flipped = whole;
            // XOR with 0x5a always changes the byte. Steps of 89 spread the changes over toSign.
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
            write(folder + "/damaged.dat", flipped);
            CT_SealData record;
            // This local shadows the fixture's read() for the rest of the loop body.
            const long read = stampel.GetSignDataWFilePath(folder + "/damaged.dat", &record);
            // A changed byte may still decode, so reading may give 0 or -1. Verifying, though,
            // must never give 0.
            EXPECT_TRUE(read == 0 || read == -1) << at;
            EXPECT_NE(stampel.VerifySignData(folder + "/damaged.dat", folder + "/Signature.xml"), 0) << at;
        }
    }
}

// The first call passes no buffer and only learns the picture length. The second call fills a
// buffer of that size.
TEST_F(StampelRead, PictureBytesTwoCalls)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const QByteArray seal = read(corpusPath("seal/UserV4.esl"));
    long length = -1;
    ASSERT_EQ(stampel.GetGMSealDataWithType(seal.constData(), seal.size(), 0, nullptr, &length), 0);
    ASSERT_GT(length, 8);
    // There is one spare byte past the picture, set to 0xff, which the second call must set to 0.
    std::vector<unsigned char> picture(static_cast<size_t>(length) + 1, 0xff);
    ASSERT_EQ(stampel.GetGMSealDataWithType(seal.constData(), seal.size(), 0, picture.data(), &length), 0);
    EXPECT_EQ(picture.back(), 0);
    EXPECT_TRUE(QImage::fromData(picture.data(), static_cast<int>(length)).width() > 0);

    long fromFile = -1;
    // Reading the same seal by file name must report the same picture length.
    EXPECT_EQ(stampel.GetGMSealImgData(corpusPath("seal/UserV4.esl"), nullptr, &fromFile), 0);
    EXPECT_EQ(fromFile, length);

    // The sentinel 7 shows that none of the three failing or empty reads below writes the length.
    long untouched = 7;
    EXPECT_EQ(stampel.GetGMSealDataWithType(nullptr, 10, 0, nullptr, &untouched), -2);
    EXPECT_EQ(stampel.GetGMSealDataWithType("garbage", 7, 0, nullptr, &untouched), 0);
    EXPECT_EQ(stampel.GetGMSealImgData(newFolder() + "/missing.esl", nullptr, &untouched), 0);
    EXPECT_EQ(untouched, 7);
}

// Each row expects one code. 0 means good; -1 means not a signature; -2 means a missing file; -6
// means the data hash doesn't match Signature.xml; -7 means a bad signature value; -8 means a bad
// seal maker signature; -9 means a bad time; -11 means the signer isn't among the seal's users.
TEST_F(StampelRead, VerifySignData)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const QString folder = newFolder();
    write(folder + "/Signature.xml", "seal test document");
    write(folder + "/Changed.xml", "seal test document!");
    // Extracts one entry of the package's Sign_0 folder into the test folder. The file is named
    // after the package and the entry, so the entries of different packages don't overwrite each
    // other.
    auto ofdEntry = [&](const char* ofd, const char* name) {
        return unzipEntry(corpusPath(QStringLiteral("ofd/") + ofd), QStringLiteral("Doc_0/Signs/Sign_0/") + name,
                          folder + "/" + ofd + "-" + name);
    };
    const struct
    {
        const char* name;
        QString signedValue;
        QString signatureXml;
        long want;
    } kTests[] = {
        {"good 2018 form", path("seal/sig-valid.der"), folder + "/Signature.xml", 0},
        {"RSA signer", path("seal/sig-rsa.der"), folder + "/Signature.xml", 0},
        {"signed at the signer's first second", path("seal/sig-at-cert-start.der"), folder + "/Signature.xml", 0},
        {"changed Signature.xml", path("seal/sig-valid.der"), folder + "/Changed.xml", -6},
        {"empty data hash", path("seal/sig-empty-hash.der"), folder + "/Signature.xml", -6},
        {"forged signature", path("seal/sig-forged.der"), folder + "/Signature.xml", -7},
        {"forged seal maker signature", path("seal/sig-forged-seal.der"), folder + "/Signature.xml", -8},
        {"extension data under [0]", path("seal/sig-ext-tagged.der"), folder + "/Signature.xml", 0},
        {"signature values as raw r||s", path("seal/sig-raw-rs.der"), folder + "/Signature.xml", 0},
        {"raw signature value one byte short", path("seal/sig-raw-short.der"), folder + "/Signature.xml", -7},
        {"seal users listed by digest", path("seal/sig-user-digests.der"), folder + "/Signature.xml", 0},
        {"signer not among the seal's users", path("seal/sig-signer-absent.der"), folder + "/Signature.xml", -11},
        {"signer not among the users' digests", path("seal/sig-user-digests-absent.der"),
         folder + "/Signature.xml", -11},
        {"library form", path("seal/stp-signature.der"), folder + "/Signature.xml", 0},
        {"library form, signer not among the seal's users", path("seal/stp-signer-absent.der"),
         folder + "/Signature.xml", -11},
        {"unreadable signing time", path("seal/sig-bad-time.der"), folder + "/Signature.xml", -9},
        {"not a signature", path("seal/stp-seal.der"), folder + "/Signature.xml", -1},
        {"missing Signature.xml", path("seal/sig-valid.der"), folder + "/missing.xml", -2},
        {"corpus 999.ofd", ofdEntry("999.ofd", "SignedValue.dat"), ofdEntry("999.ofd", "Signature.xml"), 0},
        {"corpus allprotected.ofd", ofdEntry("allprotected.ofd", "SignedValue.dat"),
         ofdEntry("allprotected.ofd", "Signature.xml"), 0},
        {"corpus SESV4SignDoc.ofd, signer expired before signing", ofdEntry("SESV4SignDoc.ofd", "SignedValue.dat"),
         ofdEntry("SESV4SignDoc.ofd", "Signature.xml"), -9},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(stampel.VerifySignData(t.signedValue, t.signatureXml), t.want);
    }
}

// The seal inside a seal signature at fixed check times: its period holds
// the signing time (2021-06-01 12:00), else -12, and the check time, else
// -15 (expired, or not begun, since its use), and its maker (the fixtures'
// self-signed maker, trusted here but for one row) chains to the trust
// store. The seals are valid 2020-06-01 to 2044-12-31 but for the rows that
// name another period.
TEST_F(StampelRead, VerifySealValidity)
{
    // The maker certificate goes into the user roots folder under a name of its own. Removing it
    // there ends its trust.
    const QString trustedMaker = TCommon::TrustStore::userRootsFolder() + QStringLiteral("/stampel-test-maker.der");
    const long long start = 1590969600; // 2020-06-01 00:00:00
    const long long end = 2366755200; // 2044-12-31 00:00:00
    const long long inside = 1893456000; // 2030-01-01 00:00:00
    const struct
    {
        const char* name;
        const char* file;
        long long at;
        bool makerTrusted;
        long want;
    } kTests[] = {
        {"inside the period", "seal/sig-valid.der", inside, true, 0},
        {"library form", "seal/stp-signature.der", inside, true, 0},
        {"last second of the period", "seal/sig-valid.der", end, true, 0},
        {"a second after the period", "seal/sig-valid.der", end + 1, true, Stampel::kSealExpired},
        {"a second before the period", "seal/sig-valid.der", start - 1, true, Stampel::kSealExpired},
        {"valid until 2022-01-01, expired since its use", "seal/sig-seal-ended.der", inside, true,
         Stampel::kSealExpired},
        {"valid until 2022-01-01, checked at its use", "seal/sig-seal-ended.der", 1622548800, true, 0},
        {"expired before its signing time", "seal/sig-seal-expired.der", 1606780800, true, Stampel::kSealNotInPeriod},
        {"expired before its signing time, checked after both", "seal/sig-seal-expired.der", inside, true,
         Stampel::kSealNotInPeriod},
        {"signed before its period", "seal/sig-signed-before-seal.der", inside, true, Stampel::kSealNotInPeriod},
        {"maker outside the trust store", "seal/sig-valid.der", inside, false, Stampel::kMakerNotTrusted},
        {"not a signature", "seal/stp-seal.der", inside, true, -1},
        {"no file", "seal/missing.der", inside, true, -2},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // QFile::copy won't replace an existing file, so the copy is removed before each row and
        // put back only for rows that trust the maker.
        QFile::remove(trustedMaker);
        if (t.makerTrusted)
            ASSERT_TRUE(QFile::copy(path("seal/maker.der"), trustedMaker));
        EXPECT_EQ(stampel.VerifySealValidity(path(t.file), t.at), t.want);
    }
    // This is removed again so that later tests don't run with the maker trusted.
    QFile::remove(trustedMaker);
}

// The algorithm numbers 0 to 4 select SM3, MD5, SHA-1, SHA-256 and SHA-224. Each result must be
// the base64 of openssl's binary digest of the same file.
TEST_F(StampelRead, DigestFileMatchesOpenssl)
{
    const struct
    {
        const char* name;
        int algorithm;
        const char* opensslName;
    } kTests[] = {
        {"SM3", 0, "-sm3"}, {"MD5", 1, "-md5"}, {"SHA-1", 2, "-sha1"}, {"SHA-256", 3, "-sha256"}, {"SHA-224", 4, "-sha224"},
    };
    const QString file = path("seal/stp-signature.der");
    const QString out = newFolder() + "/digest.bin";
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(run("openssl", {"dgst", t.opensslName, "-binary", "-out", out, file}), 0);
        EXPECT_EQ(stampel.DigestFile(file, t.algorithm), read(out).toBase64());
    }
    const QString empty = newFolder() + "/empty.bin";
    write(empty, QByteArray());
    // An empty file still has a digest: SM3 gives 32 bytes.
    EXPECT_EQ(QByteArray::fromBase64(stampel.DigestFile(empty, 0)).size(), 32);
    for (const QString& bad : {QString(), newFolder() + "/missing.bin"})
        EXPECT_EQ(stampel.DigestFile(bad, 0), QByteArray("DigestFile err"));
    // An algorithm number outside 0 to 4 gives the same error text.
    EXPECT_EQ(stampel.DigestFile(file, 9), QByteArray("DigestFile err"));
}

TEST_F(StampelRead, CertificateValidity)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const QString signer = QString::fromLatin1(base64Of(path("signer.der")));
    const QString root = QString::fromLatin1(base64Of(path("root.der")));
    // An empty string gives -2. Text that isn't base64 of a certificate gives -1.
    EXPECT_EQ(stampel.VerifyCertsValidity(QString()), -2);
    EXPECT_EQ(stampel.VerifyCertsValidity(QStringLiteral("%%%")), -1);
    // Before the test root is trusted, neither the signer nor the root itself may check out as
    // valid.
    EXPECT_NE(stampel.VerifyCertsValidity(signer), 0);
    EXPECT_NE(stampel.VerifyCertsValidity(root), 0);
    CT_SealData corpus;
    ASSERT_EQ(stampel.GetSignDataWFilePath(corpusPath("seal/SignedValueV5.dat"), &corpus), 0);
    EXPECT_NE(stampel.VerifyCertsValidity(QString::fromLatin1(corpus.getSignCert())), 0);
    // This object copies root.der into the user roots folder for the rest of the test and removes
    // it on scope exit.
    const TrustedTestRoot trusted;
    EXPECT_EQ(stampel.VerifyCertsValidity(signer), 0);
    // An expired certificate under the trusted root gives 10, not a negative code.
    EXPECT_EQ(stampel.VerifyCertsValidity(QString::fromLatin1(base64Of(path("expired.der")))), 10);
}

TEST_F(StampelRead, CertificateDetailsAndChains)
{
    CertDetailInfo_st info;
    // The second argument is 0 in every call here.
    stampel.getCertInfo(QString::fromLatin1(base64Of(path("signer.der"))), 0, info);
    EXPECT_EQ(info.subjectCommonName, "Stampel Signer");
    // UndeleteCertDetail clears the filled fields, so the subject name becomes empty.
    stampel.UndeleteCertDetail(info);
    EXPECT_TRUE(info.subjectCommonName.empty());

    CertDetailInfo_st unchanged;
    unchanged.subjectCommonName = "kept";
    // Input that can't be parsed leaves the structure exactly as it was.
    stampel.getCertInfo(QStringLiteral("%%%"), 0, unchanged);
    EXPECT_EQ(unchanged.subjectCommonName, "kept");

    for (const char* file : {"chain.pem", "chain.der"}) {
        SCOPED_TRACE(file);
        const QByteArray chain = read(path(file));
        QList<CertDetailInfo_st> list;
        // The list is seeded with one entry. A size of 3 afterwards shows that the chain's two
        // certificates are appended after it, signer first and root second.
        list.append(CertDetailInfo_st());
        stampel.getCertChainInfo(chain.constData(), chain.size(), list);
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[1].subjectCommonName, "Stampel Signer");
        EXPECT_EQ(list[2].subjectCommonName, "Stampel Test Root");
        CertDetailInfo_st first;
        // The signing certificate taken from the chain is its first one, the signer.
        stampel.getSignCertFromCertChain(chain.constData(), chain.size(), first);
        EXPECT_EQ(first.subjectCommonName, "Stampel Signer");
    }
    QList<CertDetailInfo_st> none;
    // Garbage adds nothing to the list.
    stampel.getCertChainInfo("garbage", 7, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(StampelRead, FileUtilities)
{
    const QString folder = newFolder();
    const QByteArray content("abc");
    // Save2File returns 1 on success and 0 on failure.
    EXPECT_EQ(Stampel::Save2File((folder + "/a.bin").toStdString(), reinterpret_cast<const unsigned char*>("abc"), 3), 1);
    EXPECT_EQ(read(folder + "/a.bin"), content);
    // A null buffer of length 0 still succeeds and truncates the file to empty.
    EXPECT_EQ(Stampel::Save2File((folder + "/a.bin").toStdString(), nullptr, 0), 1);
    EXPECT_EQ(read(folder + "/a.bin"), QByteArray());
    EXPECT_EQ(Stampel::Save2File((folder + "/no/such/folder/a.bin").toStdString(),
                                 reinterpret_cast<const unsigned char*>("abc"), 3),
              0);
    // Opening /dev/full succeeds but writing to it fails, so this checks that a write failure is
    // reported.
    EXPECT_EQ(Stampel::Save2File("/dev/full", reinterpret_cast<const unsigned char*>("abc"), 3), 0);

    unsigned char* buffer = nullptr;
    unsigned long count = 99;
    // For an empty file, the call succeeds with a count of 0 and a buffer whose first byte is 0.
    // The caller frees it with delete[].
    ASSERT_TRUE(Stampel::File2Buff((folder + "/a.bin").toStdWString(), buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer[0], 0);
    delete[] buffer;
    buffer = nullptr;
    // A missing file returns false and leaves the buffer null.
    EXPECT_FALSE(Stampel::File2Buff((folder + "/missing").toStdWString(), buffer, count));
    EXPECT_EQ(buffer, nullptr);

    // Two calls must give distinct .png paths inside the shared temp folder.
    const QString first = Stampel::CreateTempPath();
    const QString second = Stampel::CreateTempPath();
    EXPECT_NE(first, second);
    EXPECT_TRUE(TCommon::TempFolder::contains(first));
    EXPECT_TRUE(first.endsWith(".png"));

    // Nested folders that don't exist yet are created.
    Stampel::IsCheckDir(folder + "/x/y");
    EXPECT_TRUE(QFileInfo(folder + "/x/y").isDir());
}

TEST_F(StampelRead, PixelsAndGrey)
{
    const struct
    {
        const char* name;
        double millimetres;
        int want;
    } kTests[] = {{"zero", 0, 0}, {"one inch", 25.4, 96}, {"ten", 10, 38}, {"forty", 40, 151}};
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(Stampel::mmToPixel(t.millimetres), t.want);
    }
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 128));
    Stampel::ChangGray(image);
    // A pure red pixel becomes grey 87 in all three colour channels, with its alpha of 128 kept.
    EXPECT_EQ(image.pixel(0, 0), qRgba(87, 87, 87, 128));
}
