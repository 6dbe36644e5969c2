#include "CorpusGuard.h"
#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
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
};

QTEST_MAIN(TestRender)
#include "tst_render.moc"
