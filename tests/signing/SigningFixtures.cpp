/*
 * Builds the fixtures the signing tests use, on disk: a seal encoded by the library from the test
 * signer's certificate, and an unsigned two-page OFD package extracted into a fresh folder.
 * writeSeal writes the library seal first and then passes its path to makeSignerSeal. A table of
 * changed-document cases drives the save tests.
 */
#include "SigningFixtures.h"

#include "OfdBuilder.h"
#include "StampelFixtures.h"
#include "ZipTool.h"
#include "../TestPictures.h"

#include "Stampel.h"


#include <gtest/gtest.h>

using namespace StampelFixtures;

namespace SigningFixtures {

const QString kPin = QStringLiteral("123456");

namespace {

QString pictureBase64(const QByteArray& picture)
{
    // An empty picture selects an 80 x 60 generated PNG; any given bytes are base64-encoded
    // unchanged.
    return QString::fromLatin1((picture.isEmpty() ? TestPictures::png(QSize(80, 60)) : picture).toBase64());
}

} // namespace

QString writeSeal(const QString& folder, const QString& validStart, const QString& validEnd,
                  const QString& pictureType, const QByteArray& picture)
{
    const QString seal = writeSealWithoutUsers(folder, validStart, validEnd, pictureType, picture);
    makeSignerSeal(seal, folder);
    return seal;
}

QString writeSealWithoutUsers(const QString& folder, const QString& validStart, const QString& validEnd,
                              const QString& pictureType, const QByteArray& picture)
{
    const QString cert = QString::fromLatin1(read(path("signer.der")).toBase64());
    Stampel maker;
    maker.InitSealParams();
    maker.setSignInfo(cert, QStringLiteral("AAAA"));
    // Each setter returns 0 on success; EXPECT rather than ASSERT lets the seal path still be
    // returned after a failed step.
    EXPECT_EQ(maker.setHeaderParam("ES", 1, "NimbraTest"), 0);
    EXPECT_EQ(maker.setSealInfo("ES-0001"), 0);
    EXPECT_EQ(maker.setPropertyParam(1, QStringLiteral("测试印章"), "2020-09-03 07:03:20", validStart, validEnd), 0);
    EXPECT_EQ(maker.setPicParam(pictureType, 30, 40, pictureBase64(picture)), 0);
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

// Row fields are name, changed, choice, otherKept and savedElsewhere: save as (0) keeps the other
// bytes and writes elsewhere, overwrite (1) does neither.
const ChangedDocumentCase kChangedDocumentCases[4] = {
    {"unchanged", false, 2, false, false},
    {"save as", true, 0, true, true},
    {"overwrite", true, 1, false, false},
    {"cancel", true, 2, true, false},
};

const QByteArray kOtherProgramsBytes = "%PDF-1.4 written by another program";

} // namespace SigningFixtures
