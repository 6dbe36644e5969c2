// Converts and renders generated OFD pages of 200 text objects drawn from
// an embedded font (through CGTransform, with HScale, a one-value DeltaX and
// hexadecimal colours) against their plain twins (the installed font by
// name, decimal colours), and pages of 100 paths filled with shadings and
// clipped to a triangle plus 100 composite objects drawing a path and a
// picture against their twins (plain colours, no clips, the same objects
// drawn directly), and pages of 100 JBIG2 pictures in a page annotation
// against 100 PNG pictures of the same pixels in the page's layer, and
// pages filled with a tiled pattern of text cells against pages drawing the
// same cells once each as objects. Prints the median time per page of
// RdPageConverter::convertPage plus RdDocScene::renderPage for each and
// their ratio. Goal: the features within 1.5x of the plain twin, the
// pattern within 2x.
#include "OfdBuilder.h"
#include "RdDocScene.h"
#include "RdEmbeddedFont.h"
#include "RdPageConverter.h"
#include "TestPictures.h"

#include "Lexifold.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// The installed font, used twice by writePackage: once to look up glyph indices for the
// CGTransform and once as raw bytes copied into both packages; qFatal stops the run when the file
// cannot be opened.
const char kFontFile[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Pages per package; timings are divided by the pages actually rendered, not by this constant.
const int kPages = 20;
// Timed runs per package; with 5 runs the sorted list has its median at index 5 / 2 = 2, the third
// value.
const int kRuns = 5;
// Highest features-to-plain ratio reported as met for the first three pairs; report compares with
// <=, so exactly 1.50 passes.
const double kGoal = 1.5;
// Looser goal, passed by main only for the pattern pair.
const double kPatternGoal = 2.0;

// One page of 200 text objects in four columns of 50: object i sits at x = 10 + (i / 50) * 48, y =
// 10 + (i % 50) * 5, so i = 123 lands at 106, 125. IDs are index * 1000 + i + 10, at most index *
// 1000 + 209, below the next page's layer ID (index + 1) * 1000 + 1. The TextCode and its DeltaX
// are written the same for both variants; only the font, HScale, colour notation and CGTransform
// differ.
QByteArray pageContent(int index, bool features, const QByteArray& glyphs)
{
    QByteArray objects;
    for (int i = 0; i < 200; ++i) {
        const QByteArray id = QByteArray::number(index * 1000 + i + 10);
        const QByteArray y = QByteArray::number(10 + (i % 50) * 5);
        const QByteArray x = QByteArray::number(10 + (i / 50) * 48);
        // The hexadecimal triple holds the same 238, 32, 37 as the decimal twin, so both variants
        // paint the same red. CodeCount and GlyphCount of 6 from position 0 cover the first six
        // characters of the TextCode, which are exactly the six characters whose glyph indices are
        // passed in.
        objects += "<ofd:TextObject ID=\"" + id + "\" Boundary=\"" + x + " " + y + " 46 5\" Size=\"3.5\" "
            + (features ? "Font=\"3\" HScale=\"0.8\"><ofd:FillColor Value=\"#ee #20 #25\"/>"
                          "<ofd:CGTransform CodePosition=\"0\" CodeCount=\"6\" GlyphCount=\"6\"><ofd:Glyphs>"
                              + glyphs + "</ofd:Glyphs></ofd:CGTransform>"
                        : QByteArray("Font=\"2\"><ofd:FillColor Value=\"238 32 37\"/>"))
            + "<ofd:TextCode X=\"0\" Y=\"4\" DeltaX=\"3.5\">电子印章示例页面电子印章示例</ofd:TextCode></ofd:TextObject>";
    }
    return OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"" + QByteArray::number(index * 1000 + 1) + "\">"
                                       + objects + "</ofd:Layer></ofd:Content>");
}

