#pragma once

#include <QWidget>

// Page navigator of the main tool bar.
class RdPageToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdPageToolWidget(QWidget* parent = nullptr);

    void setPageCount(int count);
    // Shows the page without signalling.
    void setCurrentPage(int page);
    void reset();

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }

signals:
    void sigTurnToPage(int page);

private:
    int m_pageCount = 0;
    int m_currentPage = 0;
};
