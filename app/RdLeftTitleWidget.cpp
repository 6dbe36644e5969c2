/*
 * Title line of the left panel, with a collapse button. Each click flips a stored flag and emits
 * it. The widget paints its own white background and grey underline, and places its children by
 * hand on every resize.
 */
#include "RdLeftTitleWidget.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

RdLeftTitleWidget::RdLeftTitleWidget(QWidget* parent)
    : QWidget(parent)
{
    m_titleLabel = new QLabel(this);
    // Plain text keeps a title with markup from being rendered as rich text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setStyleSheet("color:rgb(100, 100, 100);");
    QFont font = m_titleLabel->font();
    font.setPixelSize(14);
    m_titleLabel->setFont(font);

    m_collapseButton = new QPushButton(this);
    m_collapseButton->setStyleSheet(
        "QPushButton { border-image: url(:/icons/source/icons/btn_ret_normal.png); }"
        "QPushButton:hover { border-image: url(:/icons/source/icons/btn_ret_press.png); }"
        "QPushButton:pressed { border-image: url(:/icons/source/icons/btn_ret_press.png); }");
    connect(m_collapseButton, &QPushButton::clicked, this, &RdLeftTitleWidget::onClicked);
}

void RdLeftTitleWidget::setTitleVisible(bool visible)
{
    m_titleLabel->setVisible(visible);
    m_collapseButton->setVisible(visible);
}

void RdLeftTitleWidget::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

QString RdLeftTitleWidget::title() const
{
    return m_titleLabel->text();
}

void RdLeftTitleWidget::onClicked()
{
    // The flag alternates on every click, starting with true.
    m_collapsed = !m_collapsed;
    emit sigCollected(m_collapsed);
}

void RdLeftTitleWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(180, 180, 180));
    // The line stops 20 pixels short of each side.
    painter.drawLine(20, height(), width() - 20, height());
}

void RdLeftTitleWidget::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    // The label has a fixed width of 100 pixels, so a longer title is cut off.
    m_titleLabel->setGeometry(20, 2, 100, h - 2);
    // The 11×20 button sits 10 pixels from the right edge and is centred vertically. For example,
    // with h = 40 its top is at 20 − 10 = 10.
    m_collapseButton->setGeometry(w - 11 - 10, h / 2 - 20 / 2, 11, 20);
    QWidget::resizeEvent(event);
}
