/*
 * Tests for building, signing and reading seals through the Stampel class, checked against the
 * values they were built from and against openssl's own SM2 verification. Each test gets a fresh
 * temporary folder in UTC holding a placeholder Signature.xml. Seals come either from the
 * library's own builder (fillSeal, then writeSignedSeal) or from the 2018-form fixture makeSealV4.
 * Signed outputs are decoded with the library's decoder or with the asn1c decoder for the 2018
 * form, and their DER is written out again for external checks. Decoded structures are held in
 * unique_ptrs whose deleters call the matching free routine.
 */
#include "BoundedImage.h"
#include "Certoria.h"
#include "Stampel.h"
#include "StampelFixtures.h"
#include "StpSealAsn1.h"
#include "../TestPictures.h"
#include "StpV4SealAsn1.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace StampelFixtures;
namespace Stp = StpSealAsn1;
namespace V4 = StpV4SealAsn1;

namespace {

// The PIN that opens every signer PKCS#12 fixture; tests pass other values to reach the wrong-PIN
// and no-PIN results.
const QString kPin = QStringLiteral("123456");

// Deleter that lets a unique_ptr release a decoded library signature through the library's own
// free routine.
struct SignatureFree
{
    void operator()(Stampel::SESSignature* s) const { Stampel::FreeSignData(s); }
};
struct SealFree
{
    void operator()(Stampel::SESeal* s) const { Stampel::FreeSealData(s); }
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
// void. A failed decode is recorded as a test failure, and the returned pointer is then null.
std::unique_ptr<Stampel::SESSignature, SignatureFree> decodeSignature(const QString& file)
{
    const QByteArray bytes = read(file);
    Stampel::SESSignature* signature = nullptr;
    EXPECT_TRUE(Stampel::DecodeSignData(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), &signature));
    return std::unique_ptr<Stampel::SESSignature, SignatureFree>(signature);
}

// Same pattern as decodeSignature, for a seal file decoded by the library.
std::unique_ptr<Stampel::SESeal, SealFree> decodeSeal(const QString& file)
{
    const QByteArray bytes = read(file);
    Stampel::SESeal* seal = nullptr;
    EXPECT_TRUE(Stampel::DecodeSealData(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), &seal));
    return std::unique_ptr<Stampel::SESeal, SealFree>(seal);
}

using OwnedV4Signature = std::unique_ptr<V4::StpV4SESSignature, void (*)(V4::StpV4SESSignature*)>;

// A seal signature of the 2018 form decoded; null when it does not decode.
OwnedV4Signature decodeV4Signature(const QByteArray& bytes)
{
    // ber_decode can allocate a partly filled structure even when it fails, so the failure branch
    // below frees it before returning null.
    V4::StpV4SESSignature* decoded = nullptr;
    const asn_dec_rval_t result = ber_decode(nullptr, &V4::asn_DEF_StpV4SESSignature,
                                             reinterpret_cast<void**>(&decoded), bytes.constData(),
                                             static_cast<size_t>(bytes.size()));
    // A lambda with no captures converts to a plain function pointer, which is the deleter type
    // OwnedV4Signature declares.
    const auto release = [](V4::StpV4SESSignature* s) { ASN_STRUCT_FREE(V4::asn_DEF_StpV4SESSignature, s); };
    if (result.code != RC_OK) {
        release(decoded);
        decoded = nullptr;
    }
    return OwnedV4Signature(decoded, release);
}

// An 80 x 60 PNG in Base64, used as the seal picture; the seal itself declares 40 x 40, so the
// stored image and the declared size differ.
QString pictureBase64()
{
    return QString::fromLatin1(TestPictures::png(QSize(80, 60)).toBase64());
}

QString signerCert()
{
    return QString::fromLatin1(read(path("signer.der")).toBase64());
}

class StampelBuild : public ::testing::Test
{
protected:
    // UTC makes the local times passed to setPropertyParam the same as the stored UTC times.
    // Signature.xml is the document VerifySignData checks, and one test rewrites it to make
    // verification fail.
    void SetUp() override
    {
        useTimeZone("UTC");
        folder = newFolder();
        write(folder + "/Signature.xml", "<Signature/>");
    }

