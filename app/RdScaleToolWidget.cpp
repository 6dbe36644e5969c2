/*
 * Holds the zoom factor in m_scale, within 0.1 to 8.0, and shows it as a percentage in an editable
 * combo box. Button clicks, picked steps and typed text all go through changeScale, which stores,
 * shows and emits sigScaleChanged; setScale, called from outside, only stores and shows, and is
 * what first enables the controls that initUi leaves disabled.
 */
#include "RdScaleToolWidget.h"

#include "RdToolBarItem.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>

#include <algorithm>

namespace {

const double kMinScale = 0.1;
const double kMaxScale = 8.0;
// Each button click moves by this much, except near the lower bound.
const double kStep = 0.25;

const char* const kBoxStyle =
    "QComboBox{border: 1px solid gray; padding: 1px 1px 1px 3px;}"
    "QComboBox::drop-down {border-left-style: solid;min-width:30px;border-left-width: 1px;border-left-color: darkgray;}"
    "QComboBox::down-arrow {image:url(:/icons/source/icons/menu_overflow_down.png);}";
const char* const kListStyle =
    "QListView{outline:0px solid;;}QListView::item{padding:2px 0px 2px 0px;}"
    "QListView::item:hover{background: rgb(227, 244, 235);border-top:1px solid rgb(240, 240, 240);color:black;}"
    "QListView::item:selected{background: rgb(227, 244, 235);border-top:1px solid rgb(240, 240, 240);color:black;}";

} // namespace

RdScaleToolWidget::RdScaleToolWidget(QWidget* parent)
    : QWidget(parent)
{
    initUi();
}

void RdScaleToolWidget::initUi()
{
    m_zoomInButton = RdToolBarItem::withMenuPictures(this, "zoom_in");
    m_zoomOutButton = RdToolBarItem::withMenuPictures(this, "zoom_out");

    auto* edit = new QLineEdit;
    edit->setAlignment(Qt::AlignCenter);
    m_scaleBox = new QComboBox(this);
    m_scaleBox->setLineEdit(edit);
    // Typed values are read on Return; they do not grow the step list.
    m_scaleBox->setInsertPolicy(QComboBox::NoInsert);
    auto* list = new QListView(m_scaleBox);
    list->setFocusPolicy(Qt::NoFocus);
    m_scaleBox->setView(list);

    QFont boxFont = m_scaleBox->font();
    boxFont.setPixelSize(16);
    m_scaleBox->setFont(boxFont);
    QFont listFont = list->font();
    listFont.setPixelSize(14);
    list->setFont(listFont);
    m_scaleBox->setStyleSheet(kBoxStyle);
    list->setStyleSheet(kListStyle);

    m_scaleBox->addItems({"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%", "800%"});
    showScale();

    connect(m_zoomInButton, &RdToolBarItem::sigClicked, this, &RdScaleToolWidget::onZoomInClicked);
    connect(m_zoomOutButton, &RdToolBarItem::sigClicked, this, &RdScaleToolWidget::onZoomOutClicked);
    // textActivated also fires when the step already chosen is picked again.
    connect(m_scaleBox, &QComboBox::textActivated, this,
            &RdScaleToolWidget::onSelectChanged);
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { onSelectChanged(edit->text()); });
    // Stays disabled until setScale reports the first factor.
    setEnabled(false);
}

void RdScaleToolWidget::showScale()
{
    // Written with the 'g' format, so 1.25 shows as "125%" without trailing zeros.
    m_scaleBox->setEditText(QString("%1%").arg(m_scale * 100, 0, 'g'));
}

void RdScaleToolWidget::changeScale(double scale)
{
    m_scale = scale;
    showScale();
    emit sigScaleChanged(m_scale);
}

void RdScaleToolWidget::onZoomInClicked()
{
    // From the 0.1 floor, zoom in jumps to 0.25 rather than 0.35, back onto the step grid; 7.9
    // goes to 8.0.
    changeScale(m_scale == kMinScale ? kStep : std::min(m_scale + kStep, kMaxScale));
}

void RdScaleToolWidget::onZoomOutClicked()
{
    const double scale = m_scale - kStep;
    // Anything under 0.25 falls to the floor: 0.25 and 0.3 both give 0.1, while 0.5 gives 0.25.
    changeScale(scale < kStep ? kMinScale : scale);
}

void RdScaleToolWidget::onSelectChanged(const QString& text)
{
    // Strips the percent sign, so "150%" and "150" both read as 150; text toInt cannot read, such
    // as "12.5", gives 0 and ends at 0.1.
    const int percent = QString(text).remove('%').trimmed().toInt();
    // A typed value is held inside the range the buttons keep.
    changeScale(std::clamp(percent / 100.0, kMinScale, kMaxScale));
}

void RdScaleToolWidget::setScale(double scale)
{
    setEnabled(true);
    m_scale = scale;
    showScale();
}

void RdScaleToolWidget::setEnabled(bool enabled)
{
    m_zoomInButton->setEnabled(enabled);
    m_zoomOutButton->setEnabled(enabled);
    m_scaleBox->setEnabled(enabled);
}

void RdScaleToolWidget::resizeEvent(QResizeEvent* event)
{
    const int h = height();
    m_zoomOutButton->setGeometry(8, h / 2 - 30 / 2, 30, 30);
    m_zoomInButton->setGeometry(m_zoomOutButton->x() + m_zoomOutButton->width() + 2, m_zoomOutButton->y(), 30, 30);
    // The 90-pixel box follows the two buttons, vertically centred by its 25-pixel height.
    m_scaleBox->setGeometry(m_zoomInButton->x() + m_zoomInButton->width() + 6, h / 2 - 25 / 2, 90, 25);
    QWidget::resizeEvent(event);
}
