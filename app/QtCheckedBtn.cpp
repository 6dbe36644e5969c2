/*
 * Paints an image button that can be checked, and turns mouse presses into sigChecked according to
 * its mode. The setters only store images, colors and text for later paints.
 */
#include "QtCheckedBtn.h"

#include <QPainter>

QtCheckedBtn::QtCheckedBtn(QWidget* parent)
    : QWidget(parent)
{
}

void QtCheckedBtn::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

void QtCheckedBtn::setMode(int mode)
{
    m_mode = mode;
}

void QtCheckedBtn::setNormalImage(const QImage& image)
{
    m_normalImage = image;
}

void QtCheckedBtn::setCheckedImage(const QImage& image)
{
    m_checkedImage = image;
}

void QtCheckedBtn::setNormalColor(const QColor& color)
{
    m_normalColor = color;
}

void QtCheckedBtn::setCheckedColor(const QColor& color)
{
    m_checkedColor = color;
}

void QtCheckedBtn::setText(const QString& text)
{
    m_text = text;
    update();
}

// In mode 1 the button works like a radio button: pressing an unchecked button checks it and emits
// true, and pressing a checked one emits nothing. Every other mode flips the state and emits the
// new value. A repaint follows in every case.
void QtCheckedBtn::mousePressEvent(QMouseEvent* event)
{
    if (m_mode != 1) {
        m_checked = !m_checked;
        emit sigChecked(m_checked);
    } else if (!m_checked) {
        m_checked = true;
        emit sigChecked(true);
    }
    update();
    QWidget::mousePressEvent(event);
}

// The image is centred; for example, a 100 x 40 widget with a 24 x 24 image draws it at (38, 8).
// The right edge line is drawn only while unchecked.
void QtCheckedBtn::paintEvent(QPaintEvent* event)
{
    const int w = width();
    const int h = height();
    const QImage& image = m_checked ? m_checkedImage : m_normalImage;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), m_checked ? m_checkedColor : m_normalColor);
    painter.drawImage(w / 2 - image.width() / 2, h / 2 - image.height() / 2, image);
    painter.setPen(QColor(217, 217, 217));
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, h, w, h);
    if (!m_checked)
        painter.drawLine(w, 0, w, h);
    painter.end();
    QWidget::paintEvent(event);
}
