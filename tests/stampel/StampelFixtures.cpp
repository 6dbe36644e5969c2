#include "StampelFixtures.h"

#include "Stampel.h"
#include "StpSealAsn1.h"
#include "TrustStore.h"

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
    return QStringLiteral(STAMPEL_FIXTURE_DIR "/") + name;
}

QString corpusPath(const QString& name)
{
    return QStringLiteral(NIMBRA_CORPUS_DIR "/") + name;
}

QByteArray read(const QString& file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    return in.readAll();
}

void write(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    ASSERT_EQ(out.write(bytes), bytes.size());
}

QString unzipEntry(const QString& package, const QString& entry, const QString& target)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), package, entry});
    EXPECT_TRUE(unzip.waitForFinished(60000));
    write(target, unzip.readAllStandardOutput());
    return target;
}

int run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void useTimeZone(const char* zone)
{
    setenv("TZ", zone, 1);
    tzset();
}

QString newFolder()
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/stampel-XXXXXX"));
    folder.setAutoRemove(false);
    return folder.path();
}

QByteArray derOf(asn_TYPE_descriptor_t* type, const void* structure)
{
    QByteArray out;
    const auto append = [](const void* chunk, size_t size, void* key) {
        static_cast<QByteArray*>(key)->append(static_cast<const char*>(chunk), static_cast<int>(size));
        return 0;
    };
    EXPECT_GT(der_encode(type, const_cast<void*>(structure), append, &out).encoded, 0);
    return out;
}

namespace {

void setBytes(OCTET_STRING_t& member, const QByteArray& bytes)
{
    ASSERT_EQ(OCTET_STRING_fromBuf(&member, bytes.constData(), bytes.size()), 0);
}

} // namespace

void makeSignerSeal(const QString& sealPath, const QString& workFolder)
{
    namespace Stp = StpSealAsn1;
    const QByteArray bytes = read(sealPath);
    Stampel::SESeal* decoded = nullptr;
    ASSERT_TRUE(Stampel::DecodeSealData(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                                        &decoded));
    const std::unique_ptr<Stampel::SESeal, void (*)(Stampel::SESeal*)> seal(decoded, Stampel::FreeSealData);
    const QByteArray signer = read(path(QStringLiteral("signer.der")));
    auto* user = static_cast<Stp::StpCert_t*>(calloc(1, sizeof(Stp::StpCert_t)));
    setBytes(*user, signer);
    ASSERT_EQ(ASN_SEQUENCE_ADD(&seal->esealInfo.property.certlist.list, user), 0);
    write(workFolder + "/sealinfo.der", derOf(&Stp::asn_DEF_StpSESSealInfo, &seal->esealInfo));
    ASSERT_EQ(run("openssl", {"pkcs12", "-in", path("signer-default.pfx"), "-nocerts", "-nodes", "-passin",
                              "pass:123456", "-out", workFolder + "/maker.key"}),
              0);
    ASSERT_EQ(run("openssl", {"dgst", "-sm3", "-sign", workFolder + "/maker.key", "-sigopt",
                              "distid:1234567812345678", "-out", workFolder + "/maker.sig",
                              workFolder + "/sealinfo.der"}),
              0);
    setBytes(seal->signInfo.cert, signer);
    setBytes(*reinterpret_cast<OCTET_STRING_t*>(&seal->signInfo.signData), read(workFolder + "/maker.sig"));
    seal->signInfo.signData.bits_unused = 0;
    write(sealPath, derOf(&Stp::asn_DEF_StpSESeal, seal.get()));
}

TrustedTestRoot::TrustedTestRoot()
    : m_file(TCommon::TrustStore::userRootsFolder() + QStringLiteral("/stampel-test-root.der"))
{
    QFile::remove(m_file);
    EXPECT_TRUE(QFile::copy(path(QStringLiteral("root.der")), m_file));
}

TrustedTestRoot::~TrustedTestRoot()
{
    QFile::remove(m_file);
}

} // namespace StampelFixtures
