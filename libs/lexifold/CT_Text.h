#pragma once

#include "CT_CGTransform.h"
#include "CT_Color.h"
#include "CT_GraphicUnit.h"
#include "TextCode.h"

#include <QList>

#include <memory>

class CT_Text : public CT_GraphicUnit
{
public:
    const CT_Color* getFillColor() const { return fillColor.get(); }
    const CT_Color* getStrokeColor() const { return strokeColor.get(); }
    QList<TextCode> getTextCodes() const { return textCodes; }
    QList<CT_CGTransform> getCGTransforms() const { return cgTransforms; }

    // The font resource's ID; 0 when absent.
    int font = 0;
    // Em size, millimetres.
    double size = 0;
    bool fill = true;
    bool stroke = false;
    int weight = 400;
    bool italic = false;
    double hScale = 1.0;
    // Set when the object has no CTM: glyph advances are used unscaled.
    bool deltaXUnscaled = true;
    std::unique_ptr<CT_Color> fillColor;
    std::unique_ptr<CT_Color> strokeColor;
    QList<TextCode> textCodes;
    QList<CT_CGTransform> cgTransforms;
};
