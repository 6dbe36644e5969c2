/*
 * Shared helpers for the Stampel tests. They build fixture and corpus paths from compile-time
 * folders, read and write files under gtest checks, run unzip and openssl as child processes, and
 * make temp folders that outlive the test. They also DER-encode asn1c structures and build seal
 * files signed with the keys of PKCS#12 fixtures. makeSignerSeal rewrites a decoded seal in place,
 * while makeSealV4 builds a version 4 seal from options. Both keep the key, signature and
 * certificate files in the work folder they are given and overwrite them on each call.
 * TrustedTestRoot installs the test root into the user trust store for one scope.
 */
#include "StampelFixtures.h"

#include "Stampel.h"
#include "StpSealAsn1.h"
#include "StpV4SealAsn1.h"
#include "TrustStore.h"

#include "../TestPictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace StampelFixtures {

QString path(const QString& name)
{
    // The macro must expand to a string literal, because it is joined to "/" at compile time.
    return QStringLiteral(STAMPEL_FIXTURE_DIR "/") + name;
}

QString corpusPath(const QString& name)
{
    return QStringLiteral(NIMBRA_CORPUS_DIR "/") + name;
}

QByteArray read(const QString& file)
{
    QFile in(file);
    // This is EXPECT rather than ASSERT, so a file that can't be opened records a failure and
    // returns an empty array instead of stopping the caller.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    return in.readAll();
}

void write(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    // A failing ASSERT returns only from write(), not from the calling test. The test goes on
    // after a failure has been recorded.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    ASSERT_EQ(out.write(bytes), bytes.size());
}

QString unzipEntry(const QString& package, const QString& entry, const QString& target)
{
    QProcess unzip;
    // unzip -p sends the entry's bytes to standard output. The target then holds whatever unzip
    // printed there, which is empty when the entry isn't found.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), package, entry});
    EXPECT_TRUE(unzip.waitForFinished(60000));
    write(target, unzip.readAllStandardOutput());
    return target;
}

int run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program never started. A start failure, a
    // timeout after 60 s or a crash all give -1, kept apart from the program's own exit codes.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void useTimeZone(const char* zone)
{
    // These are POSIX calls. tzset makes later local time conversions in this process use the new
    // zone.
    setenv("TZ", zone, 1);
    tzset();
}

QString newFolder()
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/stampel-XXXXXX"));
    // Without this, the QTemporaryDir destructor would delete the folder before the caller could
    // use it.
    folder.setAutoRemove(false);
    return folder.path();
}

QByteArray derOf(asn_TYPE_descriptor_t* type, const void* structure)
{
    QByteArray out;
    // asn1c calls this for each encoded chunk, with the QByteArray passed as the key. Returning 0
    // lets encoding go on.
    const auto append = [](const void* chunk, size_t size, void* key) {
        static_cast<QByteArray*>(key)->append(static_cast<const char*>(chunk), static_cast<int>(size));
        return 0;
    };
    // der_encode reports -1 as the encoded length on failure, so this expectation catches a failed
    // encode.
    EXPECT_GT(der_encode(type, const_cast<void*>(structure), append, &out).encoded, 0);
    return out;
}

namespace {

void setBytes(OCTET_STRING_t& member, const QByteArray& bytes)
{
    // OCTET_STRING_fromBuf copies the bytes, replaces the member's old contents and returns 0 on
    // success.
    ASSERT_EQ(OCTET_STRING_fromBuf(&member, bytes.constData(), bytes.size()), 0);
}

// The SM2 signature (GM identifier) over the bytes by the key of a PKCS#12
// fixture.
QByteArray signedBy(const QString& pfx, const QByteArray& bytes, const QString& workFolder)
{
    write(workFolder + "/tbs.der", bytes);
    // Exports the fixture's private key unencrypted, using the password all the PKCS#12 fixtures
    // share.
    EXPECT_EQ(run("openssl", {"pkcs12", "-in", path(pfx), "-nocerts", "-nodes", "-passin", "pass:123456", "-out",
                              workFolder + "/maker.key"}),
              0);
    // The distid sigopt sets the SM2 signer id used when signing with SM3.
    EXPECT_EQ(run("openssl", {"dgst", "-sm3", "-sign", workFolder + "/maker.key", "-sigopt",
                              "distid:1234567812345678", "-out", workFolder + "/maker.sig", workFolder + "/tbs.der"}),
              0);
    return read(workFolder + "/maker.sig");
}

// The DER certificate of a PKCS#12 fixture.
QByteArray certificateOf(const QString& pfx, const QString& workFolder)
{
    // -clcerts with -nokeys keeps only the fixture's own certificate. The next step converts that
    // PEM to DER.
    EXPECT_EQ(run("openssl", {"pkcs12", "-in", path(pfx), "-nokeys", "-clcerts", "-passin", "pass:123456", "-out",
                              workFolder + "/maker.pem"}),
              0);
    EXPECT_EQ(run("openssl", {"x509", "-in", workFolder + "/maker.pem", "-outform", "DER", "-out",
                              workFolder + "/maker.der"}),
              0);
    return read(workFolder + "/maker.der");
}

} // namespace

