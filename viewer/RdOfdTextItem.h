#pragma once

#include "RdOfdBaseItem.h"

// A text record: its glyph outlines filled and stroked as its flags say.
class RdOfdTextItem : public RdOfdBaseItem
{
    Q_OBJECT
public:
    using RdOfdBaseItem::RdOfdBaseItem;

    int drawType() const override { return OfdDrawData::Text; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
