#include "RdShading.h"

#include "OfdDrawData.h"
#include "UnitTool.h"

#include "CT_Color.h"
#include "CT_Shading.h"

#include <QDebug>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far the gradient reaches past each end of the shading, as a part of
// it: room for the sharp edge to what lies beyond an end.
constexpr double kMargin = 0.02;
// The least distance between two gradient stops, so that none replaces another.
constexpr double kStep = 1e-9;

// A colour at a place along the shading, 0 at its start and 1 at its end.
struct Stop
{
    double at;
    QColor color;
};

QColor mix(const QColor& a, const QColor& b, double f)
{
    return QColor::fromRgbF(a.redF() + f * (b.redF() - a.redF()), a.greenF() + f * (b.greenF() - a.greenF()),
                            a.blueF() + f * (b.blueF() - a.blueF()), a.alphaF() + f * (b.alphaF() - a.alphaF()));
}

QColor average(const QVector<QColor>& colors)
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
    for (const QColor& color : colors) {
        red += color.redF();
        green += color.greenF();
        blue += color.blueF();
        alpha += color.alphaF();
    }
    const double n = colors.size();
    return QColor::fromRgbF(red / n, green / n, blue / n, alpha / n);
}

QColor transparent(QColor color)
{
    color.setAlpha(0);
    return color;
}

// The segments' stops: positions given are held to 0..1 and never go back;
// a missing one lies evenly between its neighbours, the first at 0 and the
// last at 1.
QVector<Stop> segmentStops(const QList<CT_Shading::Segment>& segments, const QVector<QColor>& colors)
{
    const int n = segments.size();
    QVector<double> at(n, -1);
    double floor = 0;
    for (int i = 0; i < n; ++i) {
        if (segments[i].position) {
            at[i] = std::max(floor, std::clamp(*segments[i].position, 0.0, 1.0));
            floor = at[i];
        }
    }
    if (at[0] < 0)
        at[0] = 0;
    if (at[n - 1] < 0)
        at[n - 1] = 1;
    for (int i = 1; i < n; ++i) {
        if (at[i] >= 0)
            continue;
        int next = i + 1;
        while (at[next] < 0)
            ++next;
        for (int k = i; k < next; ++k)
            at[k] = at[i - 1] + (at[next] - at[i - 1]) * (k - i + 1) / (next - i + 1);
    }
    QVector<Stop> stops;
    for (int i = 0; i < n; ++i)
        stops.append({at[i], colors[i]});
    return stops;
}

// One period of the segments, with stops at its two ends.
QVector<Stop> period(const QVector<Stop>& segments)
{
    QVector<Stop> stops{{0, segments.first().color}};
    for (const Stop& stop : segments) {
        if (stop.at > 0 && stop.at < 1)
            stops.append(stop);
    }
    stops.append({1, segments.last().color});
    return stops;
}

// The period laid out every length of the shading from its start to its
// end, every other one mirrored when reflecting; cut at the end.
QVector<Stop> repeated(const QVector<Stop>& period, double length, bool reflect)
{
    QVector<Stop> stops;
    for (int r = 0; r * length < 1; ++r) {
        const bool mirrored = reflect && r % 2 == 1;
        for (int i = 0; i < period.size(); ++i) {
            const Stop& stop = period[mirrored ? period.size() - 1 - i : i];
            const double at = (r + (mirrored ? 1 - stop.at : stop.at)) * length;
            if (at > 1) {
                const Stop& before = stops.last();
                stops.append({1, mix(before.color, stop.color, (1 - before.at) / (at - before.at))});
                return stops;
            }
            stops.append({at, stop.color});
        }
    }
    return stops;
}

// The gradient's stops when it runs from shading place `from` to `to`:
// past the shading's ends its end colours where it extends, else nothing.
QGradientStops gradientStops(const QVector<Stop>& stops, double from, double to, int extend)
{
    QGradientStops result;
    const auto add = [&result](double at, const QColor& color) {
        if (!result.isEmpty())
            at = std::max(at, result.last().first + kStep);
        if (at <= 1)
            result.append({at, color});
    };
    const auto place = [from, to](double at) { return (at - from) / (to - from); };
    const QColor first = stops.first().color;
    const QColor last = stops.last().color;
    if (from < 0) {
        const QColor before = extend & CT_Shading::ExtendStart ? first : transparent(first);
        add(0, before);
        add(place(0) - kStep, before);
    }
    for (const Stop& stop : stops)
        add(place(stop.at), stop.color);
    if (to > 1) {
        const QColor after = extend & CT_Shading::ExtendEnd ? last : transparent(last);
        add(place(1) + kStep, after);
        add(1, after);
    }
    return result;
}

