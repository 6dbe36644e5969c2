/*
 * Paints one thumbnail: setImage scales the page image once to the widget's current size, and
 * paintEvent centres it on a grey ground under a 5-pixel frame, green when selected. A press on an
 * unselected item selects it and emits sigClicked; a press on a selected one only repaints.
 */
#include "RdThumbnailItem.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

RdThumbnailItem::RdThumbnailItem(QWidget* parent)
    : QWidget(parent)
{
}

void RdThumbnailItem::setImage(const QImage& source)
{
    // A null or empty source clears the picture, so the item paints only its ground and frame.
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
        image = QImage();
        update();
        return;
    }
    // The smaller ratio keeps the whole page inside the item: a 400x600 image in a 100x100 item
    // gives 1/6 and a 67x100 target.
    const double factor = std::min(double(width()) / source.width(), double(height()) / source.height());
    const QSize target(int(std::floor(source.width() * factor + 0.5)), int(std::floor(source.height() * factor + 0.5)));
    image = source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    update();
}

void RdThumbnailItem::setSelected(bool value)
{
    selected = value;
    update();
}

void RdThumbnailItem::setIndex(int value)
{
    index = value;
}

void RdThumbnailItem::mousePressEvent(QMouseEvent* event)
{
    if (!selected) {
        selected = true;
        emit sigClicked();
    }
    update();
    QWidget::mousePressEvent(event);
}

void RdThumbnailItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(231, 231, 231));
    painter.drawRect(rect());
    painter.drawImage(width() / 2 - image.width() / 2, height() / 2 - image.height() / 2, image);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selected ? QColor(59, 183, 119) : QColor(200, 200, 200), 5));
    painter.drawRect(rect());
}
