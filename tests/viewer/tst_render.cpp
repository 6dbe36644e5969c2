/*
 * Builds small OFD packages in memory, renders them and checks the rendered pixels; some tests
 * also render files from a corpus folder. The helpers in the anonymous namespace assemble page XML
 * through OfdBuilder and write it with PackageFolder. Each test then loads it with loadPackage,
 * hands a page's records to an RdDocScene and renders an A4 image of 794 x 1123 pixels. The tests
 * read single pixels at millimetre positions converted by UnitTool::mmToPixel, or count the pixels
 * in a rectangle that match a colour predicate. The JBIG2 tests call RdJbig2Image::decode
 * directly, without a page, and the corpus tests start with NIMBRA_QTEST_NEEDS_CORPUS and read
 * under NIMBRA_CORPUS_DIR.
 */
#include "CorpusGuard.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdEmbeddedFont.h"
#include "RdJbig2Image.h"
#include "RdPageItem.h"
#include "TestPictures.h"
#include "UnitTool.h"
#include "ViewerTestSupport.h"

#include "CT_SealData.h"

#include <QApplication>
#include <QFile>
#include <QImage>

namespace {

// Builds the XML of one PathObject from its ID, its Boundary string, further attributes pasted in
// as given, and its inner elements; an empty attributes string leaves only a space before the
// closing bracket.
QByteArray pathObject(int id, const QByteArray& boundary, const QByteArray& attributes, const QByteArray& inner)
{
    // The boundary places the object on the page in millimetres, and the path data inside is in
    // the object's own space, whose origin the tests find at the boundary's top left corner.
    return "<ofd:PathObject ID=\"" + QByteArray::number(id) + "\" Boundary=\"" + boundary + "\" " + attributes + ">"
        + inner + "</ofd:PathObject>";
}

// An A4 page (794 x 1123 pixels) with one object of each kind at known places.
OfdBuilder testPage()
{
    // The closed 50 x 30 rectangle path ("C" closes it) shared by objects 10, 12 and 13.
    const QByteArray box = "<ofd:AbbreviatedData>M 0 0 L 50 0 L 50 30 L 0 30 C</ofd:AbbreviatedData>";
    // Objects that renderedPage samples: 10 a blue fill over 20..70 x 20..50 mm, 11 a 1 mm red
    // line at 100.5 mm, 12 neither filled nor stroked at 120..170 mm, 13 red at Alpha 128 over
    // 60..90 mm, 14 a 10 mm green square moved by its CTM to 120, 60 mm, and 15 four glyphs of
    // font 2 on a baseline at 140 + 10 = 150 mm.
    const QByteArray content =
        pathObject(10, "20 20 50 30", "Fill=\"true\" Stroke=\"false\"",
                   "<ofd:FillColor Value=\"0 0 255\"/>" + box)
        + pathObject(11, "20 100 100 1", "LineWidth=\"1\"",
                     "<ofd:StrokeColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0.5 L 100 0.5</ofd:AbbreviatedData>")
        + pathObject(12, "120 20 50 30", "Fill=\"false\" Stroke=\"false\"", box)
        + pathObject(13, "20 60 50 30", "Fill=\"true\" Stroke=\"false\" Alpha=\"128\"",
                     "<ofd:FillColor Value=\"255 0 0\"/>" + box)
        + pathObject(14, "0 0 10 10", "Fill=\"true\" Stroke=\"false\" CTM=\"1 0 0 1 120 60\"",
                     "<ofd:FillColor Value=\"0 128 0\"/><ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 L 0 10 C"
                     "</ofd:AbbreviatedData>")
        + "<ofd:TextObject ID=\"15\" Boundary=\"20 140 150 15\" Font=\"2\" Size=\"10\">"
          "<ofd:TextCode X=\"0\" Y=\"10\">电子印章</ofd:TextCode></ofd:TextObject>";
    // The page refers to template 5, and the document entry registers both that template and
    // PublicRes.xml, so the rendered page also shows the template's green line at 250.5 mm.
    OfdBuilder builder;
    builder.addDocument({pageXml(content, "<ofd:Template TemplateID=\"5\"/>")},
                        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                        "<ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>");
    // Font 2 is looked up by the name WenQuanYi Micro Hei, so the text checks need that family
    // installed on the system.
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\""
                                " FamilyName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    // The template's content is written at the path its BaseLoc names, relative to the document
    // folder Doc_0.
    builder.add("Doc_0/Tpls/Tpl_0/Content.xml",
                pageXml(pathObject(20, "10 250 190 1", "LineWidth=\"1\"",
                                   "<ofd:StrokeColor Value=\"0 160 0\"/>"
                                   "<ofd:AbbreviatedData>M 0 0.5 L 190 0.5</ofd:AbbreviatedData>")));
    return builder;
}

// Counts the pixels of area, edges included, whose colour satisfies match. QRect's right and
// bottom are the last column and row inside, so a 40 x 40 rect visits 1,600 pixels and an empty
// rect visits none.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& match)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

// Compares red, green and blue separately and ignores alpha. With the default tolerance of 12,
// (255, 127, 127) matches (255, 128, 128) but not (255, 110, 110).
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// ---- Clips, shadings and composite objects ----

// A blue square filling its boundary "20 20 40 40", with Clips.
QByteArray clippedSquare(const QByteArray& clips, const QByteArray& attributes = QByteArray())
{
    // Object 30's path fills its whole boundary, so any white inside 20..60 mm comes from the
    // clips appended after the path data; attributes can add a CTM, Alpha or TransFlag-related
    // settings.
    return pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\" " + attributes,
                      "<ofd:FillColor Value=\"0 0 255\"/><ofd:AbbreviatedData>M 0 0 L 40 0 L 40 40 L 0 40 C"
                      "</ofd:AbbreviatedData>" + clips);
}

QByteArray clipArea(const QByteArray& boundary, const QByteArray& data, const QByteArray& areaAttributes = QByteArray())
{
    // Wraps one clip Path in an Area element. areaAttributes go on the Area itself (for example
    // its own CTM), and boundary sets where the path's origin lies in the object's space.
    return "<ofd:Area " + areaAttributes + "><ofd:Path Boundary=\"" + boundary + "\"><ofd:AbbreviatedData>" + data
        + "</ofd:AbbreviatedData></ofd:Path></ofd:Area>";
}

// A filled rectangle painted by a shading from red to blue.
QByteArray shadedRect(const QByteArray& boundary, const QByteArray& shading, const QByteArray& attributes)
{
    // Red at Position 0 and blue at Position 1, so the colours sampled near the start and end
    // points show which way the shading runs.
    const QByteArray segments = "<ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
                                "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment>";
    // The shading's element name (AxialShd or RadialShd) and its attributes are spliced into
    // FillColor; the path always spans 60 x 60 mm of object space, whatever boundary the row
    // gives.
    return pathObject(31, boundary, "Fill=\"true\" Stroke=\"false\"",
                      "<ofd:FillColor><ofd:" + shading + " " + attributes + ">" + segments + "</ofd:" + shading
                          + "></ofd:FillColor><ofd:AbbreviatedData>M 0 0 L 60 0 L 60 60 L 0 60 C</ofd:AbbreviatedData>");
}

// A page of the content whose resources hold a font (ID 2), a red picture (ID 40), a unit
// drawing it over 100 x 100 (ID 41) and a unit that draws a 2 mm square and
// itself 1 mm further right (ID 42).
OfdBuilder featurePage(const QByteArray& content)
{
    // The page content is the caller's. The resources go into PublicRes.xml with BaseLoc Res, so
    // the picture's MediaFile red.png has to be written at Doc_0/Res/.
    OfdBuilder builder;
    builder.addDocument({pageXml(content)}, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    // Unit 41's ImageObject uses CTM 100 0 0 100 to stretch the unit-square image over 100 x 100.
    // Unit 42 holds a CompositeObject of itself moved 1 mm right, so drawing it nests until a
    // depth bound stops it. DrawParam 46 gives a 1 mm red stroke dashed 3 on and 3 off. DrawParam
    // 47 gives a fill pattern of 10 mm cells with a red 5 mm square.
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\""
                                " FamilyName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>"
                                "<ofd:MultiMedias><ofd:MultiMedia ID=\"40\" Type=\"Image\">"
                                "<ofd:MediaFile>red.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>"
                                "<ofd:CompositeGraphicUnits>"
                                "<ofd:CompositeGraphicUnit ID=\"41\" Width=\"100\" Height=\"100\"><ofd:Content>"
                                "<ofd:ImageObject ID=\"43\" Boundary=\"0 0 100 100\" CTM=\"100 0 0 100 0 0\""
                                " ResourceID=\"40\"/></ofd:Content></ofd:CompositeGraphicUnit>"
                                "<ofd:CompositeGraphicUnit ID=\"42\" Width=\"2\" Height=\"2\"><ofd:Content>"
                                + pathObject(44, "0 0 2 2", "Fill=\"true\" Stroke=\"false\"",
                                             "<ofd:FillColor Value=\"0 0 255\"/>"
                                             "<ofd:AbbreviatedData>M 0 0 L 2 0 L 2 2 L 0 2 C</ofd:AbbreviatedData>")
                                + "<ofd:CompositeObject ID=\"45\" Boundary=\"0 0 2 2\" CTM=\"1 0 0 1 1 0\""
                                  " ResourceID=\"42\"/></ofd:Content></ofd:CompositeGraphicUnit>"
                                "</ofd:CompositeGraphicUnits>"
                                "<ofd:DrawParams><ofd:DrawParam ID=\"46\" LineWidth=\"1\" DashPattern=\"3 3\">"
                                "<ofd:StrokeColor Value=\"255 0 0\"/></ofd:DrawParam>"
                                "<ofd:DrawParam ID=\"47\"><ofd:FillColor><ofd:Pattern Width=\"10\" Height=\"10\">"
                                "<ofd:CellContent>"
                                + pathObject(48, "0 0 5 5", "Fill=\"true\" Stroke=\"false\"",
                                             "<ofd:FillColor Value=\"255 0 0\"/>"
                                             "<ofd:AbbreviatedData>M 0 0 L 5 0 L 5 5 L 0 5 C</ofd:AbbreviatedData>")
                                + "</ofd:CellContent></ofd:Pattern></ofd:FillColor></ofd:DrawParam></ofd:DrawParams>",
                                "BaseLoc=\"Res\""));
    // The picture is 20 x 20 pixels; unit 41 stretches it over its 100 x 100 units whatever its
    // pixel size.
    builder.add("Doc_0/Res/red.png", TestPictures::png(QSize(20, 20)));
    return builder;
}

// Converts each axis of a point in millimetres to pixels of the rendered page; at 794 pixels for
// 210 mm (about 3.78 per mm), 50 mm lands near pixel 189.
QPoint pixelAt(const QPointF& mm)
{
    return QPoint(UnitTool::mmToPixel(mm.x()), UnitTool::mmToPixel(mm.y()));
}

// ---- end of clips, shadings and composite objects ----

// ---- Page annotations, JBIG2 images and part names ----

const QByteArray kBlueSquare = pathObject(10, "20 20 50 30", "Fill=\"true\" Stroke=\"false\"",
                                          "<ofd:FillColor Value=\"0 0 255\"/>"
                                          "<ofd:AbbreviatedData>M 0 0 L 50 0 L 50 30 L 0 30 C</ofd:AbbreviatedData>");

