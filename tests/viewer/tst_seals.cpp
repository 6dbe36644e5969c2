/*
 * Checks how loaded OFD packages report their seals: whether each record is intact, modified or
 * unverifiable, how its certificate is judged, which drawn files no reference covers, and how seal
 * pictures and their per-page slices come out. Most tests take a corpus package, unpack it into a
 * scratch folder, run an Edit over it (a function over the unpacked folder, which both can chain),
 * repack it and load it, then compare a one-line summary of every record. An edit that re-signs
 * must run after any edit to the Signature.xml it should cover, because signWith signs the bytes
 * present when it runs. initTestCase installs the fixture root in the user trust store, and rows
 * that expect an "ok" certificate rely on it.
 */
#include "CorpusGuard.h"
#include "RdFileDigests.h"
#include "RdParseOfd.h"
#include "RdSealCollector.h"
#include "RdSealPicture.h"
#include "TempFolder.h"
#include "TestPictures.h"
#include "TrustStore.h"
#include "UnitTool.h"
#include "ViewerTestSupport.h"

#include "../OfdSignedValue.h"

#include "CT_SealData.h"
#include "Lexifold.h"
#include "Stampel.h"
#include "cert-timestamp-ossl.h"
#include "gm_crypto.h"

#include <openssl/pkcs12.h>
#include <openssl/ts.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace {

using Edit = std::function<void(const QString& folder)>;

// Paths into the OFD corpus, rooted at a directory fixed at build time.
QString corpus(const QString& name)
{
    return QStringLiteral(NIMBRA_CORPUS_DIR "/ofd/") + name;
}

// A file that cannot be opened reads as empty, so edits on a missing file treat it as empty.
QByteArray readFile(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Creates the parent folders first, so an edit can add files in folders the package does not have
// yet. A write that fails is silently skipped.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(bytes);
}

// All Edit factories capture their arguments by value and resolve the file against the unpacked
// folder only when they run. A path such as "/Doc_0/..." is appended to that folder.
Edit appendTo(const QString& file, const QByteArray& bytes)
{
    return [=](const QString& folder) { writeFile(folder + file, readFile(folder + file) + bytes); };
}

// Replaces every occurrence. When from is absent the file is rewritten unchanged, so a row whose
// pattern does not match behaves as an intact copy.
Edit replaceIn(const QString& file, const QByteArray& from, const QByteArray& to)
{
    return [=](const QString& folder) { writeFile(folder + file, readFile(folder + file).replace(from, to)); };
}

// Changes only the lowest bit of the last byte, which breaks a signature value or digest while
// leaving the file's length the same.
Edit flipLastByte(const QString& file)
{
    return [=](const QString& folder) {
        QByteArray bytes = readFile(folder + file);
        bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x01);
        writeFile(folder + file, bytes);
    };
}

// Writes the check method and every reference's digest anew with algorithm.
Edit redigest(const QString& file, const QByteArray& method, QCryptographicHash::Algorithm algorithm)
{
    // Lets a test change the digest algorithm and still have every reference match, so only the
    // method and what it is checked against differ.
    return [=](const QString& folder) {
        QString xml = QString::fromUtf8(readFile(folder + file));
        // The regular expressions are static, so each is compiled once and shared by every call.
        static const QRegularExpression kMethod(QStringLiteral(" CheckMethod=\"[^\"]*\""));
        // A null method removes the attribute entirely rather than writing an empty one. That is
        // how the "no method" row gets an absent CheckMethod.
        xml.replace(kMethod, method.isNull() ? QString() : QStringLiteral(" CheckMethod=\"%1\"").arg(QString(method)));
        // This only matches references whose CheckValue element follows FileRef directly, which is
        // how the corpus files are written.
        static const QRegularExpression kReference(
            QStringLiteral("FileRef=\"([^\"]+)\"><ofd:CheckValue>[^<]*</ofd:CheckValue>"));
        // Builds the output from the text between matches plus each rewritten reference. Offsets
        // are taken from the original xml, so replacing in place would shift them.
        QString out;
        int last = 0;
        auto it = kReference.globalMatch(xml);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // FileRef is absolute within the package, so it is hashed from folder + FileRef. The
            // Base64 form is what CheckValue holds.
            const QByteArray digest = QCryptographicHash::hash(readFile(folder + m.captured(1)), algorithm).toBase64();
            out += xml.mid(last, m.capturedStart() - last);
            out += QStringLiteral("FileRef=\"%1\"><ofd:CheckValue>%2</ofd:CheckValue>")
                       .arg(m.captured(1), QString::fromLatin1(digest));
            last = m.capturedEnd();
        }
        // Appends the tail after the last match. With no references, the xml is written back with
        // only the method change.
        writeFile(folder + file, (out + xml.mid(last)).toUtf8());
    };
}

// Paths to the PKCS#12 and certificate fixtures, rooted at a directory fixed at build time.
QString fixture(const QString& name)
{
    return QStringLiteral(STAMPEL_FIXTURE_DIR "/") + name;
}

// Runs first and then second on the same folder. The order decides whether a later signature
// covers the earlier change.
Edit both(const Edit& first, const Edit& second)
{
    return [=](const QString& folder) {
        first(folder);
        second(folder);
    };
}

// Gives the signer info of a signed PKCS#7 a time-stamp token.
using Stamp = std::function<void(PKCS7* p7, PKCS7_SIGNER_INFO* signer)>;

// Signs the signature's Signature.xml with the key of a PKCS#12 file: a
// detached PKCS#7 written as its SignedValue.dat, time-stamped by stamp.
Edit signWith(const QString& pfx, const char* pin, const QString& signatureXml, const Stamp& stamp = Stamp())
{
    // The detached PKCS#7 signs the bytes of Signature.xml as they stand when this edit runs.
    return [=](const QString& folder) {
        const QByteArray signedData = OfdSignedValue::detachedPkcs7(pfx, pin, readFile(folder + signatureXml));
        QVERIFY(!signedData.isEmpty());
        QByteArray value = signedData;
        // To add a time stamp, the DER is decoded, the first signer info is changed in place, and
        // the result is re-encoded. Without a stamp the signed data is written as it came.
        if (stamp) {
            const auto* in = reinterpret_cast<const unsigned char*>(signedData.constData());
            const GmCrypto::Owned<PKCS7> p7(gm_d2i_pkcs7(in, size_t(signedData.size()), nullptr));
            QVERIFY(p7);
            // Only the first signer info is stamped, because a PKCS#7 made here has one signer.
            stamp(p7.get(), sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0));
            unsigned char* der = nullptr;
            const int length = i2d_PKCS7(p7.get(), &der);
            value = QByteArray(reinterpret_cast<const char*>(der), length);
            OPENSSL_free(der);
        }
        // SignedValue.dat is written next to the Signature.xml that was signed, replacing any
        // earlier value.
        writeFile(QFileInfo(folder + signatureXml).path() + "/SignedValue.dat", value);
    };
}

