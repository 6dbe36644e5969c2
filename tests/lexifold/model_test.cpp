// The object model built from packages written by the tests: schema
// defaults, resources across files, templates, document order, locations
// and lazily read pages.
#include "LexifoldTestSupport.h"

#include "XmlElement.h"

#include <QFileInfo>

#include <climits>

#include <thread>

namespace {

// The first page of the first document; callers check the OFD for null before calling this.
const Page* firstPage(const OFD& ofd)
{
    return ofd.getDocuments().first()->getPages().first();
}

} // namespace

class ModelTest : public LexifoldTest
{
protected:
    // A one-page document whose page content holds the given layers.
    std::unique_ptr<OFD> openPage(const QByteArray& layers)
    {
        OfdBuilder builder;
        builder.addDocument({page(layers)});
        return openBuilt(builder);
    }
};

TEST_F(ModelTest, AppliesSchemaDefaults)
{
    // Neither object sets Type, Stroke, Fill, LineWidth, Alpha, Weight, Italic or CTM, so every
    // value checked below is a default the model supplies.
    const auto ofd = openPage("<ofd:Layer ID=\"1\">"
                              "<ofd:PathObject ID=\"2\" Boundary=\"0 0 10 10\"/>"
                              "<ofd:TextObject ID=\"3\" Boundary=\"0 0 10 10\" Font=\"9\" Size=\"3\">"
                              "<ofd:TextCode X=\"1\" Y=\"2\">ab</ofd:TextCode></ofd:TextObject>"
                              "</ofd:Layer>");
    ASSERT_TRUE(ofd);
    const QList<const CT_PageBlock*> layers = firstPage(*ofd)->getLayers();
    ASSERT_EQ(layers.size(), 1);
    // A layer without Type is a Body layer.
    EXPECT_EQ(layers[0]->type, "Body");
    const CT_Path* path = layers[0]->getPathObject().value(0);
    ASSERT_TRUE(path);
    // Paths default to stroke without fill, line width 0.353 and full opacity (alpha 255); text
    // defaults the other way round, filled but not stroked.
    EXPECT_TRUE(path->stroke);
    EXPECT_FALSE(path->fill);
    EXPECT_DOUBLE_EQ(path->lineWidth, 0.353);
    EXPECT_EQ(path->alpha, 255);
    // An absent child element reads as a null pointer, not as an empty value.
    EXPECT_EQ(path->getAbbreviatedData(), nullptr);
    EXPECT_EQ(path->getFillColor(), nullptr);
    const CT_Text* text = layers[0]->getTextObject().value(0);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->fill);
    EXPECT_FALSE(text->stroke);
    // Weight defaults to 400 and italic to false.
    EXPECT_EQ(text->weight, 400);
    EXPECT_FALSE(text->italic);
    EXPECT_TRUE(text->deltaXUnscaled);
    EXPECT_TRUE(text->getCtm().isEmpty());
}

// Entries past GlyphCount are dropped; one that is no index points past any font.
TEST_F(ModelTest, ReadsCGTransforms)
{
    // The second CGTransform sets only GlyphCount, so CodePosition and CodeCount take their
    // defaults of 0 and 1.
    const auto ofd = openPage("<ofd:Layer ID=\"1\">"
                              "<ofd:TextObject ID=\"3\" Boundary=\"0 0 10 10\" Font=\"9\" Size=\"3\">"
                              "<ofd:TextCode X=\"1\" Y=\"2\">abc</ofd:TextCode>"
                              "<ofd:CGTransform CodePosition=\"1\" CodeCount=\"2\" GlyphCount=\"3\">"
                              "<ofd:Glyphs>17 x 19 20</ofd:Glyphs></ofd:CGTransform>"
                              "<ofd:CGTransform GlyphCount=\"1\"><ofd:Glyphs>5</ofd:Glyphs></ofd:CGTransform>"
                              "</ofd:TextObject></ofd:Layer>");
    ASSERT_TRUE(ofd);
    const CT_Text* text = firstPage(*ofd)->getLayers().value(0)->getTextObject().value(0);
    ASSERT_TRUE(text);
    const QList<CT_CGTransform> transforms = text->getCGTransforms();
    ASSERT_EQ(transforms.size(), 2);
    EXPECT_EQ(transforms[0].codePosition, 1);
    EXPECT_EQ(transforms[0].codeCount, 2);
    // Trace: "17 x 19 20" with GlyphCount 3 keeps 17, x and 19, and x becomes UINT_MAX.
    EXPECT_EQ(transforms[0].glyphs, (QVector<uint>{17, UINT_MAX, 19}));
    EXPECT_EQ(transforms[1].codePosition, 0);
    EXPECT_EQ(transforms[1].codeCount, 1);
    EXPECT_EQ(transforms[1].glyphs, QVector<uint>{5});
}

TEST_F(ModelTest, KeepsEmptyAbbreviatedDataApartFromAbsent)
{
    // Three paths: one with no AbbreviatedData element, one with an empty element, and one whose
    // text has spaces around it.
    const auto ofd = openPage("<ofd:Layer ID=\"1\">"
                              "<ofd:PathObject ID=\"2\" Boundary=\"0 0 1 1\"/>"
                              "<ofd:PathObject ID=\"3\" Boundary=\"0 0 1 1\"><ofd:AbbreviatedData/></ofd:PathObject>"
                              "<ofd:PathObject ID=\"4\" Boundary=\"0 0 1 1\">"
                              "<ofd:AbbreviatedData> M 0 0 L 1 1 </ofd:AbbreviatedData></ofd:PathObject>"
                              "</ofd:Layer>");
    ASSERT_TRUE(ofd);
    const QList<const CT_Path*> paths = firstPage(*ofd)->getLayers().first()->getPathObject();
    ASSERT_EQ(paths.size(), 3);
    // Absent gives null, present but empty gives a non-null empty string, and the spaces around
    // the third path's text are trimmed.
    EXPECT_EQ(paths[0]->getAbbreviatedData(), nullptr);
    ASSERT_NE(paths[1]->getAbbreviatedData(), nullptr);
    EXPECT_TRUE(paths[1]->getAbbreviatedData()->isEmpty());
    ASSERT_NE(paths[2]->getAbbreviatedData(), nullptr);
    EXPECT_EQ(*paths[2]->getAbbreviatedData(), "M 0 0 L 1 1");
}

