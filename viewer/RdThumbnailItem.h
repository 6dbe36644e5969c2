#pragma once

#include <QImage>
#include <QWidget>

// One page picture of the thumbnail list: the page image fitted and centred
// on a light grey ground, framed green when selected.
class RdThumbnailItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdThumbnailItem(QWidget* parent = nullptr);

    // Fits the image to the item's current size, which must be final.
    void setImage(const QImage& image);
    void setSelected(bool selected);
    void setIndex(int index);

    bool isSelected() const { return selected; }
    int itemIndex() const { return index; }
    const QImage& fittedImage() const { return image; }

signals:
    void sigClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image;
    bool selected = false;
    int index = 0;
};
