#pragma once

#include <QGraphicsObject>
#include <QImage>

// A picture on white: the base of pages and seals.
class RdImageItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit RdImageItem(QGraphicsItem* parent = nullptr);

    // The item takes the picture's size.
    void setImage(const QImage& picture);
    // The picture covers that part of the item (item units), at whatever
    // resolution it has; the item keeps its size. A null picture leaves the
    // item white.
    void setImagePart(const QImage& picture, const QRectF& part);
    int imageWidth() const { return size.width(); }
    int imageHeight() const { return size.height(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Announces the change to the scene before taking the new size.
    void setItemSize(const QSize& itemSize);

    QImage image;
    QSize size;
    QRectF rect;
    // The part of the item the image covers.
    QRectF imagePart;
};
