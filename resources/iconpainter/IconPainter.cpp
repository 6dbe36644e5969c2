/*
 * Draws each icon of the list into a transparent ARGB image. paint looks the motif up in a table
 * of member functions, builds a palette from the state, and lets one motif method draw with the
 * shared painter. Motifs marked for the grid draw in a 24-unit square space that useGrid scales
 * and centres on the image. The others draw in image pixels, using m_size. Helpers set the pen and
 * brush they need and leave them changed, so later direct drawing sees whatever the last helper
 * set.
 */
#include "IconPainter.h"

#include <QHash>
#include <QPainterPath>
#include <QtMath>

namespace {

const QColor kGreen(59, 183, 120);
const QColor kDarkGreen(44, 153, 96);
const QColor kRed(214, 54, 56);
const QColor kBlue(46, 125, 200);
const QColor kOrange(230, 140, 30);
const QColor kGrey(185, 185, 185);

constexpr qreal kGrid = 24.0;

QPolygonF polygon(std::initializer_list<QPointF> points)
{
    // Lets shapes be written as brace lists of points.
    return QPolygonF(QVector<QPointF>(points));
}

}  // namespace

IconPainter::IconPainter(QPainter &painter, const Palette &palette, QSize size)
    : m_painter(painter), m_palette(palette), m_size(size)
{
}

QImage IconPainter::paint(const IconEntry &entry)
{
    using Motif = void (IconPainter::*)();
    // Pairs a motif's drawing method with whether it draws in grid units.
    struct Kind
    {
        Motif draw;
        bool grid;
    };
    // Built once on first use. The keys are the motif names the icon list uses, and an unknown
    // motif yields a null image.
    static const QHash<QString, Kind> kMotifs = {
        {"app", {&IconPainter::app, false}},
        {"folder", {&IconPainter::folder, true}},
        {"disk", {&IconPainter::disk, true}},
        {"diskpen", {&IconPainter::diskPen, true}},
        {"printer", {&IconPainter::printer, true}},
        {"seal", {&IconPainter::seal, true}},
        {"gear", {&IconPainter::gear, true}},
        {"info", {&IconPainter::info, true}},
        {"update", {&IconPainter::update, true}},
        {"bubble", {&IconPainter::bubble, true}},
        {"arrowup", {&IconPainter::arrowUp, true}},
        {"arrowdown", {&IconPainter::arrowDown, true}},
        {"zoomin", {&IconPainter::zoomIn, true}},
        {"zoomout", {&IconPainter::zoomOut, true}},
        {"dropdown", {&IconPainter::dropdown, false}},
        {"thumbs", {&IconPainter::thumbs, true}},
        {"pen", {&IconPainter::pen, true}},
        {"collapse", {&IconPainter::collapse, false}},
        {"button", {&IconPainter::button, false}},
        {"valid", {&IconPainter::valid, true}},
        {"invalid", {&IconPainter::invalid, true}},
        {"unknown", {&IconPainter::unknown, true}},
        {"warning", {&IconPainter::warning, true}},
        {"certify", {&IconPainter::certify, true}},
        {"certifyerror", {&IconPainter::certifyError, true}},
        {"timestamp", {&IconPainter::timestamp, true}},
        {"level1", {&IconPainter::level1, false}},
        {"level2", {&IconPainter::level2, false}},
        {"level3", {&IconPainter::level3, false}},
        {"level4", {&IconPainter::level4, false}},
        {"levelunknown", {&IconPainter::levelUnknown, false}},
        {"certificate", {&IconPainter::certificate, true}},
        {"nosign", {&IconPainter::noSign, true}},
    };
    const auto kind = kMotifs.constFind(entry.motif);
    if (kind == kMotifs.constEnd())
        return QImage();

    // Premultiplied ARGB is filled with transparency so untouched pixels stay see-through.
    // Antialiasing and no pen are set before the motif runs.
    QImage image(entry.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    IconPainter icon(painter, paletteFor(entry.state), entry.size);
    if (kind->grid)
        icon.useGrid();
    (icon.*(kind->draw))();
    return image;
}

IconPainter::Palette IconPainter::paletteFor(const QString &state)
{
    // Every colour turns grey except the last, which stays white.
    if (state == "disable")
        return {kGrey, kGrey, kGrey, QColor(220, 220, 220), kGrey, Qt::white};
    if (state == "press")
        return {kDarkGreen, kGreen, kRed, QColor(200, 200, 200), kDarkGreen, Qt::white};
    if (state == "hover")
        return {kDarkGreen, kGreen, kRed, QColor(200, 200, 200), QColor(74, 202, 109), Qt::white};
    // Any state other than disable, press or hover, including normal, gets this palette.
    return {QColor(85, 85, 85), kGreen, kRed, QColor(200, 200, 200), kGreen, Qt::white};
}

void IconPainter::useGrid()
{
    // The largest centred square is used. For a 32x24 image, side is 24, scale is 1 and the offset
    // is (4, 0). For 48x48, scale is 2 with no offset.
    const qreal side = qMin(m_size.width(), m_size.height());
    const qreal scale = side / kGrid;
    m_painter.translate((m_size.width() - side) / 2, (m_size.height() - side) / 2);
    m_painter.scale(scale, scale);
}

void IconPainter::fillPolygon(const QPolygonF &points, const QColor &color)
{
    // The pen is cleared each time because an earlier stroke may have left one set.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(color);
    m_painter.drawPolygon(points);
}

void IconPainter::fillCircle(QPointF centre, qreal radius, const QColor &color)
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(color);
    m_painter.drawEllipse(centre, radius, radius);
}