// A page with a blue square (20 20 50 30 mm) under a red annotation of
// Type "Stamp" at 30 25 20 10 mm. The document at docRoot names the list
// Doc_0/Annots/Annotations.xml, whose page names fileLoc.
OfdBuilder annotatedPage(const QByteArray& docRoot, const QByteArray& annotAttributes, const QByteArray& fileLoc)
{
    // Builds the usual single-page document, then writes OFD.xml and the Document file at docRoot,
    // so the DocRoot can name any path while the annotation files stay under Doc_0/Annots.
    OfdBuilder builder;
    builder.addDocument({pageXml(kBlueSquare)});
    builder.add("OFD.xml", OfdBuilder::xml("OFD",
                                           "<ofd:DocBody><ofd:DocInfo><ofd:DocID>0</ofd:DocID></ofd:DocInfo>"
                                           "<ofd:DocRoot>" + docRoot + "</ofd:DocRoot></ofd:DocBody>",
                                           "Version=\"1.0\" DocType=\"OFD\""));
    builder.add(docRoot, OfdBuilder::xml("Document",
                                         "<ofd:CommonData><ofd:MaxUnitID>999</ofd:MaxUnitID><ofd:PageArea>"
                                         "<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea></ofd:CommonData>"
                                         "<ofd:Pages><ofd:Page ID=\"1000\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"
                                         "</ofd:Pages><ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>"));
    // The list maps page ID 1000 to fileLoc, resolved against Doc_0/Annots/. Only
    // Page_0/Annotation.xml is written, so any other fileLoc names an entry that is not in the
    // package.
    builder.add("Doc_0/Annots/Annotations.xml",
                OfdBuilder::xml("Annotations", "<ofd:Page PageID=\"1000\"><ofd:FileLoc>" + fileLoc
                                                   + "</ofd:FileLoc></ofd:Page>"));
    // The Appearance boundary moves the annotation's object space to 30, 25 mm, so object 21's
    // rectangle at 0 0 20 10 shows at 30..50 x 25..35 mm over the blue square. annotAttributes
    // carries Visible or Print.
    builder.add("Doc_0/Annots/Page_0/Annotation.xml",
                OfdBuilder::xml("PageAnnot",
                                "<ofd:Annot ID=\"20\" Type=\"Stamp\" " + annotAttributes
                                    + "><ofd:Appearance Boundary=\"30 25 20 10\">"
                                    + pathObject(21, "0 0 20 10", "Fill=\"true\" Stroke=\"false\"",
                                                 "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>"
                                                 "M 0 0 L 20 0 L 20 10 L 0 10 C</ofd:AbbreviatedData>")
                                    + "</ofd:Appearance></ofd:Annot>"));
    return builder;
}

// Loads the package, hands page 0's records to a fresh scene and renders it for purpose. A package
// that gives no pages returns a null QImage, which the callers reject with isNull.
QImage renderFirstPage(const OfdBuilder& builder, RdDocScene::RenderFor purpose = RdDocScene::RenderFor::Screen)
{
    PackageFolder folder;
    auto result = loadPackage(folder.write(builder));
    if (result->pages.isEmpty())
        return QImage();
    RdDocScene scene;
    // The page size from the load result and the records taken for page 0 together make the
    // scene's only page, index 0.
    scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
    return scene.renderPage(0, purpose);
}

// A page drawing template 5 (a green line at 250 mm), named templateLoc,
// from a package holding it at each of entries.
OfdBuilder templatePage(const QByteArray& templateLoc, const QList<QByteArray>& entries)
{
    // The page holds nothing but its Template reference, so green at 250 mm can only come from the
    // template. If templateLoc resolves to no entry, the page stays white.
    OfdBuilder builder;
    builder.addDocument({pageXml(QByteArray(), "<ofd:Template TemplateID=\"5\"/>")},
                        "<ofd:TemplatePage ID=\"5\" BaseLoc=\"" + templateLoc + "\"/>");
    // Every entry gets the same green line, so a row with two entries shows whether a name is
    // chosen at all, not which one.
    for (const QByteArray& entry : entries) {
        builder.add(entry, pageXml(pathObject(20, "10 250 190 1", "LineWidth=\"1\"",
                                              "<ofd:StrokeColor Value=\"0 160 0\"/>"
                                              "<ofd:AbbreviatedData>M 0 0.5 L 190 0.5</ofd:AbbreviatedData>")));
    }
    return builder;
}

// ---- end of annotations, JBIG2 images and part names ----

// ---- Text: embedded fonts, CGTransform, hexadecimal colours, HScale, short DeltaX ----

