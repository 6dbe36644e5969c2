/*
 * Left side panel of a document tab. It combines a button column, a title line, a stack of pages
 * (thumbnails and signatures) and a drag strip on the right edge. Button i selects stack page i,
 * because both are added in pairs in the same order. Collapsing shrinks the panel to the button
 * column. Expanding restores the remembered width, and each change is reported through
 * sigCollected. Signature rows are built from a seal record and its verdict texts and handed to
 * the signature page.
 */
#include "RdLeftToolWidget.h"

#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "RdDragWidget.h"
#include "RdLeftTitleWidget.h"
#include "RdLeftToolBar.h"
#include "RdSealVerdict.h"
#include "RdSignaturePage.h"
#include "RdThumbnailItem.h"
#include "RdThumbnailPage.h"

#include <QDateTime>
#include <QDebug>
#include <QPainter>
#include <QStackedWidget>

namespace {

const int kToolBarWidth = 36;
const int kTitleHeight = 40;
// The pages start 10 pixels below the title line.
const int kStackTop = kTitleHeight + 10;
const int kEdgeWidth = 2;
const QSize kThumbnailSize(160, 104);

} // namespace

RdLeftToolWidget::RdLeftToolWidget(QWidget* parent)
    : QWidget(parent)
{
    m_stack = new QStackedWidget(this);
    m_toolBar = new RdLeftToolBar(this);
    connect(m_toolBar, &RdLeftToolBar::sigClicked, this, &RdLeftToolWidget::onLeftToolBarClicked);
    m_titleWidget = new RdLeftTitleWidget(this);
    connect(m_titleWidget, &RdLeftTitleWidget::sigCollected, this, &RdLeftToolWidget::onCollected);
    // The starting width is the remembered width.
    setFixedWidth(m_rememberedWidth);
    m_dragWidget = new RdDragWidget(this);
    connect(m_dragWidget, &RdDragWidget::sigStatusChange, this, &RdLeftToolWidget::onEnterStatus);

    // Button 0 pairs with page 0 (thumbnails) and button 1 with page 1 (signatures). The order
    // must match the stack order for onLeftToolBarClicked to work.
    m_toolBar->addButton("thumb", tr("Thumbnail"));
    m_thumbnailPage = new RdThumbnailPage(m_stack);
    connect(m_thumbnailPage, &RdThumbnailPage::sigItemClicked, this, &RdLeftToolWidget::sigThumbnailChange);
    m_stack->addWidget(m_thumbnailPage);

    m_toolBar->addButton("signature", tr("Signature"));
    m_signaturePage = new RdSignaturePage(m_stack);
    connect(m_signaturePage, &RdSignaturePage::sigItemClicked, this, &RdLeftToolWidget::sigItemClicked);
    m_stack->addWidget(m_signaturePage);

    // setChecked does not signal, so the page and the title are set by hand to match.
    m_toolBar->setChecked(0);
    m_stack->setCurrentIndex(0);
    m_titleWidget->setTitle(m_toolBar->currentText());
}

void RdLeftToolWidget::addThumbnails(int count)
{
    QList<RdThumbnailItem*> added;
    for (int i = 0; i < count; ++i) {
        auto* item = new RdThumbnailItem(m_thumbnailPage->itemContainer());
        item->resize(kThumbnailSize);
        item->show();
        added.append(item);
    }
    // The new items are parented to the page's container, sized 160×104 and shown before being
    // appended in one batch.
    m_thumbnailPage->appendItems(added);
}

void RdLeftToolWidget::setThumbnailImage(int index, const QImage& image)
{
    m_thumbnailPage->setItemImage(index, image);
}

int RdLeftToolWidget::thumbnailCount() const
{
    return m_thumbnailPage->itemList().size();
}

QPair<int, int> RdLeftToolWidget::shownThumbnails() const
{
    // (-1, -1) when there is no thumbnail page.
    return m_thumbnailPage ? m_thumbnailPage->shownItems() : QPair<int, int>(-1, -1);
}

void RdLeftToolWidget::expand()
{
    // Does nothing unless the panel is collapsed.
    if (!m_collapsed)
        return;
    m_titleWidget->setTitleVisible(true);
    setFixedWidth(m_rememberedWidth);
    m_collapsed = false;
}

void RdLeftToolWidget::showSignaturePage()
{
    // Index 1 is the signature page, per the order used in the constructor.
    m_stack->setCurrentIndex(1);
    m_titleWidget->setTitle(tr("Signature"));
    expand();
    // Sent even when the panel was already expanded.
    emit sigCollected(false);
}

void RdLeftToolWidget::setRememberedWidth(int width)
{
    // Only stored here; it takes effect at the next construction or expand.
    m_rememberedWidth = width;
}

void RdLeftToolWidget::onCollected(bool)
{
    // The argument is ignored, so every click on the title button collapses. Only a tool-bar click
    // or showSignaturePage expands again.
    m_titleWidget->setTitleVisible(false);
    m_toolBar->uncheckAll();
    // 36 + 2 = 38 pixels: the button column plus the grey edge.
    setFixedWidth(kToolBarWidth + kEdgeWidth);
    m_collapsed = true;
    emit sigCollected(true);
}