void IconPainter::strokePath(const QPainterPath &path, const QColor &color, qreal width)
{
    // Round caps and joins give strokes soft ends and corners at small sizes.
    m_painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
}

void IconPainter::drawStar(QPointF centre, qreal radius, const QColor &color)
{
    QPolygonF star;
    // Ten points alternate between the full radius and 0.4 of it, 36 degrees apart. They start at
    // -90 degrees, so with y pointing down the first point is straight up.
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? radius : radius * 0.4;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        star << centre + QPointF(r * qCos(angle), r * qSin(angle));
    }
    fillPolygon(star, color);
}

void IconPainter::strokePolyline(const QPolygonF &points, const QColor &color, qreal width)
{
    QPainterPath path;
    // addPolygon adds an unclosed subpath, so the stroke draws an open line rather than a closed
    // outline.
    path.addPolygon(points);
    strokePath(path, color, width);
}

void IconPainter::strokeLines(const QVector<QLineF> &lines, const QColor &color, qreal width)
{
    QPainterPath path;
    // Each line starts its own subpath with moveTo, so the segments are not joined to each other.
    for (const QLineF &line : lines) {
        path.moveTo(line.p1());
        path.lineTo(line.p2());
    }
    strokePath(path, color, width);
}

void IconPainter::drawCross(QPointF centre, qreal half, const QColor &color, qreal width)
{
    strokeLines({QLineF(centre + QPointF(-half, -half), centre + QPointF(half, half)),
                 QLineF(centre + QPointF(half, -half), centre + QPointF(-half, half))},
                color, width);
}

void IconPainter::drawQuestion(QPointF centre, qreal height, const QColor &color)
{
    // The hook is an arc whose width and height are 0.45 of the height. It starts at 160 degrees
    // and sweeps 250 degrees clockwise, then runs down to 0.12 of the height below centre. The dot
    // sits 0.4 of the height below centre. For height 13: arc size 5.85, stroke 2.08, dot radius
    // 1.3 at y + 5.2.
    const qreal bow = height * 0.45;
    const QRectF arc(centre.x() - bow / 2, centre.y() - height / 2, bow, bow);
    QPainterPath path;
    path.arcMoveTo(arc, 160);
    path.arcTo(arc, 160, -250);
    path.lineTo(centre.x(), centre.y() + height * 0.12);
    strokePath(path, color, height * 0.16);
    fillCircle(QPointF(centre.x(), centre.y() + height * 0.4), height * 0.1, color);
}

void IconPainter::drawDisk()
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_palette.ink);
    // An 18-unit body inset 3 units into the grid, with a paper label across the top edge, an ink
    // slot in the label and an accent label lower down.
    m_painter.drawRoundedRect(QRectF(3, 3, 18, 18), 2.5, 2.5);
    m_painter.setBrush(m_palette.paper);
    m_painter.drawRect(QRectF(7, 3, 10, 6));
    m_painter.setBrush(m_palette.ink);
    m_painter.drawRect(QRectF(13, 4, 2, 4));
    m_painter.setBrush(m_palette.accent);
    m_painter.drawRoundedRect(QRectF(6, 12, 12, 7), 1, 1);
}

