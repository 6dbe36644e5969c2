#pragma once

#include "OfdDrawData.h"

#include <QList>

class CT_Annot;

// The annotations of a page are drawn over its content and templates: each
// visible annotation's appearance, whatever its type, converted as a page
// block and placed at its Boundary origin, in file order.
class RdPageAnnots
{
public:
    // Places the records of the annotation's appearance, from first to the
    // end of the list, at its Boundary origin; those of an annotation not
    // to be printed are marked so.
    static void place(const CT_Annot& annot, QList<OfdDrawData*>& list, int first);
};
