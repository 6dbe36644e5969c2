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
const QString kRotated = QString::fromStdString(kFixtures) + "/rotated.pdf";
// The seal picture: 160 x 120 pixels at 96 dpi, shown as 120 x 90 points.
constexpr int kPictureWidth = 160;
// 160 px at 96 dpi is 160 x 72 / 96 = 120 points wide, 120 px is 90 points high, so the half sizes
// are 60 and 45.
constexpr int kPictureHeight = 120;
constexpr int kHalfWidth = 60; // points
constexpr int kHalfHeight = 45;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which compares equal to an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A red ellipse on a transparent rectangle, its top blue to show which way is up.
QString writePicture(const QString& folder)
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const double a = kPictureWidth / 2.0;
    const double b = kPictureHeight / 2.0;
    // A pixel is inside when the normalized distance from the centre (a = 80, b = 60) is below 1;
    // rows y < 15 (120 / 8) are blue, the rest red.
    for (int y = 0; y < kPictureHeight; y++)
        for (int x = 0; x < kPictureWidth; x++)
            if ((x - a) * (x - a) / (a * a) + (y - b) * (y - b) / (b * b) < 1)
                image.setPixel(x, y, y < kPictureHeight / 8 ? qRgba(0, 0, 220, 255) : qRgba(220, 0, 0, 255));
    // 3780 dots per metre is about 96 dpi (3780 x 0.0254 = 96.01), giving the 120 x 90 point size.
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
        // Each root is removed before copying because QFile::copy does not overwrite an existing
        // file.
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
        // Cleared first so leftovers from an earlier run do not upset the file-list checks.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        picture = writePicture(folder);
    }

    // A fresh copy of the document, as a tab keeps one.
    QString copyOf(const QString& name, const QString& document = kDocument) const
    {
        const QString path = folder + "/" + name;
        EXPECT_TRUE(QFile::copy(document, path));
        return path;
    }

    // The page as the viewer shows it at scale 1 (72 dpi), rendered by mutool.
    QImage rendered(const QString& pdf, int page) const
    {
        const QString png = folder + "/page.png";
        QProcess mutool;
        // mutool numbers pages from 1, hence page + 1; at 72 dpi one pixel is one point, so click
        // points are pixel coordinates.
        mutool.start("mutool", { "draw", "-q", "-r", "72", "-o", png, pdf, QString::number(page + 1) });
        EXPECT_TRUE(mutool.waitForFinished(60000));
        QImage image(png);
        QFile::remove(png);
        return image;
    }

    QString folder;
    QString picture;
};

bool isSealRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool isSealBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

struct SignCase {
    const char* name;
    const char* copy; // the copy's file name
    // A reference to one of the global path strings, which outlive the table.
    const QString& document;
    const char* pfx;
    int page;
    QPointF point;
    int kind;
};

const SignCase kSigned[] = {
    { "RSA on the first page", "first.pdf", kDocument, "rsa-signer.p12", 0, { 200, 300 }, PDF_SIG_KIND_PKCS7 },
    { "SM2 on the second page", "second.pdf", kDocument, "sm2-signer.p12", 1, { 400, 700 }, PDF_SIG_KIND_PKCS7_SM3 },
    { "RSA on a turned page", "turned.pdf", kRotated, "rsa-signer.p12", 0, { 600, 150 }, PDF_SIG_KIND_PKCS7 },
};

TEST_F(PdfSign, SignedCopyVerifies)
{
    for (const SignCase& t : kSigned) {
        SCOPED_TRACE(t.name);
        const QString copy = copyOf(t.copy, t.document);
        // The signed output sits beside the copy as "temp" plus its name.
        const QString signedCopy = folder + "/temp" + t.copy;
        QString error;
        ASSERT_EQ(PdfSigner::sign(copy, signedCopy, t.page, t.point, kPki + t.pfx, "test", picture, &error),
            PdfSigner::Ok)
            << error.toStdString();
        const QByteArray original = readAll(t.document);
        // The copy given to the signer must be left byte-for-byte unchanged.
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

        // The ellipse is centred on the click point of the page as shown, upright.
        const QImage page = rendered(signedCopy, t.page);
        const int x = static_cast<int>(t.point.x());
        const int y = static_cast<int>(t.point.y());
        // Each inside point lies 5 points within the left, right or bottom edge, e.g. click (200,
        // 300) tests x 145 and 255.
        for (const QPoint& inside : { QPoint(x, y), QPoint(x - kHalfWidth + 5, y), QPoint(x + kHalfWidth - 5, y),
                 QPoint(x, y + kHalfHeight - 5) })
            EXPECT_TRUE(isSealRed(page.pixel(inside))) << inside.x() << "," << inside.y();
        // 5 points below the top edge falls in the blue band (about 11 points high), so a flipped
        // or turned seal would fail here.
        EXPECT_TRUE(isSealBlue(page.pixel(x, y - kHalfHeight + 5)));
        // 5 points beyond each edge, e.g. x 135 and 265 for click (200, 300), must not be seal
        // red.
        for (const QPoint& outside : { QPoint(x - kHalfWidth - 5, y), QPoint(x + kHalfWidth + 5, y),
                 QPoint(x, y - kHalfHeight - 5), QPoint(x, y + kHalfHeight + 5) })
            EXPECT_FALSE(isSealRed(page.pixel(outside))) << outside.x() << "," << outside.y();
    }
}