const char kMicroHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Reads the installed WenQuanYi Micro Hei collection. If it cannot be opened the result is empty,
// and the fonts embedded from it then hold no data.
QByteArray fontFileBytes()
{
    QFile file(QString::fromLatin1(kMicroHei));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray textObject(int id, const QByteArray& boundary, int font, const QByteArray& attributes,
                      const QByteArray& inner)
{
    // Like pathObject but for a TextObject that uses font resource ID font; attributes usually
    // carry Size in millimetres.
    return "<ofd:TextObject ID=\"" + QByteArray::number(id) + "\" Boundary=\"" + boundary + "\" Font=\""
        + QByteArray::number(font) + "\" " + attributes + ">" + inner + "</ofd:TextObject>";
}

QByteArray cgTransform(uint glyph)
{
    // Maps the one character at code position 0 to the single glyph index glyph, so the font
    // file's glyph is drawn by index whatever character the TextCode holds.
    return "<ofd:CGTransform CodePosition=\"0\" CodeCount=\"1\" GlyphCount=\"1\"><ofd:Glyphs>"
        + QByteArray::number(glyph) + "</ofd:Glyphs></ofd:CGTransform>";
}

// Font 2 is the system's WenQuanYi Micro Hei by name; font 3 embeds its
// file, font 4 the file's first 2 KiB under the same name, font 5 a file
// the package lacks.
OfdBuilder textFeaturesPage(uint glyphOfDian)
{
    // Objects 30 and 33 carry the character 一, but their CGTransform replaces it by a glyph index.
    // Object 30 therefore draws 电, and object 33, with the index 999999 past the font's end, is
    // expected to draw nothing.
    const QByteArray yi = "<ofd:TextCode X=\"0\" Y=\"10\">一</ofd:TextCode>";
    // Objects 30 (embedded font 3, baseline 30 mm) and 31 (installed font 2, baseline 55.4 mm) are
    // 25.4 mm apart, one inch, which is about the 96 pixels embeddedGlyphByIndex compares; objects
    // 37 and 38 are one inch apart in the same way for the HScale test. Object 32 uses a colour in
    // hexadecimal, 36 a single DeltaX for six characters, 34 a truncated font and 39 a font file
    // the package does not hold.
    const QByteArray content =
        textObject(30, "20 20 40 15", 3, "Size=\"10\"", yi + cgTransform(glyphOfDian))
        + textObject(31, "20 45.4 40 15", 2, "Size=\"10\"", "<ofd:TextCode X=\"0\" Y=\"10\">电</ofd:TextCode>")
        + pathObject(32, "120 20 20 20", "Fill=\"true\" Stroke=\"false\"",
                     "<ofd:FillColor Value=\"#ff #0 #0\"/>"
                     "<ofd:AbbreviatedData>M 0 0 L 20 0 L 20 20 L 0 20 C</ofd:AbbreviatedData>")
        + textObject(33, "20 70 40 15", 3, "Size=\"10\"", yi + cgTransform(999999))
        + textObject(34, "20 90 40 15", 4, "Size=\"10\"", "<ofd:TextCode X=\"0\" Y=\"10\">电子</ofd:TextCode>")
        + pathObject(35, "120 90 10 10", "Fill=\"true\" Stroke=\"false\"",
                     "<ofd:FillColor Value=\"0 0 0\"/>"
                     "<ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 L 0 10 C</ofd:AbbreviatedData>")
        + textObject(36, "20 110 60 10", 2, "Size=\"4\"", "<ofd:TextCode X=\"0\" Y=\"5\" DeltaX=\"2\">100.00</ofd:TextCode>")
        + textObject(37, "20 130 60 15", 2, "Size=\"10\" HScale=\"0.5\"",
                     "<ofd:TextCode X=\"0\" Y=\"10\">电子印章</ofd:TextCode>")
        + textObject(38, "20 155.4 60 15", 2, "Size=\"10\"", "<ofd:TextCode X=\"0\" Y=\"10\">电子印章</ofd:TextCode>")
        + textObject(39, "20 175 40 15", 5, "Size=\"10\"", "<ofd:TextCode X=\"0\" Y=\"10\">电子</ofd:TextCode>");
    // Font 3 is named NoSuchFont, so only its embedded file can supply glyphs. Font 4 shares the
    // installed font's name but embeds only the file's first 2,048 bytes. Font 5 names absent.ttf,
    // which is never added.
    const QByteArray font = fontFileBytes();
    OfdBuilder builder;
    builder.addDocument({pageXml(content)}, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/>"
                                "<ofd:Font ID=\"3\" FontName=\"NoSuchFont\"><ofd:FontFile>font_3.cff</ofd:FontFile></ofd:Font>"
                                "<ofd:Font ID=\"4\" FontName=\"WenQuanYi Micro Hei\"><ofd:FontFile>font_4.ttf</ofd:FontFile>"
                                "</ofd:Font><ofd:Font ID=\"5\" FontName=\"WenQuanYi Micro Hei\">"
                                "<ofd:FontFile>absent.ttf</ofd:FontFile></ofd:Font></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    // The bytes are the TrueType collection although the entry ends in .cff; the embedded-glyph
    // tests pass only if font 3 still loads from it.
    builder.add("Doc_0/Res/font_3.cff", font);
    builder.add("Doc_0/Res/font_4.ttf", font.left(2048));
    return builder;
}

QImage renderTextFeatures()
{
    // Looks up the glyph index of 电 in the installed file, so the index written into CGTransform
    // fits whatever build of the font is installed.
    const uint dian = RdEmbeddedFont(QString::fromLatin1(kMicroHei)).glyphIndex(U'电');
    PackageFolder folder;
    auto result = loadPackage(folder.write(textFeaturesPage(dian)));
    // A failed load or a page count other than one gives a null image, which textFeatures then
    // rejects with its size check.
    if (!result || result->pages.size() != 1)
        return QImage();
    RdDocScene scene;
    scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
    return scene.renderPage(0);
}

// Rendered once for every row.
const QImage& textFeaturesImage()
{
    // A function-local static is initialised once, on first call, so the package is built and
    // rendered once for every row of textFeatures and for the two tests after it.
    static const QImage page = renderTextFeatures();
    return page;
}

// The box around the dark pixels of an area.
QRect inkBox(const QImage& image, const QRect& area)
{
    // Starts from a null rectangle; QRect's |= with a null operand returns the other, so the box
    // grows to bound every pixel with lightness below 100 and stays null, of width 0, when there
    // is none.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y).lightness() < 100)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// ---- end of the text block ----

// ---- Patterns, colours, dashes, bold and hidden objects ----

// A page with the content whose resources hold the system's WenQuanYi Micro
// Hei by name (font 2) and embedded (font 3).
OfdBuilder fontsPage(const QByteArray& content)
{
    // Fonts 2 and 3 differ only in where their outlines come from: font 2 by name from the system,
    // font 3 from an embedded copy of the same file under a name that is not the installed
    // family's.
    OfdBuilder builder;
    builder.addDocument({pageXml(content)}, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/>"
                                "<ofd:Font ID=\"3\" FontName=\"Embedded\"><ofd:FontFile>font_3.ttf</ofd:FontFile>"
                                "</ofd:Font></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/font_3.ttf", fontFileBytes());
    return builder;
}

// The whole A4 page filled with a pattern of the attributes, colour
// attributes and cell.
QByteArray patternPage(const QByteArray& pattern, const QByteArray& colour, const QByteArray& cell)
{
    // Object 50 covers the whole 210 x 297 mm page, so the pattern shows everywhere. pattern holds
    // the Pattern element's attributes (cell size, steps, ReflectMethod, CTM), colour the
    // FillColor's attributes such as Alpha, and cell the CellContent objects.
    return pathObject(50, "0 0 210 297", "Fill=\"true\" Stroke=\"false\"",
                      "<ofd:FillColor " + colour + "><ofd:Pattern " + pattern + "><ofd:CellContent>" + cell
                          + "</ofd:CellContent></ofd:Pattern></ofd:FillColor>"
                            "<ofd:AbbreviatedData>M 0 0 L 210 0 L 210 297 L 0 297 C</ofd:AbbreviatedData>");
}

// A red square of 10 mm at the top left of a cell.
const QByteArray kCellSquare = pathObject(51, "0 0 10 10", "Fill=\"true\" Stroke=\"false\"",
                                          "<ofd:FillColor Value=\"255 0 0\"/>"
                                          "<ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 L 0 10 C</ofd:AbbreviatedData>");

double share(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& match)
{
    // The fraction, from 0 to 1, of the area's pixels that match; the divisor width times height
    // is the number of pixels countPixels visits.
    return double(countPixels(image, area, match)) / (area.width() * area.height());
}

// ---- end of patterns, colours, dashes, bold and hidden objects ----

} // namespace

// A Qt Test class: each private slot is a test, and a slot named with _data supplies the rows its
// twin runs, one run per row, with QFETCH reading the columns.
class TestRender : public QObject
{
    Q_OBJECT
private slots:
    void renderedPage_data()
    {
        // Points are pixels of the 794 x 1123 page, about 3.78 per millimetre; for example (150,
        // 130) is near 39.7, 34.4 mm, inside object 10's 20..70 x 20..50 mm.
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("want");
        QTest::newRow("inside the filled rectangle") << QPoint(150, 130) << QColor(Qt::blue);
        QTest::newRow("left of the rectangle") << QPoint(60, 130) << QColor(Qt::white);
        // The line's centre at 100.5 mm falls near pixel 380; pixel 372 is about 98.4 mm, above
        // the 1 mm stroke.
        QTest::newRow("on the stroked line") << QPoint(200, 380) << QColor(Qt::red);
        QTest::newRow("above the line") << QPoint(200, 372) << QColor(Qt::white);
        // (540, 130) is about 142.9, 34.4 mm, inside object 12, which must leave the page white.
        QTest::newRow("path that neither fills nor strokes") << QPoint(540, 130) << QColor(Qt::white);
        // Red at Alpha 128 over white keeps red at 255 and brings green and blue down to about 255
        // x (1 - 128/255) = 127.
        QTest::newRow("half transparent fill") << QPoint(150, 280) << QColor(255, 127, 127);
        // (472, 245) is about 124.9, 64.8 mm, inside 120..130 x 60..70 mm, where the CTM's
        // translation moves the square drawn at 0 0 10 10.
        QTest::newRow("CTM moves the square") << QPoint(472, 245) << QColor(0, 128, 0);
        // (400, 946) is about 105.8, 250.3 mm, on the template's line, which is drawn under the
        // page's own objects.
        QTest::newRow("template line under the page") << QPoint(400, 946) << QColor(0, 160, 0);
    }
    void renderedPage()
    {
        QFETCH(QPoint, at);
        QFETCH(QColor, want);
        PackageFolder folder;
        // The whole package is built, loaded and rendered again for each row.
        auto result = loadPackage(folder.write(testPage()));
        QCOMPARE(result->pages.size(), 1);
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        QCOMPARE(page.size(), QSize(794, 1123));
        // On failure the message gives the colour found, as #rrggbb.
        QVERIFY2(near(page.pixelColor(at), want),
                 qPrintable(QStringLiteral("%1").arg(page.pixelColor(at).name())));
    }

    void chineseText()
    {
        PackageFolder folder;
        auto result = loadPackage(folder.write(testPage()));
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        // Lightness is on Qt's 0..255 scale, 0 for black and 255 for white.
        const auto dark = [](const QColor& c) { return c.lightness() < 100; };
        // Four glyphs of 10 mm (38 px) from x = 20 mm, baseline at 150 mm.
        const QRect glyphs(76, 530, 152, 40);
        // More than 400 dark pixels in the 152 x 40 box requires some strokes of the glyphs, not
        // their exact shapes. The box from pixel 240 (about 63.5 mm) must hold no ink, because
        // four 10 mm glyphs from 20 mm end near 60 mm.
        QVERIFY(countPixels(page, glyphs, dark) > 400);
        QCOMPARE(countPixels(page, QRect(240, 530, 40, 40), dark), 0);
    }

    // One text code over two lines (an invoice's cipher area): DeltaY moves
    // the third glyph down a line, DeltaX back to the left margin.
    void textLinesByDeltaY()
    {
        // DeltaX "10 -10 10" places the glyphs at 0, 10, 0 and 10 mm across, and DeltaY "0 15 0"
        // drops the third and fourth 15 mm lower, giving two glyphs on each of two lines.
        OfdBuilder builder;
        builder.addDocument({pageXml("<ofd:TextObject ID=\"15\" Boundary=\"20 200 150 40\" Font=\"2\" Size=\"10\">"
                                     "<ofd:TextCode X=\"0\" Y=\"10\" DeltaX=\"10 -10 10\" DeltaY=\"0 15 0\">"
                                     "电子印章</ofd:TextCode></ofd:TextObject>")},
                            "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
        builder.add("Doc_0/PublicRes.xml",
                    OfdBuilder::xml("Res",
                                    "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\""
                                    " FamilyName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>",
                                    "BaseLoc=\"Res\""));
        PackageFolder folder;
        auto result = loadPackage(folder.write(builder));
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        const auto dark = [](const QColor& c) { return c.lightness() < 100; };
        // Glyphs of 10 mm (38 px) from x = 20 mm; baselines at 210 and 225 mm.
        QVERIFY(countPixels(page, QRect(76, 756, 76, 38), dark) > 200);
        QVERIFY(countPixels(page, QRect(76, 812, 76, 38), dark) > 200);
        QCOMPARE(countPixels(page, QRect(152, 740, 120, 120), dark), 0);
    }

    // ---- Clips, shadings and composite objects ----
    void clipsShadingsComposites_data()
    {
        // Each row gives points in millimetres and the colour wanted at each. Its content goes
        // onto featurePage, so it can use font 2, units 41 and 42 and the picture.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QPointF>>("atMm");
        QTest::addColumn<QList<QColor>>("want");
        const QColor blue(Qt::blue);
        const QColor red(Qt::red);
        const QColor white(Qt::white);
        // The triangle M 0 0 L 40 0 L 0 40 keeps the half where x + y < 40 in object space: 25, 25
        // mm is 5, 5 inside, and 55, 55 mm is 35, 35 outside.
        QTest::newRow("square clipped to a triangle leaves the other half white")
            << clippedSquare("<ofd:Clips><ofd:Clip>" + clipArea("0 0 40 40", "M 0 0 L 40 0 L 0 40 C")
                             + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{25, 25}, {55, 55}} << QList<QColor>{blue, white};
        // The clips are a 20 mm wide strip and a 20 mm tall strip, so only their shared top-left
        // 20 x 20 square, page 20..40 mm, stays blue.
        QTest::newRow("two Clips intersect")
            << clippedSquare("<ofd:Clips><ofd:Clip>" + clipArea("0 0 20 40", "M 0 0 L 20 0 L 20 40 L 0 40 C")
                             + "</ofd:Clip><ofd:Clip>" + clipArea("0 0 40 20", "M 0 0 L 40 0 L 40 20 L 0 20 C")
                             + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{25, 25}, {25, 55}, {55, 25}} << QList<QColor>{blue, white, white};
        // The two areas are the top-left and bottom-right quarters of the square; 55, 55 mm falls
        // in the second, and 55, 25 mm in neither.
        QTest::newRow("one Clip of two Areas unions")
            << clippedSquare("<ofd:Clips><ofd:Clip>" + clipArea("0 0 20 20", "M 0 0 L 20 0 L 20 20 L 0 20 C")
                             + clipArea("20 20 20 20", "M 0 0 L 20 0 L 20 20 L 0 20 C") + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{25, 25}, {55, 55}, {55, 25}} << QList<QColor>{blue, blue, white};
        // Object space 20 x 20 doubled by the object's CTM; the area's square
        // at 5..15 doubled by the area's CTM alone: 10..30 of the boundary.
        QTest::newRow("Area with its own origin and CTM, TransFlag false")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\" CTM=\"2 0 0 2 0 0\"",
                          "<ofd:FillColor Value=\"0 0 255\"/><ofd:AbbreviatedData>M 0 0 L 20 0 L 20 20 L 0 20 C"
                          "</ofd:AbbreviatedData><ofd:Clips TransFlag=\"false\"><ofd:Clip>"
                          + clipArea("5 5 10 10", "M 0 0 L 10 0 L 10 10 L 0 10 C", "CTM=\"2 0 0 2 0 0\"")
                          + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{45, 45}, {25, 25}, {55, 55}} << QList<QColor>{blue, white, white};
        // A 1.5 unit square scaled by 40 mm, clipped to the unit square
        // through the object's CTM.
        QTest::newRow("unit-square Area, TransFlag true")
            << pathObject(30, "20 20 60 60", "Fill=\"true\" Stroke=\"false\" CTM=\"40 0 0 40 0 0\"",
                          "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0 L 1.5 0 L 1.5 1.5 L 0 1.5 C"
                          "</ofd:AbbreviatedData><ofd:Clips TransFlag=\"true\"><ofd:Clip>"
                          + clipArea("0 0 1 1", "M 0 1 L 1 1 L 1 0 L 0 0 C") + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{40, 40}, {58, 58}, {65, 65}} << QList<QColor>{red, red, white};
        // Axial from 10 to 40 mm of the boundary (page 30 to 60 mm).
        QTest::newRow("axial shading")
            << shadedRect("20 20 60 20", "AxialShd", "StartPoint=\"10 0\" EndPoint=\"40 0\"")
            << QList<QPointF>{{30.5, 30}, {59.5, 30}, {25, 30}, {70, 30}} << QList<QColor>{red, blue, white, white};
        // With Extend 2, only the side past the end point continues, so 70 mm is blue while 25 mm,
        // before the start point, stays white.
        QTest::newRow("axial shading extended past its end")
            << shadedRect("20 20 60 20", "AxialShd", "StartPoint=\"10 0\" EndPoint=\"40 0\" Extend=\"2\"")
            << QList<QPointF>{{30.5, 30}, {70, 30}, {25, 30}} << QList<QColor>{red, blue, white};
        // Radial around the boundary's centre (page 50, 90 mm), radius 0 to 20.
        QTest::newRow("radial shading")
            << shadedRect("20 60 60 60", "RadialShd", "StartPoint=\"30 30\" EndPoint=\"30 30\" EndRadius=\"20\"")
            << QList<QPointF>{{50, 90}, {69.7, 90}, {75, 90}} << QList<QColor>{red, blue, white};
        // MapUnit 15 splits the 30 mm axis into two units, and Reflect runs the second one
        // backwards, so page 45 mm is blue and 59.5 mm red again.
        QTest::newRow("axial shading reflected every MapUnit")
            << shadedRect("20 20 60 20", "AxialShd",
                          "StartPoint=\"10 0\" EndPoint=\"40 0\" MapType=\"Reflect\" MapUnit=\"15\"")
            << QList<QPointF>{{30.5, 30}, {45, 30}, {59.5, 30}} << QList<QColor>{red, blue, red};
        // The middle segment has no Position and takes 0.5, halfway between 0 and 1; along the 60
        // mm axis from page 20 mm that is 50 mm, where pure green is expected.
        QTest::newRow("segment without Position halfway between its neighbours")
            << pathObject(31, "20 20 60 20", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor><ofd:AxialShd StartPoint=\"0 0\" EndPoint=\"60 0\">"
                          "<ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
                          "<ofd:Segment><ofd:Color Value=\"0 255 0\"/></ofd:Segment>"
                          "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment>"
                          "</ofd:AxialShd></ofd:FillColor>"
                          "<ofd:AbbreviatedData>M 0 0 L 60 0 L 60 20 L 0 20 C</ofd:AbbreviatedData>")
            << QList<QPointF>{{20.3, 30}, {50, 30}, {79.7, 30}} << QList<QColor>{red, QColor(Qt::green), blue};
        // Two red points on the left and two blue on the right; both 25 and 75 mm must show the
        // same purple (128, 0, 128), so the fill is one flat colour rather than a gradient.
        QTest::newRow("Gouraud shading paints its points' average")
            << pathObject(31, "20 20 60 20", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor><ofd:GouraudShd>"
                          "<ofd:Point X=\"0\" Y=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Point>"
                          "<ofd:Point X=\"60\" Y=\"0\"><ofd:Color Value=\"0 0 255\"/></ofd:Point>"
                          "<ofd:Point X=\"0\" Y=\"20\"><ofd:Color Value=\"255 0 0\"/></ofd:Point>"
                          "<ofd:Point X=\"60\" Y=\"20\"><ofd:Color Value=\"0 0 255\"/></ofd:Point>"
                          "</ofd:GouraudShd></ofd:FillColor>"
                          "<ofd:AbbreviatedData>M 0 0 L 60 0 L 60 20 L 0 20 C</ofd:AbbreviatedData>")
            << QList<QPointF>{{25, 30}, {75, 30}} << QList<QColor>{QColor(128, 0, 128), QColor(128, 0, 128)};
        // StartPoint "10" has one number instead of two; the fill then paints nothing, not even a
        // default colour.
        QTest::newRow("shading that cannot be read draws nothing")
            << shadedRect("20 20 60 20", "AxialShd", "StartPoint=\"10\" EndPoint=\"40 0\"")
            << QList<QPointF>{{30.5, 30}, {59.5, 30}} << QList<QColor>{white, white};
        // The empty Area cannot be read, so its Clip is dropped and the triangle clips alone;
        // dropping the whole Clips element would leave 55, 55 mm blue.
        QTest::newRow("Area that cannot be read leaves its Clip out")
            << clippedSquare("<ofd:Clips><ofd:Clip><ofd:Area/></ofd:Clip><ofd:Clip>"
                             + clipArea("0 0 40 40", "M 0 0 L 40 0 L 0 40 C") + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{25, 25}, {55, 55}} << QList<QColor>{blue, white};
        // The unit's 100 x 100 halved into the composite's boundary at 100, 150 mm.
        QTest::newRow("composite object drawing a picture")
            << QByteArray("<ofd:CompositeObject ID=\"33\" Boundary=\"100 150 50 50\" CTM=\"0.5 0 0 0.5 0 0\""
                          " ResourceID=\"41\"/>")
            << QList<QPointF>{{125, 175}, {149, 199}, {155, 175}, {95, 175}} << QList<QColor>{red, red, white, white};
        // Unit 42 draws its 2 mm square and then itself 1 mm further right. Level d covers 20 + d
        // .. 22 + d mm, so blue at 60 mm needs levels up to 38, and white at 120 mm shows the
        // nesting stops before level 98.
        QTest::newRow("unit drawing itself, to the block depth bound")
            << QByteArray("<ofd:CompositeObject ID=\"34\" Boundary=\"20 200 2 2\" ResourceID=\"42\"/>")
            << QList<QPointF>{{21, 201}, {60, 201}, {120, 201}} << QList<QColor>{blue, blue, white};
    }
    void clipsShadingsComposites()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QPointF>, atMm);
        QFETCH(QList<QColor>, want);
        PackageFolder folder;
        // Each row gets its own package and render.
        auto result = loadPackage(folder.write(featurePage(content)));
        QCOMPARE(result->pages.size(), 1);
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        // The points and colours are paired by index, so each row must give as many colours as
        // points.
        for (int i = 0; i < atMm.size(); ++i) {
            const QColor got = page.pixelColor(pixelAt(atMm.at(i)));
            QVERIFY2(near(got, want.at(i)), qPrintable(QStringLiteral("%1 mm, %2 mm: %3")
                                                           .arg(atMm.at(i).x())
                                                           .arg(atMm.at(i).y())
                                                           .arg(got.name())));
        }
    }
    // The square shows only inside the glyph of its text clip area.
    void clipToGlyphs()
    {
        PackageFolder folder;
        // The clip is a single glyph 电 of font 2, 30 mm high, on a baseline at Y 30 of the object,
        // which is 50 mm on the page.
        auto result = loadPackage(folder.write(featurePage(clippedSquare(
            "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Text Boundary=\"0 0 40 40\" Font=\"2\" Size=\"30\">"
            "<ofd:TextCode X=\"5\" Y=\"30\">电</ofd:TextCode></ofd:Text></ofd:Area></ofd:Clip></ofd:Clips>"))));
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        // Uses the default tolerance of 12, so only pixels close to pure blue count, not the
        // blended pixels at the glyph's edges.
        const auto isBlue = [](const QColor& c) { return near(c, Qt::blue); };
        // QRect from two points spans the square's pixels from 20 to 60 mm both ways. The glyph
        // must uncover more than 1,000 of them but less than half, so neither a missing clip nor
        // an empty one passes.
        const QRect square(pixelAt({20, 20}), pixelAt({60, 60}));
        const int inGlyph = countPixels(page, square, isBlue);
        QVERIFY2(inGlyph > 1000 && inGlyph < square.width() * square.height() / 2, qPrintable(QString::number(inGlyph)));
        // The strip from 55 to 60 mm lies below the baseline at 50 mm, where the glyph leaves
        // nothing blue; a clip that ignored the glyph would fill it.
        QCOMPARE(countPixels(page, QRect(pixelAt({20, 55}), pixelAt({60, 60})), isBlue), 0);
    }
    // An annotation's object clipped to its left half: the clip moves with
    // the annotation to 30 25 mm.
    void clipInAnnotation()
    {
        // The annotation file is added again with a clipped object; the test passes only if this
        // later add replaces the one annotatedPage wrote.
        OfdBuilder builder = annotatedPage("Doc_0/Document.xml", QByteArray(), "Page_0/Annotation.xml");
        builder.add("Doc_0/Annots/Page_0/Annotation.xml",
                    OfdBuilder::xml("PageAnnot",
                                    "<ofd:Annot ID=\"20\" Type=\"Stamp\"><ofd:Appearance Boundary=\"30 25 20 10\">"
                                        + pathObject(21, "0 0 20 10", "Fill=\"true\" Stroke=\"false\"",
                                                     "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>"
                                                     "M 0 0 L 20 0 L 20 10 L 0 10 C</ofd:AbbreviatedData>"
                                                     "<ofd:Clips><ofd:Clip>"
                                                         + clipArea("0 0 10 10", "M 0 0 L 10 0 L 10 10 L 0 10 C")
                                                         + "</ofd:Clip></ofd:Clips>")
                                        + "</ofd:Appearance></ofd:Annot>"));
        // The clip's 0..10 mm of object space lands at 30..40 mm once the appearance boundary
        // moves it. So 35 mm is red, and 45 mm shows the blue page square beneath the clipped-away
        // right half.
        const QImage page = renderFirstPage(builder);
        QVERIFY(near(page.pixelColor(pixelAt({35, 30})), Qt::red));
        QVERIFY(near(page.pixelColor(pixelAt({45, 30})), Qt::blue));
    }
    // ---- end of clips, shadings and composite objects ----

    // ---- Text: embedded fonts, CGTransform, hexadecimal colours, HScale, short DeltaX ----
    void textFeatures_data()
    {
        // Areas are pixel rectangles of the shared textFeaturesImage. want picks the check: red
        // for every pixel close to red, ink for more than 50 dark pixels, and anything else for no
        // pixel visibly off white.
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QString>("want");
        // Pixels 460..519 by 80..139 are about 121.7..137.3 by 21.2..36.8 mm, inside object 32's
        // 20 mm square at 120, 20 mm, so every pixel must be red.
        QTest::newRow("\"#ff #0 #0\" is red") << QRect(460, 80, 60, 60) << "red";
        // Object 33 has its baseline at 80 mm, near pixel 302; the box covers about 68.8 to 87 mm
        // down and must stay white.
        QTest::newRow("a glyph index past the font's end draws nothing") << QRect(60, 260, 180, 70) << "blank";
        // Object 34 uses the font cut to 2 KiB and sits at 90..105 mm; its box, pixels 335..404
        // down, must stay white.
        QTest::newRow("a truncated font draws nothing") << QRect(60, 335, 180, 70) << "blank";
        // The black square of object 35, at 120..130 x 90..100 mm, comes after the truncated font;
        // ink in it shows the failed text did not stop the objects that follow.
        QTest::newRow("the page goes on after the truncated font") << QRect(460, 345, 30, 30) << "ink";
        // Object 39 has its baseline at 185 mm, near pixel 699. Its font file is not in the
        // package, yet the font's name must still draw its glyphs.
        QTest::newRow("an absent font file: the font by its name") << QRect(70, 655, 90, 55) << "ink";
        // Object 36 has six characters at Size 4 with one DeltaX of 2 mm on a baseline at 115 mm.
        // Its ink must fall in about 18.5..34 mm across, with nothing from 36 mm rightwards.
        QTest::newRow("100.00 with one DeltaX: in its column") << QRect(70, 410, 60, 35) << "ink";
        QTest::newRow("100.00 with one DeltaX: nothing past its column") << QRect(136, 405, 170, 40) << "blank";
        // Object 37 has four 10 mm glyphs at HScale 0.5 on a baseline at 140 mm. Squeezed to 20 mm
        // they end near 40 mm, pixel 151, so from pixel 160 on the area stays blank.
        QTest::newRow("HScale 0.5: inked in the first half") << QRect(70, 485, 90, 70) << "ink";
        QTest::newRow("HScale 0.5: nothing in the second half") << QRect(160, 485, 80, 70) << "blank";
    }
    void textFeatures()
    {
        QFETCH(QRect, area);
        QFETCH(QString, want);
        const QImage& page = textFeaturesImage();
        QCOMPARE(page.size(), QSize(794, 1123));
        // dark is the same lightness test used elsewhere, red is within 12 of pure red, and marked
        // is anything more than 8 from white in some channel, which catches even faint blending.
        const auto dark = [](const QColor& c) { return c.lightness() < 100; };
        const auto red = [](const QColor& c) { return near(c, Qt::red); };
        const auto marked = [](const QColor& c) { return !near(c, Qt::white, 8); };
        // A want other than red or ink is treated as blank.
        if (want == QLatin1String("red"))
            QCOMPARE(countPixels(page, area, red), area.width() * area.height());
        else if (want == QLatin1String("ink"))
            QVERIFY(countPixels(page, area, dark) > 50);
        else
            QCOMPARE(countPixels(page, area, marked), 0);
    }

    // Glyph 电 of the embedded file, reached by index through CGTransform,
    // covers the same pixels as 电 of the installed font, 96 pixels below.
    void embeddedGlyphByIndex()
    {
        // Object 30 (embedded font, glyph by index) and object 31 (installed font, by character)
        // are one inch, about 96 pixels, apart at the same x, so each pixel of the first glyph is
        // compared with the pixel 96 rows lower.
        const QImage& page = textFeaturesImage();
        QCOMPARE(page.size(), QSize(794, 1123));
        const QRect area(70, 70, 60, 50);
        int inked = 0;
        int differing = 0;
        // A pixel counts as differing when the two lightnesses are more than 64 apart. Fewer than
        // 20 such pixels allows for rounding at edges, and more than 300 inked pixels ensures a
        // glyph was drawn, so two blank boxes cannot pass.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const int embedded = page.pixelColor(x, y).lightness();
                const int installed = page.pixelColor(x, y + 96).lightness();
                inked += embedded < 100 ? 1 : 0;
                differing += std::abs(embedded - installed) > 64 ? 1 : 0;
            }
        }
        QVERIFY2(inked > 300, qPrintable(QString::number(inked)));
        QVERIFY2(differing < 20, qPrintable(QString::number(differing)));
    }

    // HScale scales each glyph about its origin: four glyphs without DeltaX
    // take half the width of their unscaled twin.
    void hScaleHalvesInkWidth()
    {
        const QImage& page = textFeaturesImage();
        QCOMPARE(page.size(), QSize(794, 1123));
        // Both boxes run from pixel 60 to 309 across; object 38's plain text sits 96 pixels below
        // object 37's scaled text.
        const QRect scaled = inkBox(page, QRect(60, 485, 250, 70));
        const QRect plain = inkBox(page, QRect(60, 581, 250, 70));
        // The unscaled text must be wider than 100 pixels (four 10 mm glyphs span about 150), so
        // an empty or tiny box cannot produce a ratio.
        QVERIFY(plain.width() > 100);
        // Halving each glyph about its origin gives a ratio near 0.5, and the two left edges must
        // match within 3 pixels because the first glyph's origin does not move.
        const double ratio = double(scaled.width()) / plain.width();
        QVERIFY2(ratio > 0.45 && ratio < 0.55, qPrintable(QString::number(ratio)));
        QVERIFY(std::abs(scaled.left() - plain.left()) <= 3);
    }
    // The pipeline's converters draw one embedded font on many pages at once,
    // each with the same glyphs.
    void embeddedFontOnEveryPage()
    {
        // The same index lookup as renderTextFeatures: the page carries 一, but font 3 draws the
        // glyph at the looked-up index.
        const uint dian = RdEmbeddedFont(QString::fromLatin1(kMicroHei)).glyphIndex(U'电');
        const QByteArray page = pageXml(textObject(30, "20 20 40 15", 3, "Size=\"10\"",
                                                   "<ofd:TextCode X=\"0\" Y=\"10\">一</ofd:TextCode>"
                                                       + cgTransform(dian)));
        // The builder already holds textFeaturesPage's document with font 3 embedded; addDocument
        // is then called with eight copies of the page, and the load must give drawing records for
        // exactly eight pages.
        OfdBuilder builder = textFeaturesPage(dian);
        builder.addDocument(QList<QByteArray>() << page << page << page << page << page << page << page << page,
                            "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
        PackageFolder folder;
        auto result = loadPackage(folder.write(builder));
        QCOMPARE(result->records.size(), 8);
        // Each page's single text object must hold one glyph whose outline equals the first page's
        // and is not empty. qAsConst keeps the range loop from detaching the Qt list.
        for (const QList<OfdDrawData*>& records : qAsConst(result->records)) {
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.first()->glyphs.size(), 1);
            QCOMPARE(records.first()->glyphs.first().outline, result->records.first().first()->glyphs.first().outline);
            QVERIFY(!records.first()->glyphs.first().outline.isEmpty());
        }
    }
    // ---- end of the text block ----

    // ---- Patterns, colours, dashes, bold and hidden objects ----

    // A watermark of cells of text at Alpha 51 tiles the page light grey.
    void patternWatermark()
    {
        // Four 8 mm glyphs from x 5 mm on a baseline at 15 mm in a 60 x 30 mm cell, filled black.
        const QByteArray cell = textObject(52, "0 0 60 30", 2, "Size=\"8\"",
                                           "<ofd:FillColor Value=\"0 0 0\"/>"
                                           "<ofd:TextCode X=\"5\" Y=\"15\">严禁复制</ofd:TextCode>");
        // Alpha 51 on the FillColor is 51/255 = 0.2 of black, which over white gives a grey near
        // 204, lighter than the 150 bound, so no pixel counts as black.
        const QImage page = renderFirstPage(fontsPage(patternPage("Width=\"60\" Height=\"30\"", "Alpha=\"51\"", cell)));
        QVERIFY(!page.isNull());
        const auto white = [](const QColor& c) { return near(c, Qt::white, 8); };
        const auto black = [](const QColor& c) { return c.lightness() < 150; };
        const auto ink = [](const QColor& c) { return !near(c, Qt::white, 8); };
        // More than 80 % of the page must stay close to white, since the text covers only a small
        // part of each cell.
        QVERIFY2(share(page, page.rect(), white) > 0.8, qPrintable(QString::number(share(page, page.rect(), white))));
        QCOMPARE(countPixels(page, page.rect(), black), 0);
        // Every cell of the first row and column has its text.
        for (const QPointF& cellOrigin : {QPointF(0, 0), QPointF(60, 0), QPointF(120, 0), QPointF(0, 30), QPointF(0, 240)}) {
            const QRect text(pixelAt(cellOrigin + QPointF(5, 8)), pixelAt(cellOrigin + QPointF(37, 16)));
            QVERIFY2(countPixels(page, text, ink) > 100, qPrintable(QStringLiteral("%1,%2").arg(cellOrigin.x()).arg(cellOrigin.y())));
        }
    }

    // The cell draws a red square at its top left; points in the first
    // cells of the first two rows.
    void patternTiles_data()
    {
        // Cells are 40 x 20 mm with the red square at 0..10 x 0..10. Of the shared points, 5, 5
        // and 45, 5 mm hit the squares of the first two cells, 75, 5 the blank part of the second,
        // 5, 25 the second row's square, and 5, 35 its blank part.
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("colour");
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QList<QPointF>>("atMm");
        QTest::addColumn<QList<QColor>>("want");
        const QColor red(Qt::red);
        const QColor white(Qt::white);
        const QList<QPointF> points{{5, 5}, {45, 5}, {75, 5}, {5, 25}, {5, 35}};
        // The sixth cell of the row starts at 200 mm, not a pixel off.
        QTest::newRow("cells repeat") << QByteArray("Width=\"40\" Height=\"20\"") << QByteArray() << kCellSquare
                                      << points + QList<QPointF>{{199.4, 5}, {200.6, 5}}
                                      << QList<QColor>{red, red, white, red, white, white, red};
        // The cell's right half would fill with a pattern of its own.
        const QByteArray nested = pathObject(53, "20 0 20 20", "Fill=\"true\" Stroke=\"false\"",
                                             "<ofd:FillColor><ofd:Pattern Width=\"5\" Height=\"5\"><ofd:CellContent>"
                                             + kCellSquare + "</ofd:CellContent></ofd:Pattern></ofd:FillColor>"
                                             "<ofd:AbbreviatedData>M 0 0 L 20 0 L 20 20 L 0 20 C</ofd:AbbreviatedData>");
        // The nested object covers 20..40 x 0..20 mm of the cell and is filled with a pattern of
        // its own, which is not drawn; 22, 2 and 30, 10 mm stay white while the outer square at 5,
        // 5 is still red.
        QTest::newRow("a pattern in a cell is not entered")
            << QByteArray("Width=\"40\" Height=\"20\"") << QByteArray() << kCellSquare + nested
            << QList<QPointF>{{5, 5}, {22, 2}, {30, 10}} << QList<QColor>{red, white, white};
        // Row mirrors the second cell of a row left to right, moving its square to 30..40 mm of
        // the cell, page 70..80. So 45, 5 turns white and 75, 5 red, while the second row's first
        // cell is unchanged.
        QTest::newRow("Row mirrors every other cell of a row")
            << QByteArray("Width=\"40\" Height=\"20\" ReflectMethod=\"Row\"") << QByteArray() << kCellSquare << points
            << QList<QColor>{red, white, red, red, white};
        // Column mirrors the second row top to bottom, putting its square 10..20 mm into the cell,
        // page 30..40 mm. So 5, 25 turns white and 5, 35 red, while the first row is unchanged.
        QTest::newRow("Column mirrors every other cell of a column")
            << QByteArray("Width=\"40\" Height=\"20\" ReflectMethod=\"Column\"") << QByteArray() << kCellSquare << points
            << QList<QColor>{red, red, white, white, red};
        // XStep 60 leaves 20 mm between cells; the second cell starts at 60 mm, so 45 mm is blank
        // and 65 mm falls in its square.
        QTest::newRow("steps wider than the cell")
            << QByteArray("Width=\"40\" Height=\"20\" XStep=\"60\" YStep=\"20\"") << QByteArray() << kCellSquare
            << QList<QPointF>{{5, 5}, {45, 5}, {65, 5}} << QList<QColor>{red, white, red};
        // The CTM shrinks cells to 20 x 10 mm and squares to 5 mm: 2 mm is in the first square, 7
        // mm past it, and 22 mm in the second cell's square.
        QTest::newRow("CTM halves the cells")
            << QByteArray("Width=\"40\" Height=\"20\" CTM=\"0.5 0 0 0.5 0 0\"") << QByteArray() << kCellSquare
            << QList<QPointF>{{2, 2}, {7, 2}, {22, 2}} << QList<QColor>{red, white, red};
        // Alpha on the FillColor applies to the whole pattern, so the red square comes out as
        // (255, 127, 127) over white.
        QTest::newRow("colour Alpha 128") << QByteArray("Width=\"40\" Height=\"20\"") << QByteArray("Alpha=\"128\"")
                                          << kCellSquare << QList<QPointF>{{5, 5}} << QList<QColor>{QColor(255, 127, 127)};
        // A Width of 0 gives a pattern with no cells, so neither the square's place nor a point
        // far from it gets any colour.
        QTest::newRow("pattern without a size fills nothing") << QByteArray("Width=\"0\" Height=\"20\"") << QByteArray()
                                                               << kCellSquare
                                                               << QList<QPointF>{{5, 5}, {100, 100}}
                                                               << QList<QColor>{white, white};
    }
    void patternTiles()
    {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, colour);
        QFETCH(QByteArray, cell);
        QFETCH(QList<QPointF>, atMm);
        QFETCH(QList<QColor>, want);
        // Colours are compared with a tolerance of 20 per channel, looser than the default 12.
        const QImage page = renderFirstPage(fontsPage(patternPage(pattern, colour, cell)));
        QVERIFY(!page.isNull());
        for (int i = 0; i < atMm.size(); ++i) {
            const QColor got = page.pixelColor(pixelAt(atMm.at(i)));
            QVERIFY2(near(got, want.at(i), 20),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(atMm.at(i).x()).arg(atMm.at(i).y()).arg(got.name())));
        }
    }

    // Colours the document leaves out, colours' Alpha and hidden objects;
    // the object fills or strokes its boundary 20 20 40 40.
    void colours_data()
    {
        // Rows draw on featurePage, so DrawParams 46 and 47 and units 41 and 42 are available;
        // points are in millimetres.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QPointF>>("atMm");
        QTest::addColumn<QList<QColor>>("want");
        const QByteArray square = "<ofd:AbbreviatedData>M 0 0 L 40 0 L 40 40 L 0 40 C</ofd:AbbreviatedData>";
        const QColor white(Qt::white);
        const QColor black(Qt::black);
        // Fill is true but there is no FillColor. The inside at 40, 40 mm must be white and the
        // edge at 20 mm black, a stroke drawn with no StrokeColor.
        QTest::newRow("Fill without FillColor: interior white, stroke black")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" LineWidth=\"1\"", square)
            << QList<QPointF>{{40, 40}, {20, 40}} << QList<QColor>{white, black};
        QTest::newRow("red fill at Alpha 128 blends with the page")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor Value=\"255 0 0\" Alpha=\"128\"/>" + square)
            << QList<QPointF>{{40, 40}} << QList<QColor>{QColor(255, 127, 127)};
        // Stroke only, 2 mm wide: blue at Alpha 128 over white gives (127, 127, 255) on the left
        // side at 20 mm, and the unfilled inside stays white.
        QTest::newRow("stroke at Alpha 128")
            << pathObject(30, "20 20 40 40", "LineWidth=\"2\"", "<ofd:StrokeColor Value=\"0 0 255\" Alpha=\"128\"/>" + square)
            << QList<QPointF>{{20, 40}, {40, 40}} << QList<QColor>{QColor(127, 127, 255), white};
        // Two alphas of 128/255 multiply to about 0.25, so red over white leaves green and blue
        // near 255 x 0.75 = 191.
        QTest::newRow("colour Alpha and object Alpha multiply")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\" Alpha=\"128\"",
                          "<ofd:FillColor Value=\"255 0 0\" Alpha=\"128\"/>" + square)
            << QList<QPointF>{{40, 40}} << QList<QColor>{QColor(255, 191, 191)};
        // Visible false hides the default stroke too, so the edge at 20 mm is white as well.
        QTest::newRow("Visible false draws nothing")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" Visible=\"false\"",
                          "<ofd:FillColor Value=\"255 0 0\"/>" + square)
            << QList<QPointF>{{40, 40}, {20, 40}} << QList<QColor>{white, white};
        // Unit 41's picture scaled by 0.4 would cover 40 x 40 mm in red; Visible false on the
        // CompositeObject hides it.
        QTest::newRow("Visible false composite draws nothing")
            << QByteArray("<ofd:CompositeObject ID=\"33\" Boundary=\"20 20 40 40\" CTM=\"0.4 0 0 0.4 0 0\""
                          " ResourceID=\"41\" Visible=\"false\"/>")
            << QList<QPointF>{{40, 40}} << QList<QColor>{white};
        // A 30 mm glyph of font 2 on a baseline at 20 + 30 = 50 mm; the sampled point must be
        // black, the colour text gets with no FillColor.
        QTest::newRow("text without FillColor is black")
            << textObject(30, "20 20 40 40", 2, "Size=\"30\"",
                          "<ofd:TextCode X=\"0\" Y=\"30\">田</ofd:TextCode>")
            << QList<QPointF>{{24.9, 40}} << QList<QColor>{black};
        // The top side from 20 mm: a gap at 24.5 mm, where the offset puts a dash.
        const QByteArray line = "<ofd:StrokeColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0 L 40 0</ofd:AbbreviatedData>";
        // DashPattern 3 3 along the top side from 20 mm gives a dash at 20..23 and a gap at
        // 23..26, so 21 mm is red and 24.5 mm white.
        QTest::newRow("dash then gap")
            << pathObject(30, "20 20 40 40", "LineWidth=\"1\" DashPattern=\"3 3\"", line)
            << QList<QPointF>{{21, 20}, {24.5, 20}} << QList<QColor>{QColor(Qt::red), white};
        // DrawParam 46 supplies the 1 mm width, the 3 3 dashes and the red StrokeColor, so this
        // matches the row above without those attributes on the object.
        QTest::newRow("dashes of the draw parameter")
            << pathObject(30, "20 20 40 40", "DrawParam=\"46\"", "<ofd:AbbreviatedData>M 0 0 L 40 0</ofd:AbbreviatedData>")
            << QList<QPointF>{{21, 20}, {24.5, 20}} << QList<QColor>{QColor(Qt::red), white};
        // DrawParam 47's pattern has 10 mm cells with a red 5 mm square; offsets 2, 7 and 12 mm
        // into the object give red, white and red, the last in the next cell.
        QTest::newRow("pattern of the draw parameter")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\" DrawParam=\"47\"", square)
            << QList<QPointF>{{22, 22}, {27, 22}, {32, 32}} << QList<QColor>{QColor(Qt::red), white, QColor(Qt::red)};
        // The composite scales unit 41's 100 x 100 picture by 0.1 to 10 mm at the top left of each
        // 20 mm cell. So 25 and 45 mm, 5 mm into a cell, are red, and 35 mm, 15 mm in, is white.
        QTest::newRow("composite object in a pattern cell")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor><ofd:Pattern Width=\"20\" Height=\"20\"><ofd:CellContent>"
                          "<ofd:CompositeObject ID=\"34\" Boundary=\"0 0 10 10\" CTM=\"0.1 0 0 0.1 0 0\" ResourceID=\"41\"/>"
                          "</ofd:CellContent></ofd:Pattern></ofd:FillColor>" + square)
            << QList<QPointF>{{25, 25}, {35, 25}, {45, 25}} << QList<QColor>{QColor(Qt::red), white, QColor(Qt::red)};
        // Cells of 20 mm with a red square of 10 mm, from the object's origin
        // at 25 mm or from the page's.
        const QByteArray cells = "<ofd:CellContent>" + pathObject(35, "0 0 10 20", "Fill=\"true\" Stroke=\"false\"",
                                                                 "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>"
                                                                 "M 0 0 L 10 0 L 10 20 L 0 20 C</ofd:AbbreviatedData>")
            + "</ofd:CellContent>";
        // Cells start at the object's origin, 25 mm, so red falls at 25..35 and 45..55 mm: 32 mm
        // is red and 42 mm white.
        QTest::newRow("pattern relative to its object")
            << pathObject(30, "25 20 40 40", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor><ofd:Pattern Width=\"20\" Height=\"20\">" + cells
                              + "</ofd:Pattern></ofd:FillColor>" + square)
            << QList<QPointF>{{32, 25}, {42, 25}} << QList<QColor>{QColor(Qt::red), white};
        // With RelativeTo Page, cells start at the page's 0 mm and red falls at 20..30 and 40..50
        // mm, which swaps the two colours.
        QTest::newRow("pattern relative to the page")
            << pathObject(30, "25 20 40 40", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor><ofd:Pattern Width=\"20\" Height=\"20\" RelativeTo=\"Page\">" + cells
                              + "</ofd:Pattern></ofd:FillColor>" + square)
            << QList<QPointF>{{32, 25}, {42, 25}} << QList<QColor>{white, QColor(Qt::red)};
        // Both segments are red and Extend 3 continues both ends of the axis, so the whole square
        // is one red, which Alpha 128 turns into (255, 127, 127).
        QTest::newRow("shading colour at Alpha 128")
            << pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor Alpha=\"128\"><ofd:AxialShd StartPoint=\"0 0\" EndPoint=\"40 0\" Extend=\"3\">"
                          "<ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
                          "<ofd:Segment Position=\"1\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
                          "</ofd:AxialShd></ofd:FillColor>" + square)
            << QList<QPointF>{{40, 40}} << QList<QColor>{QColor(255, 127, 127)};
        // DashOffset 3 starts the pattern 3 mm in, so the line opens with its gap: 21 mm is white
        // and 24.5 mm red.
        QTest::newRow("DashOffset moves the dashes")
            << pathObject(30, "20 20 40 40", "LineWidth=\"1\" DashPattern=\"3 3\" DashOffset=\"3\"", line)
            << QList<QPointF>{{21, 20}, {24.5, 20}} << QList<QColor>{white, QColor(Qt::red)};
    }
    void colours()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QPointF>, atMm);
        QFETCH(QList<QColor>, want);
        const QImage page = renderFirstPage(featurePage(content));
        QVERIFY(!page.isNull());
        for (int i = 0; i < atMm.size(); ++i) {
            const QColor got = page.pixelColor(pixelAt(atMm.at(i)));
            // The same tolerance of 20 as patternTiles.
            QVERIFY2(near(got, want.at(i), 20),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(atMm.at(i).x()).arg(atMm.at(i).y()).arg(got.name())));
        }
    }

    // A 1 mm red line along each side of the square 20 20 80 80: the share
    // of red pixels on the line.
    void dashes_data()
    {
        // min and max bound the share of red pixels on each side, sampled from 5 mm after one
        // corner to 5 mm before the next.
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("solid") << QByteArray() << 0.95 << 1.0;
        // Square caps lengthen each dash by the line's width.
        QTest::newRow("dashes 3 on 3 off") << QByteArray("DashPattern=\"3 3\"") << 0.5 << 0.8;
        // A single length is repeated to 3 3, which gives the same share.
        QTest::newRow("odd count repeats") << QByteArray("DashPattern=\"3\"") << 0.5 << 0.8;
        // A 1 mm dash grows to 2 mm in each 6 mm period, about 0.33.
        QTest::newRow("short dashes, long gaps") << QByteArray("DashPattern=\"1 5\"") << 0.1 << 0.35;
        // A pattern with a negative length, or with only zeros, is not applied, so the line is
        // drawn solid.
        QTest::newRow("negative length stays solid") << QByteArray("DashPattern=\"3 -3\"") << 0.95 << 1.0;
        QTest::newRow("all zero stays solid") << QByteArray("DashPattern=\"0 0\"") << 0.95 << 1.0;
    }
    void dashes()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(double, min);
        QFETCH(double, max);
        const QImage page = renderFirstPage(
            featurePage(pathObject(30, "20 20 80 80", "LineWidth=\"1\" " + attributes,
                                   "<ofd:StrokeColor Value=\"255 0 0\"/>"
                                   "<ofd:AbbreviatedData>M 0 0 L 80 0 L 80 80 L 0 80 C</ofd:AbbreviatedData>")));
        QVERIFY(!page.isNull());
        // Red is judged on red and green only; blue is not checked.
        const auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 120; };
        // A QRect from two points on the same row is one pixel tall, or one pixel wide for the
        // vertical sides, so each side is sampled along a single line of pixels on the stroke's
        // centre.
        const QList<QRect> sides{QRect(pixelAt({25, 20}), pixelAt({95, 20})), QRect(pixelAt({100, 25}), pixelAt({100, 95})),
                                 QRect(pixelAt({25, 100}), pixelAt({95, 100})), QRect(pixelAt({20, 25}), pixelAt({20, 95}))};
        for (const QRect& side : sides) {
            const double got = share(page, side, red);
            QVERIFY2(got >= min && got <= max, qPrintable(QString::number(got)));
        }
    }

    // Bold text carries more ink than regular text of the same characters.
    void boldText_data()
    {
        // font is the resource of the heavy line. Fonts 4 and 5 are resources marked Bold, while
        // the other rows ask for weight through the Weight attribute, at 600 as well as 700.
        QTest::addColumn<int>("font");
        QTest::addColumn<QByteArray>("bold");
        QTest::newRow("system font, Weight 700") << 2 << QByteArray("Weight=\"700\"");
        QTest::newRow("embedded font, Weight 700") << 3 << QByteArray("Weight=\"700\"");
        QTest::newRow("embedded font, Weight 600") << 3 << QByteArray("Weight=\"600\"");
        QTest::newRow("system font, bold font resource") << 4 << QByteArray();
        QTest::newRow("embedded font, bold font resource") << 5 << QByteArray();
    }
    void boldText()
    {
        QFETCH(int, font);
        QFETCH(QByteArray, bold);
        const QByteArray code = "<ofd:TextCode X=\"0\" Y=\"10\">电子印章标题</ofd:TextCode>";
        // The regular line uses the plain counterpart of a bold resource, font 2 for 4 and font 3
        // for 5, so both lines start from the same outlines.
        const int regularFont = font == 4 ? 2 : font == 5 ? 3 : font;
        OfdBuilder builder = fontsPage(textObject(30, "20 20 100 15", regularFont, "Size=\"10\" Weight=\"400\"", code)
                                       + textObject(31, "20 50 100 15", font, "Size=\"10\" " + bold, code));
        // PublicRes.xml is written again to add fonts 4 and 5 as bold forms of 2 and 3; the test
        // relies on this add replacing the one fontsPage wrote.
        builder.add("Doc_0/PublicRes.xml",
                    OfdBuilder::xml("Res",
                                    "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/>"
                                    "<ofd:Font ID=\"3\" FontName=\"Embedded\"><ofd:FontFile>font_3.ttf</ofd:FontFile>"
                                    "</ofd:Font><ofd:Font ID=\"4\" FontName=\"WenQuanYi Micro Hei\" Bold=\"true\"/>"
                                    "<ofd:Font ID=\"5\" FontName=\"Embedded\" Bold=\"true\"><ofd:FontFile>"
                                    "font_3.ttf</ofd:FontFile></ofd:Font></ofd:Fonts>",
                                    "BaseLoc=\"Res\""));
        const QImage page = renderFirstPage(builder);
        QVERIFY(!page.isNull());
        const auto dark = [](const QColor& c) { return c.lightness() < 128; };
        // Each box is 100 x 15 mm around one line of six 10 mm glyphs. The regular line needs more
        // than 1,000 dark pixels, and the heavy line at least 15 % more.
        const int regular = countPixels(page, QRect(pixelAt({20, 20}), pixelAt({120, 35})), dark);
        const int heavier = countPixels(page, QRect(pixelAt({20, 50}), pixelAt({120, 65})), dark);
        QVERIFY(regular > 1000);
        QVERIFY2(heavier > regular * 1.15, qPrintable(QStringLiteral("%1 against %2").arg(heavier).arg(regular)));
    }

    // ---- end of patterns, colours, dashes, bold and hidden objects ----

    // The seal picture covers its annotation's boundary and nothing else.
    void sealAtItsBoundary()
    {
        // Loads h.ofd from the corpus and expects five pages; every page is added to a 900 x 700
        // RdDocView, and page 0 is rendered once before the seal is added.
        NIMBRA_QTEST_NEEDS_CORPUS();
        auto result = loadPackage(QStringLiteral(NIMBRA_CORPUS_DIR "/ofd/h.ofd"));
        QCOMPARE(result->pages.size(), 5);
        RdDocView view;
        view.resize(900, 700);
        for (int i = 0; i < result->pages.size(); ++i)
            view.addOfdPage(result->pages.at(i)->size, result->takeRecords(i));
        const QImage before = view.renderPage(0);
        // The second seal, at 50 50 40 40 mm on the first page.
        const CT_SealData* record = result->pages.first()->pkiDelegate->getSealDataList().at(1);
        const QImage picture = result->pages.first()->pkiDelegate->sealPicture(1);
        view.addSeal(picture, QRectF(record->sealX, record->sealY, 0, 0), record->pageIndex, 0);
        const QImage after = view.renderPage(0);
        // 50 50 40 40 mm in pixels: 50 mm is about 189 and 40 mm about 151, and the seal picture
        // must already be 151 x 151.
        const QRect boundary(189, 189, 151, 151);
        QCOMPARE(picture.size(), boundary.size());
        int inside = 0;
        int outside = 0;
        // Compares the two renders pixel by pixel: every changed pixel must lie in the boundary
        // grown by one pixel on each side, and more than 500 must change.
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) == after.pixel(x, y))
                    continue;
                (boundary.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : outside)++;
            }
        }
        QVERIFY2(inside > 500, qPrintable(QString::number(inside)));
        QCOMPARE(outside, 0);

        // The second half checks the widget on screen. The boundary is mapped from the page item
        // to the scene and then to the view, clipped to the grabbed image, and must hold more than
        // 100 reddish pixels.
        view.show();
        QApplication::processEvents();
        const QImage shown = view.grab().toImage();
        const auto reddish = [](const QColor& c) { return c.red() > 150 && c.green() < 120 && c.blue() < 120; };
        QVERIFY(countPixels(shown, view.mapFromScene(view.docScene()->pageItem(0)->mapToScene(QRectF(boundary)))
                                       .boundingRect()
                                       .intersected(shown.rect()),
                            reddish)
                > 100);
    }

    // ---- Page annotations, JBIG2 images and part names ----

    // The point lies in the annotation and on the square beneath it.
    void annotations_data()
    {
        // docRoot names the Document file, attributes go on the Annot, fileLoc is what the
        // annotation list names, printing selects RenderFor::Print, and want is the colour at 40,
        // 30 mm.
        QTest::addColumn<QByteArray>("docRoot");
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QByteArray>("fileLoc");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<QColor>("want");
        const QByteArray document = "Doc_0/Document.xml";
        const QByteArray file = "Page_0/Annotation.xml";
        QTest::newRow("stamp annotation above the page content") << document << QByteArray() << file << false
                                                                 << QColor(Qt::red);
        // Visible false hides the annotation in both modes, while Print false hides it only when
        // rendering for print.
        QTest::newRow("not visible") << document << QByteArray("Visible=\"false\"") << file << false
                                     << QColor(Qt::blue);
        QTest::newRow("not printed, on screen") << document << QByteArray("Print=\"false\"") << file << false
                                                << QColor(Qt::red);
        QTest::newRow("not printed, printing") << document << QByteArray("Print=\"false\"") << file << true
                                               << QColor(Qt::blue);
        QTest::newRow("printed, printing") << document << QByteArray() << file << true << QColor(Qt::red);
        QTest::newRow("list named by a DocRoot that is not Document.xml")
            << QByteArray("Doc_0/Main.xml") << QByteArray() << file << false << QColor(Qt::red);
        // The list names an entry the package does not hold; the page still renders, showing only
        // the blue square.
        QTest::newRow("absent annotation file") << document << QByteArray() << QByteArray("Page_0/None.xml") << false
                                                << QColor(Qt::blue);
    }
    void annotations()
    {
        QFETCH(QByteArray, docRoot);
        QFETCH(QByteArray, attributes);
        QFETCH(QByteArray, fileLoc);
        QFETCH(bool, printing);
        QFETCH(QColor, want);
        const QImage page = renderFirstPage(annotatedPage(docRoot, attributes, fileLoc),
                                            printing ? RdDocScene::RenderFor::Print : RdDocScene::RenderFor::Screen);
        QVERIFY(!page.isNull());
        // 40 x 30 mm: in the annotation's box (30 25 20 10), not at its object's own place (0 0 20 10).
        QVERIFY2(near(page.pixelColor(151, 113), want), qPrintable(page.pixelColor(151, 113).name()));
        // Pixel (100, 113), about 26.5, 30 mm, lies on the blue square left of the annotation and
        // must stay blue in every row.
        QVERIFY(near(page.pixelColor(100, 113), Qt::blue));
    }

    void partNames_data()
    {
        // Rows give the BaseLoc the document uses for template 5 and the entries that hold the
        // template; want is the colour at pixel (400, 946), about 105.8, 250.3 mm, on the
        // template's line.
        QTest::addColumn<QByteArray>("templateLoc");
        QTest::addColumn<QList<QByteArray>>("entries");
        QTest::addColumn<QColor>("want");
        QTest::newRow("template named exactly") << QByteArray("Tpls/Tpl_0/Content.xml")
                                                << QList<QByteArray>{"Doc_0/Tpls/Tpl_0/Content.xml"}
                                                << QColor(0, 160, 0);
        // Names resolve ignoring letter case, both in the template's BaseLoc and in the document
        // folder's name.
        QTest::newRow("template named in another letter case")
            << QByteArray("TPLS/Tpl_0/Content.xml") << QList<QByteArray>{"Doc_0/Tpls/Tpl_0/Content.xml"}
            << QColor(0, 160, 0);
        QTest::newRow("folder of the document in another letter case")
            << QByteArray("Tpls/Tpl_0/Content.xml") << QList<QByteArray>{"DOC_0/Tpls/Tpl_0/Content.xml"}
            << QColor(0, 160, 0);
        // When two entries match a name ignoring case, neither is chosen and the page stays white.
        QTest::newRow("two entries match ignoring case")
            << QByteArray("TPLS/Tpl_0/Content.xml")
            << QList<QByteArray>{"Doc_0/Tpls/Tpl_0/Content.xml", "Doc_0/tpls/Tpl_0/Content.xml"} << QColor(Qt::white);
    }
    void partNames()
    {
        QFETCH(QByteArray, templateLoc);
        QFETCH(QList<QByteArray>, entries);
        QFETCH(QColor, want);
        const QImage page = renderFirstPage(templatePage(templateLoc, entries));
        QVERIFY(!page.isNull());
        QVERIFY2(near(page.pixelColor(400, 946), want), qPrintable(page.pixelColor(400, 946).name()));
    }

    void jbig2Decoding_data()
    {
        // decodes says whether the bytes must give an image; TestPictures builds them.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("decodes");
        // One valid 32 x 16 page; the other rows spoil its size or its bytes.
        QTest::newRow("32 x 16 page") << TestPictures::jbig2(32, 16) << true;
        QTest::newRow("unknown height") << TestPictures::jbig2(32, 0xffffffff) << false;
        // 65,536 x 65,536 is 2^32 pixels, far above the 1 << 24 = 16,777,216 passed to decode
        // here.
        QTest::newRow("page past the pixel bound") << TestPictures::jbig2(0x10000, 0x10000) << false;
        QTest::newRow("page of no width") << TestPictures::jbig2(0, 16) << false;
        // left(30) keeps only the first 30 bytes, cutting into the page information, and mid(1)
        // drops the first byte so the header no longer matches.
        QTest::newRow("truncated page information") << TestPictures::jbig2(32, 16).left(30) << false;
        QTest::newRow("no JBIG2 header") << TestPictures::jbig2(32, 16).mid(1) << false;
    }
    void jbig2Decoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, decodes);
        QString error;
        // An image comes back exactly when the error stays empty; a null image and a message
        // always go together.
        const QImage image = RdJbig2Image::decode(file, 1 << 24, &error);
        QCOMPARE(image.isNull(), !decodes);
        QCOMPARE(error.isEmpty(), decodes);
        if (!decodes)
            return;
        QCOMPARE(image.size(), QSize(32, 16));
        // Every pixel of the decoded page must be black or white as TestPictures::jbig2Black says.
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x)
                QCOMPARE(image.pixelColor(x, y), TestPictures::jbig2Black(x, y) ? QColor(Qt::black) : QColor(Qt::white));
        }
    }

    // The regions of a stream may cover four times its page: past that the
    // stream is refused before the next region is decoded, whatever its
    // data length says.
    void jbig2RegionBudget_data()
    {
        // refusal is the text the error must end with, empty when the decode must succeed.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refusal");
        // Four 4,096 x 4,096 regions on a page of the same size add up to four pages, the largest
        // area allowed, and still decode.
        QTest::newRow("four full-page regions") << TestPictures::jbig2WhiteRegions(4096, 4096, 4) << QString();
        QTest::newRow("2,000 full-page regions")
            << TestPictures::jbig2WhiteRegions(4096, 4096, 2000) << QStringLiteral("after 4 regions");
        // The last argument gives the regions an unknown data length; the refusal still comes
        // after four regions.
        QTest::newRow("2,000 full-page regions of unknown length")
            << TestPictures::jbig2WhiteRegions(4096, 4096, 2000, true) << QStringLiteral("after 4 regions");
        QTest::newRow("four full-page regions of unknown length")
            << TestPictures::jbig2WhiteRegions(4096, 4096, 4, true) << QString();
        QTest::newRow("a region of 32 x 65536 on a page of 32 x 32")
            << TestPictures::jbig2WhiteRegions(32, 65536, 1) << QStringLiteral("after 0 regions");
    }
    void jbig2RegionBudget()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, refusal);
        QString error;
        // 256 << 20 is 268,435,456, and QSize(64, 64) asks for a small output image.
        const QImage image = RdJbig2Image::decode(file, 256 << 20, &error, QSize(64, 64));
        QCOMPARE(image.isNull(), !refusal.isEmpty());
        // On refusal only the error's ending is checked, for example "after 4 regions".
        QVERIFY2(refusal.isEmpty() ? error.isEmpty() : error.endsWith(refusal), qPrintable(error));
    }

    void jbig2Cancelled()
    {
        // The callback counts its calls and answers true on the third. decode must stop then with
        // the error "cancelled" and never ask a fourth time.
        int asked = 0;
        QString error;
        const QImage image = RdJbig2Image::decode(TestPictures::jbig2WhiteRegions(4096, 4096, 4), 256 << 20, &error,
                                                  QSize(), [&asked] { return ++asked == 3; });
        QVERIFY(image.isNull());
        QCOMPARE(error, QStringLiteral("cancelled"));
        QCOMPARE(asked, 3);
    }

    // A page of 16,384 x 16,384 pixels, its top quarter white, comes out at
    // the asked size in grey levels; a small page's pixels are the share of
    // white they cover.
    void jbig2Scaled_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("grey");
        // As the test's comment says, the page is 16,384 pixels square with its top 4,096 rows
        // white. Scaled to 512 x 256, each output row covers 16,384 / 256 = 64 source rows, so
        // rows 0..63 are white and row 64 is black.
        const QByteArray huge = TestPictures::jbig2WhiteRegions(16384, 4096, 1);
        QTest::newRow("huge page, white quarter") << huge << QSize(512, 256) << QPoint(100, 10) << 255;
        QTest::newRow("huge page, black rest") << huge << QSize(512, 256) << QPoint(100, 200) << 0;
        QTest::newRow("huge page, edge row") << huge << QSize(512, 256) << QPoint(511, 63) << 255;
        QTest::newRow("huge page, below the edge") << huge << QSize(512, 256) << QPoint(511, 64) << 0;
        const QByteArray small = TestPictures::jbig2(32, 16);
        // 2 x 2 pixels of the square: black.
        QTest::newRow("small page, in the square") << small << QSize(16, 8) << QPoint(3, 3) << 0;
        // Pixels 2-3 of rows 14 and 15: the black row and a white one.
        QTest::newRow("small page, half on the black row") << small << QSize(16, 8) << QPoint(1, 7) << 128;
        // Doubling to 64 x 32, output pixel 9, 9 maps to source pixel 4, 4, which must be black.
        QTest::newRow("small page, enlarged") << small << QSize(64, 32) << QPoint(9, 9) << 0;
    }
    void jbig2Scaled()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        QFETCH(int, grey);
        QString error;
        // The result must be exactly the asked size in Format_Grayscale8; qGray reads the level,
        // 128 being half of 255 rounded.
        const QImage image = RdJbig2Image::decode(file, 256 << 20, &error, size);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        QCOMPARE(qGray(image.pixel(at)), grey);
    }

    // An image resource holding a JBIG2 file (Format "GBIG2"), drawn at 1 mm per pixel.
    void jbig2Image_data()
    {
        // mm is a point on the page; the 32 x 16 pixel page drawn over 32 x 16 mm from 20, 20 mm
        // makes each source pixel 1 mm.
        QTest::addColumn<QPointF>("mm");
        QTest::addColumn<QColor>("want");
        // 28, 28 mm is source column 8, row 8; 40, 26 mm is column 20, row 6; 40, 34.5 mm is row
        // 14, the black row.
        QTest::newRow("in the square") << QPointF(28, 28) << QColor(Qt::black);
        QTest::newRow("beside the square") << QPointF(40, 26) << QColor(Qt::white);
        QTest::newRow("on the black row") << QPointF(40, 34.5) << QColor(Qt::black);
    }
    void jbig2Image()
    {
        QFETCH(QPointF, mm);
        QFETCH(QColor, want);
        OfdBuilder builder;
        // The CTM stretches the unit-square image to the 32 x 16 mm boundary.
        builder.addDocument({pageXml("<ofd:ImageObject ID=\"11\" ResourceID=\"3\" Boundary=\"20 20 32 16\""
                                     " CTM=\"32 0 0 16 0 0\"/>")},
                            "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
        builder.add("Doc_0/PublicRes.xml",
                    OfdBuilder::xml("Res",
                                    "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\" Format=\"GBIG2\">"
                                    "<ofd:MediaFile>qr.dat</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                    "BaseLoc=\"Res\""));
        builder.add("Doc_0/Res/qr.dat", TestPictures::jbig2(32, 16));
        const QImage page = renderFirstPage(builder);
        QVERIFY(!page.isNull());
        const QPoint at(UnitTool::mmToPixel(mm.x()), UnitTool::mmToPixel(mm.y()));
        // A tolerance of 40 per channel, the widest in this file.
        QVERIFY2(near(page.pixelColor(at), want, 40), qPrintable(page.pixelColor(at).name()));
    }

    // Signature lists and Signature.xml files are found by their exact names only.
    void signatureNamesExact_data()
    {
        // baseLoc is where the Signatures list says the Signature.xml lies, and read says whether
        // that signature must load.
        QTest::addColumn<QByteArray>("baseLoc");
        QTest::addColumn<bool>("read");
        QTest::newRow("exact") << QByteArray("Sign_0/Signature.xml") << true;
        QTest::newRow("another letter case") << QByteArray("Sign_0/signature.xml") << false;
    }
    void signatureNamesExact()
    {
        QFETCH(QByteArray, baseLoc);
        QFETCH(bool, read);
        OfdBuilder builder;
        // The third argument gives the document's Signatures element, naming the list at
        // Doc_0/Signs/Signatures.xml.
        builder.addDocument({pageXml(kBlueSquare)}, QByteArray(), "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
        builder.add("Doc_0/Signs/Signatures.xml",
                    OfdBuilder::xml("Signatures", "<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"" + baseLoc + "\"/>"));
        // The signature is always written as Sign_0/Signature.xml, so the second row's lower-case
        // name matches it only if case is ignored.
        builder.add("Doc_0/Signs/Sign_0/Signature.xml",
                    OfdBuilder::xml("Signature", "<ofd:SignedInfo/><ofd:SignedValue>SignedValue.dat</ofd:SignedValue>"));
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        // The list itself must load in both rows.
        QVERIFY(result->signatures);
        // value(0) gives a default entry when there is none. The entry's first signature must load
        // only for the exact name, unlike template names, which partNames resolves ignoring case.
        const Signatures::Entry entry = result->signatures->getEntries().value(0);
        QCOMPARE(entry.signatures.value(0) != nullptr, read);
    }

    // Real pages: the share of pixels that are not white in a box
    // (millimetres) lies between min and max.
    void corpusPages_data()
    {
        // Each row names a file under ofd-render, a page index, a box in millimetres and the
        // bounds on the share of pixels that are not white.
        NIMBRA_QTEST_NEEDS_CORPUS();
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("page");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // Pictures under DOC_0/Res/ that DocumentRes.xml names under Doc_0/Res/,
        // at Boundary 31.743 25.6484 145.3829 109.0266.
        QTest::newRow("containsJPEG: first photograph") << "containsJPEG" << 0 << QRectF(33, 27, 143, 106) << 0.95 << 1.0;
        QTest::newRow("containsJPEG: second photograph") << "containsJPEG" << 1 << QRectF(33, 27, 143, 106) << 0.95 << 1.0;
        QTest::newRow("containsJPEG: below the photograph") << "containsJPEG" << 0 << QRectF(33, 137, 143, 100) << 0.0 << 0.0;
        // An image annotation (Appearance 50 50 60 60, CTM 40 0 0 30) on the
        // pages of IDs 1, 59 and 116, over text.
        QTest::newRow("AddWatermarkAnnot: page ID 1") << "AddWatermarkAnnot" << 0 << QRectF(51, 51, 38, 28) << 0.95 << 1.0;
        QTest::newRow("AddWatermarkAnnot: page ID 59") << "AddWatermarkAnnot" << 2 << QRectF(51, 51, 38, 28) << 0.95 << 1.0;
        // Page index 1 is the page of ID 30, which has no annotation, so its box may show only the
        // text beneath it, under 60 % ink.
        QTest::newRow("AddWatermarkAnnot: page ID 30 has none") << "AddWatermarkAnnot" << 1 << QRectF(51, 51, 38, 28) << 0.0 << 0.6;
        QTest::newRow("AddWatermarkAnnot: beside the picture") << "AddWatermarkAnnot" << 0 << QRectF(92, 51, 15, 28) << 0.0 << 0.6;
        // Rotated grey text (CTM translation 61.622 67.647) from an
        // annotation list named by an absolute path; nothing else there.
        QTest::newRow("watermark-text: a watermark") << "watermark-text" << 0 << QRectF(50, 62, 25, 18) << 0.03 << 0.5;
        // Between the watermarks the box must be entirely white.
        QTest::newRow("watermark-text: between watermarks") << "watermark-text" << 0 << QRectF(100, 100, 20, 20) << 0.0 << 0.0;
        // The company seal: a composite object (CTM 0.3528) in an annotation
        // at 166.8639 106.1897 whose unit draws its picture over 106 x 79 at
        // 7.5, 2: from 169.51, 106.91 to 206.91, 134.78.
        QTest::newRow("supervision-stamp: company seal") << "supervision-stamp" << 0 << QRectF(170, 108, 36, 26) << 0.1 << 0.6;
        QTest::newRow("supervision-stamp: right of the seal") << "supervision-stamp" << 0 << QRectF(207.5, 107, 6, 27) << 0.0 << 0.0;
        QTest::newRow("supervision-stamp: above the seal") << "supervision-stamp" << 0 << QRectF(170, 100, 36, 6) << 0.0 << 0.0;
    }
    void corpusPages()
    {
        QFETCH(QString, file);
        QFETCH(int, page);
        QFETCH(QRectF, box);
        QFETCH(double, min);
        QFETCH(double, max);
        // The path is the row's name plus .ofd under the corpus folder.
        auto result = loadPackage(QStringLiteral(NIMBRA_CORPUS_DIR "/ofd-render/%1.ofd").arg(file));
        QVERIFY(page < result->pages.size());
        RdDocScene scene;
        // Every page up to the tested one is added, so renderPage(page) finds a page at that
        // index.
        for (int i = 0; i <= page; ++i)
            scene.addOfdPage(result->pages.at(i)->size, result->takeRecords(i));
        const QImage image = scene.renderPage(page);
        // The box's corners are converted separately, so the area runs from its top left to its
        // bottom right pixel, both included.
        const QRect area(QPoint(UnitTool::mmToPixel(box.left()), UnitTool::mmToPixel(box.top())),
                         QPoint(UnitTool::mmToPixel(box.right()), UnitTool::mmToPixel(box.bottom())));
        // Ink is anything more than 30 from white in some channel, so faint tints near white do
        // not count.
        const auto ink = [](const QColor& c) { return !near(c, Qt::white, 30); };
        const double share = double(countPixels(image, area, ink)) / (area.width() * area.height());
        QVERIFY2(share >= min && share <= max, qPrintable(QString::number(share)));
    }

    // ---- end of annotations, JBIG2 images and part names ----
};

// QTEST_MAIN creates the application object and runs every private slot; the moc file included
// after it supplies TestRender's Q_OBJECT code.
QTEST_MAIN(TestRender)
#include "tst_render.moc"
