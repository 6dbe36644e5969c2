#pragma once

#include <QBrush>
#include <QColor>

#include <functional>

class CT_Color;
class CT_Shading;
struct OfdDrawData;

// The brush a shading paints with, in the object's space in pixels. Axial
// and radial shadings lay their segments from the start line or circle to
// the end one, repeated or mirrored every MapUnit, and leave everything past
// an end they do not extend unpainted; Gouraud and lattice Gouraud shadings
// paint the average of their points' colours. The Alpha of the colour
// holding the shading multiplies into its stops'.
class RdShading
{
public:
    using ColorOf = std::function<QColor(const CT_Color&)>;
    // Takes a count from the page's object budget; false when it is spent.
    using Take = std::function<bool(int count)>;

    // Paints the record's fill and stroke with the shadings of the colours
    // it fills and strokes with; when one cannot be painted, the record
    // paints nothing.
    static void paint(const CT_Color* fill, const CT_Color* stroke, const ColorOf& colorOf, const Take& take,
                      OfdDrawData* data);

private:
    // Qt::NoBrush when the shading cannot be painted or its colour stops
    // would pass the budget; the stops it makes are taken from the budget.
    static QBrush brush(const CT_Shading& shading, const ColorOf& colorOf, const Take& take);
};