TEST_F(ModelTest, ResolvesIdsAcrossPublicDocumentAndPageResources)
{
    // Four resource files feed one table: PublicRes and DocumentRes, both with BaseLoc Res, named
    // by Document.xml, and PageRes named in the page head. The layer's DrawParam 4 lives in
    // PageRes and is Relative to DrawParam 5 in PublicRes.
    OfdBuilder builder;
    builder.addDocument({page("<ofd:Layer ID=\"10\" DrawParam=\"4\">"
                              "<ofd:PathObject ID=\"11\" Boundary=\"0 0 1 1\"/>"
                              "<ofd:PathObject ID=\"12\" Boundary=\"0 0 1 1\" LineWidth=\"0.2\">"
                              "<ofd:FillColor Value=\"0 0 255\"/></ofd:PathObject>"
                              "<ofd:ImageObject ID=\"13\" Boundary=\"0 0 5 5\" ResourceID=\"3\"/>"
                              "</ofd:Layer>",
                              "<ofd:PageRes>PageRes.xml</ofd:PageRes>")},
                        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                        "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:ColorSpaces><ofd:ColorSpace ID=\"1\" Type=\"RGB\"/></ofd:ColorSpaces>"
                                       "<ofd:DrawParams><ofd:DrawParam ID=\"5\" LineWidth=\"1.5\"/></ofd:DrawParams>",
                                "BaseLoc=\"Res\""));
    // Font ID 1 repeats the ID of the colour space in PublicRes; getItem(1) below still gives the
    // colour space.
    builder.add("Doc_0/DocumentRes.xml",
                OfdBuilder::xml("Res", "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"SimSun\"/>"
                                       "<ofd:Font ID=\"1\" FontName=\"taken\"/></ofd:Fonts>"
                                       "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\">"
                                       "<ofd:MediaFile>logo.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/logo.png", "png");
    // A PageRes location resolves relative to the page's folder, Doc_0/Pages/Page_0.
    builder.add("Doc_0/Pages/Page_0/PageRes.xml",
                OfdBuilder::xml("Res", "<ofd:DrawParams><ofd:DrawParam ID=\"4\" Relative=\"5\">"
                                       "<ofd:FillColor Value=\"255 0 0\" ColorSpace=\"1\"/>"
                                       "</ofd:DrawParam></ofd:DrawParams>"));
    QString folder;
    const auto ofd = open(writePackage(builder), &folder);
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    const QList<const CT_PageBlock*> layers = document->getPages().first()->getLayers();
    ASSERT_EQ(layers.size(), 1);
    const ID_Table* table = document->getIdTable();

    const auto* space = dynamic_cast<const CT_ColorSpace*>(table->getItem(1));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->getType(), "RGB");
    const auto* font = dynamic_cast<const CT_Font*>(table->getItem(2));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getFontName(), "SimSun");
    const auto* media = dynamic_cast<const CT_MultiMedia*>(table->getItem(3));
    ASSERT_TRUE(media);
    // MediaFile resolves under the resource file's BaseLoc, giving Doc_0/Res/logo.png.
    EXPECT_EQ(media->getMediaFile().getPath(), folder + "/Doc_0/Res/logo.png");
    ASSERT_TRUE(table->getItem(4)) << "page resources join the document's table";
    // An unknown ID gives null.
    EXPECT_EQ(table->getItem(99), nullptr);

    const QList<const CT_Path*> paths = layers[0]->getPathObject();
    ASSERT_EQ(paths.size(), 2);
    // Path 11 takes the layer's DrawParam 4: its fill colour comes from 4 itself and its line
    // width of 1.5 from 5 through Relative. Path 12 sets its own LineWidth 0.2 and FillColor, and
    // these win over the layer's.
    EXPECT_EQ(paths[0]->drawParam, 4);
    EXPECT_DOUBLE_EQ(paths[0]->lineWidth, 1.5) << "line width inherited through Relative";
    ASSERT_TRUE(paths[0]->getFillColor());
    EXPECT_EQ(paths[0]->getFillColor()->getValue()[0], "255");
    EXPECT_EQ(paths[0]->getFillColor()->colorSpace, 1);
    EXPECT_DOUBLE_EQ(paths[1]->lineWidth, 0.2) << "the object's own value wins";
    EXPECT_EQ(paths[1]->getFillColor()->getValue()[2], "255");
    EXPECT_EQ(layers[0]->getImageObject().value(0)->resourceID, 3);
}

TEST_F(ModelTest, PutsTemplateLayersBehindAndInFront)
{
    // Template i holds one layer with ID i*10, so the resulting order reads as template numbers
    // times ten; layer 50 is the page's own.
    const QByteArray tpl = "<ofd:Layer ID=\"%1\"><ofd:PathObject ID=\"%2\" Boundary=\"0 0 1 1\"/></ofd:Layer>";
    OfdBuilder builder;
    // Trace: a ZOrder on the page's Template wins, then the TemplatePage's, else Background. So 3
    // and 1 go behind and 2 and 4 in front, each group in the page's Template order, and 77 names
    // no template and is skipped.
    builder.addDocument({page("<ofd:Layer ID=\"50\"/>",
                              "<ofd:Template TemplateID=\"3\"/>"
                              "<ofd:Template TemplateID=\"2\"/>"
                              "<ofd:Template TemplateID=\"1\"/>"
                              "<ofd:Template TemplateID=\"4\" ZOrder=\"Foreground\"/>"
                              "<ofd:Template TemplateID=\"77\"/>")},
                        "<ofd:TemplatePage ID=\"1\" BaseLoc=\"Tpls/T1.xml\"/>"
                        "<ofd:TemplatePage ID=\"2\" BaseLoc=\"Tpls/T2.xml\" ZOrder=\"Foreground\"/>"
                        "<ofd:TemplatePage ID=\"3\" BaseLoc=\"Tpls/T3.xml\" ZOrder=\"Background\"/>"
                        "<ofd:TemplatePage ID=\"4\" BaseLoc=\"Tpls/T4.xml\"/>");
    for (int i = 1; i <= 4; ++i)
        builder.add("Doc_0/Tpls/T" + QByteArray::number(i) + ".xml",
                    page(QString::fromLatin1(tpl).arg(i * 10).arg(i * 10 + 1).toLatin1()));
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    QList<int> order;
    for (const CT_PageBlock* layer : firstPage(*ofd)->getLayers())
        order.append(layer->id);
    EXPECT_EQ(order, (QList<int>{30, 10, 50, 20, 40}));
}

