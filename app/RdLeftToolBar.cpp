/*
 * Vertical column of checkable buttons for the left panel, stacked 40 pixels apart. A click
 * through onBtnChecked unchecks the previous button and reports the index and text of the new one.
 * setChecked and uncheckAll change the state without emitting.
 */
#include "RdLeftToolBar.h"

#include "QtCheckedBtn.h"

#include <QPainter>

namespace {

const int kButtonHeight = 40;

QImage buttonImage(const QString& pattern, const QString& key)
{
    // Scales to fit a 20×20 box while keeping the aspect ratio. For example, a 40×30 image becomes
    // 20×15.
    return QImage(pattern.arg(key)).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

RdLeftToolBar::RdLeftToolBar(QWidget* parent)
    : QWidget(parent)
{
}

void RdLeftToolBar::addButton(const QString& iconKey, const QString& text)
{
    auto* button = new QtCheckedBtn(this);
    button->setMode(1);
    button->setNormalColor(Qt::white);
    button->setCheckedColor(Qt::white);
    button->setNormalImage(buttonImage(":/icons/source/icons/icon_%1_normal.png", iconKey));
    button->setCheckedImage(buttonImage(":/icons/source/icons/icon_%1_press.png", iconKey));
    button->setText(text);
    button->setToolTip(text);
    m_buttons.append(button);
    connect(button, &QtCheckedBtn::sigChecked, this, &RdLeftToolBar::onBtnChecked);
    // The buttons are re-laid out after every add, so button i sits at y = i × 40.
    layoutButtons();
}

QString RdLeftToolBar::currentText() const
{
    return m_checkedButton ? m_checkedButton->text() : QString();
}

void RdLeftToolBar::uncheckAll()
{
    for (QtCheckedBtn* button : m_buttons) {
        if (button->isChecked())
            button->setChecked(false);
    }
    m_checkedButton = nullptr;
}

void RdLeftToolBar::setChecked(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    // The previously checked button is not unchecked here, and no signal is sent.
    m_buttons[index]->setChecked(true);
    m_checkedButton = m_buttons[index];
}

void RdLeftToolBar::onBtnChecked(bool)
{
    auto* button = qobject_cast<QtCheckedBtn*>(sender());
    // Unchecking the old button keeps only one checked at a time.
    if (m_checkedButton && m_checkedButton != button)
        m_checkedButton->setChecked(false);
    m_checkedButton = button;
    // The index is -1 when the sender is not in the list.
    emit sigClicked(m_buttons.indexOf(button), button ? button->text() : QString());
}

void RdLeftToolBar::layoutButtons()
{
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(0, i * kButtonHeight, width(), kButtonHeight);
}

void RdLeftToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(217, 217, 217), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Grey line on the right border, separating the bar from the panel.
    painter.drawLine(width(), 0, width(), height());
}

void RdLeftToolBar::resizeEvent(QResizeEvent* event)
{
    layoutButtons();
    QWidget::resizeEvent(event);
}
