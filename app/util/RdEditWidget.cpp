/*
 * Stacks read-only RdEditItem rows under a bold title by hand. updateLayout places the rows and
 * fixes the widget's height, and it runs again on every resize.
 */
#include "RdEditWidget.h"

#include "RdEditItem.h"

#include <QLabel>

namespace {

constexpr int kTitleHeight = 30;
constexpr int kRowHeight = 30;
constexpr int kRowSpacing = 5;

} // namespace

RdEditWidget::RdEditWidget(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
{
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setWeight(QFont::Bold);
    m_title->setFont(font);
    m_title->setStyleSheet("color:rgb(100, 100, 100);");
    // width() is not final at construction, so resizeEvent sets the title's width again.
    m_title->resize(width(), kTitleHeight);
}

void RdEditWidget::setTitle(const QString& text)
{
    m_title->setText(text);
}

void RdEditWidget::addRows(const QStringList& labels)
{
    for (const QString& label : labels) {
        auto* row = new RdEditItem(this);
        row->setLabel(label);
        row->setReadOnly(true);
        m_rows.append(row);
    }
    updateLayout();
}

void RdEditWidget::setValues(const QStringList& values)
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setText(values.value(i));
}

void RdEditWidget::updateLayout()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        RdEditItem* row = m_rows[i];
        row->resize(width(), kRowHeight);
        // Row i sits at y = 30 + i * 35 below the title.
        row->move(0, i * (row->height() + kRowSpacing) + m_title->height());
    }
    // Three rows give 3 * 35 + 30 = 135, including spacing after the last row.
    setFixedHeight(m_rows.size() * (kRowHeight + kRowSpacing) + kTitleHeight);
}

void RdEditWidget::resizeEvent(QResizeEvent* event)
{
    m_title->resize(width(), kTitleHeight);
    updateLayout();
    QWidget::resizeEvent(event);
}
