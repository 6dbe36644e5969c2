#include "RdEmbeddedText.h"

#include "RdEmbeddedFont.h"
#include "RdPageConverter.h"

#include "Lexifold.h"

#include <algorithm>

namespace {

// The glyphs drawn for each character of the object, counted over all its
// text codes: the character map's glyph (none for 0), replaced where a
// CGTransform applies. Glyphs a transform lists beyond its characters join
// its last character. Transforms stop once they have replaced maxGlyphs
// characters, so overlapping ones cannot multiply the work.
QVector<QVector<uint>> glyphsOfCharacters(const CT_Text& text, const RdEmbeddedFont& font, int maxGlyphs)
{
    QVector<QVector<uint>> glyphs;
    for (const TextCode& code : text.getTextCodes()) {
        for (const uint character : code.getText().toUcs4()) {
            const uint index = font.glyphIndex(character);
            glyphs.append(index ? QVector<uint>{index} : QVector<uint>());
        }
    }
    int replaced = 0;
    for (const CT_CGTransform& transform : text.getCGTransforms()) {
        const int first = std::max(0, transform.codePosition);
        const int end = int(std::min<qint64>(glyphs.size(), qint64(transform.codePosition) + transform.codeCount));
        replaced += std::max(0, end - first);
        if (replaced > maxGlyphs)
            break;
        for (int k = first; k < end; ++k) {
            const int i = k - transform.codePosition;
            glyphs[k] = i < transform.glyphs.size() ? QVector<uint>{transform.glyphs.at(i)} : QVector<uint>();
        }
        if (end > first && end - transform.codePosition == transform.codeCount)
            glyphs[end - 1] += transform.glyphs.mid(transform.codeCount);
    }
    return glyphs;
}

} // namespace

QList<RdEmbeddedText::Glyph> RdEmbeddedText::layout(const CT_Text& text, RdEmbeddedFont& font, int maxGlyphs)
{
    QList<Glyph> placed;
    const QVector<QVector<uint>> glyphs = glyphsOfCharacters(text, font, maxGlyphs);
    const double fontScale = text.size * text.hScale;
    int character = 0;
    for (const TextCode& code : text.getTextCodes()) {
        const int count = code.getText().toUcs4().size();
        const ST_Array deltaX = code.getDeltaX();
        const QVector<double> dx = RdPageConverter::advancesOf(deltaX, count);
        const QVector<double> dy = RdPageConverter::advancesOf(code.getDeltaY(), count - 1);
        QPointF at(code.x, code.y);
        for (int k = 0; k < count; ++k, ++character) {
            const QVector<uint>& own = glyphs.at(character);
            double advance = dx.isEmpty() ? 0 : dx.value(k, dx.last());
            if (deltaX.isEmpty() && !own.isEmpty())
                advance = font.advance(own.first()) * fontScale;
            for (int j = 0; j < own.size(); ++j) {
                if (placed.size() >= maxGlyphs)
                    return placed;
                placed.append(Glyph{own.at(j), at + QPointF(j * advance, 0)});
            }
            at += QPointF(advance, dy.value(k));
        }
    }
    return placed;
}
