#pragma once

#include <QRectF>
#include <QString>

#include <memory>

class CT_Color;
class XmlElement;

// Typed values of attributes and element texts, with the fallback used when
// the text is absent or malformed.
class XmlValues
{
public:
    // A 32-bit integer (IDs, weights, Alpha).
    static int integer(const QString& text, int fallback = 0);
    // A finite number.
    static double real(const QString& text, double fallback);
    // "true"/"false" (also "1"/"0").
    static bool boolean(const QString& text, bool fallback);
    // A colour channel: decimal, or hexadecimal after "#" ("#ee"); 0 when
    // malformed.
    static int colorChannel(const QString& text);
    // "x y width height" of finite numbers; a null rectangle when malformed.
    static QRectF box(const QString& text);
    // A FillColor or StrokeColor element; null when the element is absent.
    static std::unique_ptr<CT_Color> color(const XmlElement* element);
};
