// Signing PDF documents the way a user does: through the window and the
// document tab, with the PDF signing test PKI (RSA and SM2 signers in .p12
// files, PIN "test") and the seal library's test PKI (seal files). Our
// verifier, for RSA poppler's pdfsig, and for seal signatures and PKCS#7
// attributes OpenSSL read directly, judge the files that the tab writes.

#include "CorpusGuard.h"
#include "DialogTesting.h"
#include "TabRecords.h"
#include "DocDataDelegate.h"
#include "OfdBuilder.h"
#include "PassageMainWindow.h"
#include "RdAttributeDialog.h"
#include "RdCenterWidget.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "RdPkiDelegate.h"
#include "RdPrompt.h"
#include "RdSealItem.h"
#include "SignaTriggerType.h"
#include "SigningFixtures.h"
#include "StampelFixtures.h"
#include "TestPictures.h"
#include "TrustStore.h"
#include "rd-pdf-document.h"

#include "CT_SealData.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ess.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace StampelFixtures;

namespace {

const QString kFixtures = QStringLiteral(PDF_FIXTURE_DIR);
const QString kPki = kFixtures + "/pki/";
const QString kRsaSigner = kPki + "rsa-signer.p12";
const QString kPdfPin = QStringLiteral("test");
// The seal picture: 160 x 120 pixels at 96 dpi, 120 x 90 points on the page.
const QSizeF kPictureSize(120, 90);
const double kA4Height = 842;

// Answers the prompts from lists and records what was shown.
class Prompt : public RdPrompt
{
public:
    void information(QWidget*, const QString& title, const QString& text) override { shown << title + ": " + text; }
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + ": " + text; }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override
    {
        asked << title + ": " + text;
        offeredButtons = buttons;
        return answer;
    }
    int choose(QWidget*, const QString& title, const QString& text, const QStringList&) override
    {
        asked << title + ": " + text;
        return choice;
    }
    bool getPin(QWidget*, const QString&, const QString&, QString& pin) override
    {
        if (pins.isEmpty())
            return false;
        pin = pins.takeFirst();
        ++pinsAsked;
        return true;
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&) override { return QString(); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return saveAs; }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }

    QStringList pins;
    int pinsAsked = 0;
    QStringList shown;
    QStringList asked;
    QMessageBox::StandardButtons offeredButtons;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    // Save as, overwrite, cancel.
    int choice = 2;
    QString saveAs;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The signature fields of a PDF as our verifier reports them; the chain is
// the signer's, for a seal signature the seal signer's.
struct Field
{
    QString name;
    int status;
    int chainResult;
    int page;
    int kind;
    QString sealName;
};

QList<Field> verify(const QString& path)
{
    char message[256] = {};
    fz_context* ctx = rd_pdf_new_context(message, sizeof message);
    pdf_info info;
    QList<Field> fields;
    if (rd_pdf_verify(ctx, path.toUtf8().constData(), &info, message, sizeof message) == 0) {
        for (const pdf_signature_record* r = info.head; r; r = r->next) {
            const bool seal = r->kind == PDF_SIG_KIND_GM_SEAL;
            fields.append({QString::fromUtf8(r->field_name), r->status,
                           seal ? r->gm_signer_chain_result : r->signer_chain_result, r->page, r->kind,
                           QString::fromUtf8(reinterpret_cast<const char*>(r->seal_name), r->seal_name_len)});
        }
    }
    EXPECT_TRUE(message[0] == 0) << message;
    rd_pdf_clear_info(ctx, &info);
    rd_pdf_close(ctx, nullptr);
    return fields;
}

// How many signatures pdfsig finds valid and trusted.
int pdfsigValid(const QString& path)
{
    QProcess pdfsig;
    pdfsig.start("pdfsig", {"-nssdir", "sql:" + kPki + "nss", path});
    EXPECT_TRUE(pdfsig.waitForFinished(60000));
    const QString report = QString::fromUtf8(pdfsig.readAllStandardOutput());
    EXPECT_EQ(report.count("Signature is Valid."), report.count("Certificate is Trusted.")) << report.toStdString();
    return report.count("Signature is Valid.");
}

// One DER element: its class and tag, all of its bytes and its contents.
struct Der
{
    int cls = -1;
    int tag = -1;
    QByteArray whole;
    QByteArray contents;
};

Der derAt(const QByteArray& bytes, int offset)
{
    const auto* start = reinterpret_cast<const unsigned char*>(bytes.constData()) + offset;
    const unsigned char* p = start;
    long length = 0;
    int tag = 0;
    int cls = 0;
    if (offset >= bytes.size() || (ASN1_get_object(&p, &length, &tag, &cls, bytes.size() - offset) & 0x80))
        return {};
    const int header = static_cast<int>(p - start);
    return {cls, tag, bytes.mid(offset, header + int(length)), bytes.mid(offset + header, int(length))};
}

QList<Der> childrenOf(const Der& element)
{
    QList<Der> children;
    for (int at = 0; at < element.contents.size();) {
        const Der child = derAt(element.contents, at);
        if (child.whole.isEmpty())
            break;
        children.append(child);
        at += child.whole.size();
    }
    return children;
}

// The DER of an OBJECT IDENTIFIER in dotted form.
QByteArray objectDer(const char* dotted)
{
    ASN1_OBJECT* object = OBJ_txt2obj(dotted, 1);
    unsigned char* der = nullptr;
    const int n = object ? i2d_ASN1_OBJECT(object, &der) : 0;
    const QByteArray bytes(reinterpret_cast<const char*>(der), qMax(n, 0));
    OPENSSL_free(der);
    ASN1_OBJECT_free(object);
    return bytes;
}

const char kSm2WithSm3[] = "1.2.156.10197.1.501";
const char kContentTypeAttribute[] = "1.2.840.113549.1.9.3";
const char kSigningCertificateV2[] = "1.2.840.113549.1.9.16.2.47";

QByteArray sm3(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.constData(), bytes.size(), digest, &length, EVP_sm3(), nullptr), 1);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

// The newest signature of a PDF as written: its dictionary's text, the bytes
// its ByteRange covers and its /Contents (padding included).
struct WrittenSignature
{
    QByteArray dictionary;
    QByteArray signedBytes;
    QByteArray contents;
};

