/*
 * Two rows that each pick a file and show its path. Clicking a row opens a file dialog through the
 * shared prompt. A non-empty choice is emitted as a signal wired back to the same row's setter. A
 * cancelled dialog yields an empty path, so the row keeps what it showed. showPaths writes both
 * rows directly, empty paths included. The widgets sit outside any layout, and resizeEvent centres
 * a fixed-width column of them by hand.
 */
#include "RdSignatureWidget.h"

#include "RdPrompt.h"
#include "RdSelectItem.h"

#include <QLabel>

namespace {
const int kLabelWidth = 60;
const int kRowWidth = 220;
const int kRowHeight = 30;
}

RdSignatureWidget::RdSignatureWidget(QWidget* parent)
    : QWidget(parent)
{
    initUi();
}

void RdSignatureWidget::initUi()
{
    m_certLabel = new QLabel(tr("Certificate:"), this);
    m_certItem = new RdSelectItem(this);
    m_stampLabel = new QLabel(tr("Stamp:"), this);
    m_stampItem = new RdSelectItem(this);

    // Each row's click opens the dialog, and the matching signal then updates that row, so a
    // choice reaches the row only through the emitted signal.
    connect(m_certItem, &RdSelectItem::sigClicked, this, &RdSignatureWidget::SetCertPath);
    connect(m_stampItem, &RdSelectItem::sigClicked, this, &RdSignatureWidget::SetStampPath);
    connect(this, &RdSignatureWidget::signals_setCertPath, m_certItem, &RdSelectItem::SetCertPaths);
    connect(this, &RdSignatureWidget::signals_setStampPath, m_stampItem, &RdSelectItem::SetStampPaths);
}

void RdSignatureWidget::setCertPath(const QString& path)
{
    if (!path.isEmpty())
        emit signals_setCertPath(path);
}

void RdSignatureWidget::setStampPath(const QString& path)
{
    if (!path.isEmpty())
        emit signals_setStampPath(path);
}

void RdSignatureWidget::showPaths(const QString& certPath, const QString& stampPath)
{
    m_certItem->SetCertPaths(certPath);
    m_stampItem->SetStampPaths(stampPath);
}

void RdSignatureWidget::SetCertPath()
{
    setCertPath(RdPrompt::instance()->getOpenFileName(this, QStringLiteral("打开文件"),
                                                      "Cert Files(*.cer *.pfx *.p12 *.pem)"));
}

void RdSignatureWidget::SetStampPath()
{
    setStampPath(RdPrompt::instance()->getOpenFileName(this, QStringLiteral("打开文件"), "Seal/Pic Files(*.esl *.png)"));
}

void RdSignatureWidget::paintEvent(QPaintEvent*)
{
}

void RdSignatureWidget::resizeEvent(QResizeEvent* event)
{
    // At width 400 the column starts at x 90; the rows then fall at y 17, 47, 87 and 117. Each
    // label sits directly above its row, with a 10-pixel gap between the pairs.
    const int x = width() / 2 - kRowWidth / 2;
    m_certLabel->setGeometry(x, 17, kLabelWidth, kRowHeight);
    m_certItem->setGeometry(x, m_certLabel->y() + m_certLabel->height(), kRowWidth, kRowHeight);
    m_stampLabel->setGeometry(x, m_certItem->y() + m_certItem->height() + 10, kLabelWidth, kRowHeight);
    m_stampItem->setGeometry(x, m_stampLabel->y() + m_stampLabel->height(), kRowWidth, kRowHeight);
    QWidget::resizeEvent(event);
}
