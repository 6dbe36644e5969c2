/*
 * Turns attribute and element text into typed values. Each parser trims surrounding whitespace and
 * returns a fallback instead of reporting an error, so callers never handle a parse failure. color
 * builds a colour record from one element's Value, ColorSpace and Alpha attributes using those
 * same parsers.
 */
#include "XmlValues.h"

#include "CT_Color.h"
#include "ST_Array.h"
#include "XmlElement.h"

#include <cmath>

int XmlValues::integer(const QString& text, int fallback)
{
    bool ok = false;
    // toInt rejects fractional and out-of-range text, so "3.5" or "99999999999" yields the
    // fallback. Trimming lets " 12 " read as 12.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

double XmlValues::real(const QString& text, double fallback)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // The isfinite test makes an infinite or NaN result fall back too, so only finite numbers
    // reach callers.
    return ok && std::isfinite(value) ? value : fallback;
}

bool XmlValues::boolean(const QString& text, bool fallback)
{
    const QString value = text.trimmed();
    if (value == QLatin1String("true") || value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("0"))
        return false;
    return fallback;
}

int XmlValues::colorChannel(const QString& text)
{
    const QString value = text.trimmed();
    bool ok = false;
    // "#ee" reads "ee" in base 16, giving 238, and "12" reads as decimal 12. There is no range
    // check, so "300" returns 300.
    const int channel = value.startsWith(QLatin1Char('#')) ? value.midRef(1).toInt(&ok, 16) : value.toInt(&ok, 10);
    return ok ? channel : 0;
}

QRectF XmlValues::box(const QString& text)
{
    double numbers[4];
    int count = 0;
    // Tokens are runs of non-space characters, and empty runs between adjacent spaces are skipped.
    // A fifth token, or any token that is not a finite number, gives a null rectangle at once. So
    // "0 0 210 297" gives QRectF(0, 0, 210, 297), while "0 0 210" gives a null rectangle.
    for (int start = 0, end = 0; start < text.size(); start = end + 1) {
        end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end == start)
            continue;
        if (count == 4)
            return QRectF();
        bool ok = false;
        numbers[count] = text.midRef(start, end - start).toDouble(&ok);
        if (!ok || !std::isfinite(numbers[count]))
            return QRectF();
        ++count;
    }
    return count == 4 ? QRectF(numbers[0], numbers[1], numbers[2], numbers[3]) : QRectF();
}

std::unique_ptr<CT_Color> XmlValues::color(const XmlElement* element)
{
    if (!element)
        return nullptr;
    auto color = std::make_unique<CT_Color>();
    color->value = ST_Array(element->attribute(QStringLiteral("Value")));
    color->colorSpace = integer(element->attribute(QStringLiteral("ColorSpace")));
    // An absent Alpha means fully opaque (255), while an absent ColorSpace falls back to 0.
    color->alpha = integer(element->attribute(QStringLiteral("Alpha")), 255);
    return color;
}