    // Seal header, identifier, properties, picture and a placeholder maker signature.
    void fillSeal(const QString& esID = QStringLiteral("ES-0001"))
    {
        // InitSealParams must come before the setters; after UnInitSealParams, or on a fresh
        // object, encoding returns 2 (see BuildingResults).
        stampel.InitSealParams();
        stampel.setSignInfo(signerCert(), QStringLiteral("AAAA"));
        // ASSERT inside a void helper ends only this helper, not the calling test, so callers that
        // continue afterwards wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(stampel.setHeaderParam("ES", 1, "NimbraTest"), 0);
        ASSERT_EQ(stampel.setSealInfo(esID), 0);
        ASSERT_EQ(stampel.setPropertyParam(1, QStringLiteral("测试印章"), "2020-09-03 07:03:20", "2020-09-03 07:03:20",
                                           "2044-12-31 00:00:00"),
                  0);
        ASSERT_EQ(stampel.setPicParam("PNG", 40, 40, pictureBase64()), 0);
    }

    // The seal as built (unsigned.esl), then made the signer's own seal,
    // signed by the signer acting as seal maker (source.esl).
    QString writeSignedSeal()
    {
        // The same built seal is encoded twice: unsigned.esl keeps the seal exactly as built,
        // while source.esl is handed to makeSignerSeal, which rewrites it. The parameters are
        // released first, so the fixture's Stampel object is clean for the next step.
        fillSeal();
        const QString seal = folder + "/source.esl";
        EXPECT_EQ(stampel.EncodederSESeal(folder + "/unsigned.esl"), 0);
        EXPECT_EQ(stampel.EncodederSESeal(seal), 0);
        stampel.UnInitSealParams();
        makeSignerSeal(seal, folder);
        return seal;
    }

    // Sets the seal, the PKCS#12 file and the PIN on the fixture's object; the default is the
    // signer PKCS#12 in its default encoding.
    void useSigningMaterial(const QString& seal, const QString& pfx = path("signer-default.pfx"))
    {
        stampel.setSealPathFile(seal);
        stampel.setSignCertPathFile(pfx);
        stampel.setPin(kPin);
    }

    // Signs with the changed seal and reads the signature back into record.
    void signWithSeal(const Stampel::SESeal* seal, CT_SealData* record)
    {
        // The modified seal is written back as DER so the library reads it through its normal file
        // path. The first record filled by SignDatas is thrown away, and the signature is then
        // read back from the file into the caller's record.
        const QString file = folder + "/changed.esl";
        write(file, derOf(&Stp::asn_DEF_StpSESeal, seal));
        useSigningMaterial(file);
        CT_SealData signing;
        ASSERT_EQ(stampel.SignDatas(folder + "/SignedValue.dat", &signing), 0);
        ASSERT_EQ(stampel.GetSignDataWFilePath(folder + "/SignedValue.dat", record), 0);
    }

    Stampel stampel;
    QString folder;
};

} // namespace

TEST_F(StampelBuild, SealFileRoundTrip)
{
    // setPicPath chooses where GetSealFilePath writes the picture. The declared 40 x 40 comes back
    // unchanged, while the picture file written is 160 x 160.
    const QString seal = writeSignedSeal();
    CT_SealData record;
    record.setPicPath(folder + "/panel.png");
    ASSERT_EQ(stampel.GetSealFilePath(seal, &record), 0);
    EXPECT_EQ(record.sealPicWidth, 40);
    EXPECT_EQ(record.sealPicHeigth, 40);
    EXPECT_EQ(QImage(record.getPicPath()).size(), QSize(160, 160));

    // The unsigned copy is checked because makeSignerSeal rewrites source.esl. As built, it has no
    // certificates and no extension data, and the seal name is stored as UTF-8 bytes.
    const auto decoded = decodeSeal(folder + "/unsigned.esl");
    EXPECT_EQ(decoded->esealInfo.property.certlist.list.count, 0);
    EXPECT_EQ(decoded->esealInfo.exDatas, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(decoded->esealInfo.property.name.buf),
                         decoded->esealInfo.property.name.size),
              QStringLiteral("测试印章").toUtf8());
}

