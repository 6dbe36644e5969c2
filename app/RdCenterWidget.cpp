#include "RdCenterWidget.h"

RdCenterWidget::RdCenterWidget(QWidget* parent)
    : QWidget(parent)
{
}

RdCenterWidget::~RdCenterWidget() = default;

void RdCenterWidget::setScale(double scale)
{
    m_scale = scale;
}

void RdCenterWidget::selectPage(int page)
{
    if (page >= 0 && page < m_pageCount)
        m_currentPage = page;
}

void RdCenterWidget::setCertPath(const QString& path)
{
    m_certPath = path;
}

void RdCenterWidget::setSealPath(const QString& path)
{
    m_sealPath = path;
}

bool RdCenterWidget::isModified() const
{
    return m_modified;
}

bool RdCenterWidget::saveDocument()
{
    return false;
}

void RdCenterWidget::removeTempFiles()
{
}
