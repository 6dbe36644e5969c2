/*
 * Keeps a zero-based current page and a page count, shown one-based in a box and a "/count" label.
 * Button clicks and Return go through turnTo, which updates the state and emits sigTurnToPage;
 * setCurrentPage and setPageCount only update the display, so a page change made elsewhere does
 * not echo back as a signal. reset gives the box its grey empty look until the next count arrives.
 */
#include "RdPageToolWidget.h"

#include "RdToolBarItem.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// Grey look while no count is known; kBoxStyle replaces it once a count arrives.
const char* const kEmptyBoxStyle = "background: rgb(240, 240, 240);border:1px solid rgb(170, 170, 170)";
const char* const kBoxStyle = "border:1px solid rgb(170, 170, 170)";
// The widest page number and count shown whole.
const char* const kWidestNumber = "00000";

} // namespace

RdPageToolWidget::RdPageToolWidget(QWidget* parent)
    : QWidget(parent)
{
    m_lastButton = RdToolBarItem::withMenuPictures(this, "page_up");
    m_nextButton = RdToolBarItem::withMenuPictures(this, "page_down");

    QFont font = this->font();
    font.setPixelSize(16);
    m_pageBox = new QLineEdit(this);
    m_pageBox->setFont(font);
    m_pageBox->setAlignment(Qt::AlignCenter);
    m_pageBox->setStyleSheet(kEmptyBoxStyle);
    m_countLabel = new QLabel("/", this);
    m_countLabel->setFont(font);

    connect(m_lastButton, &RdToolBarItem::sigClicked, this, &RdPageToolWidget::onLastBtnClicked);
    connect(m_nextButton, &RdToolBarItem::sigClicked, this, &RdPageToolWidget::onNextBtnClicked);
    connect(m_pageBox, &QLineEdit::returnPressed, this, &RdPageToolWidget::onInputEnter);
    applyButtonRule();
}

void RdPageToolWidget::applyButtonRule()
{
    // With no count both buttons are disabled, since 0 < -1 fails; on a 5-page document page 4
    // disables next.
    m_lastButton->setEnabled(m_currentPage != 0);
    m_nextButton->setEnabled(m_currentPage < m_pageCount - 1);
}

void RdPageToolWidget::setPageCount(int count)
{
    // Every loaded page sets the count; a style sheet applied again repolishes the box.
    if (m_pageBox->styleSheet() != QLatin1String(kBoxStyle))
        m_pageBox->setStyleSheet(kBoxStyle);
    m_pageCount = count;
    m_countLabel->setText("/" + QString::number(count));
}

void RdPageToolWidget::setCurrentPage(int current)
{
    m_currentPage = current;
    m_pageBox->setText(QString::number(current + 1));
    applyButtonRule();
}

void RdPageToolWidget::reset()
{
    m_pageBox->setStyleSheet(kEmptyBoxStyle);
    m_pageCount = 0;
    m_currentPage = 0;
    m_pageBox->clear();
    m_countLabel->setText("/");
    applyButtonRule();
}

void RdPageToolWidget::turnTo(int page)
{
    m_currentPage = page;
    applyButtonRule();
    m_pageBox->setText(QString::number(page + 1));
    emit sigTurnToPage(page);
}

void RdPageToolWidget::onLastBtnClicked()
{
    turnTo(m_currentPage - 1);
}

void RdPageToolWidget::onNextBtnClicked()
{
    turnTo(m_currentPage + 1);
}

void RdPageToolWidget::onInputEnter()
{
    // Text that is not a number reads as 0 and, like 7 on a 5-page document, just puts the current
    // page back into the box.
    const int number = m_pageBox->text().toInt();
    if (number < 1 || number > m_pageCount) {
        m_pageBox->setText(QString::number(m_currentPage + 1));
        return;
    }
    // Typed "3" turns to zero-based page 2.
    turnTo(number - 1);
}

// The box's frame and text margins take a few pixels beside the digits.
int RdPageToolWidget::boxWidth() const
{
    return qMax(40, m_pageBox->fontMetrics().horizontalAdvance(kWidestNumber) + 12);
}

int RdPageToolWidget::labelWidth() const
{
    return qMax(40, m_countLabel->fontMetrics().horizontalAdvance(QString("/") + kWidestNumber) + 4);
}

QSize RdPageToolWidget::sizeHint() const
{
    // Left margin 8, two 30-pixel buttons 2 apart, 6 before the box and before the label, 4 at the
    // right; never under 170 wide.
    return QSize(qMax(170, 8 + 30 + 2 + 30 + 6 + boxWidth() + 6 + labelWidth() + 4), 45);
}

void RdPageToolWidget::resizeEvent(QResizeEvent* event)
{
    const int h = height();
    // Buttons sit 3 pixels above centre: with a height of 45 they start at y 4.
    m_lastButton->setGeometry(8, h / 2 - 30 / 2 - 3, 30, 30);
    m_nextButton->setGeometry(m_lastButton->x() + m_lastButton->width() + 2, m_lastButton->y(), 30, 30);
    // The 22-pixel box starts 13 above the middle, at y 9 for a height of 45.
    m_pageBox->setGeometry(m_nextButton->x() + m_nextButton->width() + 6, h / 2 - 13, boxWidth(), 22);
    m_countLabel->setGeometry(m_pageBox->x() + m_pageBox->width() + 6, m_lastButton->y(), labelWidth(), 30);
    QWidget::resizeEvent(event);
}
