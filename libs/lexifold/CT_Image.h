#pragma once

#include "CT_GraphicUnit.h"

class CT_Image : public CT_GraphicUnit
{
public:
    // The multimedia resource's ID.
    int resourceID = 0;
    // An alternative picture for higher resolutions; 0 when absent.
    int substitution = 0;
};