TEST_F(StampelBuild, SealingAFolderWritesAVerifiableSignature)
{
    // Each PKCS#12 encoding is run through the whole path. writeSignedSeal runs again on every
    // pass, so source.esl and the other files in the shared folder are rebuilt and overwritten
    // each time.
    for (const char* pfx : {"signer-default.pfx", "signer-sm4.pfx", "signer-legacy.pfx"}) {
        SCOPED_TRACE(pfx);
        Stampel signer;
        const QString seal = writeSignedSeal();
        signer.setSealPathFile(seal);
        signer.setSignCertPathFile(path(pfx));
        signer.setPin(kPin);
        // Placing other content at Seal.esl first shows that GetSealDataWFilePath replaces it with
        // the bytes of the seal used.
        write(folder + "/Seal.esl", "an older seal");
        const QString signedValue = folder + "/SignedValue.dat";
        CT_SealData record;
        ASSERT_EQ(signer.GetSealDataWFilePath(signedValue, &record), 0);
        EXPECT_EQ(read(folder + "/Seal.esl"), read(seal));
        EXPECT_EQ(record.getSealName(), QStringLiteral("测试印章"));
        EXPECT_EQ(record.getVidOfCompany(), QStringLiteral("NimbraTest"));
        EXPECT_EQ(record.getSealCreateTime(), QStringLiteral("2020-09-03 07:03:20"));
        EXPECT_EQ(record.getSealvaildEnd(), QStringLiteral("2044-12-31 00:00:00"));
        EXPECT_EQ(record.getSignCert(), read(path("signer.der")).toBase64());
        // The seal certificate is expected to equal the signer certificate, because makeSignerSeal
        // made the signer the seal's own maker.
        EXPECT_EQ(record.getSealCert(), read(path("signer.der")).toBase64());
        EXPECT_EQ(QImage(record.getPicPath()).size(), QSize(160, 160));
        EXPECT_EQ(signer.VerifySignData(signedValue, folder + "/Signature.xml"), 0);

        // The signature value is raw DER and verifies with the GM identifier.
        const auto signature = decodeSignature(signedValue);
        // Re-encoding toSign as DER gives the exact bytes that were signed, so openssl can check
        // the raw signature value over them.
        write(folder + "/tosign.der", derOf(&Stp::asn_DEF_StpTBSSign, &signature->toSign));
        write(folder + "/value.sig", QByteArray(reinterpret_cast<const char*>(signature->signature.buf),
                                                signature->signature.size));
        EXPECT_EQ(run("openssl", {"dgst", "-sm3", "-verify", path("signer.pub"), "-sigopt", "distid:1234567812345678",
                                  "-signature", folder + "/value.sig", folder + "/tosign.der"}),
                  0);
        // The library form carries version 1. propertyInfo holds only the file name of the signed
        // value, not the folder path.
        EXPECT_EQ(signature->toSign.version, 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(signature->toSign.propertyInfo.buf),
                             signature->toSign.propertyInfo.size),
                  QByteArray("SignedValue.dat"));
    }
}

