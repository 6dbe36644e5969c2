#pragma once

#include <QVector>

// Maps characters of a text object to glyph indices of its embedded font:
// the codeCount characters from codePosition (counted over all text codes
// of the object, from 0) are drawn as the listed glyphs.
class CT_CGTransform
{
public:
    int codePosition = 0;
    int codeCount = 1;
    // The first GlyphCount entries of Glyphs; fewer when the list is shorter.
    QVector<uint> glyphs;
};
