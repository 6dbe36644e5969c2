#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class RdToolBarItem;

// Page navigator of the main tool bar: previous and next buttons, a box with
// the current page number the user can type into, and "/" with the count.
class RdPageToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdPageToolWidget(QWidget* parent = nullptr);

    void setPageCount(int count);
    void reset();

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    // Wide enough for five-digit page numbers and counts in the tool's font.
    QSize sizeHint() const override;

signals:
    void sigTurnToPage(int page);

public slots:
    // Shows a page (0-based) without signalling.
    void setCurrentPage(int current);
    void onLastBtnClicked();
    void onNextBtnClicked();
    void onInputEnter();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyButtonRule();
    int boxWidth() const;
    int labelWidth() const;
    void turnTo(int page);

    RdToolBarItem* m_lastButton = nullptr;
    RdToolBarItem* m_nextButton = nullptr;
    QLabel* m_countLabel = nullptr;
    QLineEdit* m_pageBox = nullptr;
    int m_pageCount = 0;
    int m_currentPage = 0;
};
