#pragma once

#include "RdOfdBaseItem.h"

// A path record: its outline filled and stroked as its flags say.
class RdOfdPathItem : public RdOfdBaseItem
{
    Q_OBJECT
public:
    using RdOfdBaseItem::RdOfdBaseItem;

    int drawType() const override { return OfdDrawData::Path; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
