#include "CorpusGuard.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "TestPictures.h"
#include "ViewerTestSupport.h"

#include "CT_SealData.h"
#include "ZipTool.h"

#include <QApplication>
#include <QFile>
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

// ---- Clips, shadings and composite objects ----

// A blue square filling its boundary "20 20 40 40", with Clips.
QByteArray clippedSquare(const QByteArray& clips, const QByteArray& attributes = QByteArray())
{
    return pathObject(30, "20 20 40 40", "Fill=\"true\" Stroke=\"false\" " + attributes,
                      "<ofd:FillColor Value=\"0 0 255\"/><ofd:AbbreviatedData>M 0 0 L 40 0 L 40 40 L 0 40 C"
                      "</ofd:AbbreviatedData>" + clips);
}

QByteArray clipArea(const QByteArray& boundary, const QByteArray& data, const QByteArray& areaAttributes = QByteArray())
{
    return "<ofd:Area " + areaAttributes + "><ofd:Path Boundary=\"" + boundary + "\"><ofd:AbbreviatedData>" + data
        + "</ofd:AbbreviatedData></ofd:Path></ofd:Area>";
}

// A filled rectangle painted by a shading from red to blue.
QByteArray shadedRect(const QByteArray& boundary, const QByteArray& shading, const QByteArray& attributes)
{
    const QByteArray segments = "<ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
                                "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment>";
    return pathObject(31, boundary, "Fill=\"true\" Stroke=\"false\"",
                      "<ofd:FillColor><ofd:" + shading + " " + attributes + ">" + segments + "</ofd:" + shading
                          + "></ofd:FillColor><ofd:AbbreviatedData>M 0 0 L 60 0 L 60 60 L 0 60 C</ofd:AbbreviatedData>");
}

// A page of the content whose resources hold a font (ID 2), a red picture (ID 40), a unit
// drawing it over 100 x 100 (ID 41) and a unit that draws a 2 mm square and
// itself 1 mm further right (ID 42).
OfdBuilder featurePage(const QByteArray& content)
{
    OfdBuilder builder;
    builder.addDocument({pageXml(content)}, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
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
                                "</ofd:CompositeGraphicUnits>",
                                "BaseLoc=\"Res\""));
    builder.add("Doc_0/Res/red.png", TestPictures::png(QSize(20, 20)));
    return builder;
}

QPoint pixelAt(const QPointF& mm)
{
    return QPoint(int(mm.x() * 96 / 25.4), int(mm.y() * 96 / 25.4));
}

