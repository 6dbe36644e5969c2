/*
 * Tests how page content turns into Qt drawing terms: abbreviated path data into QPainterPath,
 * colour arrays into QColor, text codes and embedded-font glyphs into placed glyphs, and text,
 * path and image objects into OfdDrawData records. Most checks are data-driven. Each *_data slot
 * fills a QTest table, and its partner fetches each row and compares a text form made by one of
 * the describe helpers with the expected string. Lengths given in millimetres come back as pixels
 * at 96 per 25.4 mm, so expected values are pixel numbers. Records that the converter appends to a
 * list are wrapped in unique_ptr, so each test frees what it was given.
 */
#include "RdAbbreviatedPath.h"
#include "RdEmbeddedFont.h"
#include "RdEmbeddedText.h"
#include "RdPageConverter.h"
#include "UnitTool.h"

#include "Lexifold.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Path elements as text, pixels rounded to hundredths: "M0,0 L96,0 C...".
QString describe(const QPainterPath& path)
{
    QStringList parts;
    // Rounding to two decimals makes 1 mm, which is 3.7795… px, print as 3.78. QString::number
    // drops trailing zeros, so 96.0 prints as 96.
    const auto number = [](double v) { return QString::number(std::round(v * 100) / 100); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString point = number(e.x) + ',' + number(e.y);
        // A curveTo element holds only the first control point. The second control point and the
        // end point follow as CurveToData elements, and the final else appends them to the last
        // part, giving "C64,0 96,32 96,96".
        if (e.isMoveTo())
            parts << 'M' + point;
        else if (e.isLineTo())
            parts << 'L' + point;
        else if (e.isCurveTo())
            parts << 'C' + point;
        else
            parts.last() += ' ' + point;
    }
    return parts.join(' ');
}

// Builds a colour whose value array is parsed from the text. A space of 0 refers to no colour
// space; the colours test registers a space under ID 7 when a row names one.
std::unique_ptr<CT_Color> color(const QString& values, int space = 0)
{
    auto c = std::make_unique<CT_Color>();
    c->value = ST_Array(values);
    c->colorSpace = space;
    return c;
}

// Every text code starts at (10, 20), which is why each expected glyph list begins at @10,20. An
// empty deltaY gives an empty array, so no vertical offsets apply.
TextCode textCode(const QString& text, const QString& deltaX, const QString& deltaY = QString())
{
    TextCode code;
    code.x = 10;
    code.y = 20;
    code.text = text;
    code.deltaX = ST_Array(deltaX);
    code.deltaY = ST_Array(deltaY);
    return code;
}

using Glyphs = QList<RdPageConverter::Glyph>;

// Writes each glyph as "text@x,y". One glyph can carry several characters, as in "Hello1@10,20".
QString describe(const Glyphs& glyphs)
{
    QStringList parts;
    for (const RdPageConverter::Glyph& g : glyphs)
        parts << QStringLiteral("%1@%2,%3").arg(g.text).arg(g.position.x()).arg(g.position.y());
    return parts.join(' ');
}

// Glyphs as "name@x,y": a glyph the font maps a character of text to is
// named by that character, any other by its index.
QString describe(const QList<RdEmbeddedText::Glyph>& glyphs, const RdEmbeddedFont& font, const QString& text)
{
    QStringList parts;
    for (const RdEmbeddedText::Glyph& g : glyphs) {
        QString name = QString::number(g.index);
        // Every character is tried, so when two characters map to the same glyph the later one
        // names it. An index that no character maps to, such as 100 from a transform, stays a
        // number.
        for (const QChar c : text) {
            if (font.glyphIndex(c.unicode()) == g.index)
                name = c;
        }
        parts << QStringLiteral("%1@%2,%3").arg(name).arg(g.position.x()).arg(g.position.y());
    }
    return parts.join(' ');
}

} // namespace