void IconPainter::drawRosette(const QColor &color)
{
    // Two ribbon tails meet at (12, 16) beneath a disc of radius 8.5 centred at (12, 10).
    fillPolygon(polygon({{8, 14}, {5.5, 22.5}, {8.5, 21}, {10.5, 23.5}, {12, 16}}), color);
    fillPolygon(polygon({{16, 14}, {18.5, 22.5}, {15.5, 21}, {13.5, 23.5}, {12, 16}}), color);
    fillCircle(QPointF(12, 10), 8.5, color);
}

void IconPainter::drawBars(int filled)
{
    m_painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        // Bar i is 6, 10, 14 or 18 tall, with all bottoms at y = 20 and bars 6 units apart. Bars
        // with i < filled take the accent colour, so 0 leaves all four light grey.
        const qreal height = 6 + 4 * i;
        m_painter.setBrush(i < filled ? m_palette.accent : QColor(215, 215, 215));
        m_painter.drawRoundedRect(QRectF(3 + 6 * i, 20 - height, 4, height), 1, 1);
    }
}

void IconPainter::drawBadge(const QColor &color)
{
    fillCircle(QPointF(12, 12), 10.5, color);
}

void IconPainter::drawMagnifier()
{
    // The ring's pen is set directly here. The handle uses strokeLines, which sets a thicker pen
    // of its own.
    m_painter.setPen(QPen(m_palette.ink, 2.2));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    strokeLines({QLineF(15, 15, 21, 21)}, m_palette.ink, 3.2);
}

void IconPainter::app()
{
    // app runs without the grid, so these are image pixels. The seal circle centred at (24, 28)
    // overlaps the page's lower right corner.
    const QPolygonF page = polygon({{3, 2}, {20, 2}, {27, 9}, {27, 33}, {3, 33}});
    m_painter.setPen(QPen(m_palette.accent, 1.5));
    m_painter.setBrush(m_palette.paper);
    m_painter.drawPolygon(page);
    fillPolygon(polygon({{20, 2}, {20, 9}, {27, 9}}), m_palette.accent);
    strokeLines({QLineF(7, 12, 17, 12), QLineF(7, 16.5, 22, 16.5), QLineF(7, 21, 22, 21)}, m_palette.muted, 1.6);
    m_painter.setPen(QPen(m_palette.alert, 2));
    m_painter.setBrush(m_palette.paper);
    m_painter.drawEllipse(QPointF(24, 28), 7.5, 7.5);
    drawStar(QPointF(24, 28), 4.2, m_palette.alert);
}

void IconPainter::folder()
{
    fillPolygon(polygon({{2, 5}, {9, 5}, {11, 7}, {20, 7}, {20, 19}, {2, 19}}), m_palette.accent.darker(115));
    fillPolygon(polygon({{2, 19}, {5.5, 10}, {22.5, 10}, {19, 19}}), m_palette.accent.lighter(115));
}

void IconPainter::disk()
{
    drawDisk();
}

void IconPainter::diskPen()
{
    m_painter.save();
    // Scaling to 0.8 shrinks the disk to about 2.4–19.2 units, leaving room for the pen at the
    // lower right. save and restore confine the scale to the disk.
    m_painter.scale(0.8, 0.8);
    drawDisk();
    m_painter.restore();
    const QLineF pen(12.5, 21.5, 21.5, 12.5);
    // The wide paper stroke goes first and the accent stroke second. This leaves a 1.3-unit paper
    // rim, (6 − 3.4) / 2, that separates the pen from the disk.
    strokeLines({pen}, m_palette.paper, 6);
    strokeLines({pen}, m_palette.accent, 3.4);
}

void IconPainter::printer()
{
    m_painter.setPen(QPen(m_palette.ink, 1.6));
    m_painter.setBrush(m_palette.paper);
    m_painter.drawRect(QRectF(7, 3, 10, 6));
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_palette.ink);
    m_painter.drawRoundedRect(QRectF(2.5, 8, 19, 10), 2, 2);
    m_painter.setPen(QPen(m_palette.ink, 1.6));
    m_painter.setBrush(m_palette.paper);
    m_painter.drawRect(QRectF(7, 13, 10, 8));
    strokeLines({QLineF(9, 16, 15, 16), QLineF(9, 18.5, 13, 18.5)}, m_palette.accent, 1.3);
    fillCircle(QPointF(18.5, 11), 1.1, m_palette.accent);
}