TEST_F(ModelTest, GivesObjectsInDocumentOrder)
{
    // The unknown object is skipped, and the PageBlock becomes one Block object that holds its own
    // path.
    const auto ofd = openPage("<ofd:Layer ID=\"1\">"
                              "<ofd:TextObject ID=\"2\" Boundary=\"0 0 1 1\" Size=\"1\"/>"
                              "<ofd:PathObject ID=\"3\" Boundary=\"0 0 1 1\"/>"
                              "<ofd:PageBlock ID=\"4\"><ofd:PathObject ID=\"5\" Boundary=\"0 0 1 1\"/></ofd:PageBlock>"
                              "<ofd:ImageObject ID=\"6\" Boundary=\"0 0 1 1\" ResourceID=\"1\"/>"
                              "<ofd:UnknownObject ID=\"7\"/>"
                              "<ofd:PathObject ID=\"8\" Boundary=\"0 0 1 1\"/>"
                              "</ofd:Layer>");
    ASSERT_TRUE(ofd);
    const CT_PageBlock* layer = firstPage(*ofd)->getLayers().first();
    using Kind = CT_PageBlock::Object::Kind;
    const QList<CT_PageBlock::Object> objects = layer->getObjects();
    QList<Kind> kinds;
    for (const CT_PageBlock::Object& object : objects)
        kinds.append(object.kind);
    // getObjects lists only the layer's direct children, while getPathObject also descends into
    // nested blocks: 3, then 5 from block 4, then 8.
    EXPECT_EQ(kinds, (QList<Kind>{Kind::Text, Kind::Path, Kind::Block, Kind::Image, Kind::Path}));
    ASSERT_TRUE(objects[2].block);
    EXPECT_EQ(objects[2].block->getObjects().first().path->id, 5);
    QList<int> paths;
    for (const CT_Path* path : layer->getPathObject())
        paths.append(path->id);
    EXPECT_EQ(paths, (QList<int>{3, 5, 8})) << "nested blocks' paths come in document order";
}

TEST_F(ModelTest, ResolvesPageIdsToIndexes)
{
    OfdBuilder builder;
    // The builder gives the three pages the IDs 1000, 1001 and 1002.
    builder.addDocument({page(""), page(""), page("")});
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    // getPageIndex matches page IDs only: ID 1 is not taken as a page number, and an unknown ID
    // gives -1.
    const struct
    {
        const char* name;
        int id;
        int want;
    } kTests[] = {
        {"first", 1000, 0},
        {"last", 1002, 2},
        {"unknown", 7, -1},
        {"page number, not an ID", 1, -1},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(document->getPageIndex(t.id), t.want);
    }
}

// The page list is kept as Document.xml writes it, from the first Pages
// element only; a page is made, its location resolved, when first asked for.
TEST_F(ModelTest, ReadsThePageListAsWritten)
{
    OfdBuilder builder;
    // The last argument adds a second Pages element, naming ID 7, after the generated one.
    builder.addDocument({page("<ofd:Layer ID=\"1\"/>"), page("")}, QByteArray(), QByteArray(),
                        "<ofd:Pages><ofd:Page ID=\"7\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>");
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    // pageCount counts the list without making any page; page() returns null for indexes outside
    // 0..1.
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_EQ(document->getPageIndex(7), -1) << "a second Pages element is not read";
    EXPECT_EQ(document->page(2), nullptr);
    EXPECT_EQ(document->page(-1), nullptr);
    const Page* second = document->page(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, document->page(1)) << "a page is made once";
    EXPECT_EQ(second->getID(), 1001);
    // The page's location resolves to Doc_0/Pages/Page_1/Content.xml in the unpacked folder.
    EXPECT_TRUE(second->getBaseLoc().getPath().endsWith("/Doc_0/Pages/Page_1/Content.xml"));
    EXPECT_EQ(document->page(0)->getLayers().size(), 1);
    EXPECT_EQ(document->getPages().size(), 2);
}

// Annotations.xml names files per page by PageID (an ID, else a page
// number); only the document shown names it.
TEST_F(ModelTest, ReadsTheAnnotationsTheDocumentNames)
{
    OfdBuilder builder;
    builder.addDocument({page(""), page(""), page("")});
    // Document.xml is written out in full here so that it can name the Annotations file.
    builder.add("Doc_0/Document.xml",
                OfdBuilder::xml("Document", "<ofd:CommonData/><ofd:Pages>"
                                            "<ofd:Page ID=\"1000\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"
                                            "<ofd:Page ID=\"1001\" BaseLoc=\"Pages/Page_1/Content.xml\"/>"
                                            "<ofd:Page ID=\"1002\" BaseLoc=\"Pages/Page_2/Content.xml\"/>"
                                            "</ofd:Pages><ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>"));
    // PageID 1002 is a page ID (the third page) and lists A.xml twice; 2 is no page ID and so is
    // taken as page number 2, the second page; 77 is neither.
    builder.add("Doc_0/Annots/Annotations.xml",
                OfdBuilder::xml("Annotations", "<ofd:Page PageID=\"1002\"><ofd:FileLoc>A.xml</ofd:FileLoc>"
                                               "<ofd:FileLoc>A.xml</ofd:FileLoc></ofd:Page>"
                                               "<ofd:Page PageID=\"2\"><ofd:FileLoc>B.xml</ofd:FileLoc></ofd:Page>"
                                               "<ofd:Page PageID=\"77\"><ofd:FileLoc>B.xml</ofd:FileLoc></ofd:Page>"));
    // Annot 5 sets Visible and Print to false and has an appearance holding one path; annot 7 sets
    // neither and has no appearance, so it shows the defaults.
    builder.add("Doc_0/Annots/A.xml",
                OfdBuilder::xml("PageAnnot", "<ofd:Annot ID=\"5\" Type=\"Stamp\" Visible=\"false\" Print=\"false\">"
                                             "<ofd:Appearance Boundary=\"1 2 3 4\"><ofd:PathObject ID=\"6\""
                                             " Boundary=\"0 0 3 4\"/></ofd:Appearance></ofd:Annot>"
                                             "<ofd:Annot ID=\"7\" Type=\"Watermark\"/>"));
    builder.add("Doc_0/Annots/B.xml", OfdBuilder::xml("PageAnnot", "<ofd:Annot ID=\"8\" Type=\"Link\"/>"));
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    const QList<Page*> pages = ofd->getDocuments().first()->getPages();
    const struct
    {
        const char* name;
        int page;
        QList<int> want;
    } kTests[] = {
        {"no annotations", 0, {}},
        {"by page number", 1, {8}},
        {"by page ID, a file named twice read once", 2, {5, 7}},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        QList<int> ids;
        for (const CT_Annot* annot : pages.at(t.page)->getAnnotations())
            ids.append(annot->id);
        EXPECT_EQ(ids, t.want);
    }
    const CT_Annot* stamp = pages.at(2)->getAnnotations().first();
    EXPECT_EQ(stamp->type, "Stamp");
    EXPECT_FALSE(stamp->visible);
    EXPECT_FALSE(stamp->print);
    EXPECT_EQ(stamp->boundary, QRectF(1, 2, 3, 4));
    ASSERT_TRUE(stamp->appearance);
    EXPECT_EQ(stamp->appearance->getPathObject().size(), 1);
    const CT_Annot* watermark = pages.at(2)->getAnnotations().last();
    EXPECT_TRUE(watermark->visible);
    EXPECT_TRUE(watermark->print);
    EXPECT_FALSE(watermark->appearance);
}

