#pragma once

#include <QList>
#include <QPointF>

class CT_Text;
class RdEmbeddedFont;

// Lays out a text object drawn from an embedded font glyph by glyph: its
// characters become glyphs through the font's character map, or through
// the object's CGTransforms where they apply, and each glyph stands at X
// plus the DeltaX advances or, without DeltaX, plus the font's advances
// scaled by the size and HScale.
class RdEmbeddedText
{
public:
    struct Glyph
    {
        uint index = 0;
        // Origin in the object's space, millimetres.
        QPointF position;
    };

    // At most maxGlyphs glyphs, in text order.
    static QList<Glyph> layout(const CT_Text& text, RdEmbeddedFont& font, int maxGlyphs);
};
