#include "CorpusGuard.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdEmbeddedFont.h"
#include "RdPageItem.h"
#include "ViewerTestSupport.h"

#include "CT_SealData.h"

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

// ---- Text: embedded fonts, CGTransform, hexadecimal colours, HScale, short DeltaX ----

const char kMicroHei[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

QByteArray fontFileBytes()
{
    QFile file(QString::fromLatin1(kMicroHei));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray textObject(int id, const QByteArray& boundary, int font, const QByteArray& attributes,
                      const QByteArray& inner)
{
    return "<ofd:TextObject ID=\"" + QByteArray::number(id) + "\" Boundary=\"" + boundary + "\" Font=\""
        + QByteArray::number(font) + "\" " + attributes + ">" + inner + "</ofd:TextObject>";
}

QByteArray cgTransform(uint glyph)
{
    return "<ofd:CGTransform CodePosition=\"0\" CodeCount=\"1\" GlyphCount=\"1\"><ofd:Glyphs>"
        + QByteArray::number(glyph) + "</ofd:Glyphs></ofd:CGTransform>";
}

// Font 2 is the system's WenQuanYi Micro Hei by name; font 3 embeds its
// file, font 4 the file's first 2 KiB under the same name, font 5 a file
// the package lacks.
OfdBuilder textFeaturesPage(uint glyphOfDian)
{
    const QByteArray yi = "<ofd:TextCode X=\"0\" Y=\"10\">一</ofd:TextCode>";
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
    builder.add("Doc_0/Res/font_3.cff", font);
    builder.add("Doc_0/Res/font_4.ttf", font.left(2048));
    return builder;
}

QImage renderTextFeatures()
{
    const uint dian = RdEmbeddedFont(QString::fromLatin1(kMicroHei)).glyphIndex(U'电');
    PackageFolder folder;
    auto result = loadPackage(folder.write(textFeaturesPage(dian)));
    if (!result || result->pages.size() != 1)
        return QImage();
    RdDocScene scene;
    scene.addOfdPage(result->pages.first()->size, result->takeRecords(0));
    return scene.renderPage(0);
}

// Rendered once for every row.
const QImage& textFeaturesImage()
{
    static const QImage page = renderTextFeatures();
    return page;
}

// The box around the dark pixels of an area.
QRect inkBox(const QImage& image, const QRect& area)
{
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

    // ---- Text: embedded fonts, CGTransform, hexadecimal colours, HScale, short DeltaX ----
    void textFeatures_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QString>("want");
        QTest::newRow("\"#ff #0 #0\" is red") << QRect(460, 80, 60, 60) << "red";
        QTest::newRow("a glyph index past the font's end draws nothing") << QRect(60, 260, 180, 70) << "blank";
        QTest::newRow("a truncated font draws nothing") << QRect(60, 335, 180, 70) << "blank";
        QTest::newRow("the page goes on after the truncated font") << QRect(460, 345, 30, 30) << "ink";
        QTest::newRow("an absent font file: the font by its name") << QRect(70, 655, 90, 55) << "ink";
        QTest::newRow("100.00 with one DeltaX: in its column") << QRect(70, 410, 60, 35) << "ink";
        QTest::newRow("100.00 with one DeltaX: nothing past its column") << QRect(136, 405, 170, 40) << "blank";
        QTest::newRow("HScale 0.5: inked in the first half") << QRect(70, 485, 90, 70) << "ink";
        QTest::newRow("HScale 0.5: nothing in the second half") << QRect(160, 485, 80, 70) << "blank";
    }
    void textFeatures()
    {
        QFETCH(QRect, area);
        QFETCH(QString, want);
        const QImage& page = textFeaturesImage();
        QCOMPARE(page.size(), QSize(794, 1123));
        const auto dark = [](const QColor& c) { return c.lightness() < 100; };
        const auto red = [](const QColor& c) { return near(c, Qt::red); };
        const auto marked = [](const QColor& c) { return !near(c, Qt::white, 8); };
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
        const QImage& page = textFeaturesImage();
        QCOMPARE(page.size(), QSize(794, 1123));
        const QRect area(70, 70, 60, 50);
        int inked = 0;
        int differing = 0;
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
        const QRect scaled = inkBox(page, QRect(60, 485, 250, 70));
        const QRect plain = inkBox(page, QRect(60, 581, 250, 70));
        QVERIFY(plain.width() > 100);
        const double ratio = double(scaled.width()) / plain.width();
        QVERIFY2(ratio > 0.45 && ratio < 0.55, qPrintable(QString::number(ratio)));
        QVERIFY(std::abs(scaled.left() - plain.left()) <= 3);
    }
    // The pipeline's converters draw one embedded font on many pages at once,
    // each with the same glyphs.
    void embeddedFontOnEveryPage()
    {
        const uint dian = RdEmbeddedFont(QString::fromLatin1(kMicroHei)).glyphIndex(U'电');
        const QByteArray page = pageXml(textObject(30, "20 20 40 15", 3, "Size=\"10\"",
                                                   "<ofd:TextCode X=\"0\" Y=\"10\">一</ofd:TextCode>"
                                                       + cgTransform(dian)));
        OfdBuilder builder = textFeaturesPage(dian);
        builder.addDocument(QList<QByteArray>() << page << page << page << page << page << page << page << page,
                            "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>");
        PackageFolder folder;
        auto result = loadPackage(folder.write(builder));
        QCOMPARE(result->records.size(), 8);
        for (const QList<OfdDrawData*>& records : qAsConst(result->records)) {
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.first()->glyphs.size(), 1);
            QCOMPARE(records.first()->glyphs.first().outline, result->records.first().first()->glyphs.first().outline);
            QVERIFY(!records.first()->glyphs.first().outline.isEmpty());
        }
    }
    // ---- end of the text block ----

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