WrittenSignature newestSignature(const QByteArray& pdf)
{
    const int at = pdf.lastIndexOf("/ByteRange[");
    const int start = pdf.lastIndexOf(" obj", at);
    const int end = pdf.indexOf("endobj", at);
    WrittenSignature written;
    if (at < 0 || start < 0 || end < 0)
        return written;
    written.dictionary = pdf.mid(start, end - start);
    static const QRegularExpression kRanges(
        R"(/ByteRange\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]\s*/Contents\s*<([0-9A-Fa-f]*)>)");
    const QRegularExpressionMatch match = kRanges.match(QString::fromLatin1(written.dictionary));
    if (!match.hasMatch())
        return written;
    written.signedBytes = pdf.mid(match.captured(1).toInt(), match.captured(2).toInt())
        + pdf.mid(match.captured(3).toInt(), match.captured(4).toInt());
    written.contents = QByteArray::fromHex(match.captured(5).toLatin1());
    return written;
}

using OwnedX509 = std::unique_ptr<X509, decltype(&X509_free)>;

OwnedX509 certificateFrom(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return OwnedX509(d2i_X509(nullptr, &p, der.size()), X509_free);
}

// An SM2 signature value as DER: r || s (64 bytes) is converted.
QByteArray sm2SignatureDer(const QByteArray& value)
{
    if (value.size() != 64)
        return value;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.constData());
    ECDSA_SIG_set0(sig, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int n = i2d_ECDSA_SIG(sig, &der);
    const QByteArray out(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return out;
}

// True when the SM2 signature (GM user identifier) over data verifies with the certificate's key.
bool sm2Verifies(X509* cert, const QByteArray& signature, const QByteArray& data)
{
    EVP_PKEY* key = X509_get0_pubkey(cert);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_PKEY_CTX* keyCtx = nullptr;
    const QByteArray der = sm2SignatureDer(signature);
    return key && EVP_DigestVerifyInit(ctx.get(), &keyCtx, EVP_sm3(), nullptr, key) == 1
        && EVP_PKEY_CTX_set1_id(keyCtx, "1234567812345678", 16) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(der.constData()), der.size(),
                            reinterpret_cast<const unsigned char*>(data.constData()), data.size())
        == 1;
}

// Checks the newest signature of a PDF as a seal signature of the 2018 form
// without our code: SESSignature { toSign, cert, signatureAlgID, signature },
// toSign { version, eseal, timeInfo, dataHash, propertyInfo, ... }.
void expectSealSignature(const QString& pdfPath)
{
    const WrittenSignature written = newestSignature(readFile(pdfPath));
    EXPECT_TRUE(written.dictionary.contains("/Filter/GM.PKILite")) << written.dictionary.left(400).toStdString();
    EXPECT_FALSE(written.dictionary.contains("/SubFilter"));
    const QList<Der> signature = childrenOf(derAt(written.contents, 0));
    ASSERT_GE(signature.size(), 4);
    const QList<Der> toSign = childrenOf(signature[0]);
    ASSERT_GE(toSign.size(), 5);
    const Der dataHash = toSign[3];
    ASSERT_EQ(dataHash.tag, V_ASN1_BIT_STRING);
    EXPECT_EQ(dataHash.contents.mid(1), sm3(written.signedBytes)) << "dataHash is SM3 over the ByteRange";
    EXPECT_EQ(toSign[4].contents, QByteArray("SignedValue.dat"));
    EXPECT_EQ(signature[2].whole, objectDer(kSm2WithSm3));
    const OwnedX509 cert = certificateFrom(signature[1].contents);
    ASSERT_TRUE(cert);
    ASSERT_EQ(signature[3].tag, V_ASN1_BIT_STRING);
    EXPECT_TRUE(sm2Verifies(cert.get(), signature[3].contents.mid(1), signature[0].whole))
        << "the SM2 signature over toSign";
}

// The signed attributes of the first signer of a PKCS#7 ContentInfo, each
// by its type's DER, and the eContentType's DER.
struct SignedAttributes
{
    QByteArray eContentType;
    QHash<QByteArray, Der> values;
};

SignedAttributes signedAttributes(const QByteArray& contentInfo)
{
    SignedAttributes found;
    const QList<Der> info = childrenOf(derAt(contentInfo, 0));
    if (info.size() < 2)
        return found;
    const QList<Der> signedData = childrenOf(childrenOf(info[1]).value(0));
    if (signedData.size() < 4)
        return found;
    found.eContentType = childrenOf(signedData[2]).value(0).whole;
    for (const Der& part : childrenOf(childrenOf(signedData.last()).value(0))) {
        if (part.cls != V_ASN1_CONTEXT_SPECIFIC || part.tag != 0)
            continue;
        for (const Der& attribute : childrenOf(part)) {
            const QList<Der> typeAndValues = childrenOf(attribute);
            if (typeAndValues.size() == 2)
                found.values.insert(typeAndValues[0].whole, childrenOf(typeAndValues[1]).value(0));
        }
    }
    return found;
}

OwnedX509 certificateFromPem(const QString& path)
{
    const QByteArray pem = readFile(path);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), BIO_free);
    return OwnedX509(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
}

// True when the signing-certificate-v2 attribute value names the certificate.
bool namesCertificate(const Der& value, X509* cert)
{
    const auto* p = reinterpret_cast<const unsigned char*>(value.whole.constData());
    std::unique_ptr<ESS_SIGNING_CERT_V2, decltype(&ESS_SIGNING_CERT_V2_free)> ids(
        d2i_ESS_SIGNING_CERT_V2(nullptr, &p, value.whole.size()), ESS_SIGNING_CERT_V2_free);
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> chain(
        sk_X509_new_null(), [](STACK_OF(X509)* stack) { sk_X509_free(stack); });
    sk_X509_push(chain.get(), cert);
    return ids && OSSL_ESS_check_signing_certs(nullptr, ids.get(), chain.get(), 1) > 0;
}

