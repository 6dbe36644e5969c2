#pragma once

#include "CT_PageBlock.h"
#include "CT_Resource.h"

#include <memory>

// A composite graphic unit resource: a block of objects that composite
// objects draw in their own space.
class CT_VectorG : public CT_Resource
{
public:
    explicit CT_VectorG(int id) : CT_Resource(CompositeGraphicUnit, id) {}

    // The unit's objects; null when it has no Content.
    const CT_PageBlock* getContent() const { return content.get(); }

    double width = 0;
    double height = 0;
    std::unique_ptr<CT_PageBlock> content;
};
