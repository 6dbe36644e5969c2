/*
 * Builds one clip region per Clip of an object by uniting its drawable areas, each placed by its
 * own CTM and then the object's boundary offset, with the object's CTM between them when
 * clipsTransformed is set.
 */
#include "RdClip.h"

#include "RdPageConverter.h"
#include "UnitTool.h"

#include "CT_GraphicUnit.h"

#include <QDebug>

#include <optional>

QVector<QPainterPath> RdClip::regions(const CT_GraphicUnit& unit, const AreaOutline& outline)
{
    QVector<QPainterPath> result;
    const QList<CT_Clip> clips = unit.getClips();
    if (clips.isEmpty())
        return result;
    QTransform toPage = QTransform::fromTranslate(UnitTool::mmToPixelF(unit.boundary.x()),
                                                  UnitTool::mmToPixelF(unit.boundary.y()));
    // Qt applies the left transform first, so the object's CTM runs before the boundary
    // translation.
    if (unit.clipsTransformed)
        toPage = RdPageConverter::ctmTransform(unit.getCtm()) * toPage;
    for (const CT_Clip& clip : clips) {
        std::optional<QPainterPath> region;
        for (const CT_Clip::Area& area : clip.getAreas()) {
            const QPainterPath shape = area.error.isEmpty() ? outline(area) : QPainterPath();
            if (shape.isEmpty()) {
                qWarning() << "RdClip::regions" << "object" << unit.id << "has a clip area that cannot be drawn"
                           << area.error;
                continue;
            }
            const QPainterPath placed = (RdPageConverter::ctmTransform(area.ctm) * toPage).map(shape);
            // The optional tells a Clip with no drawable area, which adds no region, from one that
            // has begun.
            region = region ? region->united(placed) : placed;
        }
        if (region)
            result.append(*region);
    }
    return result;
}