class PdfTabSigning : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "signing_pdf_tab";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        const QString roots = TCommon::TrustStore::userRootsFolder();
        for (const char* root : {"quiltar-root.pem", "sm2-root.pem"}) {
            QFile::remove(roots + "/" + root);
            ASSERT_TRUE(QFile::copy(kPki + root, roots + "/" + root));
        }
    }

    void SetUp() override
    {
        RdPrompt::setInstance(&prompt);
        work = newFolder();
        picture = writePicture();
    }

    void TearDown() override { RdPrompt::setInstance(nullptr); }

    QString writePicture() const
    {
        QImage image(160, 120, QImage::Format_ARGB32);
        image.fill(qRgba(220, 0, 0, 255));
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        const QString file = work + "/seal.png";
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }

    // Opens a copy of a fixture document in the window with the signing material set on its tab.
    RdCenterWidget* open(PassageMainWindow& window, const QString& fixture, const QString& cert = kRsaSigner)
    {
        document = newFolder() + "/" + fixture;
        EXPECT_TRUE(QFile::copy(kFixtures + "/" + fixture, document));
        window.openFile(document);
        RdCenterWidget* tab = window.curCenterWidget();
        if (tab) {
            EXPECT_TRUE(waitForCheck(tab));
            tab->setCertPath(cert);
            tab->setSealPath(picture);
        }
        return tab;
    }

    // "two-pages.pdf" opened for sealing with a seal file of the 2018 form
    // (made in the work folder) and its users' certificate; the PIN is
    // answered for as many seals as are placed.
    RdCenterWidget* openForSealing(PassageMainWindow& window, int seals)
    {
        const QString seal = work + "/v4.esl";
        makeSealV4(seal, work);
        RdCenterWidget* tab = open(window, "two-pages.pdf", path("signer-default.pfx"));
        if (tab)
            tab->setSealPath(seal);
        prompt.pins = QStringList();
        for (int i = 0; i < seals; ++i)
            prompt.pins << "123456";
        return tab;
    }

    // "Insert seal" once the signatures written before are checked, then a
    // left click at a point of the page (page coordinates); true once the
    // placement was reported.
    static bool placeSeal(RdCenterWidget* tab, int page, QPointF at)
    {
        if (!waitForCheck(tab))
            return false;
        tab->insertSeal();
        auto* view = tab->findChild<RdDocView*>();
        if (!view->docScene()->pageItem(page)->isStampMode())
            return false;
        QSignalSpy finished(view, &RdDocView::sigStampFinish);
        click(tab, page, at, Qt::LeftButton);
        return finished.wait(2000);
    }

    // A seal placed with the material is refused with every reason in the
    // tab's message, and nothing is signed.
    void expectRefused(const QString& cert, const QString& seal, const QString& pin, const QStringList& reasons)
    {
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, "two-pages.pdf", cert);
        ASSERT_TRUE(tab);
        tab->setSealPath(seal);
        prompt.pins = QStringList{pin};
        ASSERT_TRUE(placeSeal(tab, 0, {200, 300}));
        ASSERT_EQ(prompt.shown.size(), 1);
        for (const QString& reason : reasons)
            EXPECT_TRUE(prompt.shown.first().contains(reason)) << prompt.shown.first().toStdString();
        EXPECT_TRUE(allRecords(tab).isEmpty());
        EXPECT_FALSE(tab->isModified());
        EXPECT_TRUE(tab->docDelegate()->signedCopy().isEmpty());
    }

    // A click at a point of the page (page coordinates), scrolled into sight.
    static void click(RdCenterWidget* tab, int page, QPointF at, Qt::MouseButton button)
    {
        auto* view = tab->findChild<RdDocView*>();
        const QPointF scenePoint = view->docScene()->pageItem(page)->mapToScene(at);
        view->centerOn(scenePoint);
        const QPoint point = view->mapFromScene(scenePoint);
        QTest::mousePress(view->viewport(), button, Qt::NoModifier, point);
        QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, point);
    }

    Prompt prompt;
    QString work;
    QString picture;
    QString document;
};

} // namespace

// Seals go on top of each other, across saves; Save and Save as write every
// signature, and each verifies.
TEST_F(PdfTabSigning, EverySealIsKeptAcrossSaves)
{
    PassageMainWindow window;
    RdCenterWidget* tab = open(window, "two-pages.pdf");
    ASSERT_TRUE(tab);
    // Each signing asks for its PIN: the last one's was wiped when it ended.
    prompt.pins = QStringList{kPdfPin, kPdfPin, kPdfPin};
    ASSERT_TRUE(placeSeal(tab, 0, {200, 300}));
    ASSERT_TRUE(placeSeal(tab, 1, {300, 400}));
    EXPECT_EQ(prompt.pinsAsked, 2);
    EXPECT_TRUE(tab->isModified());
    EXPECT_EQ(allRecords(tab).size(), 2);

    window.saveFile();
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
    EXPECT_FALSE(tab->isModified());
    QList<Field> fields = verify(document);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(pdfsigValid(document), 2);

    ASSERT_TRUE(placeSeal(tab, 0, {400, 600}));
    EXPECT_TRUE(tab->isModified());
    EXPECT_EQ(verify(document).size(), 2) << "not saved yet";
    prompt.saveAs = work + "/saved-as.pdf";
    window.saveFileAs();
    fields = verify(prompt.saveAs);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(pdfsigValid(prompt.saveAs), 3);
    const int pages[] = {0, 1, 0};
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name.toStdString());
        EXPECT_EQ(fields[i].status, PDF_SIG_OK);
        EXPECT_EQ(fields[i].chainResult, 0);
        EXPECT_EQ(fields[i].page, pages[i]);
    }

    // The tab lists each signature once, on its page, valid.
    const QList<CT_SealData*> records = allRecords(tab);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(tab->getPageDelegate(0)->getSealDataList().size(), 2);
    EXPECT_EQ(tab->getPageDelegate(1)->getSealDataList().size(), 1);
    for (const CT_SealData* record : records) {
        EXPECT_EQ(record->docFormat, 1);
        EXPECT_EQ(record->certVerifyResult, 0);
        EXPECT_FALSE(record->docModified);
    }

    // Opened again, the document shows three intact signatures.
    PassageMainWindow reopened;
    reopened.openFile(prompt.saveAs);
    RdCenterWidget* again = reopened.curCenterWidget();
    ASSERT_TRUE(again);
    const QList<CT_SealData*> reopenedRecords = allRecords(again);
    ASSERT_EQ(reopenedRecords.size(), 3);
    for (const CT_SealData* record : reopenedRecords) {
        EXPECT_EQ(record->certVerifyResult, 0);
        EXPECT_FALSE(record->docModified);
        EXPECT_FALSE(record->unverifiable) << record->unverifiedReason.toStdString();
    }

    // The PKCS#12 never enters the document.
    QFile p12(kRsaSigner);
    ASSERT_TRUE(p12.open(QIODevice::ReadOnly));
    QFile saved(prompt.saveAs);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains(p12.readAll().mid(100, 48)));
}

