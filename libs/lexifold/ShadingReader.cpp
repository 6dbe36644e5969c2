/*
 * Turns a colour element into a CT_Color and attaches at most one paint source: a shading from an
 * AxialShd, RadialShd, GouraudShd or LaGouraudShd child or, when no shading was made and a
 * ContentReader is given, a tiling pattern whose cell that reader reads. A shading that cannot be
 * painted is still returned, marked by a non-empty error. The helpers write into one CT_Shading in
 * turn, so a later failure replaces an earlier error text.
 */
#include "ShadingReader.h"

#include "CT_Color.h"
#include "CT_Pattern.h"
#include "CT_Shading.h"
#include "ContentReader.h"
#include "XmlElement.h"
#include "XmlValues.h"

#include <QStringList>

#include <cmath>

namespace {

// "x y" of finite numbers.
std::optional<QPointF> point(const QString& text)
{
    // simplified() trims and collapses whitespace, so "  1   2 " gives two values; "1 2 3" or "1"
    // is rejected.
    const QStringList values = text.simplified().split(QLatin1Char(' '));
    if (values.size() != 2)
        return std::nullopt;
    bool okX = false;
    bool okY = false;
    const double x = values[0].toDouble(&okX);
    const double y = values[1].toDouble(&okY);
    // Non-finite results are rejected so they never reach the shading's geometry.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return QPointF(x, y);
}

// A missing or unknown MapType falls back to Direct.
CT_Shading::MapType mapType(const QString& text)
{
    if (text == QLatin1String("Repeat"))
        return CT_Shading::Repeat;
    if (text == QLatin1String("Reflect"))
        return CT_Shading::Reflect;
    return CT_Shading::Direct;
}

// The axis of an axial or radial shading and how it repeats and extends.
void readAxis(const XmlElement& element, CT_Shading* shading)
{
    shading->mapType = mapType(element.attribute(QStringLiteral("MapType")));
    shading->mapUnit = XmlValues::real(element.attribute(QStringLiteral("MapUnit")), 0);
    const int extend = XmlValues::integer(element.attribute(QStringLiteral("Extend")));
    // An Extend outside ExtendNone..ExtendBoth becomes 0 instead of being clamped.
    shading->extend = extend >= CT_Shading::ExtendNone && extend <= CT_Shading::ExtendBoth ? extend : 0;
    const std::optional<QPointF> start = point(element.attribute(QStringLiteral("StartPoint")));
    const std::optional<QPointF> end = point(element.attribute(QStringLiteral("EndPoint")));
    // Both points are needed; on failure the mapping fields set above stay and the points keep
    // their defaults.
    if (!start || !end) {
        shading->error = QStringLiteral("no readable StartPoint and EndPoint");
        return;
    }
    shading->startPoint = *start;
    shading->endPoint = *end;
}

void readRadii(const XmlElement& element, CT_Shading* shading)
{
    shading->startRadius = XmlValues::real(element.attribute(QStringLiteral("StartRadius")), 0);
    // EndRadius defaults to -1 so a missing one fails the check below, while a missing StartRadius
    // defaults to 0 and passes.
    shading->endRadius = XmlValues::real(element.attribute(QStringLiteral("EndRadius")), -1);
    if (shading->startRadius < 0 || shading->endRadius < 0)
        shading->error = QStringLiteral("no readable StartRadius and EndRadius");
}

CT_Pattern::ReflectMethod reflectMethod(const QString& text)
{
    if (text == QLatin1String("Row"))
        return CT_Pattern::Row;
    if (text == QLatin1String("Column"))
        return CT_Pattern::Column;
    if (text == QLatin1String("RowAndColumn"))
        return CT_Pattern::RowAndColumn;
    // A missing or unknown ReflectMethod is Normal.
    return CT_Pattern::Normal;
}

} // namespace

std::unique_ptr<CT_Color> ShadingReader::readColor(const XmlElement* element, const ContentReader* cells)
{
    std::unique_ptr<CT_Color> color = XmlValues::color(element);
    if (!color)
        return color;
    color->shading = readShading(*element);
    // A shading wins: Pattern is looked at only when readShading gave null and a content reader
    // exists.
    if (cells && !color->shading) {
        if (const XmlElement* pattern = element->child(QStringLiteral("Pattern")))
            color->pattern = readPattern(*pattern, *cells);
    }
    return color;
}