// A seal of the 2018 form signs a signature of that form, which the library
// reads back and openssl verifies over the DER of toSign.
TEST_F(StampelBuild, SealOfThe2018FormSignsInItsForm)
{
    const QString seal = folder + "/v4.esl";
    makeSealV4(seal, folder);
    useSigningMaterial(seal);
    const QString signedValue = folder + "/SignedValue.dat";
    CT_SealData record;
    ASSERT_EQ(stampel.SignDatas(signedValue, &record), 0);
    // Signing also copies the seal into Seal.esl, as for the library's own form.
    EXPECT_EQ(read(folder + "/Seal.esl"), read(seal));
    EXPECT_EQ(record.getSignCert(), read(path("signer.der")).toBase64());
    EXPECT_EQ(record.getSealName(), QStringLiteral("测试印章"));
    EXPECT_EQ(record.sealPicWidth, 40);
    EXPECT_EQ(stampel.VerifySignData(signedValue, folder + "/Signature.xml"), 0);
    Stampel::SESSignature* libraryForm = nullptr;
    const QByteArray bytes = read(signedValue);
    // The library's decoder rejects the 2018 form, which is why the asn1c decoder for that form is
    // used below.
    EXPECT_FALSE(Stampel::DecodeSignData(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                                         &libraryForm));

    const OwnedV4Signature signature = decodeV4Signature(bytes);
    ASSERT_TRUE(signature);
    // The 2018 form is built with version 4, no extension data in either slot, no time stamp, and
    // the bare signer certificate.
    EXPECT_EQ(signature->toSign.version, 4);
    EXPECT_EQ(signature->toSign.exDatas, nullptr);
    EXPECT_EQ(signature->toSign.exDatasTagged, nullptr);
    EXPECT_EQ(signature->timeStamp, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(signature->cert.buf), signature->cert.size),
              read(path("signer.der")));
    const QByteArray time(reinterpret_cast<const char*>(signature->toSign.timeInfo.buf), signature->toSign.timeInfo.size);
    // The time info must be in UTC form, ending in Z. The embedded seal must re-encode to exactly
    // the bytes of the seal file.
    EXPECT_TRUE(time.endsWith('Z')) << time.constData();
    EXPECT_EQ(derOf(&V4::asn_DEF_StpV4SESeal, &signature->toSign.eseal), read(seal));
    write(folder + "/tosign.der", derOf(&V4::asn_DEF_StpV4TBSSign, &signature->toSign));
    write(folder + "/value.sig", QByteArray(reinterpret_cast<const char*>(signature->signature.buf),
                                            signature->signature.size));
    EXPECT_EQ(run("openssl", {"dgst", "-sm3", "-verify", path("signer.pub"), "-sigopt", "distid:1234567812345678",
                              "-signature", folder + "/value.sig", folder + "/tosign.der"}),
              0);
}

// A seal signature over a given digest: the size asked for first bounds
// the signature, which states the digest; other seals and inputs give their
// codes.
TEST_F(StampelBuild, SealSignatureOverADigest)
{
    const QString v4 = folder + "/v4.esl";
    makeSealV4(v4, folder);
    // A 32-byte digest of repeated 0x5a bytes; the last row uses only its first 16 bytes to get
    // result 2.
    const QByteArray digest(32, '\x5a');
    const struct
    {
        const char* name;
        QString seal;
        QString pin;
        QByteArray digest;
        long want;
    } kTests[] = {
        {"size only", v4, kPin, QByteArray(), 0},
        {"signed", v4, kPin, digest, 0},
        {"seal of the library's form", writeSignedSeal(), kPin, digest, -1},
        {"missing seal", folder + "/missing.esl", kPin, digest, -2},
        {"no PIN", v4, QString(), digest, -4},
        {"wrong PIN", v4, "000000", digest, -5},
        {"digest of 16 bytes", v4, kPin, digest.left(16), 2},
    };
    // The first row, with an empty digest, only reports a size, and that size becomes the bound
    // every signed row must stay within. It must stay first: bound starts at 0, so EXPECT_LE would
    // fail for any signed row run before it.
    long bound = 0;
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Stampel signer;
        signer.setSealPathFile(t.seal);
        signer.setSignCertPathFile(path("signer-default.pfx"));
        signer.setPin(t.pin);
        QByteArray der;
        long size = 0;
        // Every case other than the size-only and signed rows ends here on its expected code, with
        // nothing further checked.
        EXPECT_EQ(signer.SignSealDigest(t.digest, der, size), t.want);
        if (t.want != 0)
            continue;
        if (t.digest.isEmpty()) {
            EXPECT_TRUE(der.isEmpty());
            bound = size;
            continue;
        }
        // The size returned must match the DER actually produced, and that DER must decode as a
        // 2018-form signature carrying the given digest and the embedded v4 seal unchanged.
        EXPECT_EQ(der.size(), size);
        EXPECT_GT(size, 0);
        EXPECT_LE(size, bound);
        const OwnedV4Signature signature = decodeV4Signature(der);
        ASSERT_TRUE(signature);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(signature->toSign.dataHash.buf),
                             signature->toSign.dataHash.size),
                  digest);
        EXPECT_EQ(derOf(&V4::asn_DEF_StpV4SESeal, &signature->toSign.eseal), read(v4));
    }
}