// A document another program changed after it was opened is not replaced
// unasked: the user saves under another name, overwrites, or cancels. Our own
// save is no change for the next one.
TEST_F(PdfTabSigning, DocumentChangedAfterOpeningMakesTheSaveAsk)
{
    for (const SigningFixtures::ChangedDocumentCase& t : SigningFixtures::kChangedDocumentCases) {
        SCOPED_TRACE(t.name);
        prompt.asked.clear();
        prompt.choice = t.choice;
        prompt.saveAs = newFolder() + "/elsewhere.pdf";
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, "two-pages.pdf");
        ASSERT_TRUE(tab);
        prompt.pins = QStringList{kPdfPin, kPdfPin};
        ASSERT_TRUE(placeSeal(tab, 0, {200, 300}));
        if (t.changed)
            writeFile(document, SigningFixtures::kOtherProgramsBytes);
        window.saveFile();
        EXPECT_EQ(prompt.asked.size(), t.changed ? 1 : 0) << prompt.asked.join('\n').toStdString();
        EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
        EXPECT_EQ(readFile(document) == SigningFixtures::kOtherProgramsBytes, t.otherKept);
        EXPECT_EQ(tab->isModified(), t.otherKept);
        EXPECT_EQ(QFile::exists(prompt.saveAs), t.savedElsewhere);
        if (t.savedElsewhere) {
            EXPECT_EQ(verify(prompt.saveAs).size(), 1);
        }
        if (t.otherKept)
            continue;
        EXPECT_EQ(verify(document).size(), 1);
        ASSERT_TRUE(placeSeal(tab, 1, {300, 400}));
        window.saveFile();
        EXPECT_EQ(prompt.asked.size(), t.changed ? 1 : 0);
        EXPECT_EQ(verify(document).size(), 2);
    }
}

// The seal lands where it was clicked, whatever the zoom and the page's
// rotation, at the size of its preview.
TEST_F(PdfTabSigning, SealLandsAtTheClickedPoint)
{
    const struct
    {
        const char* name;
        const char* fixture;
        double zoom;
        QPointF click; // the page as shown at 100 % (points, y downwards)
        QPointF want; // centre of /Rect in the page's own space (points, y upwards)
        QSizeF wantSize; // size of /Rect
    } kTests[] = {
        {"100 %", "two-pages.pdf", 1.0, {200, 300}, {200, kA4Height - 300}, kPictureSize},
        {"200 %", "two-pages.pdf", 2.0, {200, 300}, {200, kA4Height - 300}, kPictureSize},
        {"50 %", "two-pages.pdf", 0.5, {300, 200}, {300, kA4Height - 200}, kPictureSize},
        // Shown turned by 90 degrees: x on the screen runs up the page, y along it.
        {"turned, 200 %", "rotated.pdf", 2.0, {600, 150}, {150, 600}, kPictureSize.transposed()},
        {"turned, 50 %", "rotated.pdf", 0.5, {600, 150}, {150, 600}, kPictureSize.transposed()},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, t.fixture);
        ASSERT_TRUE(tab);
        window.onZoomChanged(t.zoom);
        prompt.pins = QStringList{kPdfPin};
        ASSERT_TRUE(placeSeal(tab, 0, t.click));

        // The preview placed on the page is shown at the size of the signed seal.
        auto* view = tab->findChild<RdDocView*>();
        RdPageItem* page = view->docScene()->pageItem(0);
        ASSERT_EQ(page->sealItems().size(), 1);
        const QSize shown = view->mapFromScene(page->sealItems().first()->sceneBoundingRect()).boundingRect().size();
        EXPECT_NEAR(shown.width(), kPictureSize.width() * t.zoom, 2);
        EXPECT_NEAR(shown.height(), kPictureSize.height() * t.zoom, 2);

        ASSERT_EQ(allRecords(tab).size(), 1);
        const CT_SealData* record = allRecords(tab).first();
        // x0, y0 exact; x1, y1 cut to whole points.
        EXPECT_NEAR((record->sealX + record->sealPicWidth) / 2, t.want.x(), 1);
        EXPECT_NEAR((record->sealY + record->sealPicHeigth) / 2, t.want.y(), 1);
        EXPECT_NEAR(record->sealPicWidth - record->sealX, t.wantSize.width(), 1);
        EXPECT_NEAR(record->sealPicHeigth - record->sealY, t.wantSize.height(), 1);
    }
}

// A signing that fails lists nothing and reports nothing as signed; a wrong
// PIN is asked for again, and the right one then signs.
TEST_F(PdfTabSigning, FailedSigningAddsNothingAndAWrongPinCanBeCorrected)
{
    PassageMainWindow window;
    RdCenterWidget* tab = open(window, "two-pages.pdf");
    ASSERT_TRUE(tab);
    QSignalSpy finished(tab, &RdCenterWidget::signals_SignFinsh);

    prompt.pins = QStringList{"tset"};
    tab->insertSeal();
    EXPECT_FALSE(tab->findChild<RdDocView*>()->docScene()->pageItem(0)->isStampMode()) << "the login failed";
    EXPECT_EQ(prompt.shown.size(), 1);

    // The PIN passes the login, then the signing itself fails.
    prompt.pins = QStringList{kPdfPin};
    tab->insertSeal();
    tab->docDelegate()->setStampPin("tset");
    auto* view = tab->findChild<RdDocView*>();
    QSignalSpy placed(view, &RdDocView::sigStampFinish);
    click(tab, 0, {200, 300}, Qt::LeftButton);
    ASSERT_TRUE(placed.wait(2000));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(allRecords(tab).isEmpty());
    EXPECT_FALSE(tab->isModified());
    EXPECT_TRUE(view->docScene()->pageItem(0)->sealItems().isEmpty());
    EXPECT_EQ(prompt.shown.size(), 2);

    prompt.pins = QStringList{kPdfPin};
    ASSERT_TRUE(placeSeal(tab, 0, {200, 300}));
    EXPECT_EQ(prompt.pinsAsked, 3) << "asked again after the failed signing";
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(allRecords(tab).size(), 1);
    EXPECT_TRUE(tab->isModified());
}

