// Real packages made by other software, read in place from the corpus.
#include "CorpusGuard.h"
#include "LexifoldTestSupport.h"

#include <QFileInfo>

class CorpusTest : public LexifoldTest
{
};

TEST_F(CorpusTest, EveryPackageParses)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    // One row per corpus file, giving the page count and signature-entry count it must yield.
    const struct
    {
        const char* name;
        int pages;
        int signatures;
    } kTests[] = {
        {"999.ofd", 5, 1},
        {"DigitalSign.ofd", 1, 1},
        {"SESV4SignDoc.ofd", 1, 1},
        {"allprotected.ofd", 1, 1},
        {"chineseDir.ofd", 1, 0},
        {"h.ofd", 5, 2},
        {"helloworld.ofd", 1, 0},
        {"testImageNotFound.ofd", 2, 2},
    };
    const QStringList onDisk = QDir(corpus("ofd")).entryList({"*.ofd"}, QDir::Files);
    // Comparing the number of files on disk with the number of rows makes a file added to the
    // corpus without a row fail the test instead of going unchecked.
    EXPECT_EQ(onDisk.size(), static_cast<int>(std::size(kTests))) << "a new corpus file needs a row";
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const auto ofd = open(corpus(QStringLiteral("ofd/") + t.name));
        ASSERT_TRUE(ofd);
        // Only the first document of each package is checked.
        const Document* document = ofd->getDocuments().first();
        ASSERT_EQ(document->getPages().size(), t.pages);
        // A positive physical width shows that the document's page area was read.
        EXPECT_GT(document->getPageArea().physicalBox.width(), 0);
        for (const Page* page : document->getPages()) {
            EXPECT_TRUE(page->getError().isEmpty()) << page->getError().toStdString();
            EXPECT_FALSE(page->getLayers().isEmpty());
        }
        // The first signatures item may be null; it then counts as zero entries and the loop below
        // runs over an empty list.
        const Signatures* signatures = ofd->getSignatures().first();
        ASSERT_EQ(signatures ? signatures->getEntries().size() : 0, t.signatures);
        for (const Signatures::Entry& entry : signatures ? signatures->getEntries() : QList<Signatures::Entry>()) {
            ASSERT_EQ(entry.signatures.size(), 1);
            const Signature* signature = entry.signatures.first();
            // Every signed value and every referenced file must resolve to a path that exists in
            // the unpacked folder.
            EXPECT_TRUE(QFileInfo::exists(signature->getSignedValue().getPath()));
            for (const CT_Reference& reference : signature->getSignedInfo()->getReferences().getReferences())
                EXPECT_TRUE(QFileInfo::exists(reference.getFileRef().getPath())) << reference.getFileRef().getLoc().toStdString();
        }
    }
}

TEST_F(CorpusTest, ResolvesStampAnnotationsOfH)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    const auto ofd = open(corpus("ofd/h.ofd"));
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    // The first signature of h.ofd names its check method and carries five stamp annotations.
    const CT_SignedInfo* info = ofd->getSignatures().first()->getEntries().first().signatures.first()->getSignedInfo();
    EXPECT_EQ(info->getReferences().getCheckMethod(), "SM3");
    const QList<CT_SignedInfo::StampAnnot> stamps = info->getStampAnnots();
    ASSERT_EQ(stamps.size(), 5);
    // Stamp i sits on page index i, and its clip is the i-th slice, 8 wide, of a 40-by-40
    // boundary: stamp 2 clips x from 16 to 24.
    const int kPageIds[] = {1, 21, 43, 63, 83};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stamps[i].pageRef, kPageIds[i]);
        EXPECT_EQ(document->getPageIndex(stamps[i].pageRef), i);
        EXPECT_EQ(stamps[i].clip, QRectF(8 * i, 0, 8, 40));
        EXPECT_EQ(stamps[i].boundary.size(), QSizeF(40, 40));
    }
}

