#pragma once

#include <QGraphicsObject>

// The empty item at the bottom of every document scene.
class RdRootItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit RdRootItem(QGraphicsItem* parent = nullptr);
    ~RdRootItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const QRectF rect;
};