// While a seal is being placed the status bar says so; a right click
// cancels without a signature.
TEST_F(PdfTabSigning, RightClickCancelsPlacing)
{
    PassageMainWindow window;
    RdCenterWidget* tab = open(window, "two-pages.pdf");
    ASSERT_TRUE(tab);
    prompt.pins = QStringList{kPdfPin};
    tab->insertSeal();
    EXPECT_FALSE(window.statusBar()->currentMessage().isEmpty());
    click(tab, 0, {200, 300}, Qt::RightButton);
    auto* view = tab->findChild<RdDocView*>();
    EXPECT_FALSE(view->docScene()->pageItem(0)->isStampMode());
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
    QTest::qWait(200);
    EXPECT_TRUE(allRecords(tab).isEmpty());
    EXPECT_FALSE(tab->isModified());
}

// Closing a tab with unsaved signatures asks the quit question naming its
// document; Cancel keeps it, Save writes them.
TEST_F(PdfTabSigning, ClosingAskedBeforeSignaturesAreLost)
{
    PassageMainWindow window;
    RdCenterWidget* tab = open(window, "two-pages.pdf");
    ASSERT_TRUE(tab);
    prompt.pins = QStringList{kPdfPin};
    ASSERT_TRUE(placeSeal(tab, 0, {200, 300}));

    prompt.answer = QMessageBox::Cancel;
    window.closePassageRequest(0);
    EXPECT_EQ(prompt.asked, QStringList{"提示: 是否需要保存文件“" + QDir::toNativeSeparators(document) + "”?"});
    EXPECT_EQ(prompt.offeredButtons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    ASSERT_EQ(window.centerWidgets().size(), 1);
    EXPECT_TRUE(verify(document).isEmpty());

    prompt.answer = QMessageBox::Save;
    window.closePassageRequest(0);
    EXPECT_TRUE(window.centerWidgets().isEmpty());
    const QList<Field> fields = verify(document);
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields.first().status, PDF_SIG_OK);
}

// A save that fails names the file and the reason the system gave: Save
// over a document whose folder became a regular file, and Save as into a
// regular file's "folder" ("Not a directory", for root too). The tab keeps
// its signatures.
TEST_F(PdfTabSigning, FailedSaveNamesTheFileAndTheReason)
{
    PassageMainWindow window;
    RdCenterWidget* tab = open(window, "two-pages.pdf");
    ASSERT_TRUE(tab);
    prompt.pins = QStringList{kPdfPin};
    ASSERT_TRUE(placeSeal(tab, 0, {200, 300}));
    // "文件保存失败：%1：%2" once translated.
    const auto failure = [](const QString& path) {
        return "提示: "
               + QCoreApplication::translate("RdDocumentRoad", "The file could not be saved: %1: %2")
                     .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    };

    const QString regular = work + "/regular";
    ASSERT_TRUE(QFile(regular).open(QIODevice::WriteOnly));
    prompt.saveAs = regular + "/copy.pdf";
    window.saveFileAs();
    ASSERT_EQ(prompt.shown.size(), 1);
    EXPECT_EQ(prompt.shown.first(), failure(prompt.saveAs)) << prompt.shown.first().toStdString();

    const QString folder = QFileInfo(document).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
    prompt.choice = 1; // overwrite what changed since the document was opened
    window.saveFile();
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown.last(), failure(document)) << prompt.shown.last().toStdString();
    EXPECT_TRUE(tab->isModified());
}

// Seals of the 2018 form sign at the seal's size (40 x 30 mm) with their
// picture: a PNG, or a small OFD package (picture type "ofd") whose red
// middle shows at the centre of the seal.
TEST_F(PdfTabSigning, SealFileOfThe2018FormSigns)
{
    OfdBuilder builder;
    builder.addDocument({OfdBuilder::xml(
        "Page", "<ofd:Content><ofd:Layer ID=\"900\"><ofd:PathObject ID=\"10\" Boundary=\"55 98.5 100 100\""
                " Fill=\"true\" Stroke=\"false\"><ofd:FillColor Value=\"230 0 0\"/><ofd:AbbreviatedData>"
                "M 0 0 L 100 0 L 100 100 L 0 100 C</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer></ofd:Content>")});
    const QString package = work + "/picture.ofd";
    ASSERT_TRUE(builder.write(package));
    const struct
    {
        const char* name;
        const char* pictureType;
        QByteArray pictureData;
        int page;
        QColor centre;
    } kTests[] = {
        {"PNG picture", "PNG", QByteArray(), 1, QColor(Qt::red)},
        {"OFD picture", "ofd", read(package), 0, QColor(230, 0, 0)},
    };
    const TrustedTestRoot root;
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const QString seal = work + "/v4.esl";
        SealV4 options;
        options.pictureType = t.pictureType;
        options.pictureData = t.pictureData;
        makeSealV4(seal, work, options);
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, "two-pages.pdf", path("signer-default.pfx"));
        ASSERT_TRUE(tab);
        tab->setSealPath(seal);
        prompt.pins = QStringList{"123456"};
        ASSERT_TRUE(placeSeal(tab, t.page, {300, 400}));
        EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
        window.saveFile();
        const QList<Field> fields = verify(document);
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields.first().status, PDF_SIG_OK);
        EXPECT_EQ(fields.first().chainResult, 0);
        EXPECT_EQ(fields.first().page, t.page);
        const CT_SealData* record = allRecords(tab).value(0);
        ASSERT_TRUE(record);
        EXPECT_NEAR(record->sealPicWidth - record->sealX, 40 * 72 / 25.4, 1);
        EXPECT_NEAR(record->sealPicHeigth - record->sealY, 30 * 72 / 25.4, 1);
        const QString rendered = work + "/page.png";
        ASSERT_EQ(run("mutool", {"draw", "-q", "-r", "72", "-o", rendered, document, QString::number(t.page + 1)}), 0);
        EXPECT_EQ(QImage(rendered).pixelColor(300, 400), t.centre);
    }
}

