/*
 * Places a label and a line edit side by side by hand in resizeEvent, with no layout. The edit's
 * text changes and Return key presses are re-emitted as this widget's signals.
 */
#include "RdEditItem.h"

#include <QLabel>
#include <QLineEdit>

RdEditItem::RdEditItem(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_edit(new QLineEdit(this))
{
    m_label->setTextFormat(Qt::PlainText);
    connect(m_edit, &QLineEdit::textChanged, this, &RdEditItem::sigTextChange);
    connect(m_edit, &QLineEdit::returnPressed, this, &RdEditItem::sigReturnPressed);
}

void RdEditItem::setLabel(const QString& text)
{
    m_label->setText(text);
}

void RdEditItem::setLabelWidth(int width)
{
    m_labelWidth = width;
}

void RdEditItem::setText(const QString& text)
{
    m_edit->setText(text);
    // Shows the start of a long value rather than its end.
    m_edit->setCursorPosition(0);
}

QString RdEditItem::text() const
{
    return m_edit->text();
}

void RdEditItem::clear()
{
    m_edit->clear();
}

void RdEditItem::setPlaceholderText(const QString& text)
{
    m_edit->setPlaceholderText(text);
}

void RdEditItem::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

void RdEditItem::resizeEvent(QResizeEvent* event)
{
    m_label->resize(m_labelWidth, height());
    // The label never moves from x = 0, so with a width of 300 and a label width of 70, the edit
    // gets 230 pixels at x = 70.
    m_edit->resize(width() - m_label->width(), height());
    m_edit->move(m_label->x() + m_label->width(), 0);
    QWidget::resizeEvent(event);
}
