#include "CorpusGuard.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdJbig2Image.h"
#include "RdPageItem.h"
#include "UnitTool.h"
#include "ViewerTestSupport.h"

#include "CT_SealData.h"

#include <QApplication>
#include <QImage>

namespace {

QByteArray pathObject(int id, const QByteArray& boundary, const QByteArray& attributes, const QByteArray& inner)
{
    return "<ofd:PathObject ID=\"" + QByteArray::number(id) + "\" Boundary=\"" + boundary + "\" " + attributes + ">"
        + inner + "</ofd:PathObject>";
}

// An A4 page (794 x 1123 pixels) with one object of each kind at known places.
OfdBuilder testPage()
{
    const QByteArray box = "<ofd:AbbreviatedData>M 0 0 L 50 0 L 50 30 L 0 30 C</ofd:AbbreviatedData>";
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
    OfdBuilder builder;
    builder.addDocument({pageXml(content, "<ofd:Template TemplateID=\"5\"/>")},
                        "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                        "<ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>");
    builder.add("Doc_0/PublicRes.xml",
                OfdBuilder::xml("Res",
                                "<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"WenQuanYi Micro Hei\""
                                " FamilyName=\"WenQuanYi Micro Hei\"/></ofd:Fonts>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Tpls/Tpl_0/Content.xml",
                pageXml(pathObject(20, "10 250 190 1", "LineWidth=\"1\"",
                                   "<ofd:StrokeColor Value=\"0 160 0\"/>"
                                   "<ofd:AbbreviatedData>M 0 0.5 L 190 0.5</ofd:AbbreviatedData>")));
    return builder;
}

int countPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& match)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}


// ---- Page annotations, JBIG2 images and part names ----

const QByteArray kBlueSquare = pathObject(10, "20 20 50 30", "Fill=\"true\" Stroke=\"false\"",
                                          "<ofd:FillColor Value=\"0 0 255\"/>"
                                          "<ofd:AbbreviatedData>M 0 0 L 50 0 L 50 30 L 0 30 C</ofd:AbbreviatedData>");

// A page with a blue square (20 20 50 30 mm) under a red annotation of
// Type "Stamp" at 30 25 20 10 mm. The document at docRoot names the list
// Doc_0/Annots/Annotations.xml, whose page names fileLoc.
OfdBuilder annotatedPage(const QByteArray& docRoot, const QByteArray& annotAttributes, const QByteArray& fileLoc)
{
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
    builder.add("Doc_0/Annots/Annotations.xml",
                OfdBuilder::xml("Annotations", "<ofd:Page PageID=\"1000\"><ofd:FileLoc>" + fileLoc
                                                   + "</ofd:FileLoc></ofd:Page>"));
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

QImage renderFirstPage(const OfdBuilder& builder, RdDocScene::RenderFor purpose = RdDocScene::RenderFor::Screen)
{
    PackageFolder folder;
    auto result = loadPackage(folder.write(builder));
    if (result->pages.isEmpty())
        return QImage();
    RdDocScene scene;
    scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
    return scene.renderPage(0, purpose);
}

// A page drawing template 5 (a green line at 250 mm), named templateLoc,
// from a package holding it at each of entries.
OfdBuilder templatePage(const QByteArray& templateLoc, const QList<QByteArray>& entries)
{
    OfdBuilder builder;
    builder.addDocument({pageXml(QByteArray(), "<ofd:Template TemplateID=\"5\"/>")},
                        "<ofd:TemplatePage ID=\"5\" BaseLoc=\"" + templateLoc + "\"/>");
    for (const QByteArray& entry : entries) {
        builder.add(entry, pageXml(pathObject(20, "10 250 190 1", "LineWidth=\"1\"",
                                              "<ofd:StrokeColor Value=\"0 160 0\"/>"
                                              "<ofd:AbbreviatedData>M 0 0.5 L 190 0.5</ofd:AbbreviatedData>")));
    }
    return builder;
}

// The G4 strip libtiff's "tiffcp -c g4" writes for a 32 x 16 one-bit
// image (0 white) whose pixels x 4-11, y 4-11 and the row y 14 are black.
const char kG4Strip[] = "\xf3\x62\xff\xff\xfe\x39\x35\x06\xa2\x36\x1b\x80\x08\x00\x80";

bool blackInStrip(int x, int y)
{
    return (x >= 4 && x <= 11 && y >= 4 && y <= 11) || y == 14;
}

QByteArray bigEndian(quint32 value)
{
    return QByteArray(1, char(value >> 24)) + char(value >> 16) + char(value >> 8) + char(value);
}

// A segment header: number, type, no referred-to segment, page 1, data length.
QByteArray segment(quint32 number, quint8 type, const QByteArray& data)
{
    return bigEndian(number) + char(type) + '\0' + '\1' + bigEndian(quint32(data.size())) + data;
}

// A stand-alone JBIG2 file of 98 bytes: header (sequential, one page), page
// information giving the page size, an immediate lossless generic region
// with MMR=1 around the G4 strip, end of page.
QByteArray jbig2File(quint32 pageWidth, quint32 pageHeight)
{
    const QByteArray strip(kG4Strip, sizeof kG4Strip - 1);
    const QByteArray header = QByteArray("\x97\x4a\x42\x32\x0d\x0a\x1a\x0a\x01", 9) + bigEndian(1);
    const QByteArray pageInfo = bigEndian(pageWidth) + bigEndian(pageHeight) + bigEndian(0) + bigEndian(0)
        + QByteArray(3, '\0');
    const QByteArray region = bigEndian(32) + bigEndian(16) + bigEndian(0) + bigEndian(0) + '\0' + '\1' + strip;
    return header + segment(0, 48, pageInfo) + segment(1, 39, region) + segment(2, 49, QByteArray());
}

// ---- end of annotations, JBIG2 images and part names ----

} // namespace

class TestRender : public QObject
{
    Q_OBJECT
private slots:
    void renderedPage_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("want");
        QTest::newRow("inside the filled rectangle") << QPoint(150, 130) << QColor(Qt::blue);
        QTest::newRow("left of the rectangle") << QPoint(60, 130) << QColor(Qt::white);
        QTest::newRow("on the stroked line") << QPoint(200, 380) << QColor(Qt::red);
        QTest::newRow("above the line") << QPoint(200, 372) << QColor(Qt::white);
        QTest::newRow("path that neither fills nor strokes") << QPoint(540, 130) << QColor(Qt::white);
        QTest::newRow("half transparent fill") << QPoint(150, 280) << QColor(255, 127, 127);
        QTest::newRow("CTM moves the square") << QPoint(472, 245) << QColor(0, 128, 0);
        QTest::newRow("template line under the page") << QPoint(400, 946) << QColor(0, 160, 0);
    }
    void renderedPage()
    {
        QFETCH(QPoint, at);
        QFETCH(QColor, want);
        PackageFolder folder;
        auto result = loadPackage(folder.write(testPage()));
        QCOMPARE(result->pages.size(), 1);
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        QCOMPARE(page.size(), QSize(794, 1123));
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
        const auto dark = [](const QColor& c) { return c.lightness() < 100; };
        // Four glyphs of 10 mm (38 px) from x = 20 mm, baseline at 150 mm.
        const QRect glyphs(76, 530, 152, 40);
        QVERIFY(countPixels(page, glyphs, dark) > 400);
        QCOMPARE(countPixels(page, QRect(240, 530, 40, 40), dark), 0);
    }

