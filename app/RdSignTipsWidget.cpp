/*
 * Draws the signature status bar and routes its clicks. The background is a vertical gradient
 * whose colours follow the state given to setStatus. Small icon buttons and a text label are laid
 * out left to right, and the show button is placed near the right edge by resizeEvent, not by the
 * layout. The icon buttons start hidden and are told apart through a map from button to kind. Once
 * setSealData has given a record, onBtnClicked forwards their clicks as signals carrying it, while
 * the show button emits sigShowSignList directly.
 */
#include "RdSignTipsWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace {

enum ButtonKind { KindStatus = 0, KindTimestamp = 1, KindLevel = 2 };

// Look of one state: the status icon, the gradient's top and bottom colours, and the colour of the
// line drawn along the bottom.
struct StateLook {
    const char* icon;
    QColor top;
    QColor bottom;
    QColor line;
};

const QColor kValidTop(245, 255, 250), kValidBottom(221, 249, 234), kValidLine(188, 227, 209);
const QColor kInvalidTop(249, 232, 232), kInvalidBottom(241, 199, 199), kInvalidLine(231, 158, 158);
const QColor kGreyTop(241, 241, 241), kGreyBottom(215, 215, 215), kGreyLine(215, 215, 215);
const QColor kWarningTop(255, 248, 230), kWarningBottom(250, 228, 180), kWarningLine(235, 200, 130);

// Indexed by the value given to setStatus, so the rows follow TipsState order: index 0 is
// all-valid and 5 is warning. The certified states reuse the valid and invalid colours with icons
// of their own.
const StateLook kStates[] = {
    {":/icons/source/icons/signature_1.png", kValidTop, kValidBottom, kValidLine},
    {":/icons/source/icons/signerror_1.png", kInvalidTop, kInvalidBottom, kInvalidLine},
    {":/icons/source/icons/unknown_1.png", kGreyTop, kGreyBottom, kGreyLine},
    {":/icons/source/icons/certify_22.png", kValidTop, kValidBottom, kValidLine},
    {":/icons/source/icons/certify_err_22.png", kInvalidTop, kInvalidBottom, kInvalidLine},
    {":/icons/source/icons/warning_1.png", kWarningTop, kWarningBottom, kWarningLine},
};

// Indexed by setLevel's argument from 0 to 4; the last entry is the question-mark icon.
const char* const kLevelIcons[] = {
    ":/icons/source/icons/lv1_1.png",
    ":/icons/source/icons/lv2_1.png",
    ":/icons/source/icons/lv3_1.png",
    ":/icons/source/icons/lv4_1.png",
    ":/icons/source/icons/lv_Question_1.png",
};

QString borderImage(const QString& path)
{
    return QString("border-image:url(%1);").arg(path);
}

} // namespace

RdSignTipsWidget::RdSignTipsWidget(QWidget* parent)
    : QWidget(parent)
{
    // Each icon button is registered with its kind so onBtnClicked can tell which one was pressed.
    m_statusButton = addIconButton(":/icons/source/icons/certify_err_22.png", KindStatus);
    m_timestampButton = addIconButton(":/icons/source/icons/T_1.png", KindTimestamp);
    m_levelButton = addIconButton(":/icons/source/icons/lv1_1.png", KindLevel);
    m_textLabel = new QLabel(this);
    // Plain text, so markup in the state text is shown as typed rather than rendered.
    m_textLabel->setTextFormat(Qt::PlainText);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 0, 0, 0);
    layout->addWidget(m_statusButton);
    layout->addWidget(m_timestampButton);
    layout->addWidget(m_levelButton);
    layout->addSpacing(10);
    layout->addWidget(m_textLabel);
    layout->addStretch();

    // Kept out of the layout: resizeEvent sizes and moves it by hand.
    m_showButton = new QPushButton(tr("Show Signature", "查看签名"), this);
    m_showButton->setStyleSheet(
        "QPushButton {border-image:url(:/icons/source/icons/greenbt_n.png); color:white;}"
        "QPushButton:hover { border-image:url(:/icons/source/icons/greenbt_h.png);}"
        "QPushButton:pressed {border-image:url(:/icons/source/icons/greenbt_p.png);}");
    connect(m_showButton, &QPushButton::clicked, this, &RdSignTipsWidget::sigShowSignList);
}

QPushButton* RdSignTipsWidget::addIconButton(const QString& iconPath, int kind)
{
    auto* button = new QPushButton(this);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(borderImage(iconPath));
    // Hidden until a setter shows it: setStatus shows the status button and setTimestampVisible
    // the time-stamp one.
    button->hide();
    m_buttonKinds.insert(button, kind);
    connect(button, &QPushButton::clicked, this, &RdSignTipsWidget::onBtnClicked);
    return button;
}

void RdSignTipsWidget::setStatus(int state)
{
    QString icon;
    // An out-of-range state, such as 6 or -1, keeps the previous colours and gives the button an
    // empty border-image url.
    if (state >= 0 && state < int(std::size(kStates))) {
        const StateLook& look = kStates[state];
        icon = look.icon;
        m_topColor = look.top;
        m_bottomColor = look.bottom;
        m_lineColor = look.line;
    }
    m_statusButton->setStyleSheet(borderImage(icon));
    m_statusButton->show();
    update();
}

void RdSignTipsWidget::setText(const QString& text)
{
    m_textLabel->setText(text);
}

void RdSignTipsWidget::setTimestampVisible(bool visible)
{
    m_timestampButton->setVisible(visible);
}

void RdSignTipsWidget::setLevel(int level)
{
    const bool known = level >= 0 && level < int(std::size(kLevelIcons));
    // An unknown level, such as 5, clears the icon by passing an empty url.
    m_levelButton->setStyleSheet(borderImage(known ? kLevelIcons[level] : ""));
}

void RdSignTipsWidget::setSealData(CT_SealData* sealData)
{
    m_sealData = sealData;
}

void RdSignTipsWidget::onBtnClicked()
{
    // A sender missing from the map counts as the status button. Nothing is emitted before
    // setSealData gives a record, and the level kind has no signal of its own.
    const int kind = m_buttonKinds.value(qobject_cast<QPushButton*>(sender()), KindStatus);
    if (!m_sealData)
        return;
    if (kind == KindStatus)
        emit sigSignProperty(m_sealData);
    else if (kind == KindTimestamp)
        emit sigSignTimestamp(m_sealData);
}

void RdSignTipsWidget::paintEvent(QPaintEvent* event)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Gradient runs straight down: the top colour at y 0, the bottom colour at the widget's
    // height.
    QLinearGradient gradient(w / 2, 0, w / 2, h);
    gradient.setColorAt(0, m_topColor);
    gradient.setColorAt(1, m_bottomColor);
    painter.fillRect(rect(), gradient);
    painter.setPen(m_lineColor);
    painter.drawLine(0, h, w, h);
    painter.end();
    QWidget::paintEvent(event);
}

void RdSignTipsWidget::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    m_statusButton->setFixedSize(22, 22);
    m_timestampButton->setFixedSize(22, 22);
    m_levelButton->setFixedSize(26, 22);
    // The label takes the width less 100 and the full height; at width 600 it is 500 pixels wide.
    m_textLabel->setFixedSize(w - 100, h);
    m_showButton->resize(70, 24);
    // Right-aligned with a 20-pixel gap and centred vertically: at 600 by 40 the 70 by 24 button
    // lands at x 510, y 8.
    m_showButton->move(w - 70 - 20, h / 2 - 24 / 2);
    QWidget::resizeEvent(event);
}