void makeSignerSeal(const QString& sealPath, const QString& workFolder)
{
    namespace Stp = StpSealAsn1;
    const QByteArray bytes = read(sealPath);
    Stampel::SESeal* decoded = nullptr;
    ASSERT_TRUE(Stampel::DecodeSealData(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                                        &decoded));
    // The decoded seal is freed through FreeSealData when the function returns, including on an
    // ASSERT return.
    const std::unique_ptr<Stampel::SESeal, void (*)(Stampel::SESeal*)> seal(decoded, Stampel::FreeSealData);
    const QByteArray signer = read(path(QStringLiteral("signer.der")));
    auto* user = static_cast<Stp::StpCert_t*>(calloc(1, sizeof(Stp::StpCert_t)));
    setBytes(*user, signer);
    // The signer certificate is added to the seal's certificate list, which holds its users. Once
    // it is added, the seal owns it and frees it along with itself.
    ASSERT_EQ(ASN_SEQUENCE_ADD(&seal->esealInfo.property.certlist.list, user), 0);
    const QByteArray sealInfo = derOf(&Stp::asn_DEF_StpSESSealInfo, &seal->esealInfo);
    // The seal info is re-encoded only after the user has been added, so the new maker signature
    // covers the changed list.
    const QByteArray makerSignature = signedBy(QStringLiteral("signer-default.pfx"), sealInfo, workFolder);
    setBytes(seal->signInfo.cert, signer);
    // signData is a BIT STRING written through its OCTET_STRING view. Setting bits_unused to 0
    // below marks every bit of the signature as used.
    setBytes(*reinterpret_cast<OCTET_STRING_t*>(&seal->signInfo.signData), makerSignature);
    seal->signInfo.signData.bits_unused = 0;
    write(sealPath, derOf(&Stp::asn_DEF_StpSESeal, seal.get()));
}

void makeSealV4(const QString& sealPath, const QString& workFolder, const SealV4& options)
{
    namespace V4 = StpV4SealAsn1;
    // calloc gives a zeroed structure for asn1c to fill. ASN_STRUCT_FREE releases it and every
    // member set below.
    const std::unique_ptr<V4::StpV4SESeal, void (*)(V4::StpV4SESeal*)> seal(
        static_cast<V4::StpV4SESeal*>(calloc(1, sizeof(V4::StpV4SESeal))),
        [](V4::StpV4SESeal* structure) { ASN_STRUCT_FREE(V4::asn_DEF_StpV4SESeal, structure); });
    const QByteArray signer = read(path(QStringLiteral("signer.der")));
    V4::StpV4SESSealInfo& info = seal->esealInfo;
    setBytes(info.header.id, "ES");
    info.header.version = 4;
    setBytes(info.header.vid, "NimbraTest");
    setBytes(info.esID, "ES-0004");
    info.property.type = 1;
    setBytes(info.property.name, QStringLiteral("测试印章").toUtf8());
    auto* user = static_cast<V4::StpV4CertEntry*>(calloc(1, sizeof(V4::StpV4CertEntry)));
    // A user is listed either by the SHA-256 digest of the signer certificate, with certListType
    // 2, or by the whole certificate, with certListType 1.
    if (options.users == SealUsers::Digests) {
        info.property.certListType = 2;
        user->present = V4::StpV4CertEntry_PR_digest;
        setBytes(user->choice.digest.type, "SHA256");
        setBytes(user->choice.digest.value, QCryptographicHash::hash(signer, QCryptographicHash::Sha256));
    } else {
        info.property.certListType = 1;
        user->present = V4::StpV4CertEntry_PR_cert;
        setBytes(user->choice.cert, signer);
    }
    ASSERT_EQ(ASN_SEQUENCE_ADD(&info.property.certList.list, user), 0);
    setBytes(info.property.createDate, "20200601000000Z");
    setBytes(info.property.validStart, options.validStart);
    setBytes(info.property.validEnd, options.validEnd);
    setBytes(info.picture.type, options.pictureType);
    // With no picture given, an 80 by 60 PNG is used, while the stated width and height are 40 and
    // 30.
    setBytes(info.picture.data,
             options.pictureData.isEmpty() ? TestPictures::png(QSize(80, 60)) : options.pictureData);
    info.picture.width = 40;
    info.picture.height = 30;
    QByteArray makerSignature = signedBy(options.makerPfx, derOf(&V4::asn_DEF_StpV4SESSealInfo, &info), workFolder);
    // The signature is made over other bytes, so it is well formed but doesn't match the seal
    // info.
    if (options.brokenSignature)
        makerSignature = signedBy(options.makerPfx, QByteArrayLiteral("other data"), workFolder);
    setBytes(seal->cert, certificateOf(options.makerPfx, workFolder));
    const long sm2WithSm3[] = {1, 2, 156, 10197, 1, 501};
    // This sets the six arcs of the sm2WithSm3 identifier as the seal's signature algorithm.
    ASSERT_EQ(OBJECT_IDENTIFIER_set_arcs(&seal->signAlgID, sm2WithSm3, sizeof sm2WithSm3[0], 6), 0);
    setBytes(*reinterpret_cast<OCTET_STRING_t*>(&seal->signedValue), makerSignature);
    seal->signedValue.bits_unused = 0;
    write(sealPath, derOf(&V4::asn_DEF_StpV4SESeal, seal.get()));
}

// A stale copy is removed first, because QFile::copy won't overwrite an existing file.
TrustedTestRoot::TrustedTestRoot()
    : m_file(TCommon::TrustStore::userRootsFolder() + QStringLiteral("/stampel-test-root.der"))
{
    QFile::remove(m_file);
    EXPECT_TRUE(QFile::copy(path(QStringLiteral("root.der")), m_file));
}

// Removing the file on destruction limits the root's trust to the scope of the object.
TrustedTestRoot::~TrustedTestRoot()
{
    QFile::remove(m_file);
}

} // namespace StampelFixtures
