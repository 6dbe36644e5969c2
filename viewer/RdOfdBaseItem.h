#pragma once

#include "OfdDrawData.h"

#include <QGraphicsObject>

// A drawing record of an OFD page as a child item of its page. The item owns
// its record and places itself from it: position, CTM and opacity.
class RdOfdBaseItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit RdOfdBaseItem(QGraphicsItem* parent = nullptr);
    ~RdOfdBaseItem() override;

    // Takes the record over; the previous one is deleted.
    virtual void setData(OfdDrawData* record);
    // The record type the class draws.
    virtual int drawType() const = 0;
    const OfdDrawData* drawData() const { return data; }

    QRectF boundingRect() const override;

protected:
    // Fills and strokes the record's outline as its flags say; neither draws nothing.
    void paintOutline(QPainter* painter) const;
    void paintPath(QPainter* painter, const QPainterPath& path) const;

    QRectF rect;
    OfdDrawData* data = nullptr;
};
