#pragma once

#include "CT_Color.h"
#include "CT_Resource.h"

#include <memory>
#include <optional>

// Shared drawing defaults; a graphic unit or block names one by ID and
// takes from it what it does not set itself.
class CT_DrawParam : public CT_Resource
{
public:
    explicit CT_DrawParam(int id) : CT_Resource(DrawParam, id) {}

    // The draw parameter this one inherits from; 0 for none.
    int relative = 0;
    std::optional<double> lineWidth;
    std::optional<ST_Array> dashPattern;
    std::optional<double> dashOffset;
    std::unique_ptr<CT_Color> fillColor;
    std::unique_ptr<CT_Color> strokeColor;
};
