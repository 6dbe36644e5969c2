#pragma once

#include "RdImageItem.h"

// A seal picture on a page: translucent, framed while highlighted, and
// reporting clicks with its index.
class RdSealItem : public RdImageItem
{
    Q_OBJECT
public:
    explicit RdSealItem(QGraphicsItem* parent = nullptr);

    void setIndex(int index);
    int index() const { return sealIndex; }
    void setHighlight(bool on);
    bool isHighlighted() const { return highlighted; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void sigClicked(int index);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool highlighted = false;
    int sealIndex = 0;
};