// Writes one text package into folder. Both variants carry the same font table (font 2 by name,
// font 3 pointing at the copied file) and the same font bytes, so the packages differ only in what
// their pages use. Returns the written path; a write error stops the program.
QString writePackage(const QString& folder, bool features)
{
    RdEmbeddedFont font(QString::fromLatin1(kFontFile));
    QByteArray glyphs;
    // Glyph indices of the six characters, each followed by a space; the trailing space is trimmed
    // when the pages are built. Each of these characters is one UTF-16 unit, so unicode() is its
    // code point.
    for (const QChar c : QStringLiteral("电子印章示例"))
        glyphs += QByteArray::number(font.glyphIndex(c.unicode())) + ' ';
    QFile file(QString::fromLatin1(kFontFile));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("viewer_text_render_bench: no %s", kFontFile);
    QList<QByteArray> pages;
    for (int i = 0; i < kPages; ++i)
        pages.append(pageContent(i, features, glyphs.trimmed()));
    OfdBuilder builder;
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/>"
                                       "<ofd:Font ID=\"3\" FontName=\"Embedded\"><ofd:FontFile>font_3.ttf</ofd:FontFile>"
                                       "</ofd:Font></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    // The whole font file goes under the Res folder named by BaseLoc, where font 3's FontFile
    // points.
    builder.add("Doc_0/Res/font_3.ttf", file.readAll());
    // Distinct file names let both variants sit side by side in the same scratch folder.
    const QString path = folder + (features ? QStringLiteral("/features.ofd") : QStringLiteral("/plain.ofd"));
    QString error;
    if (!builder.write(path, &error))
        qFatal("viewer_text_render_bench: %s", qPrintable(error));
    return path;
}

// One page of 100 shaded paths and 100 path-plus-picture pairs. Paths take even IDs index * 1000 +
// 2 * i + 10 in columns at x 10 and 58; the pair for the same i appends the digit 1, and 2 for the
// picture, to that ID as text, so for page 0, i = 0 they are 101 and 102, on the same row at x 110
// or 158.
QByteArray paintPageContent(int index, bool features)
{
    // A 40 by 4 rectangle, the size of every Boundary here, shared by the paths, the composite
    // unit and the plain pairs.
    const QByteArray square = "<ofd:AbbreviatedData>M 0 0 L 40 0 L 40 4 L 0 4 C</ofd:AbbreviatedData>";
    // Axial shading from red at the left edge to blue at x 40, across the rectangle's full width.
    const QByteArray shading = "<ofd:FillColor><ofd:AxialShd StartPoint=\"0 0\" EndPoint=\"40 0\">"
                               "<ofd:Segment Position=\"0\"><ofd:Color Value=\"238 32 37\"/></ofd:Segment>"
                               "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment>"
                               "</ofd:AxialShd></ofd:FillColor>";
    // Clips each shaded path to the triangle covering half its rectangle.
    const QByteArray clip = "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Path Boundary=\"0 0 40 4\"><ofd:AbbreviatedData>"
                            "M 0 0 L 40 0 L 0 4 C</ofd:AbbreviatedData></ofd:Path></ofd:Area></ofd:Clip></ofd:Clips>";
    QByteArray objects;
    for (int i = 0; i < 100; ++i) {
        const QByteArray id = QByteArray::number(index * 1000 + 2 * i + 10);
        const QByteArray y = QByteArray::number(10 + (i % 50) * 5);
        const QByteArray x = QByteArray::number(10 + (i / 50) * 48);
        objects += "<ofd:PathObject ID=\"" + id + "\" Boundary=\"" + x + " " + y + " 40 4\" Fill=\"true\">"
            + (features ? shading + square + clip : "<ofd:FillColor Value=\"238 32 37\"/>" + square)
            + "</ofd:PathObject>";
        const QByteArray boundary = "Boundary=\"" + QByteArray::number(110 + (i / 50) * 48) + " " + y + " 40 4\"";
        // The features variant draws resource 5, whose content is the same path and picture; the
        // plain variant writes those two objects in the page itself with the same boundary.
        objects += features ? "<ofd:CompositeObject ID=\"" + id + "1\" " + boundary + " ResourceID=\"5\"/>"
                            : "<ofd:PathObject ID=\"" + id + "1\" " + boundary + ">" + square + "</ofd:PathObject>"
                "<ofd:ImageObject ID=\"" + id + "2\" " + boundary + " CTM=\"40 0 0 4 0 0\" ResourceID=\"4\"/>";
    }
    return OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"" + QByteArray::number(index * 1000 + 1) + "\">"
                                       + objects + "</ofd:Layer></ofd:Content>");
}

