#pragma once

#include "RdOfdBaseItem.h"

// An image record: its picture drawn into the record's rectangle.
class RdOfdImageItem : public RdOfdBaseItem
{
    Q_OBJECT
public:
    using RdOfdBaseItem::RdOfdBaseItem;

    int drawType() const override { return OfdDrawData::Image; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