// ---- end of clips, shadings and composite objects ----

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

    // ---- Clips, shadings and composite objects ----
    void clipsShadingsComposites_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QPointF>>("atMm");
        QTest::addColumn<QList<QColor>>("want");
        const QColor blue(Qt::blue);
        const QColor red(Qt::red);
        const QColor white(Qt::white);
        QTest::newRow("square clipped to a triangle leaves the other half white")
            << clippedSquare("<ofd:Clips><ofd:Clip>" + clipArea("0 0 40 40", "M 0 0 L 40 0 L 0 40 C")
                             + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{25, 25}, {55, 55}} << QList<QColor>{blue, white};
        QTest::newRow("two Clips intersect")
            << clippedSquare("<ofd:Clips><ofd:Clip>" + clipArea("0 0 20 40", "M 0 0 L 20 0 L 20 40 L 0 40 C")
                             + "</ofd:Clip><ofd:Clip>" + clipArea("0 0 40 20", "M 0 0 L 40 0 L 40 20 L 0 20 C")
                             + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{25, 25}, {25, 55}, {55, 25}} << QList<QColor>{blue, white, white};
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
        QTest::newRow("axial shading extended past its end")
            << shadedRect("20 20 60 20", "AxialShd", "StartPoint=\"10 0\" EndPoint=\"40 0\" Extend=\"2\"")
            << QList<QPointF>{{30.5, 30}, {70, 30}, {25, 30}} << QList<QColor>{red, blue, white};
        // Radial around the boundary's centre (page 50, 90 mm), radius 0 to 20.
        QTest::newRow("radial shading")
            << shadedRect("20 60 60 60", "RadialShd", "StartPoint=\"30 30\" EndPoint=\"30 30\" EndRadius=\"20\"")
            << QList<QPointF>{{50, 90}, {69.7, 90}, {75, 90}} << QList<QColor>{red, blue, white};
        QTest::newRow("axial shading reflected every MapUnit")
            << shadedRect("20 20 60 20", "AxialShd",
                          "StartPoint=\"10 0\" EndPoint=\"40 0\" MapType=\"Reflect\" MapUnit=\"15\"")
            << QList<QPointF>{{30.5, 30}, {45, 30}, {59.5, 30}} << QList<QColor>{red, blue, red};
        QTest::newRow("segment without Position halfway between its neighbours")
            << pathObject(31, "20 20 60 20", "Fill=\"true\" Stroke=\"false\"",
                          "<ofd:FillColor><ofd:AxialShd StartPoint=\"0 0\" EndPoint=\"60 0\">"
                          "<ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
                          "<ofd:Segment><ofd:Color Value=\"0 255 0\"/></ofd:Segment>"
                          "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment>"
                          "</ofd:AxialShd></ofd:FillColor>"
                          "<ofd:AbbreviatedData>M 0 0 L 60 0 L 60 20 L 0 20 C</ofd:AbbreviatedData>")
            << QList<QPointF>{{20.3, 30}, {50, 30}, {79.7, 30}} << QList<QColor>{red, QColor(Qt::green), blue};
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
        QTest::newRow("shading that cannot be read draws nothing")
            << shadedRect("20 20 60 20", "AxialShd", "StartPoint=\"10\" EndPoint=\"40 0\"")
            << QList<QPointF>{{30.5, 30}, {59.5, 30}} << QList<QColor>{white, white};
        QTest::newRow("Area that cannot be read leaves its Clip out")
            << clippedSquare("<ofd:Clips><ofd:Clip><ofd:Area/></ofd:Clip><ofd:Clip>"
                             + clipArea("0 0 40 40", "M 0 0 L 40 0 L 0 40 C") + "</ofd:Clip></ofd:Clips>")
            << QList<QPointF>{{25, 25}, {55, 55}} << QList<QColor>{blue, white};
        // The unit's 100 x 100 halved into the composite's boundary at 100, 150 mm.
        QTest::newRow("composite object drawing a picture")
            << QByteArray("<ofd:CompositeObject ID=\"33\" Boundary=\"100 150 50 50\" CTM=\"0.5 0 0 0.5 0 0\""
                          " ResourceID=\"41\"/>")
            << QList<QPointF>{{125, 175}, {149, 199}, {155, 175}, {95, 175}} << QList<QColor>{red, red, white, white};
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
        auto result = loadPackage(folder.write(featurePage(content)));
        QCOMPARE(result->pages.size(), 1);
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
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
        auto result = loadPackage(folder.write(featurePage(clippedSquare(
            "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Text Boundary=\"0 0 40 40\" Font=\"2\" Size=\"30\">"
            "<ofd:TextCode X=\"5\" Y=\"30\">电</ofd:TextCode></ofd:Text></ofd:Area></ofd:Clip></ofd:Clips>"))));
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        const auto isBlue = [](const QColor& c) { return near(c, Qt::blue); };
        const QRect square(pixelAt({20, 20}), pixelAt({60, 60}));
        const int inGlyph = countPixels(page, square, isBlue);
        QVERIFY2(inGlyph > 1000 && inGlyph < square.width() * square.height() / 2, qPrintable(QString::number(inGlyph)));
        QCOMPARE(countPixels(page, QRect(pixelAt({20, 55}), pixelAt({60, 60})), isBlue), 0);
    }
    // The company seal of the supervision-stamp invoice: its annotation's
    // composite object, on a page of its own at the annotation's place. The
    // unit's picture fills 106 x 79 at 7.5, 2 of the unit, scaled by 0.3528.
    void corpusCompositeSeal()
    {
        NIMBRA_QTEST_NEEDS_CORPUS();
        PackageFolder folder;
        const QString unpacked = folder.path(QStringLiteral("stamp"));
        QVERIFY(ZipTool::extractDir(QStringLiteral(NIMBRA_CORPUS_DIR "/ofd-render/supervision-stamp.ofd"), unpacked)
                    .ok());
        const auto file = [&unpacked](const QString& name) {
            QFile in(unpacked + QLatin1Char('/') + name);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        OfdBuilder builder;
        builder.addDocument({pageXml("<ofd:CompositeObject ID=\"66\" CTM=\"0.3528 0 0 0.3528 0 0\""
                                     " Boundary=\"166.8639 106.1897 42.6861 29.2806\" ResourceID=\"67\"/>")},
                            "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
        builder.add("Doc_0/DocumentRes.xml", file(QStringLiteral("Doc_0/DocumentRes.xml")));
        builder.add("Doc_0/Res/image_63.png", file(QStringLiteral("Doc_0/Res/image_63.png")));
        auto result = loadPackage(folder.write(builder));
        RdDocScene scene;
        scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
        const QImage page = scene.renderPage(0);
        const auto reddish = [](const QColor& c) { return c.red() > 150 && c.green() < 120 && c.blue() < 120; };
        const QRect picture = QRect(pixelAt({169.51, 106.90}), pixelAt({206.91, 134.77})).adjusted(-1, -1, 1, 1);
        const int inside = countPixels(page, picture, reddish);
        QVERIFY2(inside > 1000, qPrintable(QString::number(inside)));
        QCOMPARE(countPixels(page, page.rect(), reddish), inside);
    }
    // ---- end of clips, shadings and composite objects ----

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
};

QTEST_MAIN(TestRender)
#include "tst_render.moc"
