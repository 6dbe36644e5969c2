/*
 * A tool-bar picture button drawn by hand. Mouse and hover events set two flags and repaint at
 * once. paintEvent picks the frame, fill and picture from the enabled state and those flags.
 * Clicks and hover changes go out as signals.
 */
#include "RdToolBarItem.h"

#include <QMouseEvent>
#include <QPainter>

RdToolBarItem::RdToolBarItem(QWidget* parent)
    : QWidget(parent)
{
}

RdToolBarItem* RdToolBarItem::withMenuPictures(QWidget* parent, const QString& name)
{
    auto* button = new RdToolBarItem(parent);
    // Both pictures come from the Qt resource tree; a missing file leaves its QPixmap null, and
    // paintEvent then draws only the square.
    button->setPictures(QString(":/icons/source/icons/menu/%1_press.png").arg(name),
                        QString(":/icons/source/icons/menu/%1_disable.png").arg(name));
    return button;
}

void RdToolBarItem::setNormalPixmap(const QString& path)
{
    m_normalPixmap.load(path);
}

void RdToolBarItem::setPressedPixmap(const QString& path)
{
    m_pressedPixmap.load(path);
}

void RdToolBarItem::setDisabledPixmap(const QString& path)
{
    m_disabledPixmap.load(path);
}

void RdToolBarItem::setPictures(const QString& pressedPath, const QString& disabledPath)
{
    setNormalPixmap(pressedPath);
    setPressedPixmap(pressedPath);
    setDisabledPixmap(disabledPath);
}

void RdToolBarItem::setTips(const QString& tips)
{
    m_tips = tips;
}

void RdToolBarItem::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    // Pressing clears hover, so after the release the button looks idle until the pointer enters
    // again.
    m_hovered = false;
    repaint();
    QWidget::mousePressEvent(event);
}

void RdToolBarItem::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    // A click counts only when the release lands inside the widget, so dragging off the button
    // cancels it.
    if (rect().contains(event->pos()))
        emit sigClicked();
    repaint();
    QWidget::mouseReleaseEvent(event);
}

void RdToolBarItem::enterEvent(QEvent* event)
{
    // While disabled, the button neither highlights nor sends its tips.
    if (isEnabled()) {
        m_hovered = true;
        repaint();
        emit sigHovered(m_tips);
    }
    QWidget::enterEvent(event);
}

void RdToolBarItem::leaveEvent(QEvent* event)
{
    if (isEnabled()) {
        m_hovered = false;
        repaint();
        emit sigLeaved();
    }
    QWidget::leaveEvent(event);
}

void RdToolBarItem::paintEvent(QPaintEvent* event)
{
    QColor frame = m_idleFrame;
    QColor fill = m_idleFill;
    const QPixmap* picture = &m_normalPixmap;
    // Disabled wins over hover and press, and keeps the idle frame and fill.
    if (!isEnabled()) {
        picture = &m_disabledPixmap;
    } else if (m_hovered || m_pressed) {
        frame = m_activeFrame;
        fill = m_activeFill;
        picture = &m_pressedPixmap;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(fill);
    painter.drawRect(rect());
    if (!picture->isNull())
        painter.drawPixmap(width() / 2 - picture->width() / 2, height() / 2 - picture->height() / 2, *picture);
    painter.end();
    QWidget::paintEvent(event);
}
