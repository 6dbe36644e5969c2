// PdfSigner::sign over a two-page document with the RSA and SM2 signers of
// the test PKI; our verifier, with the test roots trusted, and pdfsig (for
// RSA) judge the result.

#include "PdfSigner.h"
#include "Verified.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace {

using PdfTest::kFixtures;
using PdfTest::Verified;

const QString kPki = QString::fromStdString(kFixtures) + "/pki/";
const QString kDocument = QString::fromStdString(kFixtures) + "/two-pages.pdf";
constexpr double kPageHeight = 842;
constexpr int kPictureSide = 120; // pixels at 96 dpi: 90 points

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A red disc on a transparent square.
QString writePicture(const QString& folder)
{
    QImage image(kPictureSide, kPictureSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int r = kPictureSide / 2;
    for (int y = 0; y < kPictureSide; y++)
        for (int x = 0; x < kPictureSide; x++)
            if ((x - r) * (x - r) + (y - r) * (y - r) < r * r)
                image.setPixel(x, y, qRgba(220, 0, 0, 255));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    const QString path = folder + "/seal.png";
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

class PdfSign : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString roots = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Lumvard/TrustedRoots";
        QDir().mkpath(roots);
        for (const char* root : { "quiltar-root.pem", "sm2-root.pem" }) {
            QFile::remove(roots + "/" + root);
            ASSERT_TRUE(QFile::copy(kPki + root, roots + "/" + root));
        }
    }

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = QDir::tempPath() + "/" + info->name();
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        picture = writePicture(folder);
    }

    // A fresh copy of the document, as a tab keeps one.
    QString copyOf(const QString& name) const
    {
        const QString path = folder + "/" + name;
        EXPECT_TRUE(QFile::copy(kDocument, path));
        return path;
    }

    QString folder;
    QString picture;
};

struct SignCase {
    const char* name;
    const char* pfx;
    int page;
    QPointF point;
    int kind;
};

const SignCase kSigned[] = {
    { "RSA on the first page", "rsa-signer.p12", 0, { 200, 300 }, PDF_SIG_KIND_PKCS7 },
    { "SM2 on the second page", "sm2-signer.p12", 1, { 400, 700 }, PDF_SIG_KIND_PKCS7_SM3 },
};

TEST_F(PdfSign, SignedCopyVerifies)
{
    for (const SignCase& t : kSigned) {
        SCOPED_TRACE(t.name);
        const QString copy = copyOf(QString(t.pfx) + ".pdf");
        QString error;
        ASSERT_EQ(PdfSigner::sign(copy, t.page, t.point, kPki + t.pfx, "test", picture, &error), PdfSigner::Ok)
            << error.toStdString();
        const QString signedCopy = folder + "/temp" + t.pfx + ".pdf";
        EXPECT_EQ(PdfSigner::signedPath(copy), signedCopy);
        const QByteArray original = readAll(kDocument);
        EXPECT_EQ(readAll(copy), original);
        EXPECT_TRUE(readAll(signedCopy).startsWith(original)) << "not an incremental update";

        Verified v(signedCopy.toStdString());
        ASSERT_EQ(v.rc, 0) << v.error;
        ASSERT_EQ(v.count(), 1);
        const pdf_signature_record* r = v.field(nullptr);
        EXPECT_EQ(r->status, PDF_SIG_OK);
        EXPECT_EQ(r->kind, t.kind);
        EXPECT_EQ(r->signer_chain_result, 0);
        EXPECT_EQ(r->coverage_ok, 1);
        EXPECT_EQ(r->page, t.page);
        EXPECT_NEAR(r->rect[2] - r->rect[0], 90, 0.01);
        EXPECT_NEAR(r->rect[3] - r->rect[1], 90, 0.01);
        EXPECT_NEAR((r->rect[0] + r->rect[2]) / 2, t.point.x(), 0.01);
        EXPECT_NEAR((r->rect[1] + r->rect[3]) / 2, kPageHeight - t.point.y(), 0.01);
    }
}

TEST_F(PdfSign, PdfsigTrustsRsaSignature)
{
    const QString copy = copyOf("oracle.pdf");
    QString error;
    ASSERT_EQ(PdfSigner::sign(copy, 0, { 300, 400 }, kPki + "rsa-signer.p12", "test", picture, &error), PdfSigner::Ok)
        << error.toStdString();
    QProcess pdfsig;
    pdfsig.start("pdfsig", { "-nssdir", "sql:" + kPki + "nss", PdfSigner::signedPath(copy) });
    ASSERT_TRUE(pdfsig.waitForFinished(60000));
    const QString report = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_TRUE(report.contains("Signature is Valid.")) << report.toStdString();
    EXPECT_TRUE(report.contains("Certificate is Trusted.")) << report.toStdString();
    EXPECT_TRUE(report.contains("RSA Test Signer")) << report.toStdString();
}

struct FailCase {
    const char* name;
    const char* pfx; // below the PKI folder
    const char* pin;
    int page;
    const char* picture; // nullptr: the test's seal picture
    bool garbledCopy;
    long want;
    const char* message; // part of the error text
};

const FailCase kFailures[] = {
    { "wrong PIN", "rsa-signer.p12", "tset", 0, nullptr, false, PdfSigner::ErrorPin, "the PIN does not open" },
    { "wrong SM2 PIN", "sm2-signer.p12", "", 0, nullptr, false, PdfSigner::ErrorPin, "the PIN does not open" },
    { "page past the last", "rsa-signer.p12", "test", 2, nullptr, false, PdfSigner::ErrorDocument,
        "page 3 is out of range: the document has 2 pages" },
    { "negative page", "rsa-signer.p12", "test", -1, nullptr, false, PdfSigner::ErrorArgument, "a page" },
    { "certificate, not PKCS#12", "rsa-signer.pem", "test", 0, nullptr, false, PdfSigner::ErrorPfx,
        "not a PKCS#12 file" },
    { "no such PKCS#12 file", "absent.p12", "test", 0, nullptr, false, PdfSigner::ErrorFile, "cannot read" },
    { "picture missing", "rsa-signer.p12", "test", 0, "absent.png", false, PdfSigner::ErrorDocument, "" },
    { "copy not a PDF", "rsa-signer.p12", "test", 0, nullptr, true, PdfSigner::ErrorDocument, "" },
};

TEST_F(PdfSign, FailuresWriteNothing)
{
    for (const FailCase& t : kFailures) {
        SCOPED_TRACE(t.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString seal = t.picture ? folder + "/" + t.picture : writePicture(folder);
        const QString copy = copyOf("doc.pdf");
        if (t.garbledCopy) {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("%PDF-1.7\nnot a document\n");
        }
        const QByteArray before = readAll(copy);
        QString error;
        EXPECT_EQ(PdfSigner::sign(copy, t.page, { 100, 100 }, kPki + t.pfx, t.pin, seal, &error), t.want);
        EXPECT_TRUE(error.contains(t.message)) << error.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(PdfSigner::signedPath(copy)));
        EXPECT_EQ(readAll(copy), before);
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll("seal.png");
        EXPECT_EQ(left, QStringList { "doc.pdf" });
    }
}

} // namespace
