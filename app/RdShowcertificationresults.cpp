#include "RdShowcertificationresults.h"

#include "CT_SealData.h"
#include "RdAttributeDialog.h"
#include "RdSealVerdict.h"

#include <QLabel>
#include <QPushButton>

namespace {

QLabel* newLabel(const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft);
    return label;
}

QPushButton* newButton(const QString& text, const char* styleSheet, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(styleSheet);
    return button;
}

} // namespace

RdShowcertificationresults::RdShowcertificationresults(QWidget* parent)
    : QDialog(parent)
    , m_attributeDialog(new RdAttributeDialog)
{
    m_attributeDialog->resize(530, 560);
    setWindowTitle("签名验证状态");
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(380, 140);
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Bold);
    m_iconLabel = newLabel(m_font, this);
    m_iconLabel->setObjectName("iconLabel");
    m_iconLabel->setPixmap(QPixmap(":/icons/source/icons/icon_no_sign.png"));
    m_textLabel = newLabel(m_font, this);
    m_textLabel->setObjectName("textLabel");
    m_showButton = newButton(QStringLiteral("显示签名属性"), "background-color:rgb(59, 183, 119)", this);
    m_showButton->setObjectName("showButton");
    connect(m_showButton, &QPushButton::clicked, this, &RdShowcertificationresults::onShowSignData);
    m_cancelButton = newButton(QStringLiteral("取消"), "background-color:rgb(195, 195, 195)", this);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

RdShowcertificationresults::~RdShowcertificationresults()
{
    delete m_attributeDialog;
}

void RdShowcertificationresults::setSealData(CT_SealData* sealData)
{
    m_sealData = sealData;
    if (!sealData)
        return;
    const RdSealVerdict verdict = sealVerdict(*sealData);
    const char* icon = verdict == RdSealVerdict::Valid
                           ? (sealData->certifyFlag == 1 ? "certify_22.png" : "signature_1.png")
                       : verdict == RdSealVerdict::Unverifiable || verdict == RdSealVerdict::Unsigned ? "unknown_1.png"
                                                                                                       : "signerror_1.png";
    m_iconLabel->setPixmap(QPixmap(QString(":/icons/source/icons/") + icon));
    if (verdict == RdSealVerdict::Unsigned) {
        m_textLabel->setText("未签名的签名域");
        return;
    }
    // A signature that could not be checked says nothing about changes.
    QString text;
    if (verdict == RdSealVerdict::Unverifiable)
        text = sealUnverifiedText(*sealData) + "\n";
    else if (verdict == RdSealVerdict::Modified && !sealData->unverifiedReason.isEmpty())
        text = "签章验证失败\n-" + sealData->unverifiedReason + "\n";
    else if (verdict == RdSealVerdict::Modified)
        text = "签章验证失败\n-文档自签名后已被更改或损坏\n";
    else
        text = QString(verdict == RdSealVerdict::Valid ? "签章验证成功" : "签章验证失败") + "\n-文档自验证后未被修改\n";
    text += sealIdentityVerified(*sealData) ? "-签名者的身份真实可信" : "-签名者的身份不信任\n";
    m_textLabel->setText(text);
}

void RdShowcertificationresults::onShowSignData()
{
    hide();
    m_attributeDialog->onShowSealInfo(m_sealData);
    m_attributeDialog->exec();
}

void RdShowcertificationresults::resizeEvent(QResizeEvent* event)
{
    m_iconLabel->setGeometry(20, 10, 40, 40);
    m_textLabel->setGeometry(60, 10, 320, 330);
    m_showButton->setGeometry(width() / 2, height() - 37, 80, 23);
    m_cancelButton->setGeometry(width() / 2 + 90, height() - 37, 80, 23);
    QDialog::resizeEvent(event);
}
