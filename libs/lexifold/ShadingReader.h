#pragma once

#include <memory>

class CT_Color;
class CT_Pattern;
class CT_Shading;
class ContentReader;
class XmlElement;

// Reads the colours objects and draw parameters paint with: a FillColor or
// StrokeColor and the shading (AxialShd, RadialShd, GouraudShd,
// LaGouraudShd) or tiling pattern (Pattern) it may hold.
class ShadingReader
{
public:
    // Null when the element is absent. A pattern's cell is read by cells;
    // without it patterns are not read.
    static std::unique_ptr<CT_Color> readColor(const XmlElement* element, const ContentReader* cells = nullptr);

private:
    // Null when the colour holds no shading; a shading with an error when
    // it holds one that cannot be painted.
    static std::shared_ptr<const CT_Shading> readShading(const XmlElement& color);
    static void readSegments(const XmlElement& element, CT_Shading* shading);
    static void readPoints(const XmlElement& element, CT_Shading* shading);
    static std::shared_ptr<const CT_Pattern> readPattern(const XmlElement& element, const ContentReader& cells);
};