// Holds the time that fixedGenTime reports. It has to be global because the callback is registered
// with no context pointer.
time_t g_genTime = 0;

// Time callback for the OpenSSL time-stamp responder. It reports g_genTime with no microseconds,
// and returning 1 signals success, so the token's time is fixed rather than the clock's.
int fixedGenTime(TS_RESP_CTX*, void*, long* seconds, long* microseconds)
{
    *seconds = long(g_genTime);
    *microseconds = 0;
    return 1;
}

// A time-stamp token by the authority of a PKCS#12 fixture (PIN 123456) at
// genTime over the signer's signature value (over other bytes when forged),
// added as the signer's time-stamp attribute.
Stamp timeStampBy(const QString& tsaPfx, time_t genTime, bool forged = false)
{
    // Each run reads the TSA's PKCS#12 again, so the Stamp can be copied into several rows.
    return [=](PKCS7* p7, PKCS7_SIGNER_INFO* signer) {
        QFile file(tsaPfx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pfx = file.readAll();
        const auto* in = reinterpret_cast<const unsigned char*>(pfx.constData());
        const GmCrypto::Owned<PKCS12> p12(d2i_PKCS12(nullptr, &in, pfx.size()));
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        QVERIFY(p12 && PKCS12_parse(p12.get(), "123456", &key, &cert, nullptr) == 1);
        const GmCrypto::Owned<EVP_PKEY> ownedKey(key);
        const GmCrypto::Owned<X509> ownedCert(cert);
        // The token's message imprint is taken over the signer's signature value (enc_digest),
        // which is the data a signature time stamp attests.
        QByteArray imprinted(reinterpret_cast<const char*>(signer->enc_digest->data), signer->enc_digest->length);
        // A forged stamp hashes one extra byte, so the imprint no longer matches the signature
        // value it is attached to.
        if (forged)
            imprinted += 'x';
        // SHA-256 is used both for the imprint and as the algorithm named in the request.
        QByteArray imprint = QCryptographicHash::hash(imprinted, QCryptographicHash::Sha256);
        const std::unique_ptr<TS_REQ, decltype(&TS_REQ_free)> request(TS_REQ_new(), TS_REQ_free);
        const std::unique_ptr<TS_MSG_IMPRINT, decltype(&TS_MSG_IMPRINT_free)> message(TS_MSG_IMPRINT_new(),
                                                                                     TS_MSG_IMPRINT_free);
        const std::unique_ptr<X509_ALGOR, decltype(&X509_ALGOR_free)> algorithm(X509_ALGOR_new(), X509_ALGOR_free);
        // X509_ALGOR_set0 gives the algorithm object to the X509_ALGOR. The imprint setter then
        // takes its own copy, and the unique_ptr frees the original.
        X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
        QVERIFY(TS_MSG_IMPRINT_set_algo(message.get(), algorithm.get()) == 1
                && TS_MSG_IMPRINT_set_msg(message.get(), reinterpret_cast<unsigned char*>(imprint.data()),
                                          imprint.size())
                    == 1
                && TS_REQ_set_version(request.get(), 1) == 1
                && TS_REQ_set_msg_imprint(request.get(), message.get()) == 1
                && TS_REQ_set_cert_req(request.get(), 1) == 1);
        unsigned char* requestDer = nullptr;
        // The responder reads its request from a BIO, so the request is serialised to DER and
        // wrapped in a read-only memory BIO.
        const int requestLength = i2d_TS_REQ(request.get(), &requestDer);
        const GmCrypto::Owned<BIO> requestBio(BIO_new_mem_buf(requestDer, requestLength));
        const std::unique_ptr<TS_RESP_CTX, decltype(&TS_RESP_CTX_free)> context(TS_RESP_CTX_new(), TS_RESP_CTX_free);
        const GmCrypto::Owned<ASN1_OBJECT> policy(OBJ_txt2obj("1.2.3.4.1", 1));
        QVERIFY(TS_RESP_CTX_set_signer_cert(context.get(), cert) == 1
                && TS_RESP_CTX_set_signer_key(context.get(), key) == 1
                && TS_RESP_CTX_set_def_policy(context.get(), policy.get()) == 1
                && TS_RESP_CTX_add_md(context.get(), EVP_sha256()) == 1);
        // g_genTime has to be set before the response is created, because the time callback is
        // called during TS_RESP_create_response.
        g_genTime = genTime;
        // Without this callback the token would carry the current time, and the rows for times
        // inside and after the validity could not be told apart.
        TS_RESP_CTX_set_time_cb(context.get(), fixedGenTime, nullptr);
        // requestDer can be freed only after the response is built, because the memory BIO reads
        // straight from that buffer.
        const GmCrypto::Owned<TS_RESP> response(TS_RESP_create_response(context.get(), requestBio.get()));
        OPENSSL_free(requestDer);
        QVERIFY(response && TS_RESP_get_token(response.get()));
        unsigned char* tokenDer = nullptr;
        const int tokenLength = i2d_PKCS7(TS_RESP_get_token(response.get()), &tokenDer);
        // The token is stored as a SEQUENCE ASN1_STRING holding its DER, which is the form
        // PKCS7_add_attribute takes for an attribute value.
        ASN1_STRING* token = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
        ASN1_STRING_set(token, tokenDer, tokenLength);
        OPENSSL_free(tokenDer);
        // Once added, the attribute owns the token string. ts_token_attribute_nid supplies the
        // attribute type that the verifier looks for.
        QVERIFY(PKCS7_add_attribute(signer, ts_token_attribute_nid(p7), V_ASN1_SEQUENCE, token) == 1);
    };
}

// Turns a certVerifyResult into the short label used in the describe strings. Any code not listed,
// including the trust failures, becomes "untrusted".
QString certClass(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("ok");
    case RdParseOfd::kNotVerified:
        return QStringLiteral("unverified");
    case -8:
        return QStringLiteral("maker");
    case -9:
        return QStringLiteral("not-at-signing-time");
    case -11:
        return QStringLiteral("signer-not-in-seal");
    default:
        return QStringLiteral("untrusted");
    }
}

// "page:intact|modified|unverifiable:certificate" for every record of the
// load, in page order.
QString describe(const LoadResult& result)
{
    // Records are listed page by page in the order each page's delegate holds them. A seal spread
    // across several pages adds one entry per page.
    QStringList out;
    for (const PageInfo* page : result.pages) {
        // docModified is checked before unverifiable, so a record that is both shows as
        // "modified".
        for (const CT_SealData* record : page->pkiDelegate->getSealDataList()) {
            out << QStringLiteral("%1:%2:%3")
                       .arg(record->pageIndex)
                       .arg(record->docModified ? "modified" : record->unverifiable ? "unverifiable" : "intact")
                       .arg(certClass(record->certVerifyResult));
        }
    }
    return out.join(' ');
}