QString writePaintPackage(const QString& folder, bool features)
{
    // A solid red 40 by 4 picture encoded to PNG in memory; the QBuffer writes straight into png.
    QImage picture(40, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QList<QByteArray> pages;
    for (int i = 0; i < kPages; ++i)
        pages.append(paintPageContent(i, features));
    OfdBuilder builder;
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    // Both variants carry picture 4 and composite unit 5, so the packages differ only in their
    // pages. The CTM 40 0 0 4 stretches the picture over its 40 by 4 box, as in the page objects.
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:MultiMedias><ofd:MultiMedia ID=\"4\" Type=\"Image\">"
                                       "<ofd:MediaFile>picture.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>"
                                       "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"5\"><ofd:Content>"
                                       "<ofd:PathObject ID=\"6\" Boundary=\"0 0 40 4\"><ofd:AbbreviatedData>"
                                       "M 0 0 L 40 0 L 40 4 L 0 4 C</ofd:AbbreviatedData></ofd:PathObject>"
                                       "<ofd:ImageObject ID=\"7\" Boundary=\"0 0 40 4\" CTM=\"40 0 0 4 0 0\""
                                       " ResourceID=\"4\"/></ofd:Content></ofd:CompositeGraphicUnit>"
                                       "</ofd:CompositeGraphicUnits>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/picture.png", png);
    const QString path = folder + (features ? QStringLiteral("/paint-features.ofd") : QStringLiteral("/paint-plain.ofd"));
    QString error;
    if (!builder.write(path, &error))
        qFatal("viewer_text_render_bench: %s", qPrintable(error));
    return path;
}

// 100 pictures of 32 x 16 pixels at 40 x 4 mm.
QByteArray pictureObjects(int index)
{
    QByteArray objects;
    for (int i = 0; i < 100; ++i) {
        const QByteArray id = QByteArray::number(index * 1000 + i + 10);
        const QByteArray boundary = QByteArray::number(10 + (i / 50) * 48) + " " + QByteArray::number(10 + (i % 50) * 5);
        objects += "<ofd:ImageObject ID=\"" + id + "\" Boundary=\"" + boundary + " 40 4\" CTM=\"40 0 0 4 0 0\""
                   " ResourceID=\"4\"/>";
    }
    return objects;
}

QString writeAnnotationPackage(const QString& folder, bool features)
{
    // Pixels come from TestPictures::jbig2Black so the plain variant's PNG shows the same black
    // and white pixels as the JBIG2 data of the features variant.
    QImage picture(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x)
            picture.setPixel(x, y, TestPictures::jbig2Black(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QList<QByteArray> pages;
    QByteArray entries;
    OfdBuilder builder;
    for (int i = 0; i < kPages; ++i) {
        // The features variant leaves the layer empty and keeps the pictures only in the
        // annotation; the plain variant puts them in the layer.
        const QByteArray layer = features ? QByteArray() : pictureObjects(i);
        pages.append(OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"" + QByteArray::number(i * 1000 + 1) + "\">"
                                                 + layer + "</ofd:Layer></ofd:Content>"));
        // The annotation files and Annotations.xml are added in both variants, but only the
        // features variant names Annotations.xml from the document, so the plain package carries
        // them unreferenced.
        const QByteArray file = "Page_" + QByteArray::number(i) + "/Annotation.xml";
        entries += "<ofd:Page PageID=\"" + QByteArray::number(1000 + i) + "\"><ofd:FileLoc>" + file
                   + "</ofd:FileLoc></ofd:Page>";
        // Annotation ID i * 1000 + 2 sits beside the layer's i * 1000 + 1; the appearance spans
        // 210 by 297, the whole page, and holds the same 100 pictures with the same IDs as the
        // plain layer.
        builder.add("Doc_0/Annots/" + file, OfdBuilder::xml("PageAnnot", "<ofd:Annot ID=\"" + QByteArray::number(i * 1000 + 2)
                                                                      + "\" Type=\"Watermark\"><ofd:Appearance"
                                                                        " Boundary=\"0 0 210 297\">"
                                                                      + pictureObjects(i) + "</ofd:Appearance></ofd:Annot>"));
    }
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>", QByteArray(),
                        features ? "<ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>" : QByteArray());
    builder.add("Doc_0/Annots/Annotations.xml", OfdBuilder::xml("Annotations", entries));
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:MultiMedias><ofd:MultiMedia ID=\"4\" Type=\"Image\""
                                       + QByteArray(features ? " Format=\"GBIG2\"" : "") + "><ofd:MediaFile>picture.dat"
                                       "</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/picture.dat", features ? TestPictures::jbig2(32, 16) : png);
    const QString path = folder + (features ? QStringLiteral("/annots-features.ofd") : QStringLiteral("/annots-plain.ofd"));
    QString error;
    if (!builder.write(path, &error))
        qFatal("viewer_text_render_bench: %s", qPrintable(error));
    return path;
}

