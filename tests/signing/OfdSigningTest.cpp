#include "DocDataDelegate.h"
#include "DocPageDelegate.h"
#include "OfdBuilder.h"
#include "RdParseOfd.h"
#include "RdPkiDelegate.h"
#include "RdSealCollector.h"
#include "StampelFixtures.h"
#include "UnitTool.h"

#include "CT_SealData.h"
#include "Lexifold.h"
#include "Stampel.h"
#include "StpSealAsn1.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

using namespace StampelFixtures;
namespace Stp = StpSealAsn1;

namespace {

const QString kPin = QStringLiteral("123456");
const QPointF kCentre(200.0, 300.0);

QString pictureBase64()
{
    QImage image(80, 60, QImage::Format_ARGB32);
    image.fill(qRgba(200, 0, 0, 255));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return QString::fromLatin1(png.data().toBase64());
}

QByteArray sealInfoDer(const QString& sealPath)
{
    const QByteArray bytes = read(sealPath);
    Stampel::SESeal* seal = nullptr;
    EXPECT_TRUE(Stampel::DecodeSealData(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), &seal));
    QByteArray out;
    const auto append = [](const void* chunk, size_t size, void* key) {
        static_cast<QByteArray*>(key)->append(static_cast<const char*>(chunk), static_cast<int>(size));
        return 0;
    };
    if (seal)
        der_encode(&Stp::asn_DEF_StpSESSealInfo, &seal->esealInfo, append, &out);
    Stampel::FreeSealData(seal);
    return out;
}

// A 40 x 30 mm seal made and signed by the test signer, valid 2020 to 2044.
QString writeSeal(const QString& folder)
{
    const QString cert = QString::fromLatin1(read(path("signer.der")).toBase64());
    Stampel maker;
    maker.InitSealParams();
    maker.setSignInfo(cert, QStringLiteral("AAAA"));
    EXPECT_EQ(maker.setHeaderParam("ES", 1, "NimbraTest"), 0);
    EXPECT_EQ(maker.setSealInfo("ES-0001"), 0);
    EXPECT_EQ(maker.setPropertyParam(1, QStringLiteral("测试印章"), "2020-09-03 07:03:20", "2020-09-03 07:03:20",
                                     "2044-12-31 00:00:00"),
              0);
    EXPECT_EQ(maker.setPicParam("PNG", 30, 40, pictureBase64()), 0);
    const QString unsignedSeal = folder + "/unsigned.esl";
    EXPECT_EQ(maker.EncodederSESeal(unsignedSeal), 0);
    write(folder + "/sealinfo.der", sealInfoDer(unsignedSeal));
    EXPECT_EQ(run("openssl", {"pkcs12", "-in", path("signer-default.pfx"), "-nocerts", "-nodes", "-passin",
                              "pass:" + kPin, "-out", folder + "/maker.key"}),
              0);
    EXPECT_EQ(run("openssl", {"dgst", "-sm3", "-sign", folder + "/maker.key", "-sigopt", "distid:1234567812345678",
                              "-out", folder + "/maker.sig", folder + "/sealinfo.der"}),
              0);
    maker.setSignInfo(cert, QString::fromLatin1(read(folder + "/maker.sig").toBase64()));
    const QString seal = folder + "/seal.esl";
    EXPECT_EQ(maker.EncodederSESeal(seal), 0);
    return seal;
}

// Every file below the folder with a digest of its bytes.
QMap<QString, QString> snapshot(const QString& folder)
{
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files[file] = it.fileInfo().isDir() ? QString()
                                              : QString::fromLatin1(QCryptographicHash::hash(read(file), QCryptographicHash::Sha256).toHex());
    }
    return files;
}

void appendTo(const QString& file, const QByteArray& bytes)
{
    write(file, read(file) + bytes);
}

class OfdSigning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        work = newFolder();
        seal = writeSeal(work);
        OfdBuilder builder;
        builder.addDocument({"<ofd:Layer ID=\"1\"/>", "<ofd:Layer ID=\"2\"/>"});
        const QString package = work + "/unsigned.ofd";
        ASSERT_TRUE(builder.write(package));
        folder = work + "/unpacked";
        ASSERT_TRUE(ZipTool::extractDir(package, folder).ok());
        delegate.setTempPath(folder);
        useMaterial(path("signer-default.pfx"), seal, kPin);
        QObject::connect(&delegate, &DocDataDelegate::signals_SignOFDFinsh,
                         [this](CT_SealData* record, int page) {
                             records.emplace_back(record);
                             pages.append(page);
                         });
    }

    void useMaterial(const QString& cert, const QString& sealPath, const QString& pin)
    {
        delegate.setCerDataPath(cert);
        delegate.setSealDataPath(sealPath);
        delegate.setStampPin(pin);
    }

    long stamp(int page)
    {
        QPointF centre = kCentre;
        return delegate.stampFile(page, centre);
    }

    // The records the loader's seal check makes of the package in the folder, page by page.
    QList<QList<CT_SealData>> reload()
    {
        OFDParser parser(folder + "/OFD.xml");
        const std::unique_ptr<OFD> ofd = parser.takeData();
        EXPECT_TRUE(ofd) << parser.getError().toStdString();
        QList<QList<CT_SealData>> result;
        if (!ofd)
            return result;
        const Document* document = ofd->getDocuments().first();
        RdSealCollector collector(document, document->getSignatures());
        for (int page = 0; page < document->getPages().size(); ++page) {
            RdPkiDelegate pageSeals;
            collector.fillPage(page, &pageSeals);
            QList<CT_SealData> list;
            for (const CT_SealData* record : pageSeals.getSealDataList())
                list.append(*record);
            result.append(list);
        }
        return result;
    }

    TrustedTestRoot root;
    QString work;
    QString seal;
    QString folder;
    DocDataDelegate delegate;
    std::vector<std::unique_ptr<CT_SealData>> records;
    QList<int> pages;
};

} // namespace

