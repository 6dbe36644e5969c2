#include "RdOfdPageItem.h"

#include "RdOfdImageItem.h"
#include "RdOfdPathItem.h"
#include "RdOfdTextItem.h"

#include <QPainter>

RdOfdPageItem::RdOfdPageItem(QGraphicsItem* parent)
    : RdPageItem(parent)
{
}

void RdOfdPageItem::setDrawData(const QSizeF& pageSize, const QList<OfdDrawData*>& records)
{
    setItemSize(pageSize.toSize());
    for (OfdDrawData* record : records) {
        RdOfdBaseItem* item = nullptr;
        switch (record->type) {
        case OfdDrawData::Text:
            item = new RdOfdTextItem(this);
            break;
        case OfdDrawData::Path:
            item = new RdOfdPathItem(this);
            break;
        case OfdDrawData::Image:
            item = new RdOfdImageItem(this);
            break;
        default:
            delete record;
            continue;
        }
        item->setData(record);
        items.append(item);
    }
}

void RdOfdPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->fillRect(rect, Qt::white);
}
