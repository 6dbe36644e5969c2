/*
 * Builds the seal side panel: a header row with two radio buttons above a stacked widget holding
 * one RdSignatureWidget page. That page's certificate and seal path signals are re-emitted as the
 * panel's own signals, and the panel's setters pass paths down to it. Children are placed by hand
 * in resizeEvent, not by a layout.
 */
#include "RdAddSignature.h"

#include "RdSignatureWidget.h"

#include <QPainter>
#include <QRadioButton>
#include <QStackedWidget>

namespace {
const int kHeaderHeight = 40;
}

RdAddSignature::RdAddSignature(QWidget* parent)
    : QWidget(parent)
{
    initUi();
}

void RdAddSignature::initUi()
{
    m_topFrame = new QWidget(this);
    m_topFrame->setObjectName("topFrame");
    m_topFrame->setStyleSheet("QWidget#topFrame{border-bottom:1px solid rgb(217, 217, 217);}");

    QFont font = this->font();
    font.setPixelSize(20);
    m_signatureRadio = new QRadioButton(tr("Signature"), m_topFrame);
    m_signatureRadio->setFont(font);
    m_signatureRadio->setChecked(true);
    m_verifyRadio = new QRadioButton(tr("Signature Verify"), m_topFrame);
    m_verifyRadio->setFont(font);
    // The verify option is shown but disabled, and the stack holds only the signature page, so
    // signing is the only choice.
    m_verifyRadio->setEnabled(false);

    m_signaturePage = new RdSignatureWidget;
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_signaturePage);

    // Signal-to-signal connections: a path chosen on the page leaves the panel unchanged, under
    // the panel's signal names.
    connect(m_signaturePage, &RdSignatureWidget::signals_setCertPath, this, &RdAddSignature::signals_setCertPath_RdSW);
    connect(m_signaturePage, &RdSignatureWidget::signals_setStampPath, this, &RdAddSignature::signals_setStampPath_RdSW);
}

void RdAddSignature::setStampPath(const QString& path)
{
    m_signaturePage->setStampPath(path);
}

void RdAddSignature::setCertPath(const QString& path)
{
    m_signaturePage->setCertPath(path);
}

void RdAddSignature::showMaterial(const QString& certPath, const QString& stampPath)
{
    m_signaturePage->showPaths(certPath, stampPath);
}

// Fills the panel white and draws 2-pixel grey lines along its bottom and left edges, the left one
// marking it off from the document tabs.
void RdAddSignature::paintEvent(QPaintEvent* event)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(217, 217, 217), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(0, h, w, h);
    painter.drawLine(0, 0, 0, h);
    painter.end();
    QWidget::paintEvent(event);
}

// The header spans the full width at 40 pixels, and the stack takes the rest of the height. The
// radio buttons are sized to their text and centred vertically; a 24-pixel-high button sits at y =
// 20 - 12 = 8. The second button starts 10 pixels after the first one.
void RdAddSignature::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    m_topFrame->setGeometry(0, 0, w, kHeaderHeight);
    m_stack->setGeometry(0, kHeaderHeight, w, h - kHeaderHeight);
    m_signatureRadio->adjustSize();
    m_verifyRadio->adjustSize();
    m_signatureRadio->move(10, kHeaderHeight / 2 - m_signatureRadio->height() / 2);
    m_verifyRadio->move(m_signatureRadio->x() + m_signatureRadio->width() + 10, m_signatureRadio->y());
    QWidget::resizeEvent(event);
}