// A watermark cell of 42 x 27 mm: text at Alpha 51 and a frame.
QByteArray watermarkCell(const QByteArray& id, double x, double y)
{
    // Coordinates go through QByteArray::number, so whole numbers such as 168 print without
    // decimals. The text and frame take the caller's ID with 1 and 2 appended as text.
    const QByteArray at = QByteArray::number(x) + " " + QByteArray::number(y);
    return "<ofd:TextObject ID=\"" + id + "1\" Boundary=\"" + at + " 42 27\" Font=\"2\" Size=\"6\">"
           "<ofd:FillColor Value=\"128 128 128\" Alpha=\"51\"/><ofd:TextCode X=\"4\" Y=\"15\">严禁复制</ofd:TextCode>"
           "</ofd:TextObject><ofd:PathObject ID=\"" + id + "2\" Boundary=\"" + at + " 42 27\" LineWidth=\"0.3\">"
           "<ofd:StrokeColor Value=\"200 200 200\"/><ofd:AbbreviatedData>M 1 1 L 41 1 L 41 26 L 1 26 C"
           "</ofd:AbbreviatedData></ofd:PathObject>";
}

// The whole page tiled with watermark cells: by a pattern, or each cell
// drawn as its objects.
QString writePatternPackage(const QString& folder, bool features)
{
    QList<QByteArray> pages;
    for (int i = 0; i < kPages; ++i) {
        QByteArray objects;
        if (features) {
            // One page-sized path filled by a 42 by 27 pattern whose cell is a watermark cell at
            // 0, 0; the cell's objects get IDs 91 and 92 on every page.
            objects = "<ofd:PathObject ID=\"" + QByteArray::number(i * 1000 + 10) + "\" Boundary=\"0 0 210 297\""
                      " Fill=\"true\" Stroke=\"false\"><ofd:FillColor><ofd:Pattern Width=\"42\" Height=\"27\">"
                      "<ofd:CellContent>" + watermarkCell("9", 0, 0) + "</ofd:CellContent></ofd:Pattern></ofd:FillColor>"
                      "<ofd:AbbreviatedData>M 0 0 L 210 0 L 210 297 L 0 297 C</ofd:AbbreviatedData></ofd:PathObject>";
        } else {
            // 55 cells as 5 columns by 11 rows: 5 * 42 = 210 and 11 * 27 = 297 cover the page
            // exactly; k = 54 sits at 168, 270.
            for (int k = 0; k < 55; ++k)
                objects += watermarkCell(QByteArray::number(i * 1000 + 10 + k), 42 * (k % 5), 27 * (k / 5));
        }
        pages.append(OfdBuilder::xml("Page", "<ofd:Content><ofd:Layer ID=\"" + QByteArray::number(i * 1000 + 1) + "\">"
                                                 + objects + "</ofd:Layer></ofd:Content>"));
    }
    OfdBuilder builder;
    builder.addDocument(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
    // Only font 2 by name is needed; both variants draw their text with it.
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res", "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    const QString path = folder + (features ? QStringLiteral("/pattern-features.ofd") : QStringLiteral("/pattern-plain.ofd"));
    QString error;
    if (!builder.write(path, &error))
        qFatal("viewer_text_render_bench: %s", qPrintable(error));
    return path;
}

// Median milliseconds per page: a fresh converter per run, as the pipeline
// has one per thread.
double measure(const QString& package, const QString& folder)
{
    // Each package is unpacked into its own folder; unpacking and parsing stay outside the timed
    // region.
    if (!ZipTool::extractDir(package, folder).ok())
        qFatal("viewer_text_render_bench: cannot unpack %s", qPrintable(package));
    OFDParser parser(folder + QStringLiteral("/OFD.xml"));
    const std::unique_ptr<OFD> ofd = parser.takeData();
    if (!ofd || ofd->getDocuments().isEmpty())
        qFatal("viewer_text_render_bench: cannot parse %s", qPrintable(package));
    const Document* document = ofd->getDocuments().first();
    std::vector<double> perPage;
    for (int run = 0; run < kRuns; ++run) {
        // The scene is rebuilt each run too, so pages added in one run do not carry into the next.
        const RdPageConverter converter(document);
        RdDocScene scene;
        QElapsedTimer timer;
        timer.start();
        int index = 0;
        for (const Page* page : document->getPages()) {
            // Each page is converted, added and rendered before the next, so the timer covers
            // conversion and rendering of every page together.
            scene.addOfdPage(converter.pageSize(page), converter.convertPage(page));
            scene.renderPage(index++);
        }
        // Nanoseconds to milliseconds, then per page; std::max keeps a document with no pages from
        // dividing by zero. For example 400 ms over 20 pages records 20 ms.
        perPage.push_back(timer.nsecsElapsed() / 1e6 / std::max(1, index));
    }
    std::sort(perPage.begin(), perPage.end());
    return perPage[perPage.size() / 2];
}

void report(QTextStream& out, const QString& features, double plainMs, double featuresMs, double goal = kGoal)
{
    // A floor of 0.001 ms keeps the ratio finite when the plain twin measures zero; plain 10 ms
    // and features 14 ms give 1.40, met against 1.5.
    const double ratio = featuresMs / std::max(plainMs, 0.001);
    out << QStringLiteral("plain twin %1 ms  %2 %3 ms  ratio %4  %5\n")
               .arg(plainMs, 0, 'f', 2)
               .arg(features)
               .arg(featuresMs, 0, 'f', 2)
               .arg(ratio, 0, 'f', 2)
               .arg(ratio <= goal ? QStringLiteral("met (goal %1x)").arg(goal)
                                  : QStringLiteral("MISSED (goal %1x)").arg(goal));
}

} // namespace