TEST_F(StampelBuild, Base64SignatureValuesAreReadToo)
{
    // Signing produces a raw signature value. Below, the value is swapped for its own Base64 text
    // and the structure re-encoded, to show that the reader accepts both forms.
    useSigningMaterial(writeSignedSeal());
    const QString signedValue = folder + "/SignedValue.dat";
    CT_SealData record;
    ASSERT_EQ(stampel.GetSealDataWFilePath(signedValue, &record), 0);
    auto signature = decodeSignature(signedValue);
    const QByteArray text = QByteArray(reinterpret_cast<const char*>(signature->signature.buf),
                                       signature->signature.size).toBase64();
    // The cast is needed because OCTET_STRING_fromBuf takes an OCTET_STRING_t; the call replaces
    // the buffer contents with the Base64 text.
    ASSERT_EQ(OCTET_STRING_fromBuf(reinterpret_cast<OCTET_STRING_t*>(&signature->signature), text.constData(), text.size()), 0);
    const QString textForm = folder + "/TextForm.dat";
    write(textForm, derOf(&Stp::asn_DEF_StpSESSignature, signature.get()));
    EXPECT_EQ(stampel.VerifySignData(textForm, folder + "/Signature.xml"), 0);
    // This variable hides the read() helper for the rest of the test, so read() cannot be called
    // again below this line.
    CT_SealData read;
    EXPECT_EQ(stampel.GetSignDataWFilePath(textForm, &read), 0);
    EXPECT_EQ(read.getSignCert(), record.getSignCert());
    // Changing the document after signing makes verification return -6 for the same signature
    // file.
    write(folder + "/Signature.xml", "<Signature changed=\"1\"/>");
    EXPECT_EQ(stampel.VerifySignData(textForm, folder + "/Signature.xml"), -6);
}

TEST_F(StampelBuild, SealTimesAreStoredInUtc)
{
    const struct
    {
        const char* name;
        const char* zone;
        const char* local;
        const char* want;
    } kTests[] = {
        {"UTC+8", "Asia/Shanghai", "2020-09-03 07:03:20", "200902230320Z"},
        {"daylight saving in summer", "Europe/Berlin", "2021-07-01 12:00:00", "210701100000Z"},
        {"standard time in winter", "Europe/Berlin", "2021-01-01 12:00:00", "210101110000Z"},
    };
    // Each row sets the process time zone and then builds a seal with all three times equal. For
    // example, under Asia/Shanghai at UTC+8, 07:03:20 local minus eight hours gives 23:03:20 on
    // the previous day, stored as YYMMDDhhmmssZ. Berlin shows the offset following daylight
    // saving: two hours in summer and one in winter.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        useTimeZone(t.zone);
        Stampel builder;
        builder.InitSealParams();
        ASSERT_EQ(builder.setPropertyParam(1, "name", t.local, t.local, t.local), 0);
        ASSERT_EQ(builder.setHeaderParam("ES", 1, "V"), 0);
        ASSERT_EQ(builder.setSealInfo("ES-1"), 0);
        ASSERT_EQ(builder.setPicParam("PNG", 1, 1, "AAAA"), 0);
        builder.setSignInfo(signerCert(), "AAAA");
        ASSERT_EQ(builder.EncodederSESeal(folder + "/time.esl"), 0);
        const auto seal = decodeSeal(folder + "/time.esl");
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(seal->esealInfo.property.createDate.buf),
                             seal->esealInfo.property.createDate.size),
                  QByteArray(t.want));
    }
}