std::shared_ptr<const CT_Pattern> ShadingReader::readPattern(const XmlElement& element, const ContentReader& cells)
{
    auto pattern = std::make_shared<CT_Pattern>();
    pattern->width = XmlValues::real(element.attribute(QStringLiteral("Width")), 0);
    pattern->height = XmlValues::real(element.attribute(QStringLiteral("Height")), 0);
    // The steps default to the cell size, so a 10 by 5 cell without XStep and YStep tiles edge to
    // edge every 10 by 5 units.
    pattern->xStep = XmlValues::real(element.attribute(QStringLiteral("XStep")), pattern->width);
    pattern->yStep = XmlValues::real(element.attribute(QStringLiteral("YStep")), pattern->height);
    pattern->reflectMethod = reflectMethod(element.attribute(QStringLiteral("ReflectMethod")));
    // Only the exact text "Page" selects page space; anything else, absence included, is Object.
    pattern->relativeTo = element.attribute(QStringLiteral("RelativeTo")) == QLatin1String("Page")
        ? CT_Pattern::Page
        : CT_Pattern::Object;
    pattern->ctm = ST_Array(element.attribute(QStringLiteral("CTM")));
    if (const XmlElement* cell = element.child(QStringLiteral("CellContent")))
        pattern->cellContent = cells.readBlock(*cell, 0);
    return pattern;
}

std::shared_ptr<const CT_Shading> ShadingReader::readShading(const XmlElement& color)
{
    // Most colours are plain: nothing is made for them.
    if (color.children().isEmpty())
        return nullptr;
    auto shading = std::make_shared<CT_Shading>();
    // Kinds are tried in this fixed order, so if a colour holds several, AxialShd beats RadialShd
    // and so on.
    if (const XmlElement* axial = color.child(QStringLiteral("AxialShd"))) {
        shading->kind = CT_Shading::Axial;
        readAxis(*axial, shading.get());
        readSegments(*axial, shading.get());
    } else if (const XmlElement* radial = color.child(QStringLiteral("RadialShd"))) {
        shading->kind = CT_Shading::Radial;
        readAxis(*radial, shading.get());
        // Order matters for the error: radii can replace an axis error, and segments read last can
        // replace both.
        readRadii(*radial, shading.get());
        readSegments(*radial, shading.get());
    } else if (const XmlElement* gouraud = color.child(QStringLiteral("GouraudShd"))) {
        shading->kind = CT_Shading::Gouraud;
        readPoints(*gouraud, shading.get());
    } else if (const XmlElement* lattice = color.child(QStringLiteral("LaGouraudShd"))) {
        shading->kind = CT_Shading::LaGouraud;
        readPoints(*lattice, shading.get());
    } else {
        return nullptr;
    }
    return shading;
}

void ShadingReader::readSegments(const XmlElement& element, CT_Shading* shading)
{
    for (const XmlElement* segment : element.children(QStringLiteral("Segment"))) {
        const std::unique_ptr<CT_Color> color = XmlValues::color(segment->child(QStringLiteral("Color")));
        // Stops collected so far are kept, but reading stops and the error marks the shading.
        if (!color) {
            shading->error = QStringLiteral("a Segment without Color");
            return;
        }
        CT_Shading::Segment stop{std::nullopt, *color};
        const QString position = segment->attribute(QStringLiteral("Position"));
        // A missing Position leaves the stop's position empty, which is kept apart from an
        // explicit 0.
        if (!position.isNull())
            stop.position = XmlValues::real(position, 0);
        shading->segments.append(stop);
    }
    if (shading->segments.isEmpty())
        shading->error = QStringLiteral("no Segment");
}

void ShadingReader::readPoints(const XmlElement& element, CT_Shading* shading)
{
    // Unlike segments, a Point without a readable Color is skipped silently; only a shading with
    // no usable point gets an error.
    for (const XmlElement* point : element.children(QStringLiteral("Point"))) {
        if (const std::unique_ptr<CT_Color> color = XmlValues::color(point->child(QStringLiteral("Color"))))
            shading->segments.append({std::nullopt, *color});
    }
    if (shading->segments.isEmpty())
        shading->error = QStringLiteral("no Point with a Color");
}