// A part drawing reads is taken from the one entry that matches its name
// ignoring ASCII case; signature files only by their exact names.
TEST_F(ModelTest, FindsPartsNamedInAnotherLetterCase)
{
    OfdBuilder builder;
    // Signatures.xml names Sign_0/signature.xml in lower case, while the package holds
    // Sign_0/Signature.xml.
    builder.addDocument({page("")}, "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>",
                        "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    builder.add("Doc_0/DocumentRes.xml",
                OfdBuilder::xml("Res", "<ofd:MultiMedias>"
                                       "<ofd:MultiMedia ID=\"1\"><ofd:MediaFile>a.png</ofd:MediaFile></ofd:MultiMedia>"
                                       "<ofd:MultiMedia ID=\"2\"><ofd:MediaFile>B.PNG</ofd:MediaFile></ofd:MultiMedia>"
                                       "<ofd:MultiMedia ID=\"3\"><ofd:MediaFile>c.png</ofd:MediaFile></ofd:MultiMedia>"
                                       "<ofd:MultiMedia ID=\"4\"><ofd:MediaFile>é.png</ofd:MediaFile></ofd:MultiMedia>"
                                       "</ofd:MultiMedias>",
                                "BaseLoc=\"Res\""));
    // Trace: a.png matches exactly, B.PNG matches only RES/b.png, c.png matches both C.png and
    // c.PNG and so keeps the name as written, and é.png does not fold to É.png, so it also keeps
    // the name as written.
    builder.add("Doc_0/Res/a.png", "exact");
    builder.add("Doc_0/RES/b.png", "other case");
    builder.add("Doc_0/Res/C.png", "one of two");
    builder.add("Doc_0/res/c.PNG", "two of two");
    builder.add("Doc_0/Res/É.png", "not ASCII");
    builder.add("Doc_0/Signs/Signatures.xml",
                OfdBuilder::xml("Signatures", "<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/signature.xml\"/>"));
    builder.add("Doc_0/Signs/Sign_0/Signature.xml", OfdBuilder::xml("Signature", "<ofd:SignedInfo/>"));
    QString folder;
    const auto ofd = open(writePackage(builder), &folder);
    ASSERT_TRUE(ofd);
    const ID_Table* table = ofd->getDocuments().first()->getIdTable();
    const struct
    {
        const char* name;
        int id;
        QString want;
    } kTests[] = {
        {"exact", 1, folder + "/Doc_0/Res/a.png"},
        {"folder and file in another case", 2, folder + "/Doc_0/RES/b.png"},
        {"two entries match: none", 3, folder + "/Doc_0/Res/c.png"},
        {"only ASCII letters fold", 4, folder + "/Doc_0/Res/é.png"},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const auto* media = dynamic_cast<const CT_MultiMedia*>(table->getItem(t.id));
        ASSERT_TRUE(media);
        EXPECT_EQ(media->getMediaFile().getPath(), t.want);
    }
    const Signatures* signatures = ofd->getSignatures().first();
    ASSERT_TRUE(signatures);
    // The entry keeps its location as written; because signature files need the exact name, the
    // Signature.xml is not read and the entry holds no signature.
    EXPECT_EQ(signatures->getEntries().first().baseLoc.getPath(), folder + "/Doc_0/Signs/Sign_0/signature.xml");
    EXPECT_FALSE(signatures->getEntries().first().signatures.value(0));
}