// The corpus package, or a copy with edit applied in scratch; empty when
// the copy cannot be made.
QString editedPackage(PackageFolder& scratch, const QString& package, const Edit& edit)
{
    // With no edit, the corpus file is loaded where it is and nothing is unpacked.
    if (!edit)
        return corpus(package);
    // The folder is unpacked inside the scratch folder, so PackageFolder's lifetime bounds the
    // copy.
    const QString folder = scratch.path(QStringLiteral("unpacked"));
    if (!ZipTool::extractDir(corpus(package), folder).ok())
        return QString();
    edit(folder);
    // The repacked file takes the package's own name inside scratch. An empty return makes the
    // caller's QVERIFY fail instead of loading a half-made package.
    const QString path = scratch.path(package);
    return ZipTool::compressDir(path, folder, false) ? path : QString();
}

// Both constants name the same Signature.xml path. The two names tell which corpus package a row
// edits.
const char* const kSignature999 = "/Doc_0/Signs/Sign_0/Signature.xml";
const char* const kSignatureDigital = "/Doc_0/Signs/Sign_0/Signature.xml";

// Builds a 100 x 100 picture whose quarters differ in colour: red top-left, green top-right,
// yellow bottom-left and blue bottom-right. A slice of it can then be recognised by its corner
// colours.
QImage quadrants()
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // The ground is red, so only the other three quarters are painted.
            if (x >= 50 && y < 50)
                image.setPixelColor(x, y, Qt::green);
            else if (x < 50 && y >= 50)
                image.setPixelColor(x, y, Qt::yellow);
            else if (x >= 50 && y >= 50)
                image.setPixelColor(x, y, Qt::blue);
        }
    }
    return image;
}

// The mean difference of two pictures of one size, per channel.
double difference(const QImage& a, const QImage& b)
{
    // Both pictures are converted to ARGB32 so that pixelColor reads alpha the same way for each.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    // b is scaled to a's size, so pictures that differ by a pixel of rounding can still be
    // compared.
    const QImage y = b.convertToFormat(QImage::Format_ARGB32).scaled(x.size());
    double sum = 0;
    for (int j = 0; j < x.height(); ++j) {
        for (int i = 0; i < x.width(); ++i) {
            const QColor p = x.pixelColor(i, j);
            const QColor q = y.pixelColor(i, j);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())
                + std::abs(p.alpha() - q.alpha());
        }
    }
    // The sum covers four channels over every pixel, so the result is the mean absolute difference
    // per channel, from 0 to 255.
    return sum / (4.0 * x.width() * x.height());
}

} // namespace

// Lets Edit be used as a QTest data column, which needs a registered meta-type.
Q_DECLARE_METATYPE(Edit)

class TestSeals : public QObject
{
    Q_OBJECT
private slots:
    // Copying the fixture root into the user trust store makes the test PKI trusted for every test
    // in this class.
    void initTestCase()
    {
        const QString root = TCommon::TrustStore::userRootsFolder() + QStringLiteral("/viewer-test-root.der");
        // Any copy left from an earlier run is removed first, because QFile::copy does not
        // overwrite an existing file.
        QFile::remove(root);
        QVERIFY(QFile::copy(fixture(QStringLiteral("root.der")), root));
    }

