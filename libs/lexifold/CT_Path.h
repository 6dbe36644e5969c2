#pragma once

#include "CT_Color.h"
#include "CT_GraphicUnit.h"

#include <QString>

#include <memory>
#include <optional>

class CT_Path : public CT_GraphicUnit
{
public:
    // The outline commands; null when the element is absent, an empty
    // string when it is present but empty.
    const QString* getAbbreviatedData() const { return abbreviatedData ? &*abbreviatedData : nullptr; }
    // Null when neither the path nor its draw parameter sets the colour.
    const CT_Color* getFillColor() const { return fillColor.get(); }
    const CT_Color* getStrokeColor() const { return strokeColor.get(); }

    bool stroke = true;
    bool fill = false;
    // "NonZero" or "Even-Odd".
    QString rule = QStringLiteral("NonZero");
    std::optional<QString> abbreviatedData;
    std::unique_ptr<CT_Color> fillColor;
    std::unique_ptr<CT_Color> strokeColor;
};
