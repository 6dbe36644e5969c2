/*
 * Edge strip that shows a horizontal-resize cursor while hovered. It emits true when the pointer
 * enters and false when it leaves.
 */
#include "RdDragWidget.h"

RdDragWidget::RdDragWidget(QWidget* parent)
    : QWidget(parent)
{
}

void RdDragWidget::enterEvent(QEvent* event)
{
    m_hovered = true;
    setCursor(Qt::SizeHorCursor);
    emit sigStatusChange(true);
    QWidget::enterEvent(event);
}

void RdDragWidget::leaveEvent(QEvent* event)
{
    m_hovered = false;
    setCursor(Qt::ArrowCursor);
    emit sigStatusChange(false);
    QWidget::leaveEvent(event);
}
