#pragma once

#include "CT_GraphicUnit.h"

// A composite object: draws the content of the composite graphic unit it
// names, whose space its CTM maps into its boundary.
class CT_Composite : public CT_GraphicUnit
{
public:
    // The CompositeGraphicUnit resource's ID.
    int resourceID = 0;
};
