#pragma once

#include <memory>

class CT_Color;
class CT_Shading;
class XmlElement;

// Reads the colours objects and draw parameters paint with: a FillColor or
// StrokeColor and the shading it may hold (AxialShd, RadialShd, GouraudShd,
// LaGouraudShd).
class ShadingReader
{
public:
    // Null when the element is absent.
    static std::unique_ptr<CT_Color> readColor(const XmlElement* element);

private:
    // Null when the colour holds no shading; a shading with an error when
    // it holds one that cannot be painted.
    static std::shared_ptr<const CT_Shading> readShading(const XmlElement& color);
    static void readSegments(const XmlElement& element, CT_Shading* shading);
    static void readPoints(const XmlElement& element, CT_Shading* shading);
};
