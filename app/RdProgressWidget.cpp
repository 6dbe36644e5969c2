/*
 * Draws a dimming overlay with a centred box, and on each resize lays out the loading text, bar
 * and percentage around the middle, so the overlay only has to be sized to cover its tab.
 */
#include "RdProgressWidget.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace {
const int kBoxWidth = 690;
const int kBoxHeight = 80;
const int kBarWidth = 460;
const int kBarHeight = 10;
}

RdProgressWidget::RdProgressWidget(QWidget* parent)
    : QWidget(parent)
{
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 100);
    m_progressBar->setStyleSheet("QProgressBar {border: 1px solid gray;border-radius: 5px;}"
                                 "QProgressBar::chunk {background:rgb(6, 176, 37);width: 20px;}");
    m_progressBar->setTextVisible(false);

    QFont font = this->font();
    font.setPixelSize(16);
    m_textLabel = new QLabel(tr("File is loading"), this);
    m_textLabel->setStyleSheet("color:rgb(100, 100, 100)");
    m_textLabel->setFont(font);
    m_percentLabel = new QLabel(this);
    m_percentLabel->setStyleSheet("color:rgb(100, 100, 100)");
    m_percentLabel->setFont(font);
    m_percentLabel->setAlignment(Qt::AlignCenter);
}

void RdProgressWidget::setValue(int percent)
{
    // Kept as given so value() reports it.
    m_value = percent;
    m_progressBar->setValue(percent);
    m_percentLabel->setText(QString("%1%").arg(percent));
}

void RdProgressWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(0.2);
    // Black at 20 % opacity over the whole widget dims the tab beneath.
    painter.fillRect(rect(), Qt::black);
    painter.setOpacity(1.0);
    painter.setBrush(QColor(231, 231, 231));
    // The 690x80 box is centred whatever the widget's size; a smaller widget clips it.
    painter.drawRoundedRect(QRect((width() - kBoxWidth) / 2, (height() - kBoxHeight) / 2, kBoxWidth, kBoxHeight), 8, 8);
    painter.end();
    QWidget::paintEvent(event);
}

void RdProgressWidget::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    // The bar sits 10 pixels below the middle: on an 800x600 widget it spans x 170 to 630 at y
    // 305.
    m_progressBar->setGeometry(w / 2 - kBarWidth / 2, h / 2 - kBarHeight / 2 + 10, kBarWidth, kBarHeight);
    // Just right of the bar, 5 pixels higher, so its 20-pixel height centres on the 10-pixel bar.
    m_percentLabel->setGeometry(m_progressBar->x() + m_progressBar->width(), m_progressBar->y() - 5, 60, 20);
    // The text spans the bar's width in the 30 pixels directly above it.
    m_textLabel->setGeometry(m_progressBar->x(), m_progressBar->y() - 30, kBarWidth, 30);
    QWidget::resizeEvent(event);
}