TEST_F(StampelBuild, BuildingResults)
{
    // A fresh object with no InitSealParams call returns 2 from the seal setters and from seal
    // encoding, and 3 from the signature calls.
    Stampel fresh;
    EXPECT_EQ(fresh.setHeaderParam("ES", 1, "V"), 2);
    EXPECT_EQ(fresh.EncodederSESeal(folder + "/none.esl"), 2);
    EXPECT_EQ(fresh.EncodederSignature(folder + "/none.dat"), 3);
    EXPECT_EQ(fresh.setSESSignatureData("AAAA"), 3);

    fillSeal();
    // Each result is computed while the array is initialised, in row order, on the seal filled
    // just above; the loop only compares the stored results.
    const struct
    {
        const char* name;
        long result;
        long want;
    } kTests[] = {
        {"empty header id", stampel.setHeaderParam("", 1, "V"), 2},
        {"empty vendor", stampel.setHeaderParam("ES", 1, ""), 2},
        {"empty seal identifier", stampel.setSealInfo(""), 2},
        {"empty date", stampel.setPropertyParam(1, "n", "", "2020-01-01 00:00:00", "2020-01-01 00:00:00"), 2},
        {"date without time", stampel.setPropertyParam(1, "n", "2020-01-01", "2020-01-01", "2020-01-01"), 2},
        {"month 13", stampel.setPropertyParam(1, "n", "2020-13-01 00:00:00", "2020-01-01 00:00:00",
                                              "2020-01-01 00:00:00"),
         2},
        {"invalid picture Base64", stampel.setPicParam("PNG", 40, 40, "%%%"), 2},
        {"empty picture type", stampel.setPicParam("", 40, 40, "AAAA"), 2},
        {"empty signature text", stampel.setSESSignatureData(""), 2},
        {"invalid signature text", stampel.setSESSignatureData("%%%"), 2},
        {"unwritable seal path", stampel.EncodederSESeal(folder + "/no/such/folder/x.esl"), -10},
        {"no PIN", stampel.EncodederTBSignData(), -4},
        {"no signing material", stampel.setTBSSign(1, "", folder + "/SignedValue.dat", "SignedValue.dat", ""), -3},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.result, t.want);
    }
    // A non-ASCII identifier is accepted by the setter but fails at encoding with 1, and no file
    // is left behind.
    ASSERT_EQ(stampel.setSealInfo(QStringLiteral("ES-é")), 0);
    EXPECT_EQ(stampel.EncodederSESeal(folder + "/bad.esl"), 1);
    EXPECT_FALSE(QFile::exists(folder + "/bad.esl"));
    stampel.UnInitSealParams();
    EXPECT_EQ(stampel.EncodederSESeal(folder + "/after.esl"), 2);
}