class TestConversion : public QObject
{
    Q_OBJECT
private slots:
    void pathTokens_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("want");
        // 25.4 mm is 96 pixels.
        QTest::newRow("closed square edge") << "M 0 0 L 25.4 0 L 25.4 25.4 C" << "M0,0 L96,0 L96,96 L0,0";
        QTest::newRow("runs of white space") << "M  0\t0\n L 25.4    0" << "M0,0 L96,0";
        QTest::newRow("S is a move") << "S 0 0 L 25.4 0" << "M0,0 L96,0";
        // A quadratic from (0,0) with control point (96,0) to (96,96) becomes a cubic whose
        // controls lie two thirds of the way towards the control point: (64,0) and (96, 96 − 64) =
        // (96,32).
        QTest::newRow("quadratic") << "M 0 0 Q 25.4 0 25.4 25.4" << "M0,0 C64,0 96,32 96,96";
        QTest::newRow("cubic") << "M 0 0 B 0 25.4 25.4 25.4 25.4 0" << "M0,0 C0,96 96,96 96,0";
        // An L that has only one of its two numbers is dropped whole rather than padded.
        QTest::newRow("command short of numbers adds nothing") << "M 0 0 L 25.4" << "M0,0";
        QTest::newRow("numbers beyond a command dropped") << "M 0 0 L 25.4 0 5 5" << "M0,0 L96,0";
        QTest::newRow("junk token skipped") << "M 0 0 X L 25.4 0" << "M0,0 L96,0";
        QTest::newRow("numbers before any command ignored") << "5 5 M 0 0" << "M0,0";
        // 1 mm is 96 / 25.4 = 3.7795 px, printed as 3.78.
        QTest::newRow("fractional position kept") << "M 1 0" << "M3.78,0";
        QTest::newRow("empty") << "" << "";
        // Malformed numbers and separators read as they always have.
        QTest::newRow("exponents") << "M 1e1 0 L 2.54E1 0" << "M37.8,0 L96,0";
        // -.5 mm is -1.89 px and +.5 mm is 1.89 px; -0 prints as 0.
        QTest::newRow("signs and bare fractions") << "M -.5 +.5 L 25.4 -0" << "M-1.89,1.89 L96,0";
        QTest::newRow("two decimal points skipped") << "M 0 0 L 1.2.3 25.4 0" << "M0,0 L96,0";
        // "0,0" is not a number, so M gets no operands. L then finds only the lone 0 after the
        // skipped tokens, so nothing at all is drawn.
        QTest::newRow("comma inside a token skipped") << "M 0,0 L 25.4,0 1,000 0" << "";
        // inf, nan and 1e400, which overflows a double, are skipped. M still finds 0 0 and L still
        // finds 25.4 0.
        QTest::newRow("infinite and not-a-number skipped") << "M inf 0 0 L nan 1e400 25.4 0" << "M0,0 L96,0";
        QTest::newRow("hexadecimal and lone signs skipped") << "M 0x10 - . 0 0 L 25.4 0" << "M0,0 L96,0";
        // Only single upper-case letters are commands. The m, LL and l tokens are skipped, numbers
        // before M are ignored, the 5 5 after M's operands is dropped, and so is the 25.4 0 after
        // l.
        QTest::newRow("lower-case and doubled commands are junk") << "m 0 0 M 0 0 LL 5 5 l 25.4 0" << "M0,0";
        QTest::newRow("command without operands") << "M 0 0 L C" << "M0,0";
        // A line with no move before it still draws. Qt starts an empty path at the origin, giving
        // M0,0 L96,0, and the later M adds its own move.
        QTest::newRow("line before any move") << "L 25.4 0 M 0 0" << "M0,0 L96,0 M0,0";
        // Closing an empty path leaves it empty.
        QTest::newRow("close only") << "C C" << "";
        QTest::newRow("command glued to its number") << "M0 0 L 25.4 0" << "M0,0 L96,0";
        QTest::newRow("vertical tab, form feed and return separate") << "M\v0\f0\rL 25.4 0" << "M0,0 L96,0";
        QTest::newRow("no-break and ideographic spaces do not separate")
            << QStringLiteral("M 0\u00a0 0 L\u3000 25.4 0 L 25.4\u00a0 25.4") << "M0,0 L96,96";
        // A single unpaired surrogate anywhere in the data yields an empty path.
        QTest::newRow("unpaired surrogate") << QStringLiteral("M 0 0 L 25.4 0 ") + QChar(0xd800) << "";
        // 200,000 trailing numbers past L's operands are dropped without adding elements.
        QTest::newRow("huge count of numbers") << "M 0 0 L 25.4 0" + QString(" 1").repeated(200000) << "M0,0 L96,0";
    }
    void pathTokens()
    {
        QFETCH(QString, data);
        QFETCH(QString, want);
        QCOMPARE(describe(RdAbbreviatedPath::toPainterPath(data)), want);
    }

    void longPaths_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("elements");
        QTest::addColumn<QPointF>("end");
        // After a close, Qt begins the next line with an implicit move to the subpath start, so
        // each repetition adds three elements: 20,000 × 3 = 60,000, ending back at (0,0).
        QTest::newRow("many closed lines") << "M 0 0" + QString(" L 25.4 0 C").repeated(20000) << 60000 << QPointF(0, 0);
        // Each B adds one curveTo and two data elements: 1 + 20,000 × 3 = 60,001.
        QTest::newRow("many curves") << "M 0 0" + QString(" B 0 25.4 25.4 25.4 25.4 0").repeated(20000) << 60001
                                     << QPointF(96, 0);
        // 200,000 numbers before any command are ignored; only M and L remain.
        QTest::newRow("many bare numbers") << QString("5 ").repeated(200000) + "M 0 0 L 25.4 0" << 2 << QPointF(96, 0);
    }
    void longPaths()
    {
        QFETCH(QString, data);
        QFETCH(int, elements);
        QFETCH(QPointF, end);
        const QPainterPath path = RdAbbreviatedPath::toPainterPath(data);
        QCOMPARE(path.elementCount(), elements);
        QCOMPARE(path.currentPosition(), end);
    }

    void arcBecomesCurves_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QPointF>("middle");
        QTest::addColumn<QRectF>("bounds");
        // A 12.7 mm radius is 48 px, half the 96 px chord, so the arc is an exact half circle.
        // Sweep flag 1 bulges upward, towards negative y, and sweep flag 0 bulges downward.
        QTest::newRow("half circle above") << "M 0 0 A 12.7 12.7 0 0 1 25.4 0" << QPointF(48, -48)
                                           << QRectF(0, -48, 96, 48);
        QTest::newRow("half circle below") << "M 0 0 A 12.7 12.7 0 0 0 25.4 0" << QPointF(48, 48)
                                           << QRectF(0, 0, 96, 48);
        // A 1 mm radius cannot span 96 px, so the radii are scaled up until they do, giving the
        // same half circle as above.
        QTest::newRow("radii too small grow") << "M 0 0 A 1 1 0 0 1 25.4 0" << QPointF(48, -48)
                                              << QRectF(0, -48, 96, 48);
        // A zero radius draws a straight line, so the middle lies on the chord and the box has no
        // height.
        QTest::newRow("zero radius is a line") << "M 0 0 A 0 5 0 0 1 25.4 0" << QPointF(48, 0)
                                               << QRectF(0, 0, 96, 0);
    }
    void arcBecomesCurves()
    {
        QFETCH(QString, data);
        QFETCH(QPointF, middle);
        QFETCH(QRectF, bounds);
        const QPainterPath path = RdAbbreviatedPath::toPainterPath(data);
        QCOMPARE(path.currentPosition(), QPointF(96, 0));
        const QPointF at = path.pointAtPercent(0.5);
        // Curves only approximate the arc, so points and bounds are compared within half a pixel.
        QVERIFY2(QLineF(at, middle).length() < 0.5, qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        const QRectF box = path.boundingRect();
        QVERIFY(std::abs(box.top() - bounds.top()) < 0.5 && std::abs(box.bottom() - bounds.bottom()) < 0.5);
        QVERIFY(std::abs(box.left() - bounds.left()) < 0.5 && std::abs(box.right() - bounds.right()) < 0.5);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("spaceType");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QColor>("want");
        // With no colour space, three values read as RGB. Fewer values than the space needs give
        // black, as does an unknown type such as Lab.
        QTest::newRow("no space, three values") << QString() << "10 20 30" << QColor(10, 20, 30);
        QTest::newRow("no space, two values") << QString() << "10 20" << QColor(Qt::black);
        // Type names match in any case.
        QTest::newRow("rgb in lower case") << "rgb" << "255 0 0" << QColor(Qt::red);
        QTest::newRow("RGB short") << "RGB" << "255 0" << QColor(Qt::black);
        QTest::newRow("GRAY") << "GRAY" << "128" << QColor(128, 128, 128);
        QTest::newRow("CMYK") << "CMYK" << "0 255 255 0" << QColor::fromCmyk(0, 255, 255, 0);
        QTest::newRow("CMYK short") << "CMYK" << "0 255 255" << QColor(Qt::black);
        QTest::newRow("other type") << "Lab" << "50 0 0" << QColor(Qt::black);
        // Each channel is clamped to 0..255: 300 becomes 255, -5 becomes 0, and the non-number x
        // reads as 0.
        QTest::newRow("out of range clamped") << "RGB" << "300 -5 x" << QColor(255, 0, 0);
        // A leading # marks a hexadecimal value, so #ee is 238.
        QTest::newRow("hexadecimal, no space") << QString() << "#ee #20 #25" << QColor(0xee, 0x20, 0x25);
        QTest::newRow("hexadecimal GRAY") << "GRAY" << "#80" << QColor(128, 128, 128);
        // #zz and a bare # read as 0, like other malformed values.
        QTest::newRow("hexadecimal malformed") << "RGB" << "#ff #zz #" << QColor(255, 0, 0);
    }
    void colours()
    {
        QFETCH(QString, spaceType);
        QFETCH(QString, values);
        QFETCH(QColor, want);
        Document document;
        int space = 0;
        if (!spaceType.isNull()) {
            // The space is registered under ID 7 in the document's ID table, and the colour refers
            // to it by that ID.
            auto resource = std::make_unique<CT_ColorSpace>(7);
            resource->type = spaceType;
            document.idTable->add(std::move(resource));
            space = 7;
        }
        const RdPageConverter converter(&document);
        QCOMPARE(converter.toQColor(color(values, space).get()), want);
        // A null colour also gives black.
        QCOMPARE(converter.toQColor(nullptr), QColor(Qt::black));
    }

    void textLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("deltaX");
        QTest::addColumn<QString>("deltaY");
        QTest::addColumn<QString>("want");
        // "g 2 4" gives the next two gaps an advance of 4. The third glyph has no advance of its
        // own and reuses the last one, so x runs 10, 14, 18.
        QTest::newRow("g groups") << "一二三" << "g 2 4" << QString() << "一@10,20 二@14,20 三@18,20";
        QTest::newRow("g group then single") << "一二三四" << "g 2 4 1.5" << QString()
                                             << "一@10,20 二@14,20 三@18,20 四@19.5,20";
        // A g group with a count of 0 gives no advances, so the 3 after it applies to the gap: 10,
        // 13.
        QTest::newRow("g with no count") << "一二" << "g 0 4 3" << QString() << "一@10,20 二@13,20";
        QTest::newRow("short advances, rest by the last one") << "一二三四" << "5" << QString()
                                                              << "一@10,20 二@15,20 三@20,20 四@25,20";
        // The advances are 2, 2 and 1.5, then 1.5 again for every remaining gap: 10, 12, 14, 15.5,
        // 17, 18.5.
        QTest::newRow("the last advance after a g group") << "100.00" << "g 2 2 1.5" << QString()
                                                          << "1@10,20 0@12,20 0@14,20 .@15.5,20 0@17,20 0@18.5,20";
        // DeltaY alone moves each glyph down by 4 while x stays at 10.
        QTest::newRow("vertical") << "一二三" << QString() << "4 4" << "一@10,20 二@10,24 三@10,28";
        QTest::newRow("vertical with a g group") << "一二三" << QString() << "g 2 4"
                                                 << "一@10,20 二@10,24 三@10,28";
        // DeltaX and DeltaY apply together for each gap: the second glyph is at (12, 20), the
        // third at (12 − 2, 20 + 5) = (10, 25), and the fourth at (12, 25).
        QTest::newRow("DeltaY moves down a line") << "一二三四" << "2 -2 2" << "0 5 0"
                                                  << "一@10,20 二@12,20 三@10,25 四@12,25";
        // Unlike DeltaX, a short DeltaY is not repeated. After its 3, the third glyph moves in x
        // only and stays at y 23.
        QTest::newRow("DeltaY ends: the rest stays on its line") << "一二三" << "1 1" << "3"
                                                                 << "一@10,20 二@11,23 三@12,23";
        QTest::newRow("letters and digits over two lines") << "AB12" << "g 3 2" << "0 5 0"
                                                           << "A@10,20 B@12,20 1@14,25 2@16,25";
        // Letters and digits with only horizontal advances come back as one run at the start. A
        // space in the text, or a DeltaY as in the row above, splits them glyph by glyph.
        QTest::newRow("letters and digits in one run") << "Hello1" << "1 1 1 1 1" << QString()
                                                       << "Hello1@10,20";
        QTest::newRow("a space goes glyph by glyph") << "Hi 1" << "1 1 1" << QString()
                                                     << "H@10,20 i@11,20  @12,20 1@13,20";
        // With no advances at all, the text is one run.
        QTest::newRow("no advances in one run") << "一二" << QString() << QString() << "一二@10,20";
        // Advances beyond the last gap are ignored.
        QTest::newRow("advances beyond the text") << "一二" << "1 2 3" << QString() << "一@10,20 二@11,20";
        QTest::newRow("empty text") << QString() << "1" << QString() << QString();
        // A negative or fractional count voids the whole group, so only the 3 after it applies,
        // and it repeats for every gap.
        QTest::newRow("g with a negative count") << "一二三" << "g -2 4 3" << QString() << "一@10,20 二@13,20 三@16,20";
        QTest::newRow("g with a fractional count") << "一二三" << "g 2.5 4 3" << QString() << "一@10,20 二@13,20 三@16,20";
        // Here the g reads as an advance of 0 and the 2 as the next advance, giving 10, 10, 12. An
        // upper-case G below reads the same way.
        QTest::newRow("g short of its advance") << "一二三" << "g 2" << QString() << "一@10,20 二@10,20 三@12,20";
        QTest::newRow("upper-case G is no group") << "一二三" << "G 2 4" << QString() << "一@10,20 二@10,20 三@12,20";
        // A count far beyond the text is cut at the glyphs there are.
        QTest::newRow("g with a huge count") << "一二三" << "g 1000000000 4" << QString() << "一@10,20 二@14,20 三@18,20";
        // 1e1 advances 10 and -.5 moves back half a unit. 1.2.3 and 1,5 read as 0, so the last
        // three glyphs share x 19.5.
        QTest::newRow("malformed advances") << "一二三四五" << "1e1 -.5 1.2.3 1,5" << QString()
                                            << "一@10,20 二@20,20 三@19.5,20 四@19.5,20 五@19.5,20";
    }
    void textLayout()
    {
        QFETCH(QString, text);
        QFETCH(QString, deltaX);
        QFETCH(QString, deltaY);
        QFETCH(QString, want);
        QCOMPARE(describe(RdPageConverter::layoutTextCode(textCode(text, deltaX, deltaY))), want);
    }

    // An embedded font's glyphs (the installed WenQuanYi Micro Hei file, whose
    // ideographs advance one em) at Size 10.
    void embeddedLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("deltaX");
        QTest::addColumn<QString>("transform");
        QTest::addColumn<double>("hScale");
        QTest::addColumn<QString>("want");
        // Without DeltaX a glyph advances by the font's advance, one em or 10 at Size 10, times
        // HScale 0.5, which is 5.
        QTest::newRow("font advances times HScale") << "一二" << QString() << QString() << 0.5
                                                    << "一@10,20 二@15,20";
        QTest::newRow("a short DeltaX repeats its last value") << "一二三" << "4" << QString() << 1.0
                                                               << "一@10,20 二@14,20 三@18,20";
        // Characters 0 and 1 are replaced by glyphs 100, 200 and 300, each advancing 3. The extra
        // glyph 300 lands at 16, and the third character is placed there too, not one advance
        // further on.
        QTest::newRow("glyphs beyond the characters follow on") << "一二三" << "3" << "0 2 100 200 300" << 1.0
                                                                << "100@10,20 200@13,20 300@16,20 三@16,20";
        // All three characters are covered by the one glyph, so only glyph 100 is drawn.
        QTest::newRow("characters beyond the glyphs draw nothing") << "一二三" << "3" << "0 3 100" << 1.0
                                                                   << "100@10,20";
        // Position 1 with count 1 replaces only the second character.
        QTest::newRow("a transform from the second character") << "一二三" << "3" << "1 1 100" << 1.0
                                                               << "一@10,20 100@13,20 三@16,20";
        // A code position past the end of the text is ignored.
        QTest::newRow("a transform past the text") << "一" << QString() << "5 1 100" << 1.0 << "一@10,20";
    }
    void embeddedLayout()
    {
        QFETCH(QString, text);
        QFETCH(QString, deltaX);
        QFETCH(QString, transform);
        QFETCH(double, hScale);
        QFETCH(QString, want);
        RdEmbeddedFont font(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
        QVERIFY(font.status() == RdEmbeddedFont::Status::Loaded);
        CT_Text object;
        object.size = 10;
        object.hScale = hScale;
        object.textCodes.append(textCode(text, deltaX));
        // A transform row reads as code position, code count, then glyph indices. An empty row
        // adds no transform.
        const ST_Array numbers(transform);
        if (!numbers.isEmpty()) {
            CT_CGTransform cg;
            cg.codePosition = int(numbers.number(0));
            cg.codeCount = int(numbers.number(1));
            for (int i = 2; i < numbers.length(); ++i)
                cg.glyphs.append(uint(numbers.number(i)));
            object.cgTransforms.append(cg);
        }
        // The first layout passes 100. With 1 instead, every row must yield exactly one glyph.
        QCOMPARE(describe(RdEmbeddedText::layout(object, font, 100), font, text), want);
        QCOMPARE(RdEmbeddedText::layout(object, font, 1).size(), 1);
    }

    // The glyphs take their size from Size alone and the CTM becomes the
    // record's transform, so text is not scaled twice.
    void textSizeAndCtm()
    {
        Document document;
        const RdPageConverter converter(&document);
        CT_Text text;
        text.size = 10;
        text.boundary = QRectF(5, 6, 50, 20);
        text.ctm = ST_Array(QStringLiteral("3.5 0 0 3.5 1 2"));
        text.textCodes.append(textCode(QStringLiteral("国"), QString()));
        QList<OfdDrawData*> list;
        converter.textToDrawData(&text, list);
        QCOMPARE(list.size(), 1);
        std::unique_ptr<OfdDrawData> record(list.first());
        QCOMPARE(record->type, int(OfdDrawData::Text));
        // The record's position is the boundary's origin in pixels. The CTM's translation is
        // converted to pixels while its 3.5 scale stays as it is.
        QCOMPARE(record->x, UnitTool::mmToPixelF(5));
        QCOMPARE(record->y, UnitTool::mmToPixelF(6));
        QCOMPARE(record->transform, QTransform(3.5, 0, 0, 3.5, UnitTool::mmToPixelF(1), UnitTool::mmToPixelF(2)));
        const QRectF ink = record->outlineBounds();
        const double em = UnitTool::mmToPixelF(10);
        // The ink height must be close to one em of Size 10, not 3.5 em, so the bounds do not
        // include the record's transform.
        QVERIFY2(ink.height() > 0.6 * em && ink.height() < 1.1 * em, qPrintable(QString::number(ink.height())));
        // The glyph must start no further left than X 10 mm less a pixel, and its bottom must lie
        // within a fifth of an em below Y 20 mm. This places the text code's coordinates inside
        // the outline itself.
        QVERIFY2(ink.left() >= UnitTool::mmToPixelF(10) - 1 && ink.bottom() <= UnitTool::mmToPixelF(20) + 0.2 * em,
                 qPrintable(QStringLiteral("%1 %2").arg(ink.left()).arg(ink.bottom())));
        // A text object with no fill colour set still fills in black.
        QVERIFY(record->fill);
        QCOMPARE(record->fillColor, QColor(Qt::black));
    }

    void alpha_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<double>("want");
        QTest::newRow("opaque") << 255 << 1.0;
        // Alpha 100 maps to an opacity of 100 / 255 ≈ 0.392, and values above 255 clamp to 1.
        QTest::newRow("half") << 100 << 100 / 255.0;
        QTest::newRow("transparent") << 0 << 0.0;
        QTest::newRow("above range") << 400 << 1.0;
    }
    void alpha()
    {
        QFETCH(int, alpha);
        QFETCH(double, want);
        Document document;
        const RdPageConverter converter(&document);
        CT_Path path;
        path.alpha = alpha;
        QList<OfdDrawData*> list;
        converter.pathToDrawData(&path, list);
        std::unique_ptr<OfdDrawData> record(list.first());
        QCOMPARE(record->opacity, want);
    }

    void ctm_data()
    {
        QTest::addColumn<QString>("ctm");
        QTest::addColumn<QTransform>("want");
        const double k = UnitTool::mmToPixelF(1);
        // An empty CTM, and one with fewer than six numbers, both leave the identity.
        QTest::newRow("none") << QString() << QTransform();
        // Only the translation, given in millimetres, is converted to pixels (10 mm is about 37.8
        // px). The other four numbers pass through unchanged.
        QTest::newRow("translation in pixels") << "1 0 0 1 10 20" << QTransform(1, 0, 0, 1, 10 * k, 20 * k);
        QTest::newRow("scale") << "2 0 0 0.5 0 0" << QTransform(2, 0, 0, 0.5, 0, 0);
        QTest::newRow("rotation") << "0 1 -1 0 0 0" << QTransform(0, 1, -1, 0, 0, 0);
        QTest::newRow("too short") << "2 0 0" << QTransform();
    }
    void ctm()
    {
        QFETCH(QString, ctm);
        QFETCH(QTransform, want);
        Document document;
        const RdPageConverter converter(&document);
        CT_Path path;
        path.ctm = ST_Array(ctm);
        path.abbreviatedData = QStringLiteral("M 0 0 L 1 1");
        QList<OfdDrawData*> list;
        converter.pathToDrawData(&path, list);
        std::unique_ptr<OfdDrawData> record(list.first());
        QCOMPARE(record->transform, want);
    }

    // An image fills the unit square of its CTM: a CTM of the boundary's
    // size draws it into the boundary as it is.
    void imageCtmMapsUnitSquare()
    {
        Document document;
        const RdPageConverter converter(&document);
        CT_Image image;
        image.boundary = QRectF(10, 10, 50, 25);
        image.ctm = ST_Array(QStringLiteral("50 0 0 25 0 0"));
        QList<OfdDrawData*> list;
        converter.imageToDrawData(&image, list);
        std::unique_ptr<OfdDrawData> record(list.first());
        // The mapped rect must keep the record rect's size, so the CTM's 50 × 25 scale adds no
        // size beyond the boundary.
        const QRectF drawn = record->transform.mapRect(record->rect);
        QVERIFY(std::abs(drawn.width() - record->rect.width()) < 1e-6);
        QVERIFY(std::abs(drawn.height() - record->rect.height()) < 1e-6);
        // The image names no resource, so the picture stays null, but a record is still made.
        QVERIFY(record->image.isNull());
    }

    void pathRecord()
    {
        Document document;
        const RdPageConverter converter(&document);
        CT_Path path;
        path.boundary = QRectF(1.5, 2.5, 25.4, 25.4);
        path.fill = true;
        path.stroke = false;
        path.fillColor = color(QStringLiteral("0 0 255"));
        path.rule = QStringLiteral("Even-Odd");
        path.lineWidth = 0;
        path.abbreviatedData = QStringLiteral("M 0 0 L 25.4 0 L 25.4 25.4 C");
        QList<OfdDrawData*> list;
        converter.pathToDrawData(&path, list);
        std::unique_ptr<OfdDrawData> record(list.first());
        QCOMPARE(record->type, int(OfdDrawData::Path));
        QCOMPARE(record->x, UnitTool::mmToPixelF(1.5));
        // The rect starts at (0,0) and spans 96 px, while x carries the 1.5 mm offset in pixels.
        QCOMPARE(record->rect, QRectF(0, 0, 96, 96));
        QCOMPARE(record->fillColor, QColor(Qt::blue));
        QVERIFY(record->fill && !record->stroke);
        // The Even-Odd rule maps to Qt::OddEvenFill.
        QCOMPARE(record->path.fillRule(), Qt::OddEvenFill);
        // A line width of 0 is replaced by 0.12 mm.
        QCOMPARE(record->pen.widthF(), UnitTool::mmToPixelF(0.12));

        CT_Path bare;
        // A path with no data still appends a record, the second in the list, and its path is
        // empty.
        converter.pathToDrawData(&bare, list);
        std::unique_ptr<OfdDrawData> empty(list.at(1));
        QVERIFY(empty->path.isEmpty());
    }
};

QTEST_MAIN(TestConversion)
#include "tst_conversion.moc"
