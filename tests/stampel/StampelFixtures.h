#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct asn_TYPE_descriptor_s;

// Generated fixtures, the outside corpus and the trust folder of a test run.
namespace StampelFixtures {

QString path(const QString& name);
QString corpusPath(const QString& name);
QByteArray read(const QString& path);
void write(const QString& path, const QByteArray& bytes);

// Extracts one entry of a zip package (an OFD) to a file; its path.
QString unzipEntry(const QString& package, const QString& entry, const QString& target);

// Runs a program; its exit code (-1 when it does not run).
int run(const QString& program, const QStringList& arguments);

// Sets the process's time zone (TZ), so local times in texts are fixed.
void useTimeZone(const char* zone);

// A new empty folder below the test run's temporary folder.
QString newFolder();

// DER encoding of an asn1c structure.
QByteArray derOf(asn_TYPE_descriptor_s* type, const void* structure);

// Rewrites the seal file (the library's form) as a seal of the fixture
// signer: the signer among the seal's users, and signed by the signer's key
// as seal maker. Scratch files go to workFolder.
void makeSignerSeal(const QString& sealPath, const QString& workFolder);

// How a seal lists its users: their certificates, or their SHA256 digests.
enum class SealUsers { Certificates, Digests };

// What makeSealV4 writes besides its fixed members.
struct SealV4
{
    // The validity period (GeneralizedTime texts); made on 2020-06-01.
    const char* validStart = "20200601000000Z";
    const char* validEnd = "20441231000000Z";
    // Picture type and bytes: a red PNG unless other data is given.
    const char* pictureType = "PNG";
    QByteArray pictureData;
    // The seal maker: a PKCS#12 fixture (PIN 123456) whose key signs the
    // seal and whose certificate is the maker's; with brokenSignature the
    // maker's signature does not verify.
    QString makerPfx = QStringLiteral("signer-default.pfx");
    bool brokenSignature = false;
    SealUsers users = SealUsers::Certificates;
};

// Writes a seal of the 2018 form whose one user is the fixture signer; a
// 40 x 30 mm picture.
void makeSealV4(const QString& sealPath, const QString& workFolder, const SealV4& seal = SealV4());

// The test root in the user's trusted roots while alive.
class TrustedTestRoot
{
public:
    TrustedTestRoot();
    ~TrustedTestRoot();

private:
    QString m_file;
};

} // namespace StampelFixtures