// Signing material that is out of date is refused with the reason, in the
// tab's message; nothing is signed.
TEST_F(PdfTabSigning, ExpiredMaterialIsRefusedWithItsReason)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    expectRefused(corpusPath("seal/USER.p12"), corpusPath("seal/UserV4.esl"), "777777",
                  {"The seal expired on 2022-04-2", "The signing certificate expired on 2022-04-2"});
}

// A certificate that is not one of the seal's users is refused with the
// reason, in the tab's message; nothing is signed.
TEST_F(PdfTabSigning, CertificateNotAmongTheSealsUsersIsRefused)
{
    const QString seal = work + "/v4.esl";
    makeSealV4(seal, work);
    expectRefused(path("stranger.pfx"), seal, "123456", {QStringLiteral("此证书不是该印章的授权使用者")});
}

// A seal file of the 2018 form signs with its seal signature, its users
// listed by certificate or by digest, its picture small or of 100 KB; a seal
// of the library's own form signs a PKCS#7 with the seal's picture.
TEST_F(PdfTabSigning, SealFilesSignWithTheirSeal)
{
    const struct
    {
        const char* name;
        bool libraryForm;
        SealUsers users;
        QByteArray picture;
        int wantKind;
    } kTests[] = {
        {"2018 form, users by certificate", false, SealUsers::Certificates, QByteArray(), PDF_SIG_KIND_GM_SEAL},
        {"2018 form, users by digest", false, SealUsers::Digests, QByteArray(), PDF_SIG_KIND_GM_SEAL},
        {"2018 form, 100 KB picture", false, SealUsers::Certificates, TestPictures::noise({190, 190}),
         PDF_SIG_KIND_GM_SEAL},
        {"library form", true, SealUsers::Certificates, QByteArray(), PDF_SIG_KIND_PKCS7_SM3},
    };
    const TrustedTestRoot root;
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        QString seal = work + "/v4.esl";
        if (t.libraryForm) {
            seal = SigningFixtures::writeSeal(newFolder());
        } else {
            SealV4 options;
            options.users = t.users;
            options.pictureData = t.picture;
            makeSealV4(seal, work, options);
        }
        EXPECT_TRUE(t.picture.isEmpty() || t.picture.size() >= 100 * 1024);
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, "two-pages.pdf", path("signer-default.pfx"));
        ASSERT_TRUE(tab);
        tab->setSealPath(seal);
        prompt.pins = QStringList{"123456"};
        ASSERT_TRUE(placeSeal(tab, 0, {300, 400}));
        EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
        window.saveFile();

        const QList<Field> fields = verify(document);
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields.first().kind, t.wantKind);
        EXPECT_EQ(fields.first().status, PDF_SIG_OK);
        EXPECT_EQ(fields.first().chainResult, 0);
        const CT_SealData* record = allRecords(tab).value(0);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->certVerifyResult, 0);
        EXPECT_FALSE(record->docModified);
        if (t.libraryForm) {
            const WrittenSignature written = newestSignature(readFile(document));
            EXPECT_TRUE(written.dictionary.contains("/Filter/Adobe.PPKLite"));
            EXPECT_TRUE(written.dictionary.contains("/SubFilter/adbe.pkcs7.detached"));
            continue;
        }
        expectSealSignature(document);
        EXPECT_EQ(fields.first().sealName, QStringLiteral("测试印章"));
        EXPECT_EQ(record->getSealName(), QStringLiteral("测试印章"));
    }
}

// Three seals in one document stay valid after Save and after opening it again.
TEST_F(PdfTabSigning, ThreeSealsStayValidAfterSaveAndReopen)
{
    const TrustedTestRoot root;
    PassageMainWindow window;
    RdCenterWidget* tab = openForSealing(window, 3);
    ASSERT_TRUE(tab);
    for (const QPointF& at : {QPointF(150, 200), QPointF(300, 400), QPointF(450, 600)})
        ASSERT_TRUE(placeSeal(tab, 0, at));
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
    window.saveFile();

    const QList<Field> fields = verify(document);
    ASSERT_EQ(fields.size(), 3);
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name.toStdString());
        EXPECT_EQ(field.kind, PDF_SIG_KIND_GM_SEAL);
        EXPECT_EQ(field.status, PDF_SIG_OK);
        EXPECT_EQ(field.chainResult, 0);
    }
    PassageMainWindow reopened;
    reopened.openFile(document);
    RdCenterWidget* again = reopened.curCenterWidget();
    ASSERT_TRUE(again);
    const QList<CT_SealData*> records = allRecords(again);
    ASSERT_EQ(records.size(), 3);
    for (const CT_SealData* record : records) {
        EXPECT_EQ(record->certVerifyResult, 0);
        EXPECT_FALSE(record->docModified);
        EXPECT_FALSE(record->unverifiable) << record->unverifiedReason.toStdString();
        EXPECT_EQ(record->getSealName(), QStringLiteral("测试印章"));
    }
}