TEST_F(StampelBuild, LogonAndSigningResults)
{
    const QString seal = writeSignedSeal();
    // The copies give the same contents under other extensions. The table shows that the file
    // contents, not the name, decide the result: a PKCS#12 named .cer still opens, while a
    // certificate named .pfx passes Logon but fails signing with CERTORIA_ERR_PFX.
    QFile::copy(path("signer-default.pfx"), folder + "/UPPER.PFX");
    QFile::copy(path("signer-default.pfx"), folder + "/signer.p12");
    QFile::copy(path("signer-default.pfx"), folder + "/pkcs12.cer");
    QFile::copy(path("signer.der"), folder + "/signer.cer");
    QFile::copy(path("signer.der"), folder + "/certificate.pfx");
    QFile::copy(path("chain.pem"), folder + "/chain.pem");
    const struct
    {
        const char* name;
        QString material;
        QString pin;
        long wantLogon;
        long wantSign;
    } kTests[] = {
        {"right PIN", path("signer-default.pfx"), kPin, 0, 0},
        {"wrong PIN", path("signer-default.pfx"), "000000", -5, -5},
        {"upper-case .PFX is a PFX", folder + "/UPPER.PFX", "000000", -5, -5},
        {"PKCS#12 named .p12", folder + "/signer.p12", kPin, 0, 0},
        {"PKCS#12 named .cer, wrong PIN", folder + "/pkcs12.cer", "000000", -5, -5},
        {"certificate file", folder + "/signer.cer", kPin, 0, CERTORIA_ERR_PFX},
        {"certificate named .pfx", folder + "/certificate.pfx", kPin, 0, CERTORIA_ERR_PFX},
        {"PEM chain", folder + "/chain.pem", kPin, 0, CERTORIA_ERR_PFX},
        {"missing PFX", folder + "/missing.pfx", kPin, -3, -3},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        Stampel signer;
        signer.setSealPathFile(seal);
        signer.setSignCertPathFile(t.material);
        signer.setPin(t.pin);
        EXPECT_EQ(signer.Logon(t.pin), t.wantLogon);
        CT_SealData record;
        // Only the rows that sign successfully go on to check the output, so the certificate-file
        // and PEM rows stop here.
        EXPECT_EQ(signer.SignDatas(folder + "/SignedValue.dat", &record), t.wantSign);
        if (t.wantSign != 0)
            continue;
        // Only the signer certificate goes into the signature, never the PKCS#12.
        const auto signature = decodeSignature(folder + "/SignedValue.dat");
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(signature->toSign.cert.buf), signature->toSign.cert.size),
                  read(path("signer.der")));
        // A 64-byte slice from inside the key material, starting at offset 64, must not appear in
        // the signed output; this shows that no PKCS#12 bytes are copied into it.
        EXPECT_FALSE(read(folder + "/SignedValue.dat").contains(read(t.material).mid(64, 64)));
        EXPECT_EQ(signer.VerifySignData(folder + "/SignedValue.dat", folder + "/Signature.xml"), 0);
    }
    // A seal path that does not exist gives -2 from SignDatas before any key material is needed.
    Stampel noSeal;
    noSeal.setSealPathFile(folder + "/missing.esl");
    CT_SealData record;
    EXPECT_EQ(noSeal.SignDatas(folder + "/SignedValue.dat", &record), -2);
}

TEST_F(StampelBuild, PictureSizesFromTheSealAreClamped)
{
    const QString seal = writeSignedSeal();
    const struct
    {
        const char* name;
        int width;
        int height;
        QSize want;
    } kTests[] = {
        {"huge", 100000, 100000, QSize(2048, 2048)},
        {"negative and zero", -40, 0, QSize(1, 1)},
        {"ordinary", 10, 40, QSize(38, 151)},
    };
    // Each row decodes a fresh copy of the seal, overwrites the declared picture size and signs
    // with it. The record keeps the declared width as it is, even when negative or huge. Only the
    // picture written out is bounded: 2048 at most and 1 at least on each side.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        auto decoded = decodeSeal(seal);
        decoded->esealInfo.picture.width = t.width;
        decoded->esealInfo.picture.height = t.height;
        CT_SealData record;
        ASSERT_NO_FATAL_FAILURE(signWithSeal(decoded.get(), &record));
        EXPECT_EQ(record.sealPicWidth, t.width);
        EXPECT_EQ(QImage(record.getPicPath()).size(), t.want);
    }
}

// A seal picture declaring 30000 x 30000 pixels in a small file is never
// decoded: its record is read, and no picture is made from it.
TEST_F(StampelBuild, HugeDeclaredPictureIsNotDecoded)
{
    // The picture bytes are replaced with a small image whose header declares 30000 x 30000
    // pixels. BoundedImage must refuse to decode it, while the record's picture file still holds
    // the original bytes.
    auto decoded = decodeSeal(writeSignedSeal());
    const QByteArray huge = TestPictures::declaring(30000, 30000);
    ASSERT_EQ(OCTET_STRING_fromBuf(&decoded->esealInfo.picture.data, huge.constData(), huge.size()), 0);
    CT_SealData record;
    ASSERT_NO_FATAL_FAILURE(signWithSeal(decoded.get(), &record));
    EXPECT_TRUE(TCommon::BoundedImage::fromFile(record.getPicPath()).isNull());
    EXPECT_EQ(read(record.getPicPath()), huge) << "the picture bytes are kept as they are";
}
