/*
 * Paints a whole OFD page as one item over a white background. addRecords works out each drawable
 * record's page placement and page-space bounds once. paint draws, in list order, only the records
 * whose bounds meet the exposed area. Shading and pattern brushes are shifted per glyph so they
 * stay fixed in the record's space. releaseRecords frees the records when a rebuild callback is
 * set, and the next paint builds them again through it.
 */
#include "RdOfdPageItem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace {

bool isDrawable(const OfdDrawData& record)
{
    return record.type == OfdDrawData::Text || record.type == OfdDrawData::Path || record.type == OfdDrawData::Image;
}

// A brush for a path drawn at origin in the record's space: a shading or
// pattern stays where the record's space puts it.
QBrush placedAt(QBrush brush, const QPointF& origin)
{
    // Glyphs are painted after translating by their origin, which also moves the brush; the
    // inverse shift puts it back. For example, a glyph at (10, 0) gets a brush shifted by (-10,
    // 0).
    if ((brush.gradient() || brush.style() == Qt::TexturePattern) && !origin.isNull())
        brush.setTransform(brush.transform() * QTransform::fromTranslate(-origin.x(), -origin.y()));
    return brush;
}

void paintPath(QPainter* painter, const OfdDrawData& record, const QPainterPath& path, const QPointF& origin)
{
    if (path.isEmpty())
        return;
    if (record.fill) {
        const bool shaded = record.fillShading.style() != Qt::NoBrush;
        const QBrush brush = placedAt(shaded ? record.fillShading : QBrush(record.fillColor), origin);
        painter->fillPath(path, brush);
        // Synthetic bold: the outline is also stroked with the fill brush at the embolden width,
        // which thickens each glyph.
        if (record.embolden > 0)
            painter->strokePath(path, QPen(brush, record.embolden, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    if (!record.stroke)
        return;
    // Plain pens are used as they are; only gradient and texture brushes need the glyph-origin
    // correction.
    if (!record.pen.brush().gradient() && record.pen.brush().style() != Qt::TexturePattern) {
        painter->strokePath(path, record.pen);
        return;
    }
    QPen pen = record.pen;
    pen.setBrush(placedAt(pen.brush(), origin));
    painter->strokePath(path, pen);
}

// Fills and strokes the outline and the glyphs as the flags say.
void paintOutline(QPainter* painter, const OfdDrawData& record)
{
    if (!record.fill && !record.stroke)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    paintPath(painter, record, record.path, QPointF());
    for (const OfdDrawData::PlacedGlyph& glyph : record.glyphs) {
        painter->translate(glyph.origin);
        paintPath(painter, record, glyph.outline, glyph.origin);
        painter->translate(-glyph.origin);
    }
}

void paintImage(QPainter* painter, const OfdDrawData& record)
{
    if (record.image.isNull())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->drawImage(record.rect, record.image);
}

} // namespace

RdOfdPageItem::RdOfdPageItem(QGraphicsItem* parent)
    : RdPageItem(parent)
{
    // Needed so that option->exposedRect in paint holds the area being drawn rather than the whole
    // item.
    setFlag(ItemUsesExtendedStyleOption);
}

RdOfdPageItem::~RdOfdPageItem()
{
    deleteRecords();
}

void RdOfdPageItem::setDrawData(const QSizeF& pageSize, const QList<OfdDrawData*>& records)
{
    setItemSize(pageSize.toSize());
    addRecords(records);
}

void RdOfdPageItem::setRebuild(std::function<QList<OfdDrawData*>()> rebuild)
{
    m_rebuild = std::move(rebuild);
}

void RdOfdPageItem::releaseRecords()
{
    if (!m_rebuild || m_released)
        return;
    deleteRecords();
    m_released = true;
}

void RdOfdPageItem::deleteRecords()
{
    for (const Placed& placed : qAsConst(m_records))
        delete placed.record;
    m_records = QVector<Placed>();
}

void RdOfdPageItem::addRecords(const QList<OfdDrawData*>& records)
{
    m_records.reserve(m_records.size() + records.size());
    for (OfdDrawData* record : records) {
        // Records of other types are never painted, so they are deleted at once instead of being
        // kept.
        if (!isDrawable(*record)) {
            delete record;
            continue;
        }
        Placed placed;
        placed.record = record;
        placed.toPage = placement(*record);
        // The wider of the pen and the embolden width pads the bounds, so a stroke or synthetic
        // bold reaching past the outline is not culled.
        const double margin = std::max(record->stroke ? record->pen.widthF() : 0, record->embolden);
        const QRectF area = record->rect.united(record->outlineBounds().adjusted(-margin, -margin, margin, margin));
        placed.bounds = placed.toPage.mapRect(area);
        m_records.append(placed);
    }
}

void RdOfdPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    // Only possible when a rebuild callback exists, because releaseRecords sets m_released only
    // then.
    if (m_released) {
        m_released = false;
        addRecords(m_rebuild());
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->fillRect(rect, Qt::white);
    // Without a style option the whole page counts as exposed.
    const QRectF exposed = option ? option->exposedRect : QRectF(rect);
    const double opacity = painter->opacity();
    for (const Placed& placed : qAsConst(m_records)) {
        // Records with empty bounds are never culled, because intersects is false for them. While
        // printing, records marked as not printed are skipped.
        if ((!placed.bounds.intersects(exposed) && !placed.bounds.isEmpty())
            || (m_printing && !placed.record->printed))
            continue;
        // The page's opacity is set again before each record, and paintRecord multiplies it by the
        // record's own opacity.
        painter->setOpacity(opacity);
        paintRecord(painter, *placed.record, placed.toPage);
    }
    painter->setOpacity(opacity);
}

QTransform RdOfdPageItem::placement(const OfdDrawData& record)
{
    // Record coordinates go through the CTM first, then through the translation to (x, y).
    return record.transform * QTransform::fromTranslate(record.x, record.y);
}

void RdOfdPageItem::paintRecord(QPainter* painter, const OfdDrawData& record, const QTransform& toPage)
{
    if (!isDrawable(record))
        return;
    painter->save();
    // Clips are set before the placement transform, so they are in page coordinates; each one
    // narrows the clip left by the one before.
    for (const QPainterPath& clip : record.clips)
        painter->setClipPath(clip, Qt::IntersectClip);
    painter->setTransform(toPage, true);
    painter->setOpacity(painter->opacity() * record.opacity);
    if (record.type == OfdDrawData::Image)
        paintImage(painter, record);
    else
        paintOutline(painter, record);
    painter->restore();
}
