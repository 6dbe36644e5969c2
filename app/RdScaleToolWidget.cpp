#include "RdScaleToolWidget.h"

RdScaleToolWidget::RdScaleToolWidget(QWidget* parent)
    : QWidget(parent)
{
}

void RdScaleToolWidget::setScale(qreal scale)
{
    m_scale = scale;
}