    // One text code over two lines (an invoice's cipher area): DeltaY moves
    // the third glyph down a line, DeltaX back to the left margin.
    void textLinesByDeltaY()
    {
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

    // The seal picture covers its annotation's boundary and nothing else.
    void sealAtItsBoundary()
    {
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
        view.addSeal(record->picPath, QRectF(record->sealX, record->sealY, 0, 0), record->pageIndex, 0);
        const QImage after = view.renderPage(0);
        const QRect boundary(189, 189, 151, 151);
        QCOMPARE(QImage(record->picPath).size(), boundary.size());
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) == after.pixel(x, y))
                    continue;
                (boundary.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : outside)++;
            }
        }
        QVERIFY2(inside > 500, qPrintable(QString::number(inside)));
        QCOMPARE(outside, 0);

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
        QTest::addColumn<QByteArray>("docRoot");
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QByteArray>("fileLoc");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<QColor>("want");
        const QByteArray document = "Doc_0/Document.xml";
        const QByteArray file = "Page_0/Annotation.xml";
        QTest::newRow("stamp annotation above the page content") << document << QByteArray() << file << false
                                                                 << QColor(Qt::red);
        QTest::newRow("not visible") << document << QByteArray("Visible=\"false\"") << file << false
                                     << QColor(Qt::blue);
        QTest::newRow("not printed, on screen") << document << QByteArray("Print=\"false\"") << file << false
                                                << QColor(Qt::red);
        QTest::newRow("not printed, printing") << document << QByteArray("Print=\"false\"") << file << true
                                               << QColor(Qt::blue);
        QTest::newRow("printed, printing") << document << QByteArray() << file << true << QColor(Qt::red);
        QTest::newRow("list named by a DocRoot that is not Document.xml")
            << QByteArray("Doc_0/Main.xml") << QByteArray() << file << false << QColor(Qt::red);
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
        QVERIFY(near(page.pixelColor(100, 113), Qt::blue));
    }

    void partNames_data()
    {
        QTest::addColumn<QByteArray>("templateLoc");
        QTest::addColumn<QList<QByteArray>>("entries");
        QTest::addColumn<QColor>("want");
        QTest::newRow("template named exactly") << QByteArray("Tpls/Tpl_0/Content.xml")
                                                << QList<QByteArray>{"Doc_0/Tpls/Tpl_0/Content.xml"}
                                                << QColor(0, 160, 0);
        QTest::newRow("template named in another letter case")
            << QByteArray("TPLS/Tpl_0/Content.xml") << QList<QByteArray>{"Doc_0/Tpls/Tpl_0/Content.xml"}
            << QColor(0, 160, 0);
        QTest::newRow("folder of the document in another letter case")
            << QByteArray("Tpls/Tpl_0/Content.xml") << QList<QByteArray>{"DOC_0/Tpls/Tpl_0/Content.xml"}
            << QColor(0, 160, 0);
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
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("32 x 16 page") << jbig2File(32, 16) << true;
        QTest::newRow("unknown height") << jbig2File(32, 0xffffffff) << false;
        QTest::newRow("page past the pixel bound") << jbig2File(0x10000, 0x10000) << false;
        QTest::newRow("page of no width") << jbig2File(0, 16) << false;
        QTest::newRow("truncated page information") << jbig2File(32, 16).left(30) << false;
        QTest::newRow("no JBIG2 header") << jbig2File(32, 16).mid(1) << false;
    }
    void jbig2Decoding()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, decodes);
        QString error;
        const QImage image = RdJbig2Image::decode(file, 1 << 24, &error);
        QCOMPARE(image.isNull(), !decodes);
        QCOMPARE(error.isEmpty(), decodes);
        if (!decodes)
            return;
        QCOMPARE(image.size(), QSize(32, 16));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x)
                QCOMPARE(image.pixelColor(x, y), blackInStrip(x, y) ? QColor(Qt::black) : QColor(Qt::white));
        }
    }

    // An image resource holding a JBIG2 file (Format "GBIG2"), drawn at 1 mm per pixel.
    void jbig2Image_data()
    {
        QTest::addColumn<QPointF>("mm");
        QTest::addColumn<QColor>("want");
        QTest::newRow("in the square") << QPointF(28, 28) << QColor(Qt::black);
        QTest::newRow("beside the square") << QPointF(40, 26) << QColor(Qt::white);
        QTest::newRow("on the black row") << QPointF(40, 34.5) << QColor(Qt::black);
    }
    void jbig2Image()
    {
        QFETCH(QPointF, mm);
        QFETCH(QColor, want);
        OfdBuilder builder;
        builder.addDocument({pageXml("<ofd:ImageObject ID=\"11\" ResourceID=\"3\" Boundary=\"20 20 32 16\""
                                     " CTM=\"32 0 0 16 0 0\"/>")},
                            "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
        builder.add("Doc_0/PublicRes.xml",
                    OfdBuilder::xml("Res",
                                    "<ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\" Format=\"GBIG2\">"
                                    "<ofd:MediaFile>qr.dat</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                                    "BaseLoc=\"Res\""));
        builder.add("Doc_0/Res/qr.dat", jbig2File(32, 16));
        const QImage page = renderFirstPage(builder);
        QVERIFY(!page.isNull());
        const QPoint at(UnitTool::mmToPixel(mm.x()), UnitTool::mmToPixel(mm.y()));
        QVERIFY2(near(page.pixelColor(at), want, 40), qPrintable(page.pixelColor(at).name()));
    }

    // Signature lists and Signature.xml files are found by their exact names only.
    void signatureNamesExact_data()
    {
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
        builder.addDocument({pageXml(kBlueSquare)}, QByteArray(), "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
        builder.add("Doc_0/Signs/Signatures.xml",
                    OfdBuilder::xml("Signatures", "<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"" + baseLoc + "\"/>"));
        builder.add("Doc_0/Signs/Sign_0/Signature.xml",
                    OfdBuilder::xml("Signature", "<ofd:SignedInfo/><ofd:SignedValue>SignedValue.dat</ofd:SignedValue>"));
        PackageFolder folder;
        const auto result = loadPackage(folder.write(builder));
        QVERIFY(result->signatures);
        const Signatures::Entry entry = result->signatures->getEntries().value(0);
        QCOMPARE(entry.signatures.value(0) != nullptr, read);
    }

    // Real pages: the share of pixels that are not white in a box
    // (millimetres) lies between min and max.
    void corpusPages_data()
    {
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
        QTest::newRow("AddWatermarkAnnot: page ID 30 has none") << "AddWatermarkAnnot" << 1 << QRectF(51, 51, 38, 28) << 0.0 << 0.6;
        QTest::newRow("AddWatermarkAnnot: beside the picture") << "AddWatermarkAnnot" << 0 << QRectF(92, 51, 15, 28) << 0.0 << 0.6;
        // Rotated grey text (CTM translation 61.622 67.647) from an
        // annotation list named by an absolute path; nothing else there.
        QTest::newRow("watermark-text: a watermark") << "watermark-text" << 0 << QRectF(50, 62, 25, 18) << 0.03 << 0.5;
        QTest::newRow("watermark-text: between watermarks") << "watermark-text" << 0 << QRectF(100, 100, 20, 20) << 0.0 << 0.0;
    }
    void corpusPages()
    {
        QFETCH(QString, file);
        QFETCH(int, page);
        QFETCH(QRectF, box);
        QFETCH(double, min);
        QFETCH(double, max);
        auto result = loadPackage(QStringLiteral(NIMBRA_CORPUS_DIR "/ofd-render/%1.ofd").arg(file));
        QVERIFY(page < result->pages.size());
        RdDocScene scene;
        for (int i = 0; i <= page; ++i)
            scene.addOfdPage(result->pages.at(i)->size, result->takeRecords(i));
        const QImage image = scene.renderPage(page);
        const QRect area(QPoint(UnitTool::mmToPixel(box.left()), UnitTool::mmToPixel(box.top())),
                         QPoint(UnitTool::mmToPixel(box.right()), UnitTool::mmToPixel(box.bottom())));
        const auto ink = [](const QColor& c) { return !near(c, Qt::white, 30); };
        const double share = double(countPixels(image, area, ink)) / (area.width() * area.height());
        QVERIFY2(share >= min && share <= max, qPrintable(QString::number(share)));
    }

    // ---- end of annotations, JBIG2 images and part names ----
};

QTEST_MAIN(TestRender)
#include "tst_render.moc"