void RdLeftToolWidget::onThumbChecked(int page)
{
    m_thumbnailPage->setCurrentIndex(page);
}

void RdLeftToolWidget::onLeftToolBarClicked(int index, const QString& text)
{
    // Rejects -1 from onBtnChecked and any index without a page.
    if (index < 0 || index >= m_stack->count())
        return;
    m_stack->setCurrentIndex(index);
    m_titleWidget->setTitle(text);
    expand();
    emit sigCollected(false);
}

void RdLeftToolWidget::onEnterStatus(bool enter)
{
    m_dragHovered = enter;
}

void RdLeftToolWidget::addSignatureItem(CT_SealData* sealData, const CertDetailInfo_st& details, int page, int index)
{
    qDebug() << "RdLeftToolWidget::addSignatureItem" << page << index;
    const bool certifying = sealData->certifyFlag != 0;
    // The count goes up for unsigned fields too, so S numbers follow the order in which items are
    // added.
    ++m_signatureCount;
    // Without a certificate name: the seal's name, else "unknown signer".
    QString signer = QString::fromStdString(details.subjectCommonName);
    if (signer.isEmpty())
        signer = sealData->sealName.isEmpty() ? tr("unknown signer") : sealData->sealName;
    // Pages are zero-based here. For example, the third item added for page 0 reads "Area:S3 is on
    // the 1 page".
    const QString place = tr("Area:S%1 is on the %2 page").arg(m_signatureCount).arg(page + 1);
    // The time of day uses hyphens between hours, minutes and seconds.
    const QString checked =
        tr("Last inspection time %1").arg(QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss"));

    const RdVerdictText shown = sealVerdictText(*sealData, RdVerdictView::List);
    const QString icon = sealIconPath(shown.icon, true);
    QStringList texts;
    if (shown.verdict == RdSealVerdict::Unsigned) {
        // Only the rows that say something about an empty field.
        texts << tr("Unsigned signature field %1").arg(sealData->getSealName()) << shown.headline
              << tr("Signature details") << checked << place << QString() << QString() << QString()
              << tr("Certificate details");
        m_signaturePage->addItem(texts, icon, page, index);
        return;
    }
    // A certifying signature gets a fixed, untranslated line naming the signer.
    texts << (certifying ? QStringLiteral("由 %1 验证").arg(signer) : tr("Signed by %1").arg(signer)) << shown.headline
          << tr("Signature details") << checked << place << changeText(*sealData, shown)
          << identityText(*sealData, shown)
          << (sealData->hasTsa ? QStringLiteral("签名包含受信任的时间戳")
                               : tr("Signer time comes from the clock on the signer's local computer"))
          << tr("Certificate details");
    m_signaturePage->addItem(texts, icon, page, index);
}

// The change row: what was written after the signature, or why the
// signature is not valid.
QString RdLeftToolWidget::changeText(const CT_SealData& record, const RdVerdictText& shown)
{
    // A Modified verdict with reason code 0 gets the general sentence. Other reason codes fall
    // through to the stated reason.
    if (shown.verdict == RdSealVerdict::Modified && record.reasonCode == 0)
        return tr("The document has been changed since it was signed");
    if (shown.verdict == RdSealVerdict::Modified || shown.verdict == RdSealVerdict::Unverifiable
        || shown.verdict == RdSealVerdict::SealInvalid)
        return tr("Reason: %1").arg(shown.reason);
    const QString later = sealLaterChangeText(record);
    // An empty later-change text means nothing was written after the signature.
    return later.isEmpty() ? tr("The document has not been modified since this signature was applied") : later;
}

// The identity row, with the reason when the identity was not verified.
QString RdLeftToolWidget::identityText(const CT_SealData& record, const RdVerdictText& shown)
{
    // A verified identity takes precedence over the verdict.
    if (sealIdentityVerified(record))
        return tr("Signer's identity is valid");
    if (shown.verdict == RdSealVerdict::IdentityUnverified)
        return tr("Signer's identity has not been verified: %1").arg(shown.reason);
    return tr("Signer's identity has not been verified");
}

void RdLeftToolWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // 2-pixel grey edge, which lies under the drag strip.
    painter.fillRect(width() - kEdgeWidth, 0, kEdgeWidth, height(), QColor(200, 200, 200));
}

void RdLeftToolWidget::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    m_toolBar->setGeometry(0, 0, kToolBarWidth, h);
    m_titleWidget->setGeometry(kToolBarWidth, 0, w - kToolBarWidth - kEdgeWidth, kTitleHeight);
    // For example, with w = 250 and h = 600: the title is 212×40 at x = 36, the stack is 212×550
    // at y = 50, and the drag strip is at x = 248.
    m_stack->setGeometry(kToolBarWidth, kStackTop, w - kToolBarWidth - kEdgeWidth, h - kStackTop);
    // The signature page is resized to the stack's size as well.
    m_signaturePage->resize(m_stack->size());
    m_dragWidget->setGeometry(w - kEdgeWidth, 0, kEdgeWidth, h);
    QWidget::resizeEvent(event);
}
