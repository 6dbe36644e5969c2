/*
 * Fills a small fixed-size dialog with one record's verdict. setSealData takes the icon, colour,
 * headline and reason from RdSealVerdict and composes the lines. The properties button hands the
 * same record and picture to a separate properties dialog. The record pointer is only stored, so
 * it must outlive any later click on that button.
 */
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
    // Plain text, so sentences built from record data are never read as rich text.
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
    // Shown until a record with a verdict is set.
    m_iconLabel->setPixmap(QPixmap(":/icons/source/icons/icon_no_sign.png"));
    m_textLabel = newLabel(m_font, this);
    m_textLabel->setObjectName("textLabel");
    m_showButton = newButton(QStringLiteral("显示签名属性"), "background-color:rgb(59, 183, 119)", this);
    m_showButton->setObjectName("showButton");
    connect(m_showButton, &QPushButton::clicked, this, &RdShowcertificationresults::onShowSignData);
    m_cancelButton = newButton(QStringLiteral("取消"), "background-color:rgb(195, 195, 195)", this);
    // Cancel only hides the dialog, so it can be shown again with the same record.
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

RdShowcertificationresults::~RdShowcertificationresults()
{
    // The properties dialog was created without a parent, so it is deleted here.
    delete m_attributeDialog;
}

void RdShowcertificationresults::setSealData(CT_SealData* sealData, const QImage& picture)
{
    m_sealData = sealData;
    m_sealPicture = picture;
    // A null record is stored as well and leaves the labels as they were; a later properties click
    // passes the null on.
    if (!sealData)
        return;
    const RdVerdictText shown = sealVerdictText(*sealData, RdVerdictView::Result);
    m_iconLabel->setPixmap(QPixmap(sealIconPath(shown.icon, false)));
    QPalette palette = m_textLabel->palette();
    palette.setColor(QPalette::WindowText, shown.colour);
    m_textLabel->setPalette(palette);
    m_textLabel->setText(resultText(*sealData, shown));
}

// The headline, then what the signature says about changes (nothing when it
// could not be checked) and about the signer.
QString RdShowcertificationresults::resultText(const CT_SealData& record, const RdVerdictText& shown)
{
    // Each verdict has its own line order. SealInvalid puts the seal's reason before the change
    // line and picks the signer line with sealIdentityVerified.
    switch (shown.verdict) {
    case RdSealVerdict::Unsigned:
        return shown.headline;
    case RdSealVerdict::Unverifiable:
        return sealUnverifiedText(record) + "\n-签名者的身份不信任\n";
    case RdSealVerdict::IdentityUnverified:
        return shown.headline + "\n-" + unchangedText(record) + "\n-" + shown.reason;
    case RdSealVerdict::SealInvalid:
        return shown.headline + "\n-" + shown.reason + "\n-" + unchangedText(record) + "\n"
               + (sealIdentityVerified(record) ? "-签名者的身份真实可信" : "-签名者的身份不信任");
    // With reasonCode zero the fixed change sentence is used in place of the reason.
    case RdSealVerdict::Modified:
        return shown.headline + "\n-"
               + (record.reasonCode == 0 ? QStringLiteral("文档自签名后已被更改或损坏") : shown.reason) + "\n"
               + (sealIdentityVerified(record) ? "-签名者的身份真实可信" : "-签名者的身份不信任\n");
    case RdSealVerdict::Valid:
        break;
    }
    // Valid: the headline, the change line, then the trusted-signer line.
    return shown.headline + "\n-" + unchangedText(record) + "\n-签名者的身份真实可信";
}

// What was written after an intact signature, as the list names it; that
// nothing was, otherwise.
QString RdShowcertificationresults::unchangedText(const CT_SealData& record)
{
    const QString later = sealLaterChangeText(record);
    // Example: laterChange 3 shows the annotations sentence; 0 shows the fixed unchanged wording.
    return later.isEmpty() ? QStringLiteral("文档自验证后未被修改") : later;
}

void RdShowcertificationresults::onShowSignData()
{
    // Hidden first so that only the modal properties dialog remains; exec blocks until it closes.
    hide();
    m_attributeDialog->onShowSealInfo(m_sealData, m_sealPicture);
    m_attributeDialog->exec();
}

void RdShowcertificationresults::resizeEvent(QResizeEvent* event)
{
    m_iconLabel->setGeometry(20, 10, 40, 40);
    m_textLabel->setGeometry(60, 10, 320, 330);
    // At the fixed 380 by 140 size the buttons sit at x 190 and 280, y 103.
    m_showButton->setGeometry(width() / 2, height() - 37, 80, 23);
    m_cancelButton->setGeometry(width() / 2 + 90, height() - 37, 80, 23);
    QDialog::resizeEvent(event);
}