QPointF toPixels(const QPointF& mm)
{
    return QPointF(UnitTool::mmToPixelF(mm.x()), UnitTool::mmToPixelF(mm.y()));
}

// The shading's length that MapUnit divides: the axis, or a radial
// shading's growth in radius (its centres' distance when it does not grow).
double axisLength(const CT_Shading& shading)
{
    const QPointF axis = shading.endPoint - shading.startPoint;
    const double centres = std::hypot(axis.x(), axis.y());
    if (shading.kind == CT_Shading::Axial)
        return centres;
    const double growth = std::abs(shading.endRadius - shading.startRadius);
    return growth > 0 ? growth : centres;
}

QBrush axialBrush(const CT_Shading& shading, const QVector<Stop>& stops)
{
    const QPointF start = toPixels(shading.startPoint);
    const QPointF axis = toPixels(shading.endPoint) - start;
    const double from = -kMargin;
    const double to = 1 + kMargin;
    QLinearGradient gradient(start + from * axis, start + to * axis);
    gradient.setStops(gradientStops(stops, from, to, shading.extend));
    return QBrush(gradient);
}

// The circles run from the start circle (the focal one) to the end circle
// (the centre one), each taken a margin further where its radius allows.
QBrush radialBrush(const CT_Shading& shading, const QVector<Stop>& stops)
{
    const QPointF start = toPixels(shading.startPoint);
    const QPointF axis = toPixels(shading.endPoint) - start;
    const double r0 = UnitTool::mmToPixelF(shading.startRadius);
    const double growth = UnitTool::mmToPixelF(shading.endRadius) - r0;
    const auto radius = [r0, growth](double at) { return r0 + at * growth; };
    double from = -kMargin;
    if (radius(from) < 0)
        from = -r0 / growth;
    double to = 1 + kMargin;
    if (radius(to) < 0)
        to = -r0 / growth;
    QRadialGradient gradient(start + to * axis, radius(to), start + from * axis, radius(from));
    gradient.setStops(gradientStops(stops, from, to, shading.extend));
    return QBrush(gradient);
}

// The stops' colours under the Alpha of the colour holding the shading.
RdShading::ColorOf withAlpha(const RdShading::ColorOf& colorOf, int alpha)
{
    if (alpha >= 255)
        return colorOf;
    const double factor = std::clamp(alpha / 255.0, 0.0, 1.0);
    return [colorOf, factor](const CT_Color& color) {
        QColor result = colorOf(color);
        result.setAlphaF(result.alphaF() * factor);
        return result;
    };
}

} // namespace

QBrush RdShading::brush(const CT_Shading& shading, const ColorOf& colorOf, const Take& take)
{
    if (!shading.error.isEmpty()) {
        qWarning() << "RdShading::brush" << shading.error;
        return QBrush();
    }
    QVector<QColor> colors;
    for (const CT_Shading::Segment& segment : shading.segments)
        colors.append(colorOf(segment.color));
    const double length = axisLength(shading);
    const bool repeats = shading.mapType != CT_Shading::Direct && shading.mapUnit > 0 && shading.mapUnit < length;
    const double unit = repeats ? shading.mapUnit / length : 1;
    const double cost = std::ceil(1 / unit) * (colors.size() + 2);
    if (cost > std::numeric_limits<int>::max() || !take(int(cost))) {
        qWarning() << "RdShading::brush" << "the page's objects and shading stops pass their bound";
        return QBrush();
    }
    if (shading.kind == CT_Shading::Gouraud || shading.kind == CT_Shading::LaGouraud)
        return QBrush(average(colors));
    const QVector<Stop> stops =
        repeated(period(segmentStops(shading.segments, colors)), unit, shading.mapType == CT_Shading::Reflect);
    return shading.kind == CT_Shading::Axial ? axialBrush(shading, stops) : radialBrush(shading, stops);
}

void RdShading::paint(const CT_Color* fill, const CT_Color* stroke, const ColorOf& colorOf, const Take& take,
                      OfdDrawData* data)
{
    bool unpaintable = false;
    if (data->fill && fill && fill->shading) {
        data->fillShading = brush(*fill->shading, withAlpha(colorOf, fill->alpha), take);
        unpaintable = data->fillShading.style() == Qt::NoBrush;
    }
    if (data->stroke && stroke && stroke->shading) {
        data->pen.setBrush(brush(*stroke->shading, withAlpha(colorOf, stroke->alpha), take));
        unpaintable = unpaintable || data->pen.brush().style() == Qt::NoBrush;
    }
    if (unpaintable) {
        data->fill = false;
        data->stroke = false;
    }
}
