#include "RdPageToolWidget.h"

RdPageToolWidget::RdPageToolWidget(QWidget* parent)
    : QWidget(parent)
{
}

void RdPageToolWidget::setPageCount(int count)
{
    m_pageCount = count;
}

void RdPageToolWidget::setCurrentPage(int page)
{
    m_currentPage = page;
}

void RdPageToolWidget::reset()
{
    m_pageCount = 0;
    m_currentPage = 0;
}