TEST_F(CorpusTest, ReadsTheInvoice)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    QString folder;
    // folder receives the unpacked location, so resolved paths can be compared exactly.
    const auto ofd = open(corpus("ofd/999.ofd"), &folder);
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    const CT_SignedInfo* info = ofd->getSignatures().first()->getEntries().first().signatures.first()->getSignedInfo();
    ASSERT_TRUE(info->getStampAnnot());
    EXPECT_EQ(info->getStampAnnot()->pageRef, 10);
    // Page ID 10 resolves to page index 0.
    EXPECT_EQ(document->getPageIndex(info->getStampAnnot()->pageRef), 0) << "the seal sits on the first page";
    EXPECT_EQ(info->getReferences().getCheckMethod(), "1.2.156.10197.1.401");
    EXPECT_EQ(info->getSignatureDateTime(), "20200817111329Z");
    EXPECT_EQ(info->provider.providerName, "KingGrid");
    EXPECT_EQ(ofd->getSignatures().first()->getEntries().first().signatures.first()->getSignedValue().getPath(),
              folder + "/Doc_0/Signs/Sign_0/SignedValue.dat");

    const QList<const CT_PageBlock*> layers = document->getPages().first()->getLayers();
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0]->id, 11) << "the form template lies behind the page";
    EXPECT_EQ(layers[0]->getPathObject().size(), 23);
    EXPECT_EQ(layers[1]->id, 67);
    const CT_Image* qr = layers[1]->getImageObject().value(0);
    ASSERT_TRUE(qr);
    // The image's resource ID is looked up in the document's ID table, which must hold a
    // multimedia resource whose file resolved under Doc_0/Res.
    const auto* media = dynamic_cast<const CT_MultiMedia*>(document->getIdTable()->getItem(qr->resourceID));
    ASSERT_TRUE(media);
    EXPECT_EQ(media->getMediaFile().getPath(), folder + "/Doc_0/Res/qrcode.png");
    // ID 1 in this document is an RGB colour space.
    const auto* space = dynamic_cast<const CT_ColorSpace*>(document->getIdTable()->getItem(1));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->getType(), "RGB");
}

TEST_F(CorpusTest, KeepsAMissingImageAResolvableName)
{
    NIMBRA_GTEST_NEEDS_CORPUS();
    QString folder;
    const auto ofd = open(corpus("ofd/testImageNotFound.ofd"), &folder);
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    // The media file is absent from the package, yet its location is non-null with a full path;
    // only the existence check fails.
    const auto* media = dynamic_cast<const CT_MultiMedia*>(document->getIdTable()->getItem(135));
    ASSERT_TRUE(media);
    EXPECT_FALSE(media->getMediaFile().isNull());
    EXPECT_FALSE(QFileInfo::exists(media->getMediaFile().getPath()));
    EXPECT_EQ(ofd->getSignatures().first()->getEntries().first().type, "Sign");
    const auto* font = dynamic_cast<const CT_Font*>(document->getIdTable()->getItem(6));
    ASSERT_TRUE(font);
    // The font's file path resolves against the unpacked folder like any other resource.
    EXPECT_EQ(font->fontFile.getPath(), folder + "/Doc_0/Res/font_6.ttf");
}

TEST_F(CorpusTest, ReadsTheSampleDocument)
{
    // This package comes from the build tree's samples folder, not from the corpus, so the test
    // needs no corpus guard.
    const auto ofd = open(QStringLiteral(NIMBRA_BINARY_DIR "/samples/sample.ofd"));
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    ASSERT_EQ(document->getPages().size(), 2);
    EXPECT_EQ(document->getPageArea().physicalBox, QRectF(0, 0, 210, 297));
    for (const Page* page : document->getPages()) {
        SCOPED_TRACE(page->getID());
        const QList<const CT_PageBlock*> layers = page->getLayers();
        ASSERT_EQ(layers.size(), 2);
        EXPECT_EQ(layers[0]->type, "Background") << "the border template lies behind";
        const QList<const CT_Text*> texts = layers[1]->getTextObject();
        ASSERT_EQ(texts.size(), 2);
        // The first text object of each page begins with the given text and names a font that the
        // ID table resolves to a CT_Font with a non-empty name.
        EXPECT_TRUE(texts[0]->getTextCodes().first().getText().startsWith("电子印章"));
        const auto* font = dynamic_cast<const CT_Font*>(document->getIdTable()->getItem(texts[0]->font));
        ASSERT_TRUE(font);
        EXPECT_FALSE(font->getFontName().isEmpty());
        const QList<const CT_Path*> paths = layers[1]->getPathObject();
        ASSERT_EQ(paths.size(), 2);
        // Path 0 is filled but not stroked, the reverse of a path's defaults; path 1 keeps stroke
        // without fill.
        EXPECT_TRUE(paths[0]->fill);
        EXPECT_FALSE(paths[0]->stroke);
        EXPECT_TRUE(paths[1]->stroke);
        EXPECT_FALSE(paths[1]->fill);
    }
}