TEST_F(OfdSigning, SignedPackageReopensIntactAndTrusted)
{
    ASSERT_EQ(stamp(1), 0);
    ASSERT_EQ(stamp(0), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(pages, (QList<int>{1, 0}));
    const CT_SealData& reported = *records.front();
    EXPECT_EQ(reported.certVerifyResult, 0);
    EXPECT_FALSE(reported.docModified);
    EXPECT_EQ(reported.pageIndex, 1);
    ASSERT_NE(reported.getSignedInfo(), nullptr);
    EXPECT_EQ(reported.getSignedInfo()->getStampAnnot()->pageRef, 1001);
    EXPECT_EQ(delegate.getSignatures()->entries.size(), 2);

    const QString repacked = work + "/signed.ofd";
    ASSERT_TRUE(ZipTool::compressDir(repacked, folder, false));
    folder = work + "/reopened";
    ASSERT_TRUE(ZipTool::extractDir(repacked, folder).ok());
    const QList<QList<CT_SealData>> loaded = reload();
    ASSERT_EQ(loaded.size(), 2);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(loaded.at(page).size(), 1);
        const CT_SealData& record = loaded.at(page).first();
        EXPECT_EQ(record.certVerifyResult, 0);
        EXPECT_FALSE(record.docModified);
        EXPECT_EQ(record.getSealName(), QStringLiteral("测试印章"));
        EXPECT_EQ(record.signCert, reported.signCert);
        EXPECT_NEAR(record.sealX, kCentre.x() - UnitTool::mmToPixelF(20), 0.01);
        EXPECT_NEAR(record.sealY, kCentre.y() - UnitTool::mmToPixelF(15), 0.01);
    }
}

TEST_F(OfdSigning, ChangesAfterSigningShowAsModified)
{
    ASSERT_EQ(stamp(0), 0);
    const QString sign = folder + "/Doc_0/Signs/Sign_1";
    const struct
    {
        const char* name;
        QString file;
        QByteArray appended;
    } kTests[] = {
        {"page content", folder + "/Doc_0/Pages/Page_1/Content.xml", "<!-- -->"},
        {"document", folder + "/Doc_0/Document.xml", " "},
        {"signature description", sign + "/Signature.xml", " "},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const QByteArray original = read(t.file);
        appendTo(t.file, t.appended);
        const QList<QList<CT_SealData>> loaded = reload();
        ASSERT_EQ(loaded.value(0).size(), 1);
        EXPECT_TRUE(loaded.at(0).first().docModified);
        write(t.file, original);
        EXPECT_FALSE(reload().at(0).first().docModified);
    }
    QByteArray value = read(sign + "/SignedValue.dat");
    value[value.size() - 5] = char(value[value.size() - 5] ^ 0x01);
    write(sign + "/SignedValue.dat", value);
    EXPECT_TRUE(reload().at(0).first().docModified);
}

TEST_F(OfdSigning, FailedSigningLeavesThePackageAsItWas)
{
    const QString notASeal = work + "/picture.esl";
    write(notASeal, "not a seal");
    const struct
    {
        const char* name;
        QString cert;
        QString seal;
        QString pin;
        int page;
        long want;
    } kTests[] = {
        {"wrong PIN", path("signer-default.pfx"), seal, "000000", 0, -5},
        {"no seal", path("signer-default.pfx"), notASeal, kPin, 0, -1},
        {"missing seal", path("signer-default.pfx"), work + "/missing.esl", kPin, 0, -1},
        {"page past the end", path("signer-default.pfx"), seal, kPin, 2, 2},
        {"negative page", path("signer-default.pfx"), seal, kPin, -1, 2},
    };
    const QMap<QString, QString> before = snapshot(folder);
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        useMaterial(t.cert, t.seal, t.pin);
        EXPECT_EQ(stamp(t.page), t.want);
        EXPECT_EQ(snapshot(folder), before);
    }
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(delegate.getSignatures(), nullptr);
}

TEST_F(OfdSigning, PdfSigningIsAClearFailure)
{
    const QString pdf = work + "/copy.pdf";
    write(pdf, "%PDF-1.4\n");
    delegate.setTempPath(pdf);
    EXPECT_EQ(stamp(0), DocDataDelegate::kNoPdfSigner);
    EXPECT_EQ(read(pdf), QByteArray("%PDF-1.4\n"));
}

TEST_F(OfdSigning, SealLoginAndPicture)
{
    const QString picture = work + "/picture.png";
    QImage(10, 10, QImage::Format_RGB32).save(picture);
    const struct
    {
        const char* name;
        QString pin;
        QString seal;
        QString cert;
        bool wantFailed;
    } kTests[] = {
        {"right PIN and seal", kPin, seal, path("signer-default.pfx"), false},
        {"picture seal", kPin, picture, path("signer-default.pfx"), false},
        {"wrong PIN", "000000", seal, path("signer-default.pfx"), true},
        {"missing certificate", kPin, seal, work + "/missing.pfx", true},
        {"unreadable seal", kPin, work + "/missing.esl", path("signer-default.pfx"), true},
    };
    for (auto t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(DocPageDelegate::sealLogin(t.pin, t.seal, t.cert), t.wantFailed);
    }
    const QString png = work + "/seal.png";
    EXPECT_EQ(DocPageDelegate::getSealImagePath(png, seal), png);
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(DocPageDelegate::getSealImagePath(work + "/none.png", picture), QString());
}
