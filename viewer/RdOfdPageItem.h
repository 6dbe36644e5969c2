#pragma once

#include "OfdDrawData.h"
#include "RdPageItem.h"

#include <QList>
#include <QSizeF>

class RdOfdBaseItem;

// One OFD page: white, with one child item per drawing record.
class RdOfdPageItem : public RdPageItem
{
    Q_OBJECT
public:
    explicit RdOfdPageItem(QGraphicsItem* parent = nullptr);

    // The page size in pixels; the items take the records over, in drawing order.
    void setDrawData(const QSizeF& pageSize, const QList<OfdDrawData*>& records);
    QList<RdOfdBaseItem*> drawItems() const { return items; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QList<RdOfdBaseItem*> items;
};