void IconPainter::seal()
{
    m_painter.setPen(QPen(m_palette.alert, 2.2));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    m_painter.setPen(QPen(m_palette.alert, 0.8));
    m_painter.drawEllipse(QPointF(12, 12), 7.3, 7.3);
    drawStar(QPointF(12, 12), 4.6, m_palette.alert);
}

void IconPainter::gear()
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_palette.ink);
    // Eight teeth at 45-degree steps around (12, 12), each reaching from radius 5 out to radius
    // 11.
    for (int i = 0; i < 8; ++i) {
        m_painter.save();
        m_painter.translate(12, 12);
        m_painter.rotate(45.0 * i);
        m_painter.drawRoundedRect(QRectF(-2.2, -11, 4.4, 6), 1, 1);
        m_painter.restore();
    }
    fillCircle(QPointF(12, 12), 7.8, m_palette.ink);
    // Clear mode erases the pixels under the circle whatever its colour, punching a transparent
    // hole of radius 4. Restoring SourceOver lets the accent dot paint normally.
    m_painter.setCompositionMode(QPainter::CompositionMode_Clear);
    fillCircle(QPointF(12, 12), 4, Qt::transparent);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    fillCircle(QPointF(12, 12), 2.2, m_palette.accent);
}

void IconPainter::info()
{
    drawBadge(m_palette.accent);
    fillCircle(QPointF(12, 7), 1.7, m_palette.paper);
    // The pill reuses the absence of pen left by fillCircle.
    m_painter.setBrush(m_palette.paper);
    m_painter.drawRoundedRect(QRectF(10.5, 10, 3, 8.5), 1, 1);
}

void IconPainter::update()
{
    fillPolygon(polygon({{12, 2.5}, {19, 10}, {14.5, 10}, {14.5, 16}, {9.5, 16}, {9.5, 10}, {5, 10}}),
                m_palette.accent);
    // The open polyline forms a tray beneath the arrow.
    strokePolyline(polygon({{4, 14}, {4, 20.5}, {20, 20.5}, {20, 14}}), m_palette.ink, 2);
}

void IconPainter::bubble()
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_palette.accent);
    m_painter.drawRoundedRect(QRectF(2, 3, 20, 13), 3, 3);
    fillPolygon(polygon({{6, 15}, {6, 21.5}, {12.5, 15}}), m_palette.accent);
    // Three dots at x = 7, 12 and 17.
    for (int i = 0; i < 3; ++i)
        fillCircle(QPointF(7 + 5 * i, 9.5), 1.4, m_palette.paper);
}

void IconPainter::arrowUp()
{
    fillPolygon(polygon({{12, 6}, {20, 16}, {4, 16}}), m_palette.ink);
}

void IconPainter::arrowDown()
{
    fillPolygon(polygon({{4, 8}, {20, 8}, {12, 18}}), m_palette.ink);
}

void IconPainter::zoomIn()
{
    drawMagnifier();
    strokeLines({QLineF(7, 10, 13, 10), QLineF(10, 7, 10, 13)}, m_palette.accent, 2);
}

void IconPainter::zoomOut()
{
    drawMagnifier();
    strokeLines({QLineF(7, 10, 13, 10)}, m_palette.accent, 2);
}

void IconPainter::dropdown()
{
    // Not in the grid: the triangle spans the whole image with a 1-pixel margin.
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    fillPolygon(polygon({{1, 1}, {w - 1, 1}, {w / 2, h - 1}}), m_palette.ink);
}

void IconPainter::thumbs()
{
    m_painter.setPen(QPen(m_palette.ink, 1.6));
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the row, giving a 2x2 layout at 3 and 13. Only the
        // first square is filled.
        m_painter.setBrush(i == 0 ? QBrush(m_palette.accent) : QBrush(Qt::NoBrush));
        m_painter.drawRoundedRect(QRectF(3 + 10 * (i % 2), 3 + 10 * (i / 2), 8, 8), 1.5, 1.5);
    }
}

void IconPainter::pen()
{
    m_painter.save();
    // Rotating 45 degrees about (13, 11) tilts the body so the accent tip points down and to the
    // left. restore comes before the curve so the squiggle uses plain grid units.
    m_painter.translate(13, 11);
    m_painter.rotate(45);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_palette.ink);
    m_painter.drawRoundedRect(QRectF(-2.3, -10, 4.6, 14), 1, 1);
    fillPolygon(polygon({{-2.3, 5}, {2.3, 5}, {0, 9}}), m_palette.accent);
    m_painter.restore();
    QPainterPath line;
    line.moveTo(3, 21);
    line.cubicTo(6, 18, 9, 23.5, 12, 20.5);
    strokePath(line, m_palette.accent, 1.6);
}