int main(int argc, char* argv[])
{
    // Offscreen rendering lets the benchmark run without a display unless the caller chose a
    // platform; qEnvironmentVariableIsEmpty is true for an unset variable as well as an empty one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every package and unpacked folder goes under this directory, which QTemporaryDir removes
    // with its contents when main returns.
    QTemporaryDir scratch;
    QTextStream out(stdout);
    out << "OFD pages, conversion plus renderPage, median ms per page of " << kRuns << " runs of " << kPages
        << " pages\n";
    // C++ leaves the order of evaluating the two measure arguments unspecified, so either twin may
    // be written and timed first.
    report(out, QStringLiteral("embedded font, CGTransform, HScale, DeltaX, hex colours"),
           measure(writePackage(scratch.path(), false), scratch.path() + QStringLiteral("/plain")),
           measure(writePackage(scratch.path(), true), scratch.path() + QStringLiteral("/features")));
    report(out, QStringLiteral("shadings, clips, composite objects"),
           measure(writePaintPackage(scratch.path(), false), scratch.path() + QStringLiteral("/paint-plain")),
           measure(writePaintPackage(scratch.path(), true), scratch.path() + QStringLiteral("/paint-features")));
    report(out, QStringLiteral("page annotations, JBIG2 images"),
           measure(writeAnnotationPackage(scratch.path(), false), scratch.path() + QStringLiteral("/annots-plain")),
           measure(writeAnnotationPackage(scratch.path(), true), scratch.path() + QStringLiteral("/annots-features")));
    // The pattern pair is judged against the looser kPatternGoal.
    report(out, QStringLiteral("page-filling pattern of text cells"),
           measure(writePatternPackage(scratch.path(), false), scratch.path() + QStringLiteral("/pattern-plain")),
           measure(writePatternPackage(scratch.path(), true), scratch.path() + QStringLiteral("/pattern-features")),
           kPatternGoal);
    return 0;
}