// A reopened PDF sealed with a seal file shows its seal as an OFD record
// does: the properties dialog keeps its 印章 tab with the seal's name, maker,
// period and picture, and drops it again for a signature without a seal.
TEST_F(PdfTabSigning, ReopenedSealShowsItsSealTab)
{
    const TrustedTestRoot root;
    {
        PassageMainWindow window;
        RdCenterWidget* tab = openForSealing(window, 1);
        ASSERT_TRUE(tab);
        ASSERT_TRUE(placeSeal(tab, 0, {300, 400}));
        window.saveFile();
    }
    PassageMainWindow reopened;
    reopened.openFile(document);
    RdCenterWidget* tab = reopened.curCenterWidget();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitForCheck(tab));
    const RdPkiDelegate* delegate = tab->getPageDelegate(0);
    ASSERT_TRUE(delegate);
    ASSERT_EQ(delegate->getSealDataList().size(), 1);
    CT_SealData* record = delegate->getSealDataList().first();
    EXPECT_TRUE(record->carriesSeal);
    const QImage picture = delegate->sealPicture(0);
    EXPECT_FALSE(picture.isNull());

    RdAttributeDialog dialog;
    dialog.onShowSealInfo(record, picture);
    auto* tabs = dialog.findChild<QTabWidget*>("tabWidget");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("印章"));
    const QString text = dialog.findChild<QTextEdit*>("sealEdit")->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("印章有效，由 ") + record->getVidOfCompany() + " 制作\n"))
        << text.toStdString();
    EXPECT_FALSE(record->getVidOfCompany().isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("印章名称：测试印章"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("印章有效日期：2020-06-01"))) << text.toStdString();
    EXPECT_FALSE(dialog.findChild<QLabel*>("sealPicture")->pixmap(Qt::ReturnByValue).isNull());

    CT_SealData plain = *record;
    plain.carriesSeal = false;
    dialog.onShowSealInfo(&plain);
    EXPECT_EQ(tabs->count(), 3);
    dialog.onShowSealInfo(record, picture);
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("印章"));
}

// The 印章 tab of the properties dialog that the tab's list opens for its
// first record on page 0: the seal's text and picture; empty when the
// dialog shows no such tab.
struct SealTab
{
    QString text;
    QImage picture;
};

SealTab sealTabOf(RdCenterWidget* tab)
{
    SealTab shown;
    EXPECT_TRUE(DialogTesting::whileModal([tab] { tab->onItemClicked(TriggerProperty, 0, 0); }, [&](QWidget* dialog) {
        auto* tabs = dialog->findChild<QTabWidget*>("tabWidget");
        if (tabs->count() != 4 || tabs->tabText(2) != QStringLiteral("印章"))
            return;
        shown.text = dialog->findChild<QTextEdit*>("sealEdit")->toPlainText();
        shown.picture = dialog->findChild<QLabel*>("sealPicture")->pixmap(Qt::ReturnByValue).toImage();
    }));
    return shown;
}

// A seal just placed shows at once what it shows once the document is
// reopened: the properties dialog's 印章 tab with the seal's text and picture.
TEST_F(PdfTabSigning, JustSignedSealShowsItsSealTab)
{
    const TrustedTestRoot root;
    PassageMainWindow window;
    RdCenterWidget* tab = openForSealing(window, 1);
    ASSERT_TRUE(tab);
    ASSERT_TRUE(placeSeal(tab, 0, {300, 400}));
    ASSERT_EQ(allRecords(tab).size(), 1);
    const SealTab signedNow = sealTabOf(tab);
    EXPECT_TRUE(signedNow.text.contains(QStringLiteral("印章名称：测试印章"))) << signedNow.text.toStdString();
    EXPECT_FALSE(signedNow.picture.isNull());
    window.saveFile();

    PassageMainWindow reopened;
    reopened.openFile(document);
    RdCenterWidget* again = reopened.curCenterWidget();
    ASSERT_TRUE(again);
    ASSERT_EQ(allRecords(again).size(), 1);
    const SealTab afterReopening = sealTabOf(again);
    EXPECT_EQ(signedNow.text, afterReopening.text);
    EXPECT_EQ(signedNow.picture, afterReopening.picture);
}

