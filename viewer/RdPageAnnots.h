#pragma once

#include "OfdDrawData.h"

#include <QList>

#include <functional>

class CT_PageBlock;
class Page;

// The annotations of a page drawn over its content and templates: each
// visible annotation's appearance, whatever its type, converted as a page
// block and placed at its Boundary origin, in file order.
class RdPageAnnots
{
public:
    // Appends the records of a block to the list.
    using BlockConverter = std::function<void(const CT_PageBlock*, QList<OfdDrawData*>&)>;

    // Appends the page's annotation records; those of an annotation not to
    // be printed are marked so.
    static void append(const Page* page, QList<OfdDrawData*>& list, const BlockConverter& convert);
};