    // Each row gives a corpus package, an optional edit, and the describe string expected after
    // loading.
    void sealLists_data()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTest::addColumn<QString>("package");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("want");
        // A default-constructed Edit is empty, so editedPackage loads the corpus file unchanged.
        const Edit none;
        // Under the default trust store no corpus certificate is trusted.
        QTest::newRow("999: PageRef is a page ID, intact") << "999.ofd" << none << "0:intact:untrusted";
        QTest::newRow("999: a referenced file changed")
            << "999.ofd" << appendTo("/Doc_0/Pages/Page_2/Content.xml", " ") << "0:modified:untrusted";
        QTest::newRow("999: forged signature value")
            << "999.ofd" << flipLastByte("/Doc_0/Signs/Sign_0/SignedValue.dat") << "0:modified:untrusted";
        QTest::newRow("999: Signature.xml changed after signing")
            << "999.ofd" << replaceIn(kSignature999, "Boundary=\"90.0 8.0", "Boundary=\"91.0 8.0")
            << "0:modified:untrusted";
        // One Signature.xml named by two entries gives one record, the first
        // entry's; entries of different types leave it unverified.
        QTest::newRow("999: two entries on one Signature.xml")
            << "999.ofd"
            << replaceIn("/Doc_0/Signs/Signatures.xml", "</ofd:Signatures>",
                         "<ofd:Signature ID=\"2\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>"
                         "</ofd:Signatures>")
            << "0:intact:untrusted";
        QTest::newRow("999: two entries of different types on one Signature.xml")
            << "999.ofd"
            << replaceIn("/Doc_0/Signs/Signatures.xml", "</ofd:Signatures>",
                         "<ofd:Signature ID=\"2\" Type=\"Sign\" BaseLoc=\"/Doc_0/Signs/Sign_0/Signature.xml\"/>"
                         "</ofd:Signatures>")
            << "0:unverifiable:unverified";
        // Page ID 10 names the first page. As a page number, 2 names the second page, so the
        // record moves to page index 1. It is also "modified" because Signature.xml changed after
        // signing.
        QTest::newRow("999: PageRef as page number")
            << "999.ofd" << replaceIn(kSignature999, "PageRef=\"10\"", "PageRef=\"2\"") << "1:modified:untrusted";
        // When PageRef matches no page, no record is produced at all, so the summary is the empty
        // string.
        QTest::newRow("999: PageRef naming no page")
            << "999.ofd" << replaceIn(kSignature999, "PageRef=\"10\"", "PageRef=\"77\"") << QString();
        // OFD.xml, which this seal does not cover, made to show a copy of the
        // document body that the seal's references do not name.
        const Edit otherBody = [](const QString& folder) {
            QDir().mkpath(folder + "/Doc_1");
            QDirIterator files(folder + "/Doc_0", QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                writeFile(QString(file).replace("/Doc_0/", "/Doc_1/"), readFile(file));
            }
            replaceIn("/OFD.xml", "<ofd:DocRoot>Doc_0/Document.xml", "<ofd:DocRoot>Doc_1/Document.xml")(folder);
        };
        QTest::newRow("999: DocRoot moved to an unsigned second body") << "999.ofd" << otherBody
                                                                      << "0:modified:untrusted";
        // h.ofd gives six records: five from the seal spread over pages 0 to 4, plus the second
        // seal on page 0.
        QTest::newRow("h: two seals, the first across five pages")
            << "h.ofd" << none
            << "0:intact:untrusted 0:intact:untrusted 1:intact:untrusted 2:intact:untrusted 3:intact:untrusted "
               "4:intact:untrusted";
        QTest::newRow("SESV4: certificate expired before signing")
            << "SESV4SignDoc.ofd" << none << "0:intact:not-at-signing-time";
        QTest::newRow("allprotected: intact") << "allprotected.ofd" << none << "0:intact:untrusted";
        // A "Sign" signature: a PKCS#7 over Signature.xml, made by the test
        // PKI (trusted here) or by the corpus's ofdrw key (not trusted).
        const Edit sign = signWith(fixture("signer-default.pfx"), "123456", kSignatureDigital);
        const Edit signUntrusted = signWith(QStringLiteral(NIMBRA_CORPUS_DIR "/seal/USER.p12"), "777777",
                                            kSignatureDigital);
        QTest::newRow("DigitalSign: bare signature, no certificate")
            << "DigitalSign.ofd" << none << "0:unverifiable:unverified";
        // sign re-creates SignedValue.dat for the unchanged Signature.xml with the test PKI key,
        // whose root initTestCase trusted.
        QTest::newRow("Sign: PKCS#7 intact") << "DigitalSign.ofd" << sign << "0:intact:ok";
        // The page change runs first, then redigest makes every reference match again, and only
        // then is the file signed. Even so the record is "modified", so the new digests alone do
        // not make it intact.
        QTest::newRow("Sign: page changed and digests recomputed")
            << "DigitalSign.ofd"
            << both(sign, both(appendTo("/Doc_0/Pages/Page_0/Content.xml", " "),
                               redigest(kSignatureDigital, "SHA256", QCryptographicHash::Sha256)))
            << "0:modified:unverified";
        QTest::newRow("Sign: forged signature value")
            << "DigitalSign.ofd" << both(sign, flipLastByte("/Doc_0/Signs/Sign_0/SignedValue.dat"))
            << "0:modified:unverified";
        QTest::newRow("Sign: signer not trusted") << "DigitalSign.ofd" << signUntrusted << "0:intact:untrusted";
        QTest::newRow("testImageNotFound: two GM PKCS#7 signatures")
            << "testImageNotFound.ofd" << none << "0:intact:untrusted 0:intact:untrusted";
        // The second signature's references cover the first one's Signature.xml.
        QTest::newRow("testImageNotFound: first Signature.xml changed")
            << "testImageNotFound.ofd"
            << replaceIn("/Doc_0/Signs/Sign_0/Signature.xml", "gomain_eseal", "gomain_esea1")
            << "0:modified:unverified 0:modified:untrusted";
        // The reference is rewritten before signing, so the signature is valid and the certificate
        // stays "ok". A FileRef that climbs out of the package still makes the record "modified".
        QTest::newRow("reference outside the package")
            << "DigitalSign.ofd"
            << both(replaceIn(kSignatureDigital, "FileRef=\"/Doc_0/Document.xml\"",
                              "FileRef=\"/../../../etc/hostname\""),
                    sign)
            << "0:modified:ok";
        // A reference to the seal's own Signatures.xml is skipped during comparison, so its false
        // CheckValue leaves the record intact.
        QTest::newRow("own Signatures.xml is not compared")
            << "DigitalSign.ofd"
            << both(replaceIn(kSignatureDigital, "</ofd:References>",
                              "<ofd:Reference FileRef=\"/Doc_0/Signs/Signatures.xml\"><ofd:CheckValue>AAAA"
                              "</ofd:CheckValue></ofd:Reference></ofd:References>"),
                    sign)
            << "0:intact:ok";
        // The same false digest on a Signatures.xml in another folder is compared, and it makes
        // the record "modified".
        const Edit otherSignatures = [](const QString& folder) {
            writeFile(folder + "/Doc_0/Res/Signatures.xml", "<x/>");
            replaceIn(kSignatureDigital, "</ofd:References>",
                      "<ofd:Reference FileRef=\"/Doc_0/Res/Signatures.xml\"><ofd:CheckValue>AAAA"
                      "</ofd:CheckValue></ofd:Reference></ofd:References>")(folder);
        };
        QTest::newRow("another Signatures.xml is compared") << "DigitalSign.ofd" << both(otherSignatures, sign)
                                                            << "0:modified:ok";
        // Each entry gives the CheckMethod written, the algorithm used to recompute the digests,
        // and the verdict expected. A null method marks the SM3 identifier case.
        const struct
        {
            const char* name;
            const char* method;
            QCryptographicHash::Algorithm algorithm;
            const char* want;
        } kMethods[] = {
            {"SM3 by identifier", nullptr, QCryptographicHash::Sha256, nullptr},
            {"SHA256", "SHA256", QCryptographicHash::Sha256, "intact"},
            {"SHA-256 by identifier", "2.16.840.1.101.3.4.2.1", QCryptographicHash::Sha256, "intact"},
            {"SHA224", "SHA224", QCryptographicHash::Sha224, "intact"},
            {"SHA244", "SHA244", QCryptographicHash::Sha224, "intact"},
            {"SHA1", "SHA1", QCryptographicHash::Sha1, "intact"},
            {"SHA-1 by identifier", "1.3.14.3.2.26", QCryptographicHash::Sha1, "intact"},
            {"MD5 by identifier", "1.2.840.113549.2.5", QCryptographicHash::Md5, "intact"},
            {"no method is MD5", "", QCryptographicHash::Md5, "intact"},
            {"lower-case sha256", "sha256", QCryptographicHash::Sha256, "intact"},
            {"SHA-256 with a hyphen", "SHA-256", QCryptographicHash::Sha256, "intact"},
            {"unknown method", "SHA3-256", QCryptographicHash::Sha3_256, "unverifiable"},
            {"unknown identifier", "2.16.840.1.101.3.4.2.8", QCryptographicHash::Sha3_256, "unverifiable"},
        };
        // Every method row re-signs after the digests are rewritten, so the certificate result
        // stays "ok" and only the digest check varies.
        for (const auto& m : kMethods) {
            // For SM3 by identifier, only the attribute text changes. The corpus's SM3 digests
            // stay as they are and are checked under the identifier.
            if (!m.method) {
                QTest::newRow(m.name) << "DigitalSign.ofd"
                                      << both(replaceIn(kSignatureDigital, "CheckMethod=\"SM3\"",
                                                        "CheckMethod=\"1.2.156.10197.1.401\""),
                                              sign)
                                      << "0:intact:ok";
                continue;
            }
            // An empty method becomes a null QByteArray, and redigest then drops CheckMethod. The
            // row expects that to be read as MD5.
            const QByteArray method = *m.method ? QByteArray(m.method) : QByteArray();
            QTest::newRow(m.name) << "DigitalSign.ofd" << both(redigest(kSignatureDigital, method, m.algorithm), sign)
                                  << QStringLiteral("0:%1:ok").arg(m.want);
        }
    }
    // Loads the edited package and compares one summary of every record. A load failure is
    // reported with its message rather than as an empty mismatch.
    void sealLists()
    {
        QFETCH(QString, package);
        QFETCH(Edit, edit);
        QFETCH(QString, want);
        PackageFolder scratch;
        // scratch owns the unpacked and repacked copies and lives until the end of the test, after
        // the load has finished.
        const QString path = editedPackage(scratch, package, edit);
        QVERIFY(!path.isEmpty());
        const auto result = loadPackage(path);
        QVERIFY2(result->failure.isEmpty(), qPrintable(result->failure));
        QCOMPARE(describe(*result), want);
    }

    // The chain of a "Sign" signature is checked at its trusted time
    // stamp's time, else now; the signer's own claims (the SignatureDateTime
    // 2020-04-22 of this package) never date it. The signer's certificate
    // was valid 2020-01-01 to 2021-01-01.
    void signChainTime_data()
    {
        // Each row signs DigitalSign.ofd with a certificate whose validity has ended, with or
        // without a time stamp, and gives the X509 code expected for the chain.
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("certResult");
        const QString expired = fixture("expired.pfx");
        const QString tsa = fixture("tsa.pfx");
        const time_t insideValidity = 1590969600; // 2020-06-01 00:00:00 UTC
        const time_t afterValidity = 1622505600; // 2021-06-01 00:00:00 UTC
        // With no time stamp, the chain is checked at the current time, which is past the
        // validity, so the certificate is reported as expired.
        QTest::newRow("expired before today, no time stamp")
            << signWith(expired, "123456", kSignatureDigital) << int(X509_V_ERR_CERT_HAS_EXPIRED);
        QTest::newRow("trusted time stamp inside the validity")
            << signWith(expired, "123456", kSignatureDigital, timeStampBy(tsa, insideValidity)) << int(X509_V_OK);
        QTest::newRow("trusted time stamp after the validity")
            << signWith(expired, "123456", kSignatureDigital, timeStampBy(tsa, afterValidity))
            << int(X509_V_ERR_CERT_HAS_EXPIRED);
        // A forged imprint means the token is not taken as the signing time, so the check falls
        // back to now and reports expired.
        QTest::newRow("time stamp over other data")
            << signWith(expired, "123456", kSignatureDigital, timeStampBy(tsa, insideValidity, true))
            << int(X509_V_ERR_CERT_HAS_EXPIRED);
    }
    // The record must be intact and verifiable, so certVerifyResult reflects only the chain time.
    void signChainTime()
    {
        QFETCH(Edit, edit);
        QFETCH(int, certResult);
        PackageFolder scratch;
        const QString path = editedPackage(scratch, QStringLiteral("DigitalSign.ofd"), edit);
        QVERIFY(!path.isEmpty());
        const auto result = loadPackage(path);
        QVERIFY2(result->failure.isEmpty(), qPrintable(result->failure));
        // value(0) returns null when the list is empty, and the QVERIFY that follows catches that.
        const CT_SealData* record = result->pages.first()->pkiDelegate->getSealDataList().value(0);
        QVERIFY(record);
        QVERIFY(!record->docModified);
        QVERIFY2(!record->unverifiable, qPrintable(record->unverifiedReason));
        QCOMPARE(record->certVerifyResult, certResult);
    }

    // Files the pages draw from that no reference covers are listed with
    // the record; its verdict does not change for them.
    void unprotectedFiles_data()
    {
        // Each row also gives the exact list of unprotected files expected on every record.
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTest::addColumn<QString>("package");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("want");
        QTest::addColumn<QStringList>("unprotected");
        const Edit sign = signWith(fixture("signer-default.pfx"), "123456", kSignatureDigital);
        // resign recomputes every reference digest with SHA-256 and then signs, so files changed
        // by an earlier edit still count as intact.
        const Edit resign = both(redigest(kSignatureDigital, "SHA256", QCryptographicHash::Sha256), sign);
        // Adds a template page file and names it in Document.xml. Document.xml is covered and
        // rehashed, but no reference names the template file.
        const Edit addTemplate = both(
            [](const QString& folder) {
                writeFile(folder + "/Doc_0/Tpls/Tpl_0/Content.xml",
                          "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Content/></ofd:Page>");
                replaceIn("/Doc_0/Document.xml", "</ofd:CommonData>",
                          "<ofd:TemplatePage ID=\"90\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/></ofd:CommonData>")(folder);
            },
            resign);
        // Points the PublicRes.xml reference at an empty file /x, so PublicRes.xml is still drawn
        // from but no longer covered.
        const Edit dropResource = both(
            replaceIn(kSignatureDigital, "<ofd:Reference FileRef=\"/Doc_0/PublicRes.xml\">", "<ofd:Reference FileRef=\"/x\">"),
            [](const QString& folder) { writeFile(folder + "/x", ""); });
        const Edit addAnnotation = both(
            [](const QString& folder) {
                writeFile(folder + "/Doc_0/Annots/Annotations.xml",
                          "<ofd:Annotations xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Page PageID=\"1\">"
                          "<ofd:FileLoc>Page_0/Annotation.xml</ofd:FileLoc></ofd:Page></ofd:Annotations>");
                writeFile(folder + "/Doc_0/Annots/Page_0/Annotation.xml",
                          "<ofd:PageAnnot xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Annot ID=\"9\" Type=\"Stamp\">"
                          "<ofd:Appearance Boundary=\"0 0 10 10\"/></ofd:Annot></ofd:PageAnnot>");
                replaceIn("/Doc_0/Document.xml", "</ofd:Pages>",
                          "</ofd:Pages><ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>")(folder);
            },
            resign);
        // A picture and an embedded font drawn only through a composite unit,
        // or only through a pattern's cell, that the page content uses.
        const QByteArray drawing = "<ofd:ImageObject ID=\"13\" Boundary=\"0 0 10 10\" CTM=\"10 0 0 10 0 0\""
                                   " ResourceID=\"10\"/><ofd:TextObject ID=\"14\" Boundary=\"0 0 10 10\" Font=\"11\""
                                   " Size=\"5\"><ofd:TextCode X=\"0\" Y=\"5\">印</ofd:TextCode></ofd:TextObject>";
        // Writes the picture and font files, declares them in PublicRes.xml, and appends the given
        // composite units after the MultiMedias element. The font bytes are not a real font; only
        // the file reference matters here.
        const auto addResources = [](const QByteArray& units) {
            return [units](const QString& folder) {
                writeFile(folder + "/Doc_0/Res/picture.png", TestPictures::png(QSize(8, 8)));
                writeFile(folder + "/Doc_0/Res/font.ttf", QByteArray("not a font program"));
                replaceIn("/Doc_0/PublicRes.xml", "</ofd:Fonts>",
                          "<ofd:Font ID=\"11\" FontName=\"Embedded\"><ofd:FontFile>font.ttf</ofd:FontFile></ofd:Font>"
                          "</ofd:Fonts><ofd:MultiMedias><ofd:MultiMedia ID=\"10\" Type=\"Image\"><ofd:MediaFile>"
                          "picture.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>" + units)(folder);
            };
        };
        // The page refers to the picture and the font only through composite unit 12. Finding them
        // requires following the CompositeObject into the unit's content.
        const Edit composite = both(
            addResources("<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"12\" Width=\"10\" Height=\"10\">"
                         "<ofd:Content>" + drawing + "</ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>"),
            replaceIn("/Doc_0/Pages/Page_0/Content.xml", "</ofd:Layer>",
                      "<ofd:CompositeObject ID=\"15\" Boundary=\"100 100 10 10\" ResourceID=\"12\"/></ofd:Layer>"));
        const Edit pattern = both(
            addResources(QByteArray()),
            replaceIn("/Doc_0/Pages/Page_0/Content.xml", "</ofd:Layer>",
                      "<ofd:PathObject ID=\"15\" Boundary=\"100 100 40 40\" Fill=\"true\"><ofd:FillColor>"
                      "<ofd:Pattern Width=\"10\" Height=\"10\"><ofd:CellContent>" + drawing
                          + "</ofd:CellContent></ofd:Pattern></ofd:FillColor><ofd:AbbreviatedData>"
                            "M 0 0 L 40 0 L 40 40 L 0 40 C</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer>"));
        // The empty CheckValues are filled in by resign, which runs after this edit.
        const Edit coverResources = replaceIn(
            kSignatureDigital, "</ofd:References>",
            "<ofd:Reference FileRef=\"/Doc_0/Res/picture.png\"><ofd:CheckValue></ofd:CheckValue></ofd:Reference>"
            "<ofd:Reference FileRef=\"/Doc_0/Res/font.ttf\"><ofd:CheckValue></ofd:CheckValue></ofd:Reference>"
            "</ofd:References>");
        const QStringList drawnThrough{"/Doc_0/Res/picture.png", "/Doc_0/Res/font.ttf"};
        // Unprotected files do not change the verdict: the record stays "0:intact:ok" and only the
        // list differs.
        QTest::newRow("picture and font only in a composite unit, not covered")
            << "DigitalSign.ofd" << both(composite, resign) << "0:intact:ok" << drawnThrough;
        QTest::newRow("picture and font only in a pattern cell, not covered")
            << "DigitalSign.ofd" << both(pattern, resign) << "0:intact:ok" << drawnThrough;
        QTest::newRow("picture and font only in a composite unit, covered")
            << "DigitalSign.ofd" << both(both(composite, coverResources), resign) << "0:intact:ok" << QStringList();
        QTest::newRow("picture and font only in a pattern cell, covered")
            << "DigitalSign.ofd" << both(both(pattern, coverResources), resign) << "0:intact:ok" << QStringList();
        QTest::newRow("allprotected: everything covered") << "allprotected.ofd" << Edit() << "0:intact:untrusted"
                                                          << QStringList();
        QTest::newRow("999: templates covered") << "999.ofd" << Edit() << "0:intact:untrusted" << QStringList();
        // The template file is the one file reached from the page that no reference covers.
        QTest::newRow("template not covered") << "DigitalSign.ofd" << addTemplate << "0:intact:ok"
                                              << QStringList{"/Doc_0/Tpls/Tpl_0/Content.xml"};
        // After dropResource, PublicRes.xml is no longer covered by any reference.
        QTest::newRow("resource file not covered")
            << "DigitalSign.ofd" << both(dropResource, resign) << "0:intact:ok" << QStringList{"/Doc_0/PublicRes.xml"};
        // The page's entry is what the references must cover, whatever case names it.
        QTest::newRow("page named in another letter case")
            << "DigitalSign.ofd"
            << both(replaceIn("/Doc_0/Document.xml", "BaseLoc=\"Pages/", "BaseLoc=\"PAGES/"), resign)
            << "0:intact:ok" << QStringList();
        QTest::newRow("annotation added after signing")
            << "DigitalSign.ofd" << addAnnotation << "0:intact:ok"
            << QStringList{"/Doc_0/Annots/Annotations.xml", "/Doc_0/Annots/Page_0/Annotation.xml"};
    }
    void unprotectedFiles()
    {
        QFETCH(QString, package);
        QFETCH(Edit, edit);
        QFETCH(QString, want);
        QFETCH(QStringList, unprotected);
        PackageFolder scratch;
        const QString path = editedPackage(scratch, package, edit);
        QVERIFY(!path.isEmpty());
        const auto result = loadPackage(path);
        QVERIFY2(result->failure.isEmpty(), qPrintable(result->failure));
        QCOMPARE(describe(*result), want);
        // Every record on every page must list the same files. A package with no records passes
        // without any comparison.
        for (const PageInfo* page : result->pages) {
            for (const CT_SealData* record : page->pkiDelegate->getSealDataList())
                QCOMPARE(record->unprotectedFiles, unprotected);
        }
    }

    // Each stamp annotation of a seal across pages shows the slice its Clip
    // selects, at its place on its own page.
    void slicesAcrossPages()
    {
        // h.ofd's first seal is spread over five pages. The whole picture is taken straight from
        // its signed value and compared with each page's slice.
        NIMBRA_QTEST_NEEDS_CORPUS();
        const auto result = loadPackage(corpus(QStringLiteral("h.ofd")));
        const Signatures::Entry entry = result->signatures->getEntries().first();
        CT_SealData whole;
        Stampel().GetSignDataWFilePath(entry.signatures.first()->getSignedValue().getPath(), &whole);
        // 151 pixels is the size the slices share for 40 mm, so the whole picture is scaled to
        // that before slicing.
        const QImage picture = QImage(whole.picPath).scaled(151, 151, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QFile::remove(whole.picPath);
        QVERIFY(!picture.isNull());
        // Each page shows a strip 8 mm wide and 40 mm high at the same place, and the five strips
        // together span the 40 mm picture.
        for (int page = 0; page < 5; ++page) {
            const CT_SealData* record = result->pages.at(page)->pkiDelegate->getSealDataList().first();
            QCOMPARE(record->sealX, UnitTool::mmToPixelF(202));
            QCOMPARE(record->sealY, UnitTool::mmToPixelF(128.5));
            const QImage slice = result->pages.at(page)->pkiDelegate->sealPicture(0);
            // The expected slice size comes from converting 8 x 40 mm to pixels.
            QCOMPARE(slice.size(), QSize(UnitTool::mmToPixel(8), UnitTool::mmToPixel(40)));
            QCOMPARE(record->sealPicWidth, slice.width());
            // The slice travels in memory; no picture file is written for it.
            QVERIFY(record->picPath.isEmpty());
            // The strip for page p starts at 8p mm. For page 2 that is mmToPixelF(16), rounded to
            // an integer x.
            const QImage part = picture.copy(int(std::lround(UnitTool::mmToPixelF(8 * page))), 0, slice.width(), 151);
            QVERIFY2(difference(slice, part) < 12, qPrintable(QString::number(difference(slice, part))));
        }
        // Neighbouring pages must show different slices, which shows that each page gets its own
        // cut rather than a shared image.
        QVERIFY(result->pages.at(0)->pkiDelegate->sealPicture(0) != result->pages.at(1)->pkiDelegate->sealPicture(0));
    }

    // A seal picture of type "ofd" (the invoice's seal) is drawn at its
    // boundary's size, red ink on a transparent ground.
    void ofdSealPictureIsDrawn()
    {
        // 999.ofd holds the invoice seal, whose picture is itself an OFD drawing rather than a
        // bitmap.
        NIMBRA_QTEST_NEEDS_CORPUS();
        const auto result = loadPackage(corpus(QStringLiteral("999.ofd")));
        const CT_SealData* record = result->pages.first()->pkiDelegate->getSealDataList().first();
        const QImage picture = result->pages.first()->pkiDelegate->sealPicture(0).convertToFormat(QImage::Format_ARGB32);
        const CT_SignedInfo::StampAnnot* annot = record->getSignedInfo()->getStampAnnot();
        QCOMPARE(picture.size(), QSize(UnitTool::mmToPixel(annot->boundary.width()),
                                       UnitTool::mmToPixel(annot->boundary.height())));
        int red = 0;
        int clear = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // Counts strongly red, mostly opaque pixels as ink and fully transparent pixels as
                // ground.
                red += pixel.alpha() > 128 && pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
                clear += pixel.alpha() == 0;
            }
        }
        const int area = picture.width() * picture.height();
        // At least a twentieth of the area must be red ink and at least a quarter must be clear.
        QVERIFY2(red > area / 20, qPrintable(QStringLiteral("%1 red of %2").arg(red).arg(area)));
        QVERIFY2(clear > area / 4, qPrintable(QStringLiteral("%1 clear of %2").arg(clear).arg(area)));
    }

    // A seal picture of type "ofd" (as placed from a seal file) becomes a
    // PNG of the asked size, its ink drawn on a transparent ground; a
    // package that does not unpack gives no picture.
    void ofdPictureToPng()
    {
        // Builds a one-page OFD package, saves it as seal.png, and converts it in place to a real
        // PNG.
        OfdBuilder builder;
        // A red square in the middle of an A4 page.
        builder.addDocument({pageXml("<ofd:PathObject ID=\"10\" Boundary=\"55 98.5 100 100\" Fill=\"true\""
                                     " Stroke=\"false\"><ofd:FillColor Value=\"230 0 0\"/><ofd:AbbreviatedData>"
                                     "M 0 0 L 100 0 L 100 100 L 0 100 C</ofd:AbbreviatedData></ofd:PathObject>")});
        PackageFolder folder;
        const QString picture = folder.write(builder, QStringLiteral("seal.png"));
        QVERIFY(RdSealPicture::isOfdPicture(picture));
        // Asking for 210 x 297 on an A4 page gives one pixel per millimetre. The red square then
        // covers x 55 to 155 and y 98.5 to 198.5.
        QVERIFY(RdSealPicture::toPng(picture, QSize(210, 297)));
        // The file is overwritten, so afterwards it is no longer recognised as an OFD picture.
        QVERIFY(!RdSealPicture::isOfdPicture(picture));
        const QImage image = QImage(picture).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(210, 297));
        // (105, 148) is the centre of the square, and (5, 5) lies outside it, where the ground is
        // transparent.
        QCOMPARE(image.pixelColor(105, 148), QColor(230, 0, 0));
        QCOMPARE(image.pixelColor(5, 5).alpha(), 0);

        const QString broken = folder.path(QStringLiteral("broken.png"));
        // The file begins with the ZIP local-file signature, so it looks like a package but cannot
        // be unpacked.
        writeFile(broken, QByteArray("PK\x03\x04", 4) + " not a package");
        QVERIFY(!RdSealPicture::toPng(broken, QSize(10, 10)));
    }

    // The boundary is 40 x 40 mm, so the quadrants picture maps 2.5 picture pixels to each mm. A
    // clip is given in mm relative to the boundary's top-left.
    void sealSlice_data()
    {
        QTest::addColumn<QRectF>("clip");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("bottomRight");
        // The picture covers a boundary of 40 x 40 mm.
        QTest::newRow("no clip") << QRectF() << QSize(151, 151) << QColor(Qt::red) << QColor(Qt::blue);
        // A clip of 20 x 20 mm is the top-left quarter, which is all red, at 76 pixels a side.
        QTest::newRow("top-left quarter") << QRectF(0, 0, 20, 20) << QSize(76, 76) << QColor(Qt::red)
                                          << QColor(Qt::red);
        QTest::newRow("right half") << QRectF(20, 0, 20, 40) << QSize(76, 151) << QColor(Qt::green)
                                    << QColor(Qt::blue);
        // The clip is cut to the boundary: from 30 to 40 mm, which leaves 10 x 10 mm, or 38
        // pixels, all in the blue quarter.
        QTest::newRow("clip past the boundary is cut") << QRectF(30, 30, 50, 50) << QSize(38, 38)
                                                       << QColor(Qt::blue) << QColor(Qt::blue);
        // A clip that lies wholly outside the boundary yields a null image, which the test marks
        // with an invalid size.
        QTest::newRow("clip outside") << QRectF(50, 50, 10, 10) << QSize() << QColor() << QColor();
    }
    // The corners are sampled 2 pixels in from the edges, to keep off pixels blended by scaling.
    void sealSlice()
    {
        QFETCH(QRectF, clip);
        QFETCH(QSize, size);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, bottomRight);
        // The boundary's own offset of (10, 10) does not shift the slice, because the clip is
        // measured from the boundary's origin.
        const QImage image = RdSealCollector::sealSlice(quadrants(), QRectF(10, 10, 40, 40), clip);
        if (!size.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), size);
        QCOMPARE(image.pixelColor(2, 2), topLeft);
        QCOMPARE(image.pixelColor(size.width() - 3, size.height() - 3), bottomRight);
        // A null picture always yields a null slice, whatever the boundary or clip.
        QVERIFY(RdSealCollector::sealSlice(QImage(), QRectF(0, 0, 1, 1), QRectF()).isNull());
    }

    // Method names match without regard to case and with or without the hyphen. Identifiers map to
    // the same codes as their names, and any unrecognised method gives -1.
    void hashAlgorithm_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("want");
        QTest::newRow("SM3") << "SM3" << 0;
        QTest::newRow("SM3 identifier") << "1.2.156.10197.1.401" << 0;
        QTest::newRow("MD5") << "MD5" << 1;
        // An absent method is treated the same as MD5.
        QTest::newRow("absent") << QString() << 1;
        QTest::newRow("MD5 identifier") << "1.2.840.113549.2.5" << 1;
        QTest::newRow("SHA-1") << "SHA-1" << 2;
        QTest::newRow("SHA1") << "SHA1" << 2;
        QTest::newRow("SHA-1 identifier") << "1.3.14.3.2.26" << 2;
        QTest::newRow("SHA256") << "SHA256" << 3;
        QTest::newRow("SHA-256 identifier") << "2.16.840.1.101.3.4.2.1" << 3;
        QTest::newRow("SHA244") << "SHA244" << 4;
        QTest::newRow("SHA224") << "SHA224" << 4;
        QTest::newRow("lower case") << "sm3" << 0;
        QTest::newRow("SHA-256 spelled with a hyphen") << "SHA-256" << 3;
        QTest::newRow("sha-224 in lower case") << "sha-224" << 4;
        QTest::newRow("SHA-224 identifier") << "2.16.840.1.101.3.4.2.4" << 4;
        // SHA512 is not among the algorithms recognised, so it gives -1 like an unknown
        // identifier.
        QTest::newRow("unknown name") << "SHA512" << -1;
        QTest::newRow("unknown identifier") << "1.2.3.4" << -1;
    }
    // Calls the static lookup directly; no package is loaded.
    void hashAlgorithm()
    {
        QFETCH(QString, method);
        QFETCH(int, want);
        QCOMPARE(RdParseOfd::GetHashAlgorithm(method), want);
    }

    // Reading details from an empty certificate leaves the info empty, while the signer
    // certificate of the record fills in the name and the serial number.
    void certificateDetails()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        const auto result = loadPackage(corpus(QStringLiteral("999.ofd")));
        const RdPkiDelegate* delegate = result->pages.first()->pkiDelegate;
        const CT_SealData* record = delegate->getSealDataList().first();
        CertDetailInfo_st info;
        // An empty certificate of length 0 must leave info empty rather than failing.
        delegate->getCertInfo(QString(), 0, 2, info);
        QVERIFY(info.subjectCommonName.empty());
        // The certificate bytes are passed as Latin-1 text together with their length and the
        // record's docFormat.
        delegate->getCertInfo(QString::fromLatin1(record->signCert), record->signCert.size(), record->docFormat, info);
        QVERIFY(!info.subjectCommonName.empty());
        QVERIFY(!info.serialNumber.empty());
    }

    // The loader reads each record's signer details once, on its thread:
    // the list shows them without going back to the certificate.
    void signerDetailsReadByTheLoader()
    {
        // Clears the certificate after loading and checks that the details are still returned,
        // which shows that they were stored on the record during the load.
        NIMBRA_QTEST_NEEDS_CORPUS();
        const auto result = loadPackage(corpus(QStringLiteral("999.ofd")));
        const RdPkiDelegate* delegate = result->pages.first()->pkiDelegate;
        CT_SealData* record = delegate->getSealDataList().first();
        const CertDetailInfo before = delegate->signerDetails(*record);
        QVERIFY(!before.subjectCommonName.empty());
        // Once the raw certificate is gone, only details stored during the load can give the same
        // serial number.
        record->signCert.clear();
        QCOMPARE(delegate->signerDetails(*record).serialNumber, before.serialNumber);
        CT_SealData other;
        // A record that was never loaded has no stored details, so its serial number is empty.
        QVERIFY(delegate->signerDetails(other).serialNumber.empty());
    }

    // Each seal covers the page, a shared file and every earlier seal's
    // Signature.xml, as seals added one after the other do: the check reads
    // and hashes each of those files once, not once per reference.
    void manySealsHashEachFileOnce()
    {
        // 100 seals give 100 Signature.xml files, where seal i refers to the i files written
        // before it, so there are about 5000 references over 101 distinct files.
        const int kSeals = 100;
        const QByteArray page = pageXml(QByteArray());
        const QByteArray shared(64 * 1024, 's');
        const auto sha1 = [](const QByteArray& bytes) {
            return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toBase64();
        };
        const auto reference = [](const QByteArray& file, const QByteArray& digest) {
            return "<ofd:Reference FileRef=\"" + file + "\"><ofd:CheckValue>" + digest
                   + "</ofd:CheckValue></ofd:Reference>";
        };
        OfdBuilder builder;
        // The document's Signatures element points to the list that is written after the loop.
        builder.addDocument({page}, QByteArray(), "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
        builder.add("Doc_0/Res/Shared.dat", shared);
        QByteArray list;
        QByteArray earlier;
        for (int i = 0; i < kSeals; ++i) {
            const QByteArray file = "Doc_0/Signs/Sign_" + QByteArray::number(i) + "/Signature.xml";
            // Signature IDs count from 1 and BaseLoc is absolute. Each entry names the
            // Signature.xml written for that seal.
            list += "<ofd:Signature ID=\"" + QByteArray::number(i + 1) + "\" BaseLoc=\"/" + file + "\"/>";
            // Each seal covers the page, the shared file, Signatures.xml with a false value
            // (skipped, as the sealLists rows show) and every earlier Signature.xml. All digests
            // are SHA-1, matching CheckMethod.
            const QByteArray signature = OfdBuilder::xml(
                "Signature", "<ofd:SignedInfo><ofd:References CheckMethod=\"SHA1\">"
                                 + reference("/Doc_0/Pages/Page_0/Content.xml", sha1(page))
                                 + reference("/Doc_0/Res/Shared.dat", sha1(shared))
                                 + reference("/Doc_0/Signs/Signatures.xml", "AAAA") + earlier
                                 + "</ofd:References>"
                                   "<ofd:StampAnnot ID=\"1\" PageRef=\"1000\" Boundary=\"10 10 40 40\"/>"
                                   "</ofd:SignedInfo>");
            builder.add(file, signature);
            // Each seal's own digest is added only after it is written, so only later seals refer
            // to it and the last seal's file is never referenced.
            earlier += reference("/" + file, sha1(signature));
        }
        builder.add("Doc_0/Signs/Signatures.xml", OfdBuilder::xml("Signatures", list));
        PackageFolder scratch;
        // filesHashed is a running counter, so the difference across the load counts only this
        // package.
        const qint64 before = RdFileDigests::filesHashed();
        const auto result = loadPackage(scratch.write(builder));
        QVERIFY(result->failure.isEmpty());
        QCOMPARE(result->pages.first()->pkiDelegate->getSealDataList().size(), kSeals);
        // The page, the shared file and the Signature.xml of every seal but
        // the last; a reference that did not match would end its seal's
        // comparison early and hash fewer.
        QCOMPARE(RdFileDigests::filesHashed() - before, qint64(2 + kSeals - 1));
    }

    // VerifySeal with no signed info marks the record as modified and not verified, rather than
    // leaving it at its defaults.
    void recordWithoutSignedInfoIsNotValid()
    {
        CT_SealData record;
        // The return value is checked for truth, and the flags that follow carry the verdict.
        QVERIFY(RdParseOfd::VerifySeal(&record, nullptr));
        QVERIFY(record.docModified);
        QCOMPARE(record.certVerifyResult, RdParseOfd::kNotVerified);
    }
};

// QTEST_MAIN runs every private slot of TestSeals in order, starting with initTestCase.
QTEST_MAIN(TestSeals)
#include "tst_seals.moc"