TEST_F(ModelTest, ConfinesLocationsToThePackage)
{
    OfdBuilder builder;
    builder.addDocument({page("<ofd:Layer ID=\"1\"/>")},
                        "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
    // Four ways to name a media file: climbing above the package root, an absolute path from the
    // root, a relative path that climbs back into Res, and a root path written without a leading
    // slash.
    builder.add("Doc_0/DocumentRes.xml",
                OfdBuilder::xml("Res", "<ofd:MultiMedias>"
                                       "<ofd:MultiMedia ID=\"1\"><ofd:MediaFile>../../../../etc/passwd</ofd:MediaFile></ofd:MultiMedia>"
                                       "<ofd:MultiMedia ID=\"2\"><ofd:MediaFile>/Doc_0/Res/a.png</ofd:MediaFile></ofd:MultiMedia>"
                                       "<ofd:MultiMedia ID=\"3\"><ofd:MediaFile>sub/../a.png</ofd:MediaFile></ofd:MultiMedia>"
                                       "<ofd:MultiMedia ID=\"4\"><ofd:MediaFile>Doc_0/Res/a.png</ofd:MediaFile></ofd:MultiMedia>"
                                       "</ofd:MultiMedias>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/a.png", "png");
    QString folder;
    const auto ofd = open(writePackage(builder), &folder);
    ASSERT_TRUE(ofd);
    const ID_Table* table = ofd->getDocuments().first()->getIdTable();
    const QString inside = folder + "/Doc_0/Res/a.png";
    // A location that escapes the package resolves to an empty path; the other three all reach the
    // same file inside it.
    const struct
    {
        const char* name;
        int id;
        QString want;
    } kTests[] = {
        {"escapes upwards", 1, QString()},
        {"absolute from the package root", 2, inside},
        {"relative to the resource folder", 3, inside},
        {"written from the root", 4, inside},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const auto* media = dynamic_cast<const CT_MultiMedia*>(table->getItem(t.id));
        ASSERT_TRUE(media);
        EXPECT_EQ(media->getMediaFile().getPath(), t.want);
    }
}

TEST_F(ModelTest, ReadsPageContentOnFirstUse)
{
    OfdBuilder builder;
    // The third page's content is malformed XML.
    builder.addDocument({page("<ofd:Layer ID=\"1\"/>"), page("<ofd:Layer ID=\"2\"/>"), page("<broken")});
    QString folder;
    const auto ofd = open(writePackage(builder), &folder);
    ASSERT_TRUE(ofd) << "a broken page does not stop the open";
    const QList<Page*> pages = ofd->getDocuments().first()->getPages();
    ASSERT_EQ(pages.size(), 3);
    // The file is deleted after the open, so page 2 can only lose its layers if the open did not
    // read them.
    ASSERT_TRUE(QFile::remove(folder + "/Doc_0/Pages/Page_1/Content.xml"));
    EXPECT_EQ(pages[0]->getLayers().size(), 1);
    EXPECT_TRUE(pages[0]->getError().isEmpty());
    EXPECT_TRUE(pages[1]->getLayers().isEmpty()) << "page 2 was read after its file went away";
    EXPECT_FALSE(pages[1]->getError().isEmpty());
    EXPECT_TRUE(pages[2]->getLayers().isEmpty());
    EXPECT_FALSE(pages[2]->getError().isEmpty());
    EXPECT_EQ(pages[0]->getArea(), nullptr) << "a page without Area takes the document's";
    EXPECT_EQ(ofd->getDocuments().first()->getPageArea().physicalBox, QRectF(0, 0, 210, 297));
}

// A page keeps its layers until it gives them back, reads them again from
// its file when asked next, and keeps its area whatever happens; a hold
// keeps the layers across a release without making the page keep them.
TEST_F(ModelTest, GivesPageContentBackAndReadsItAgain)
{
    OfdBuilder builder;
    builder.addDocument({page("<ofd:Layer ID=\"1\"><ofd:PathObject ID=\"2\" Boundary=\"0 0 10 10\"/></ofd:Layer>",
                              "<ofd:Area><ofd:PhysicalBox>0 0 10 20</ofd:PhysicalBox></ofd:Area>")});
    QString folder;
    const auto ofd = open(writePackage(builder), &folder);
    ASSERT_TRUE(ofd);
    const Page* shown = firstPage(*ofd);
    // The first getLayers call reads the file, and hasContent then turns true.
    EXPECT_FALSE(shown->hasContent()) << "read on first use only";
    ASSERT_EQ(shown->getLayers().size(), 1);
    EXPECT_TRUE(shown->hasContent());

    // After a release the area is still answered, and the next getLayers reads the layers from the
    // file afresh.
    shown->releaseContent();
    EXPECT_FALSE(shown->hasContent());
    ASSERT_TRUE(shown->getArea()) << "the area stays without the layers";
    EXPECT_EQ(shown->getArea()->physicalBox, QRectF(0, 0, 10, 20));
    EXPECT_FALSE(shown->hasContent()) << "the area is not read again";
    ASSERT_EQ(shown->getLayers().size(), 1);
    EXPECT_EQ(shown->getLayers().first()->getPathObject().size(), 1);

    // hold hands out shared ownership of the content. While it is held, a release drops only the
    // page's own reference, so hasContent stays true and pointers into the layers stay valid.
    std::shared_ptr<const PageContent> held = shown->hold();
    const CT_PageBlock* layer = shown->getLayers().first();
    shown->releaseContent();
    EXPECT_TRUE(shown->hasContent()) << "the hold keeps what the page gave back";
    EXPECT_EQ(layer->getPathObject().size(), 1);
    EXPECT_EQ(shown->getLayers().first(), layer) << "asked while held, the layers are the held ones";
    EXPECT_EQ(held->layers.size(), 1u);
    const std::weak_ptr<const PageContent> watch = held;
    // Resetting the last holder frees the content, because layers asked for during a hold do not
    // become the page's own.
    held.reset();
    EXPECT_TRUE(watch.expired()) << "a page asked while held does not keep its content";
    EXPECT_FALSE(shown->hasContent());

    // With the file removed, the next hold reads it again and finds nothing, while the area kept
    // from the first read is unchanged.
    ASSERT_TRUE(QFile::remove(folder + "/Doc_0/Pages/Page_0/Content.xml"));
    EXPECT_TRUE(shown->hold()->layers.empty()) << "read again from the package";
    EXPECT_EQ(shown->getArea()->physicalBox, QRectF(0, 0, 10, 20));
}

TEST_F(ModelTest, ReadsTextCodes)
{
    // The DeltaX array keeps raw tokens, g included, and the double space before 3 counts as one
    // separator. The second TextCode gives no X or Y.
    const auto ofd = openPage("<ofd:Layer ID=\"1\">"
                              "<ofd:TextObject ID=\"2\" Boundary=\"1 2 30 5\" Font=\"3\" Size=\"3.5\" CTM=\"0.5 0 0 0.5 0 0\""
                              " Weight=\"700\" Italic=\"true\" Fill=\"false\" Stroke=\"true\">"
                              "<ofd:TextCode X=\"1\" Y=\"4\" DeltaX=\"g 2 1.5  3\">你好世界</ofd:TextCode>"
                              "<ofd:TextCode DeltaY=\"4 4\">abc</ofd:TextCode>"
                              "</ofd:TextObject></ofd:Layer>");
    ASSERT_TRUE(ofd);
    const CT_Text* text = firstPage(*ofd)->getLayers().first()->getTextObject().value(0);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->boundary, QRectF(1, 2, 30, 5));
    EXPECT_EQ(text->font, 3);
    EXPECT_DOUBLE_EQ(text->size, 3.5);
    EXPECT_EQ(text->weight, 700);
    EXPECT_TRUE(text->italic);
    EXPECT_FALSE(text->fill);
    EXPECT_TRUE(text->stroke);
    EXPECT_FALSE(text->deltaXUnscaled);
    EXPECT_DOUBLE_EQ(text->getCtm().number(0), 0.5);
    const QList<TextCode> codes = text->getTextCodes();
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(codes[0].getText(), "你好世界");
    const ST_Array deltaX = codes[0].getDeltaX();
    EXPECT_EQ(deltaX.length(), 4);
    EXPECT_EQ(deltaX[0], "g");
    EXPECT_EQ(deltaX[3], "3");
    // An index past the end gives an empty string rather than failing.
    EXPECT_EQ(deltaX[9], "");
    EXPECT_DOUBLE_EQ(codes[1].x, 1) << "a code without X continues the previous one";
    // Y is carried over from the previous code as well.
    EXPECT_DOUBLE_EQ(codes[1].y, 4);
    EXPECT_EQ(codes[1].getDeltaY().length(), 2);
}

TEST_F(ModelTest, ArraysOfEveryLength)
{
    // kMaxAttributeLength / 4 entries of four characters each fill the attribute cap, more entries
    // than ST_Array keeps.
    const QString huge = QString("1.5 ").repeated(XmlElement::kMaxAttributeLength / 4);
    const struct
    {
        const char* name;
        QString text;
        int length;
        double last;
    } kTests[] = {
        {"empty", "", 0, 0},
        {"only spaces", " \t\n ", 0, 0},
        {"spaces around", "  1 -2.5\t3  ", 3, 3},
        {"not a number", "1 x", 2, 0},
        {"16 MiB of entries, cut at the cap", huge, ST_Array::kMaxEntries, 1.5},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        const ST_Array array(t.text);
        EXPECT_EQ(array.length(), t.length);
        EXPECT_EQ(array.isEmpty(), t.length == 0);
        // For the empty cases length - 1 is -1, so number(-1) must give 0; indexing at length or
        // at -1 gives an empty string.
        EXPECT_DOUBLE_EQ(array.number(t.length - 1), t.last);
        EXPECT_EQ(array[t.length], "");
        EXPECT_EQ(array[-1], "");
    }
}

TEST_F(ModelTest, ParsesUnprefixedDocuments)
{
    OfdBuilder builder;
    // The OFD namespace as the default namespace, with no ofd: prefix anywhere, must parse like
    // the prefixed form.
    const QByteArray ns = "xmlns=\"http://www.ofdspec.org/2016\"";
    builder.add("OFD.xml", "<?xml version=\"1.0\"?><OFD " + ns + " Version=\"1.0\"><DocBody>"
                           "<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></OFD>");
    builder.add("Doc_0/Document.xml", "<Document " + ns + "><CommonData><PageArea><PhysicalBox>0 0 100 50"
                                      "</PhysicalBox></PageArea></CommonData><Pages>"
                                      "<Page ID=\"4\" BaseLoc=\"P.xml\"/></Pages></Document>");
    builder.add("Doc_0/P.xml", "<Page " + ns + "><Area><PhysicalBox>0 0 10 20</PhysicalBox></Area><Content>"
                               "<Layer ID=\"5\"><PathObject ID=\"6\" Boundary=\"0 0 1 1\"/></Layer></Content></Page>");
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    EXPECT_EQ(ofd->version, "1.0");
    const Document* document = ofd->getDocuments().first();
    EXPECT_EQ(document->getPageArea().physicalBox, QRectF(0, 0, 100, 50));
    const Page* first = document->getPages().first();
    ASSERT_TRUE(first->getArea());
    EXPECT_EQ(first->getArea()->physicalBox, QRectF(0, 0, 10, 20));
    EXPECT_EQ(first->getLayers().first()->getPathObject().size(), 1);
}

TEST_F(ModelTest, ReadsSignatures)
{
    OfdBuilder builder;
    // The Signatures location starts with a slash, so it resolves from the package root.
    builder.addDocument({page("")}, QByteArray(), "<ofd:Signatures>/Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    builder.add("Doc_0/Signs/Signatures.xml",
                OfdBuilder::xml("Signatures", "<ofd:MaxSignId>2</ofd:MaxSignId>"
                                              "<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/Signature.xml\"/>"
                                              "<ofd:Signature ID=\"2\" Type=\"Sign\" BaseLoc=\"Sign_1/Missing.xml\"/>"));
    builder.add("Doc_0/Signs/Sign_0/Signature.xml",
                OfdBuilder::xml("Signature",
                                "<ofd:SignedInfo><ofd:Provider ProviderName=\"P\" Company=\"C\" Version=\"2\"/>"
                                "<ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod>"
                                "<ofd:SignatureDateTime>20240101120000Z</ofd:SignatureDateTime>"
                                "<ofd:References><ofd:Reference FileRef=\"/Doc_0/Document.xml\">"
                                "<ofd:CheckValue>AAAA</ofd:CheckValue></ofd:Reference></ofd:References>"
                                "<ofd:StampAnnot ID=\"s1\" PageRef=\"1000\" Boundary=\"10 20 30 40\" Clip=\"0 0 15 40\"/>"
                                "<ofd:StampAnnot ID=\"s2\" PageRef=\"1000\" Boundary=\"50 20 30 40\"/>"
                                "<ofd:Seal><ofd:BaseLoc>Seal.esl</ofd:BaseLoc></ofd:Seal></ofd:SignedInfo>"
                                "<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>"));
    QString folder;
    const auto ofd = open(writePackage(builder), &folder);
    ASSERT_TRUE(ofd);
    ASSERT_EQ(ofd->getSignatures().size(), 1);
    const Signatures* signatures = ofd->getSignatures().first();
    ASSERT_TRUE(signatures);
    EXPECT_EQ(signatures->maxSignId, "2");
    const QList<Signatures::Entry> entries = signatures->getEntries();
    ASSERT_EQ(entries.size(), 2);
    // The first entry has no Type, which reads as Seal.
    EXPECT_EQ(entries[0].type, "Seal");
    EXPECT_EQ(entries[1].type, "Sign");
    EXPECT_TRUE(entries[1].signatures.isEmpty()) << "an unreadable Signature.xml leaves the entry empty";
    ASSERT_EQ(entries[0].signatures.size(), 1);
    const Signature* signature = entries[0].signatures.first();
    EXPECT_EQ(signature->getSignedValue().getPath(), folder + "/Doc_0/Signs/Sign_0/SignedValue.dat");
    const CT_SignedInfo* info = signature->getSignedInfo();
    EXPECT_EQ(info->provider.providerName, "P");
    EXPECT_EQ(info->getSignatureMethod(), "1.2.156.10197.1.501");
    EXPECT_EQ(info->getSignatureDateTime(), "20240101120000Z");
    EXPECT_EQ(info->getReferences().getCheckMethod(), "MD5") << "absent CheckMethod means MD5";
    const QList<CT_Reference> refs = info->getReferences().getReferences();
    ASSERT_EQ(refs.size(), 1);
    // FileRef /Doc_0/Document.xml resolves from the package root.
    EXPECT_EQ(refs[0].getFileRef().getPath(), folder + "/Doc_0/Document.xml");
    EXPECT_EQ(refs[0].getCheckValue(), "AAAA");
    // getStampAnnot gives the first of the two stamp annotations.
    ASSERT_TRUE(info->getStampAnnot());
    EXPECT_EQ(info->getStampAnnot()->id, "s1");
    EXPECT_EQ(info->getStampAnnot()->boundary, QRectF(10, 20, 30, 40));
    EXPECT_EQ(info->getStampAnnot()->clip, QRectF(0, 0, 15, 40));
    // The second stamp has no Clip, so its clip is a null rectangle.
    EXPECT_TRUE(info->getStampAnnots().at(1).clip.isNull());
    EXPECT_EQ(ofd->getDocuments().first()->getPageIndex(info->getStampAnnot()->pageRef), 0);
    // The seal's BaseLoc, like the SignedValue, resolves against the folder of the Signature.xml,
    // Sign_0.
    EXPECT_EQ(info->seal.getPath(), folder + "/Doc_0/Signs/Sign_0/Seal.esl");
}

// 10,001 entries, every one naming the same Signature.xml but the last kept:
// the file is read once and shared, the entry beyond the limit only counted.
TEST_F(ModelTest, KeepsAtMostTheSignatureLimitAndReadsEachSignatureXmlOnce)
{
    // Entries 0 through kMaxEntries - 1 name Sign_0, so the last kept entry has the ID kMaxEntries
    // - 1.
    QByteArray list = "<ofd:MaxSignId>1</ofd:MaxSignId>";
    for (int i = 0; i < Signatures::kMaxEntries; ++i)
        list += "<ofd:Signature ID=\"" + QByteArray::number(i) + "\" BaseLoc=\"Sign_0/Signature.xml\"/>";
    // This extra entry lies past the limit, so it is only counted in omitted and its Sign_1 file
    // is never read.
    list += "<ofd:Signature ID=\"last\" BaseLoc=\"Sign_1/Signature.xml\"/>";
    OfdBuilder builder;
    builder.addDocument({page("")}, QByteArray(), "<ofd:Signatures>/Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    builder.add("Doc_0/Signs/Signatures.xml", OfdBuilder::xml("Signatures", list));
    const QByteArray signature = OfdBuilder::xml("Signature", "<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>");
    builder.add("Doc_0/Signs/Sign_0/Signature.xml", signature);
    builder.add("Doc_0/Signs/Sign_1/Signature.xml", signature);
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    const Signatures* signatures = ofd->getSignatures().first();
    ASSERT_TRUE(signatures);
    EXPECT_EQ(signatures->omitted, 1);
    ASSERT_EQ(signatures->entries.size(), Signatures::kMaxEntries);
    ASSERT_EQ(signatures->entries.first().signatures.size(), 1);
    EXPECT_EQ(signatures->entries.last().id, QString::number(Signatures::kMaxEntries - 1));
    // Equal lists here mean every kept entry shares the same parsed Signature object.
    EXPECT_EQ(signatures->entries.last().signatures, signatures->entries.first().signatures);
}

// Read later, the signature list has its entries and no Signature.xml yet;
// reading them then gives each entry what reading them at once gives.
TEST_F(ModelTest, ReadsSignatureFilesLater)
{
    OfdBuilder builder;
    builder.addDocument({page("")}, QByteArray(), "<ofd:Signatures>/Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    builder.add("Doc_0/Signs/Signatures.xml",
                OfdBuilder::xml("Signatures", "<ofd:MaxSignId>3</ofd:MaxSignId>"
                                              "<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/Signature.xml\"/>"
                                              "<ofd:Signature ID=\"2\" BaseLoc=\"Sign_1/Missing.xml\"/>"
                                              "<ofd:Signature ID=\"3\" BaseLoc=\"Sign_0/Signature.xml\"/>"));
    builder.add("Doc_0/Signs/Sign_0/Signature.xml",
                OfdBuilder::xml("Signature", "<ofd:SignedInfo><ofd:StampAnnot ID=\"s1\" PageRef=\"1000\" "
                                             "Boundary=\"10 20 30 40\"/></ofd:SignedInfo>"
                                             "<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>"));
    const QString package = writePackage(builder);
    QString folder;
    // Later parses Signatures.xml but leaves every entry's signature list empty.
    const auto later = open(package, &folder, OFDParser::SignatureFiles::Later);
    ASSERT_TRUE(later);
    Signatures* signatures = later->getSignatures().first();
    ASSERT_TRUE(signatures);
    EXPECT_EQ(signatures->maxSignId, "3");
    ASSERT_EQ(signatures->entries.size(), 3);
    for (const Signatures::Entry& entry : signatures->entries)
        EXPECT_TRUE(entry.signatures.isEmpty()) << entry.id.toStdString();
    // readSignatureFiles fills the entries in place, resolving locations against the folder passed
    // in.
    OFDParser::readSignatureFiles(signatures, folder);
    // A second, eager open gives the reference result. It unpacks into its own folder, so only IDs
    // and counts are compared with it, and paths are checked against the first folder.
    const auto now = open(package);
    const QList<Signatures::Entry> want = now->getSignatures().first()->getEntries();
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const Signatures::Entry& got = signatures->entries.at(i);
        EXPECT_EQ(got.id, want.at(i).id);
        ASSERT_EQ(got.signatures.size(), want.at(i).signatures.size());
        if (got.signatures.isEmpty())
            continue;
        EXPECT_EQ(got.signatures.first()->getSignedValue().getPath(), folder + "/Doc_0/Signs/Sign_0/SignedValue.dat");
        EXPECT_EQ(got.signatures.first()->getSignedInfo()->getStampAnnot()->boundary, QRectF(10, 20, 30, 40));
    }
    EXPECT_TRUE(signatures->entries.at(1).signatures.isEmpty());
    EXPECT_EQ(signatures->entries.at(2).signatures, signatures->entries.at(0).signatures) << "one file, read once";
}

TEST_F(ModelTest, ReadsPagesFromTwoThreadsAtOnce)
{
    // Forty pages, each with its own PageRes holding one font with a distinct ID, so each page's
    // first read adds one ID to the document's table.
    QList<QByteArray> pages;
    for (int i = 0; i < 40; ++i)
        pages.append(page("<ofd:Layer ID=\"1\"><ofd:PathObject ID=\"2\" Boundary=\"0 0 1 1\"/></ofd:Layer>",
                          "<ofd:PageRes>/Doc_0/Res" + QByteArray::number(i) + ".xml</ofd:PageRes>"));
    OfdBuilder builder;
    builder.addDocument(pages);
    for (int i = 0; i < 40; ++i)
        builder.add("Doc_0/Res" + QByteArray::number(i) + ".xml",
                    OfdBuilder::xml("Res", "<ofd:Fonts><ofd:Font ID=\"" + QByteArray::number(100 + i) + "\"/></ofd:Fonts>"));
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    const Document* document = ofd->getDocuments().first();
    auto readAll = [document](int* paths) {
        for (const Page* page : document->getPages())
            *paths += page->getLayers().first()->getPathObject().size();
    };
    int first = 0;
    int second = 0;
    // Both threads ask every page for its layers at the same time and must each count 40 paths.
    std::thread other(readAll, &second);
    readAll(&first);
    other.join();
    EXPECT_EQ(first, 40);
    EXPECT_EQ(second, 40);
    // Exactly 40 IDs show that no page's resources were added twice or lost.
    EXPECT_EQ(document->getIdTable()->size(), 40);
}

TEST_F(ModelTest, TakesDefaultsForMalformedNumbers)
{
    // Every value here is malformed: a non-numeric ID, one beyond 32 bits, an infinite or
    // three-number boundary, an overflowing line width, non-numeric alpha, stroke and weight, and
    // NaN in the CTM and size.
    const auto ofd = openPage("<ofd:Layer ID=\"x\">"
                              "<ofd:PathObject ID=\"99999999999\" Boundary=\"0 0 inf 1\" LineWidth=\"1e999\""
                              " Alpha=\"half\" Stroke=\"maybe\" CTM=\"nan 0 0 1 0 0\"/>"
                              "<ofd:TextObject ID=\"2\" Boundary=\"1 2 3\" Size=\"nan\" Weight=\"bold\"/>"
                              "</ofd:Layer>");
    ASSERT_TRUE(ofd);
    const CT_PageBlock* layer = firstPage(*ofd)->getLayers().first();
    EXPECT_EQ(layer->id, 0);
    const CT_Path* path = layer->getPathObject().value(0);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->id, 0) << "IDs are 32-bit";
    EXPECT_TRUE(path->boundary.isNull());
    EXPECT_DOUBLE_EQ(path->lineWidth, 0.353);
    EXPECT_EQ(path->alpha, 255);
    EXPECT_TRUE(path->stroke);
    // The NaN first entry of the CTM reads as 0.
    EXPECT_EQ(path->getCtm().number(0), 0);
    const CT_Text* text = layer->getTextObject().value(0);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->boundary.isNull());
    EXPECT_EQ(text->size, 0);
    EXPECT_EQ(text->weight, 400);
}

