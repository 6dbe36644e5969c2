#include "RdPageAnnots.h"

#include "UnitTool.h"

#include "CT_Annot.h"
#include "Page.h"

void RdPageAnnots::append(const Page* page, QList<OfdDrawData*>& list, const BlockConverter& convert)
{
    for (const CT_Annot* annot : page->getAnnotations()) {
        if (!annot->visible || !annot->appearance)
            continue;
        const int first = list.size();
        convert(annot->appearance.get(), list);
        const double dx = UnitTool::mmToPixelF(annot->boundary.x());
        const double dy = UnitTool::mmToPixelF(annot->boundary.y());
        for (int i = first; i < list.size(); ++i) {
            OfdDrawData* record = list.at(i);
            record->x += dx;
            record->y += dy;
            record->printed = annot->print;
        }
    }
}