// A seal's picture drawn by the test, 480 x 360 pixels: a red ring, a star
// and a grain of ink on white, in the given format.
QByteArray sealPicture(const char* format)
{
    QImage image(480, 360, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(220, 0, 0);
    painter.setPen(QPen(red, 14));
    painter.drawEllipse(QRectF(20, 20, 440, 320));
    QPolygonF star;
    for (int corner = 0; corner < 10; ++corner) {
        const double angle = corner * M_PI / 5 - M_PI / 2;
        const double radius = corner % 2 ? 40 : 100;
        star << QPointF(240 + radius * std::cos(angle), 180 + radius * std::sin(angle));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawPolygon(star);
    painter.end();
    for (int y = 0; y < image.height(); y += 3)
        for (int x = (y * 7) % 5; x < image.width(); x += 5)
            if (image.pixelColor(x, y) == red)
                image.setPixelColor(x, y, QColor(240, 90, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, qstrcmp(format, "JPG") == 0 ? 90 : -1));
    return bytes;
}

// The bytes of a PDF outside its signatures' /Contents hex strings.
qint64 sizeOutsideContents(const QByteArray& pdf)
{
    qint64 size = pdf.size();
    for (int at = pdf.indexOf("/Contents"); at >= 0; at = pdf.indexOf("/Contents", at + 1)) {
        const int open = pdf.at(at + 9) == ' ' ? at + 10 : at + 9;
        if (open + 1 < pdf.size() && pdf.at(open) == '<' && pdf.at(open + 1) != '<')
            size -= pdf.indexOf('>', open) + 1 - open;
    }
    return size;
}

// A seal's picture goes into the PDF compressed: the seal's own JPEG as it
// stands (DCT), another picture with Flate. Three seals on a one-page
// document keep it under four times the picture's size plus 20 KB; a seal
// signature of the 2018 form carries its seal, picture included, in its
// /Contents as well, so there the bound holds for the rest of the file.
// Each seal verifies, and MuPDF and poppler draw all three.
TEST_F(PdfTabSigning, SealPicturesAreWrittenCompressed)
{
    const struct
    {
        const char* name;
        bool libraryForm;
        const char* type;
        QByteArray picture;
        const char* filter;
    } kTests[] = {
        {"library form, JPEG", true, "JPG", sealPicture("JPG"), "/Filter/DCTDecode"},
        {"library form, PNG", true, "PNG", sealPicture("PNG"), "/Filter/FlateDecode"},
        {"2018 form, JPEG", false, "JPG", sealPicture("JPG"), "/Filter/DCTDecode"},
        {"2018 form, PNG", false, "PNG", sealPicture("PNG"), "/Filter/FlateDecode"},
    };
    const TrustedTestRoot root;
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        QString seal = work + "/v4.esl";
        if (t.libraryForm) {
            seal = SigningFixtures::writeSeal(newFolder(), QStringLiteral("2020-09-03 07:03:20"),
                                              QStringLiteral("2044-12-31 00:00:00"), t.type, t.picture);
        } else {
            SealV4 options;
            options.pictureType = t.type;
            options.pictureData = t.picture;
            makeSealV4(seal, work, options);
        }
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, "one-page.pdf", path("signer-default.pfx"));
        ASSERT_TRUE(tab);
        tab->setSealPath(seal);
        prompt.pins = QStringList{"123456", "123456", "123456"};
        const QList<QPointF> points{{150, 200}, {300, 400}, {450, 600}};
        for (const QPointF& at : points)
            ASSERT_TRUE(placeSeal(tab, 0, at));
        EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.shown.join('\n').toStdString();
        window.saveFile();

        const QByteArray pdf = readFile(document);
        const qint64 size = t.libraryForm ? pdf.size() : sizeOutsideContents(pdf);
        EXPECT_LT(size, 4 * t.picture.size() + 20 * 1024) << "picture " << t.picture.size() << ", file " << pdf.size() << ", counted " << size;
        const QList<Field> fields = verify(document);
        ASSERT_EQ(fields.size(), 3);
        for (const Field& field : fields)
            EXPECT_EQ(field.status, PDF_SIG_OK);
        ASSERT_EQ(run("mutool", {"show", "-o", work + "/objects.txt", document, "grep"}), 0);
        int images = 0;
        for (const QByteArray& object : readFile(work + "/objects.txt").split('\n')) {
            if (!object.contains("/Subtype/Image"))
                continue;
            ++images;
            EXPECT_TRUE(object.contains(t.filter)) << object.left(300).toStdString();
        }
        EXPECT_EQ(images, 3);
        const QString mupdf = work + "/mupdf.png";
        ASSERT_EQ(run("mutool", {"draw", "-q", "-r", "72", "-o", mupdf, document, "1"}), 0);
        ASSERT_EQ(run("pdftoppm", {"-r", "72", "-singlefile", "-png", document, work + "/poppler"}), 0);
        for (const QString& drawn : {mupdf, work + "/poppler.png"}) {
            SCOPED_TRACE(drawn.toStdString());
            const QImage page(drawn);
            for (const QPointF& at : points) {
                // The star at the seal's centre.
                const QColor centre = page.pixelColor(at.toPoint());
                EXPECT_GT(centre.red(), 180);
                EXPECT_LT(centre.green(), 120);
            }
        }
    }
}

// A seal file of the 2018 form that cannot make a seal signature a PDF
// takes is refused at the click with the reason; nothing is written.
TEST_F(PdfTabSigning, SealThatCannotSignIsRefused)
{
    const struct
    {
        const char* name;
        QString cert;
        QString pin;
        QByteArray picture;
        const char* wantReason;
    } kTests[] = {
        {"RSA certificate", kRsaSigner, kPdfPin, QByteArray(), "not an SM2 key"},
        {"signature past the bound", path("signer-default.pfx"), "123456", TestPictures::noise({320, 320}),
         "too large"},
    };
    const TrustedTestRoot root;
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(t.picture.isEmpty() || t.picture.size() > 256 * 1024);
        const QString seal = work + "/v4.esl";
        SealV4 options;
        options.pictureData = t.picture;
        makeSealV4(seal, work, options);
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, "two-pages.pdf", t.cert);
        ASSERT_TRUE(tab);
        tab->setSealPath(seal);
        prompt.shown.clear();
        prompt.pins = QStringList{t.pin};
        ASSERT_TRUE(placeSeal(tab, 0, {300, 400}));
        ASSERT_EQ(prompt.shown.size(), 1);
        EXPECT_TRUE(prompt.shown.first().contains(t.wantReason)) << prompt.shown.first().toStdString();
        EXPECT_TRUE(allRecords(tab).isEmpty());
        EXPECT_FALSE(tab->isModified());
        EXPECT_TRUE(tab->docDelegate()->signedCopy().isEmpty());
        EXPECT_EQ(readFile(document), readFile(kFixtures + "/two-pages.pdf"));
    }
}

// A PKCS#7 names its content type as its eContentType does (the GM data
// type for SM2), and its signer's certificate by its SHA-256 hash (ESS
// signing-certificate-v2); pdfsig still finds the RSA signature valid.
TEST_F(PdfTabSigning, Pkcs7NamesItsContentTypeAndSigner)
{
    const struct
    {
        const char* name;
        QString p12;
        QString pem;
        const char* wantContentType;
    } kTests[] = {
        {"RSA", kRsaSigner, kPki + "rsa-signer.pem", "1.2.840.113549.1.7.1"},
        {"SM2", kPki + "sm2-signer.p12", kPki + "sm2-signer.pem", "1.2.156.10197.6.1.4.2.1"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        PassageMainWindow window;
        RdCenterWidget* tab = open(window, "two-pages.pdf", t.p12);
        ASSERT_TRUE(tab);
        prompt.pins = QStringList{kPdfPin};
        ASSERT_TRUE(placeSeal(tab, 0, {300, 400}));
        window.saveFile();
        const QList<Field> fields = verify(document);
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields.first().status, PDF_SIG_OK);

        const SignedAttributes attributes = signedAttributes(newestSignature(readFile(document)).contents);
        EXPECT_EQ(attributes.eContentType, objectDer(t.wantContentType));
        EXPECT_EQ(attributes.values.value(objectDer(kContentTypeAttribute)).whole, attributes.eContentType);
        const OwnedX509 signer = certificateFromPem(t.pem);
        ASSERT_TRUE(signer);
        EXPECT_TRUE(namesCertificate(attributes.values.value(objectDer(kSigningCertificateV2)), signer.get()));
        if (t.p12 == kRsaSigner) {
            EXPECT_EQ(pdfsigValid(document), 1);
        }
    }
}