void IconPainter::collapse()
{
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    // A left-pointing chevron placed by fractions of the image size, drawn 2 pixels wide.
    strokePolyline(polygon({{w * 0.72, h * 0.25}, {w * 0.3, h * 0.5}, {w * 0.72, h * 0.75}}), m_palette.ink, 2);
}

void IconPainter::button()
{
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_palette.button);
    // Fills the whole image with the palette's button colour, with 3-pixel corner radii.
    m_painter.drawRoundedRect(QRectF(QPointF(0, 0), m_size), 3, 3);
}

void IconPainter::valid()
{
    drawBadge(m_palette.accent);
    strokePolyline(polygon({{7, 12.5}, {10.5, 16}, {17, 8.5}}), m_palette.paper, 2.4);
}

void IconPainter::invalid()
{
    drawBadge(m_palette.alert);
    drawCross(QPointF(12, 12), 4.2, m_palette.paper, 2.4);
}

void IconPainter::unknown()
{
    // The grey is fixed, so this badge looks the same in every state.
    drawBadge(QColor(160, 160, 160));
    drawQuestion(QPointF(12, 12), 13, m_palette.paper);
}

// An exclamation mark on an orange badge: intact, but not everything established.
void IconPainter::warning()
{
    // kOrange does not come from the palette, so the badge stays orange even in the disable state.
    drawBadge(kOrange);
    strokeLines({QLineF(QPointF(12, 6), QPointF(12, 13.5))}, m_palette.paper, 2.6);
    fillCircle(QPointF(12, 17.5), 1.5, m_palette.paper);
}

void IconPainter::certify()
{
    // The fixed blue ignores the state, while certifyError takes the palette's alert colour.
    drawRosette(kBlue);
    strokePolyline(polygon({{8.5, 10}, {11, 12.7}, {15.7, 7.5}}), m_palette.paper, 2.2);
}

void IconPainter::certifyError()
{
    drawRosette(m_palette.alert);
    drawCross(QPointF(12, 10), 3.3, m_palette.paper, 2.2);
}

void IconPainter::timestamp()
{
    m_painter.setPen(QPen(m_palette.accent, 2));
    m_painter.setBrush(m_palette.paper);
    m_painter.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    // One hand points straight up and the other runs from the centre toward the lower right.
    strokePolyline(polygon({{12, 6}, {12, 12}, {16.5, 14.5}}), m_palette.ink, 2);
}

void IconPainter::level1()
{
    drawBars(1);
}

void IconPainter::level2()
{
    drawBars(2);
}

void IconPainter::level3()
{
    drawBars(3);
}

void IconPainter::level4()
{
    drawBars(4);
}

void IconPainter::levelUnknown()
{
    drawBars(0);
    // levelUnknown is not in the grid, so the bars and the 15-pixel question mark are in image
    // pixels, with the mark centred on the image.
    drawQuestion(QPointF(m_size.width() / 2.0, m_size.height() / 2.0), 15, kOrange);
}

void IconPainter::certificate()
{
    m_painter.setPen(QPen(m_palette.ink, 1.6));
    m_painter.setBrush(m_palette.paper);
    m_painter.drawRoundedRect(QRectF(2, 4, 20, 15), 2, 2);
    strokeLines({QLineF(5.5, 9, 13, 9), QLineF(5.5, 13, 11, 13)}, m_palette.muted, 1.6);
    fillPolygon(polygon({{15.5, 15}, {15, 21}, {17, 19.8}, {19, 21}, {18.5, 15}}), m_palette.accent);
    fillCircle(QPointF(17, 13.5), 3.2, m_palette.accent);
}

void IconPainter::noSign()
{
    // The fixed outline grey ignores the state, and only the page fill follows the palette.
    const QColor outline(150, 150, 150);
    m_painter.setPen(QPen(outline, 1.2));
    m_painter.setBrush(m_palette.paper);
    m_painter.drawPolygon(polygon({{5, 2}, {15, 2}, {19, 6}, {19, 22}, {5, 22}}));
    fillPolygon(polygon({{15, 2}, {15, 6}, {19, 6}}), outline);
    drawQuestion(QPointF(12, 13.5), 9, outline);
}
