#include "SigningFixtures.h"

#include "OfdBuilder.h"
#include "StampelFixtures.h"
#include "ZipTool.h"

#include "Stampel.h"
#include "StpSealAsn1.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace StampelFixtures;
namespace Stp = StpSealAsn1;

namespace SigningFixtures {

const QString kPin = QStringLiteral("123456");

namespace {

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

} // namespace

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

QString writeUnpackedOfd(const QString& workFolder)
{
    OfdBuilder builder;
    builder.addDocument({"<ofd:Layer ID=\"1\"/>", "<ofd:Layer ID=\"2\"/>"});
    const QString package = workFolder + "/unsigned.ofd";
    EXPECT_TRUE(builder.write(package));
    const QString folder = newFolder();
    EXPECT_TRUE(ZipTool::extractDir(package, folder).ok());
    return folder;
}

} // namespace SigningFixtures