// Clips, shadings (also a draw parameter's) and composite units, whose
// objects find the draw parameters of their file whatever the order.
TEST_F(ModelTest, ReadsClipsShadingsAndCompositeUnits)
{
    const QByteArray segments = "<ofd:Segment Position=\"0.25\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
                                "<ofd:Segment><ofd:Color Value=\"0 0 255\"/></ofd:Segment>";
    OfdBuilder builder;
    // Extend 2 reads as ExtendEnd; StartRadius is absent and reads as 0.
    builder.addDocument(
        {page("<ofd:Layer ID=\"10\">"
              "<ofd:PathObject ID=\"11\" Boundary=\"0 0 9 9\"><ofd:FillColor><ofd:RadialShd StartPoint=\"1 2\""
              " EndPoint=\"3 4\" EndRadius=\"5\" Extend=\"2\" MapType=\"Reflect\" MapUnit=\"3\">"
              + segments
              + "</ofd:RadialShd></ofd:FillColor><ofd:StrokeColor><ofd:AxialShd StartPoint=\"1 2\">" + segments
              + "</ofd:AxialShd></ofd:StrokeColor><ofd:Clips TransFlag=\"true\"><ofd:Clip>"
                "<ofd:Area CTM=\"1 0 0 1 2 3\"><ofd:Path Boundary=\"1 1 2 2\"><ofd:AbbreviatedData>M 0 0 L 1 1"
                "</ofd:AbbreviatedData></ofd:Path></ofd:Area><ofd:Area><ofd:Text Boundary=\"0 0 5 5\" Size=\"3\">"
                "<ofd:TextCode X=\"0\" Y=\"3\">A</ofd:TextCode></ofd:Text></ofd:Area></ofd:Clip>"
                "<ofd:Clip><ofd:Area/></ofd:Clip></ofd:Clips></ofd:PathObject>"
                "<ofd:PathObject ID=\"12\" Boundary=\"0 0 1 1\" DrawParam=\"4\"/>"
                "<ofd:CompositeObject ID=\"13\" Boundary=\"0 0 5 5\" ResourceID=\"6\"/></ofd:Layer>")},
        "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
    builder.add("Doc_0/DocumentRes.xml",
                OfdBuilder::xml("Res", "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"6\" Width=\"7\""
                                       " Height=\"8\"><ofd:Content><ofd:PathObject ID=\"7\" Boundary=\"0 0 1 1\""
                                       " DrawParam=\"4\"/></ofd:Content></ofd:CompositeGraphicUnit>"
                                       "</ofd:CompositeGraphicUnits><ofd:DrawParams><ofd:DrawParam ID=\"4\""
                                       " LineWidth=\"2\"><ofd:FillColor><ofd:GouraudShd><ofd:Point X=\"0\" Y=\"0\">"
                                       "<ofd:Color Value=\"1 2 3\"/></ofd:Point><ofd:Point X=\"1\" Y=\"0\"/>"
                                       "</ofd:GouraudShd></ofd:FillColor></ofd:DrawParam></ofd:DrawParams>"));
    const auto ofd = openBuilt(builder);
    ASSERT_TRUE(ofd);
    const CT_PageBlock* layer = firstPage(*ofd)->getLayers().first();
    const QList<const CT_Path*> paths = layer->getPathObject();
    ASSERT_EQ(paths.size(), 2);

    const CT_Shading* radial = paths[0]->getFillColor()->shading.get();
    ASSERT_TRUE(radial);
    EXPECT_EQ(radial->kind, CT_Shading::Radial);
    EXPECT_TRUE(radial->error.isEmpty()) << radial->error.toStdString();
    EXPECT_EQ(radial->startPoint, QPointF(1, 2));
    EXPECT_EQ(radial->endPoint, QPointF(3, 4));
    EXPECT_DOUBLE_EQ(radial->startRadius, 0);
    EXPECT_DOUBLE_EQ(radial->endRadius, 5);
    EXPECT_EQ(radial->extend, CT_Shading::ExtendEnd);
    EXPECT_EQ(radial->mapType, CT_Shading::Reflect);
    EXPECT_DOUBLE_EQ(radial->mapUnit, 3);
    ASSERT_EQ(radial->segments.size(), 2);
    // The second segment has no Position, and it reads as false.
    EXPECT_EQ(radial->segments[0].position, 0.25);
    EXPECT_FALSE(radial->segments[1].position);
    EXPECT_EQ(radial->segments[1].color.getValue()[2], "255");
    EXPECT_FALSE(paths[0]->getStrokeColor()->shading->error.isEmpty()) << "an AxialShd without EndPoint";

    // TransFlag true sets clipsTransformed. The first Clip holds a path area with its own CTM and
    // a text area; the second holds an empty Area, kept with an error rather than dropped.
    const QList<CT_Clip> clips = paths[0]->getClips();
    EXPECT_TRUE(paths[0]->clipsTransformed);
    ASSERT_EQ(clips.size(), 2);
    ASSERT_EQ(clips[0].getAreas().size(), 2);
    const CT_Clip::Area pathArea = clips[0].getAreas()[0];
    ASSERT_TRUE(pathArea.path);
    EXPECT_EQ(*pathArea.path->getAbbreviatedData(), "M 0 0 L 1 1");
    EXPECT_EQ(pathArea.path->boundary, QRectF(1, 1, 2, 2));
    // Entry 5 of the area's CTM is the y translation, 3.
    EXPECT_EQ(pathArea.ctm.number(5), 3);
    ASSERT_TRUE(clips[0].getAreas()[1].text);
    EXPECT_EQ(clips[0].getAreas()[1].text->getTextCodes().first().getText(), "A");
    ASSERT_EQ(clips[1].getAreas().size(), 1);
    EXPECT_FALSE(clips[1].getAreas()[0].error.isEmpty()) << "an Area without Path or Text";

    // Path 12 has no fill of its own and inherits the Gouraud shading of DrawParam 4; of its two
    // points, only the one with a Color becomes a segment.
    const CT_Shading* gouraud = paths[1]->getFillColor()->shading.get();
    ASSERT_TRUE(gouraud) << "a draw parameter's shading is inherited";
    EXPECT_EQ(gouraud->kind, CT_Shading::Gouraud);
    ASSERT_EQ(gouraud->segments.size(), 1) << "a Point without Color has no colour to give";

    // The composite object refers to unit 6 in DocumentRes, whose own path uses DrawParam 4 from
    // the same file, where that parameter is declared after the unit.
    const QList<CT_PageBlock::Object> objects = layer->getObjects();
    ASSERT_EQ(objects.size(), 3);
    ASSERT_EQ(objects[2].kind, CT_PageBlock::Object::Composite);
    EXPECT_EQ(objects[2].composite->resourceID, 6);
    const auto* unit = dynamic_cast<const CT_VectorG*>(ofd->getDocuments().first()->getIdTable()->getItem(6));
    ASSERT_TRUE(unit);
    EXPECT_DOUBLE_EQ(unit->width, 7);
    EXPECT_DOUBLE_EQ(unit->height, 8);
    ASSERT_TRUE(unit->getContent());
    const QList<const CT_Path*> unitPaths = unit->getContent()->getPathObject();
    ASSERT_EQ(unitPaths.size(), 1);
    EXPECT_DOUBLE_EQ(unitPaths[0]->lineWidth, 2) << "the unit's object finds the draw parameter read after it";
}
