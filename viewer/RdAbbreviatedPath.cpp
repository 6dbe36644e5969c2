/*
 * Turns OFD abbreviated path text into a pixel QPainterPath: toPainterPath splits it at ASCII
 * separators, opens a Command at each command letter and gathers the finite numbers after it, and
 * apply adds each pending command once the next one starts or the text ends. arcTo turns an SVG
 * endpoint arc into cubic curves.
 */
#include "RdAbbreviatedPath.h"

#include "UnitTool.h"

#include <cmath>
#include <cstring>

namespace {

// A command and the numbers it takes; those beyond are only counted.
struct Command
{
    // A takes the most, seven; count still grows past it, though only the first seven are stored.
    static constexpr int kMaxNumbers = 7;

    QChar name;
    double numbers[kMaxNumbers] = {};
    int count = 0;

    void add(double number)
    {
        if (count < kMaxNumbers)
            numbers[count] = number;
        ++count;
    }
};

// The separators of the data: ASCII tab, line feed, vertical tab, form
// feed, carriage return and space; other white space is part of a token.
bool isSeparator(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// True when every surrogate of the text is paired. Text that is not valid
// UTF-16 has no tokens at all.
bool isValidUtf16(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is skipped as a pair; any other surrogate fails.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

int numberCount(QChar name)
{
    switch (name.unicode()) {
    case 'S':
    case 'M':
    case 'L':
        return 2;
    case 'Q':
        return 4;
    case 'B':
        return 6;
    case 'A':
        return 7;
    default:
        return 0;
    }
}

bool isCommand(const QStringRef& token)
{
    const ushort c = token.size() == 1 ? token.at(0).unicode() : 0;
    // The zero test matters: strchr would match the string's terminator for a zero char.
    return c != 0 && c < 128 && std::strchr("SMLQBAC", char(c));
}

QPointF pointAt(const double* numbers, int index)
{
    return QPointF(UnitTool::mmToPixelF(numbers[index]), UnitTool::mmToPixelF(numbers[index + 1]));
}

void apply(QPainterPath* path, const Command& command)
{
    // C takes no numbers; the default Command's null name matches no case, so it adds nothing.
    if (command.count < numberCount(command.name))
        return;
    const double* n = command.numbers;
    switch (command.name.unicode()) {
    case 'S':
    case 'M':
        path->moveTo(pointAt(n, 0));
        break;
    case 'L':
        path->lineTo(pointAt(n, 0));
        break;
    case 'Q':
        path->quadTo(pointAt(n, 0), pointAt(n, 2));
        break;
    case 'B':
        path->cubicTo(pointAt(n, 0), pointAt(n, 2), pointAt(n, 4));
        break;
    case 'A':
        // The rotation n[2] stays in degrees; any non-zero flag counts as true.
        RdAbbreviatedPath::arcTo(path, UnitTool::mmToPixelF(n[0]), UnitTool::mmToPixelF(n[1]), n[2], n[3] != 0,
                                 n[4] != 0, pointAt(n, 5));
        break;
    case 'C':
        path->closeSubpath();
        break;
    }
}

double angleBetween(double ux, double uy, double vx, double vy)
{
    // Signed angle from u to v, from atan2 of their cross and dot products.
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

} // namespace

QPainterPath RdAbbreviatedPath::toPainterPath(const QString& data)
{
    QPainterPath path;
    if (!isValidUtf16(data))
        return path;
    Command command;
    // start = end + 1 steps over one separator; runs of separators give empty tokens, skipped
    // below.
    for (int start = 0, end = 0; start < data.size(); start = end + 1) {
        end = start;
        while (end < data.size() && !isSeparator(data.at(end)))
            ++end;
        const QStringRef token = data.midRef(start, end - start);
        if (token.isEmpty())
            continue;
        if (isCommand(token)) {
            apply(&path, command);
            command = Command{token.at(0)};
            continue;
        }
        bool ok = false;
        const double number = token.toDouble(&ok);
        // Numbers before the first command, non-finite values and unparsable tokens are dropped.
        if (ok && std::isfinite(number) && !command.name.isNull())
            command.add(number);
    }
    apply(&path, command);
    return path;
}

void RdAbbreviatedPath::arcTo(QPainterPath* path, double rx, double ry, double angle, bool largeArc, bool sweep,
                              const QPointF& end)
{
    const QPointF start = path->currentPosition();
    if (start == end)
        return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A zero radius gives a straight line.
    if (rx == 0 || ry == 0) {
        path->lineTo(end);
        return;
    }
    const double phi = angle * M_PI / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (start.x() - end.x()) / 2;
    const double dy = (start.y() - end.y()) / 2;
    // The half chord, rotated by -phi into the ellipse's axes.
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too small to reach the end grow just enough: rx = ry = 1 with x1 = 2, y1 = 0 gives
    // lambda = 4, radii 2, and a zero coefficient, so the centre is the chord's midpoint.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // max keeps rounding after that scaling from taking the root of a negative; the flags pick
    // which of the two centres.
    double coefficient = std::sqrt(std::max(0.0, numerator / denominator));
    if (largeArc == sweep)
        coefficient = -coefficient;
    const double cxp = coefficient * rx * y1 / ry;
    const double cyp = -coefficient * ry * x1 / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (start.x() + end.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (start.y() + end.y()) / 2;
    const double ux = (x1 - cxp) / rx;
    const double uy = (y1 - cyp) / ry;
    const double theta = angleBetween(1, 0, ux, uy);
    double sweepAngle = angleBetween(ux, uy, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    // The sweep flag fixes the direction: false wants a negative sweep, true a positive one.
    if (!sweep && sweepAngle > 0)
        sweepAngle -= 2 * M_PI;
    else if (sweep && sweepAngle < 0)
        sweepAngle += 2 * M_PI;

    const auto pointOn = [&](double a) {
        return QPointF(cx + rx * cosPhi * std::cos(a) - ry * sinPhi * std::sin(a),
                       cy + rx * sinPhi * std::cos(a) + ry * cosPhi * std::sin(a));
    };
    const auto tangentAt = [&](double a) {
        return QPointF(-rx * cosPhi * std::sin(a) - ry * sinPhi * std::cos(a),
                       -rx * sinPhi * std::sin(a) + ry * cosPhi * std::cos(a));
    };
    // One cubic per quarter turn or less; 1e-9 stops rounding from adding a segment to an exact
    // quarter turn, and a sweep of 3π/2 gives three.
    const int segments = std::max(1, int(std::ceil(std::fabs(sweepAngle) / (M_PI / 2) - 1e-9)));
    const double step = sweepAngle / segments;
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
        const double a1 = theta + i * step;
        const double a2 = a1 + step;
        // The last segment lands on end exactly, leaving no rounding gap.
        const QPointF to = i + 1 == segments ? end : pointOn(a2);
        path->cubicTo(pointOn(a1) + handle * tangentAt(a1), pointOn(a2) - handle * tangentAt(a2), to);
    }
}