// A second seal signs the signed document in place: a field of its own, the
// first signature intact.
TEST_F(PdfSign, SecondSignatureKeepsFirst)
{
    const QString copy = copyOf("twice.pdf");
    const QString signedCopy = folder + "/temptwice.pdf";
    QString error;
    ASSERT_EQ(PdfSigner::sign(copy, signedCopy, 0, { 150, 200 }, kPki + "rsa-signer.p12", "test", picture, &error),
        PdfSigner::Ok)
        << error.toStdString();
    const QByteArray once = readAll(signedCopy);
    // Input and output are the same path, so the second signature is written in place over the
    // once-signed file.
    ASSERT_EQ(PdfSigner::sign(signedCopy, signedCopy, 1, { 300, 500 }, kPki + "sm2-signer.p12", "test", picture,
                  &error),
        PdfSigner::Ok)
        << error.toStdString();
    EXPECT_TRUE(readAll(signedCopy).startsWith(once)) << "not an incremental update";
    // Three files means no temporary file was left behind by signing in place.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3) << "copy, signed copy and picture only";

    Verified v(signedCopy.toStdString());
    ASSERT_EQ(v.rc, 0) << v.error;
    ASSERT_EQ(v.count(), 2);
    const pdf_signature_record* first = v.field("Signature1");
    const pdf_signature_record* second = v.field("Signature2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, PDF_SIG_OK);
    EXPECT_EQ(first->kind, PDF_SIG_KIND_PKCS7);
    EXPECT_EQ(first->page, 0);
    EXPECT_EQ(second->status, PDF_SIG_OK);
    EXPECT_EQ(second->kind, PDF_SIG_KIND_PKCS7_SM3);
    EXPECT_EQ(second->page, 1);
}

TEST_F(PdfSign, PdfsigTrustsRsaSignature)
{
    const QString copy = copyOf("oracle.pdf");
    const QString signedCopy = folder + "/temporacle.pdf";
    QString error;
    ASSERT_EQ(PdfSigner::sign(copy, signedCopy, 0, { 300, 400 }, kPki + "rsa-signer.p12", "test", picture, &error),
        PdfSigner::Ok)
        << error.toStdString();
    QProcess pdfsig;
    // The "sql:" prefix names an NSS SQLite database under the PKI folder that trusts the test
    // roots.
    pdfsig.start("pdfsig", { "-nssdir", "sql:" + kPki + "nss", signedCopy });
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
    // Compared with the signer's return value, e.g. PdfSigner::ErrorPin.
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
        // Each case starts from an empty folder, so only the seal and the copy can be present.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        // A named picture is a path in the folder that is never written, so it does not exist.
        const QString seal = t.picture ? folder + "/" + t.picture : writePicture(folder);
        const QString copy = copyOf("doc.pdf");
        if (t.garbledCopy) {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A valid-looking header followed by junk, so the file starts like a PDF but cannot be
            // opened as one.
            file.write("%PDF-1.7\nnot a document\n");
        }
        const QByteArray before = readAll(copy);
        QString error;
        const QString signedCopy = folder + "/tempdoc.pdf";
        EXPECT_EQ(PdfSigner::sign(copy, signedCopy, t.page, { 100, 100 }, kPki + t.pfx, t.pin, seal, &error), t.want);
        EXPECT_TRUE(error.contains(t.message)) << error.toStdString();
        EXPECT_FALSE(error.isEmpty());
        // A failure must leave no output, the copy unchanged and no other file besides the seal.
        EXPECT_FALSE(QFile::exists(signedCopy));
        EXPECT_EQ(readAll(copy), before);
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll("seal.png");
        EXPECT_EQ(left, QStringList { "doc.pdf" });
    }
}

} // namespace
