/*
 * Moves an annotation's appearance records by its boundary origin and marks whether they print.
 */
#include "RdPageAnnots.h"

#include "UnitTool.h"

#include "CT_Annot.h"

void RdPageAnnots::place(const CT_Annot& annot, QList<OfdDrawData*>& list, int first)
{
    const double dx = UnitTool::mmToPixelF(annot.boundary.x());
    const double dy = UnitTool::mmToPixelF(annot.boundary.y());
    for (int i = first; i < list.size(); ++i) {
        OfdDrawData* record = list.at(i);
        record->x += dx;
        record->y += dy;
        // Clips are applied in page space before the record's placement, so they move by the same
        // offset.
        for (QPainterPath& clip : record->clips)
            clip.translate(dx, dy);
        record->printed = annot.print;
    }
}
