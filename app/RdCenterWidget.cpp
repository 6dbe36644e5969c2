/*
 * The central area of one document tab: a tips bar along the top, a resizable left panel of
 * thumbnails and signature items, the document view and a loading overlay, all placed by hand in
 * onResizeUi. Seal records arrive per page as RdPkiDelegate objects kept in m_pageSeals. Each
 * record is listed in the left panel, drawn in the view and counted in m_summary, which feeds the
 * tips bar. Signing runs insertSeal, then the view's placement, then onStampFinish; an OFD
 * signature comes back through the data delegate's signal into onFinshSignOFD. Saving is refused
 * once the file on disk differs from the stamp last recorded.
 */
#include "RdCenterWidget.h"

#include "CT_SealData.h"
#include "DocDataDelegate.h"
#include "RdAttributeDialog.h"
#include "RdDocScene.h"
#include "RdDocumentFile.h"
#include "RdDocView.h"
#include "RdLeftToolWidget.h"
#include "RdPageItem.h"
#include "RdPagePrinter.h"
#include "RdPkiDelegate.h"
#include "RdProgressWidget.h"
#include "RdPrompt.h"
#include "RdShowcertificationresults.h"
#include "RdSealSummary.h"
#include "RdSealVerdict.h"
#include "RdSignTipsWidget.h"
#include "RdTabDocument.h"
#include "RdThumbnailPage.h"
#include "ZipTool.h"

#include <QDebug>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPrinter>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Height of the tips bar; the left panel and the view share the height left below it.
const int kTipsHeight = 35;
// Milliseconds between timer ticks; each tick asks for one thumbnail.
const int kThumbnailInterval = 100;
// Milliseconds the overlay stays up after progress reaches exactly 100.
const int kOverlayHideDelay = 300;
// The box a thumbnail is fitted into.
const QSize kThumbnailBox(160, 104);
// PDF pages are printed at 144 dots per inch.
const double kPrintScale = 2.0;
// The loading overlay's place in the bottom right corner once pages show.
const QSize kCornerOverlay(720, 110);

// Indices passed to RdAttributeDialog::setCurrentTab.
enum AttributeTab { SignatureTab = 0, TimestampTab = 1 };

} // namespace

// No layout is used: every child is placed by onResizeUi, which resizeEvent calls.
RdCenterWidget::RdCenterWidget(QWidget* parent)
    : QWidget(parent)
{
    m_leftPanel = new RdLeftToolWidget(this);
    connect(m_leftPanel, &RdLeftToolWidget::sigCollected, this, &RdCenterWidget::onCollected);
    connect(m_leftPanel, &RdLeftToolWidget::sigThumbnailChange, this, &RdCenterWidget::onThumbnailChange);
    connect(m_leftPanel, &RdLeftToolWidget::sigItemClicked, this, &RdCenterWidget::onItemClicked);

    // The view stays hidden until showView; until then the overlay covers the whole widget.
    m_docView = new RdDocView(this);
    m_docView->setAlignment(Qt::AlignCenter);
    // The view uses no drops: a file dropped on the page or beside it goes
    // to the window, which opens it.
    m_docView->setAcceptDrops(false);
    m_docView->viewport()->setAcceptDrops(false);
    connect(m_docView, &RdDocView::sigScrollChange, this, &RdCenterWidget::onScrollChange);
    connect(m_docView, &RdDocView::sigSealClicked, this, &RdCenterWidget::onSealClicked);
    connect(m_docView, &RdDocView::sigZoomIn, this, &RdCenterWidget::sigZoomIn);
    connect(m_docView, &RdDocView::sigZoomOut, this, &RdCenterWidget::sigZoomOut);
    connect(m_docView, &RdDocView::sigSealDataWithNoRect, this, &RdCenterWidget::getSealDataWithNoRect);
    connect(m_docView, &RdDocView::sigStampFinish, this, &RdCenterWidget::onStampFinish);
    connect(m_docView, &RdDocView::sigStampCancel, this, &RdCenterWidget::onStampCancel);
    m_docView->hide();

    m_tipsBar = new RdSignTipsWidget(this);
    // A collapsed panel opens on its signature page; otherwise the panel gets the same call that
    // collapseLeftPanel makes.
    connect(m_tipsBar, &RdSignTipsWidget::sigShowSignList, this, [this] {
        if (m_leftPanel->isCollapsed())
            m_leftPanel->showSignaturePage();
        else
            m_leftPanel->onCollected(true);
    });
    connect(m_tipsBar, &RdSignTipsWidget::sigSignProperty, this,
            [this](CT_SealData* record) { showProperties(record, SignatureTab); });
    connect(m_tipsBar, &RdSignTipsWidget::sigSignTimestamp, this,
            [this](CT_SealData* record) { showProperties(record, TimestampTab); });

    // The timer runs only after thumbnails are added, in onCollected or setPageCount, and
    // onLoadThumbnail stops it when no page is left to draw.
    m_thumbTimer = new QTimer(this);
    m_thumbTimer->setInterval(kThumbnailInterval);
    connect(m_thumbTimer, &QTimer::timeout, this, &RdCenterWidget::onLoadThumbnail);

    // Hidden until setLoadProgress reports progress.
    m_progress = new RdProgressWidget(this);
    m_progress->hide();
}

RdCenterWidget::~RdCenterWidget()
{
    qDebug() << "RdCenterWidget::~RdCenterWidget";
    // The document's workers end, and its renderer stops, before the view
    // goes; the view's items and the seal records go before the model they
    // point into, which the document object keeps.
    if (m_document)
        m_document->close();
    // Both dialogs are made without a parent in attributeDialog and showResult, so they are
    // deleted here by hand.
    delete m_attributeDialog;
    delete m_resultDialog;
    delete m_docDelegate;
    delete m_docView;
    m_pageSeals.clear();
    delete m_document;
    // Unsaved work stays unless its removal was asked for. A loader still
    // reading the unpack folder gives it up later; the folder goes then, its
    // files deleted off this thread.
    if ((m_removeTempFiles || !m_modified) && QFileInfo(m_tempPath).isDir())
        ZipTool::discardFolder(m_tempPath);
}

// Recording the stamp now makes documentChanged compare later states against the file as it is
// when the path is set.
void RdCenterWidget::setDocumentPath(const QString& path)
{
    m_documentPath = path;
    m_openedFile.recordStamp(path);
}

void RdCenterWidget::collapseLeftPanel()
{
    m_leftPanel->onCollected(true);
}

// The widget owns the delegate: a previous one is deleted, and a null delegate is stored without a
// connection.
void RdCenterWidget::connectDelegate(DocDataDelegate* delegate)
{
    delete m_docDelegate;
    m_docDelegate = delegate;
    if (m_docDelegate)
        connect(m_docDelegate, &DocDataDelegate::signals_SignOFDFinsh, this, &RdCenterWidget::onFinshSignOFD);
}

// Ownership as in connectDelegate: the old document is deleted, and the new one is parented here
// and attached to the view before its thumbnails reach the panel.
void RdCenterWidget::setTabDocument(RdTabDocument* document)
{
    delete m_document;
    m_document = document;
    if (!m_document)
        return;
    m_document->setParent(this);
    m_document->attachView(m_docView);
    connect(m_document, &RdTabDocument::sigThumbnail, m_leftPanel, &RdLeftToolWidget::setThumbnailImage);
}

void RdCenterWidget::setDocument(const QSharedPointer<OFD>& document)
{
    m_docView->docScene()->setDocument(document);
}

// Example: with 10 thumbnails made and a count of 25, 15 are added and the timer restarts to draw
// them. With none made yet, onCollected later adds all m_pageCount at once.
void RdCenterWidget::setPageCount(int count)
{
    m_pageCount = count;
    // A PDF's count grows when its page tree has been walked: thumbnails
    // made before get the other pages'.
    const int made = m_leftPanel->thumbnailCount();
    if (made > 0 && count > made) {
        m_leftPanel->addThumbnails(count - made);
        m_thumbTimer->start();
    }
}

void RdCenterWidget::setPageHeight(int height)
{
    if (m_docDelegate)
        m_docDelegate->setPageHeight(height);
}

// size must not be null; it is dereferenced unchecked.
void RdCenterWidget::addOfdPage(const QSizeF* size, const QList<OfdDrawData*>& dataList)
{
    m_docView->addOfdPage(*size, dataList);
}

std::function<bool(int)> RdCenterWidget::recordsKept() const
{
    return m_docView->docScene()->recordsKept();
}

void RdCenterWidget::addPages(const QVector<QSize>& sizes)
{
    RdDocScene* scene = m_docView->docScene();
    {
        // The view takes the scene's new size once, not once per page.
        const QSignalBlocker blocker(scene);
        for (const QSize& size : sizes)
            m_docView->addPdfPage(size);
    }
    // Sent once, after the blocker has gone out of scope.
    m_docView->updateSceneRect(scene->sceneRect());
}

fz_context* RdCenterWidget::pdfContext() const
{
    return m_document ? m_document->pdfContext() : nullptr;
}

fz_document* RdCenterWidget::pdfDocument() const
{
    return m_document ? m_document->pdfDocument() : nullptr;
}

// Without a document nothing is rendered.
void RdCenterWidget::renderPdfPages()
{
    if (m_document)
        m_document->viewChanged();
}

void RdCenterWidget::onPagesCounted(int count)
{
    setPageCount(count);
    emit sigPagesCounted();
}

// Loading is set before the check starts; the setLoading(false) call that follows later refreshes
// the tips.
void RdCenterWidget::checkPdfSignatures()
{
    setLoading(true);
    if (m_document)
        m_document->check();
}

// The tips refresh while still loading, so the bar reflects the check in progress; the new
// signature is checked against the current page.
void RdCenterWidget::checkNewPdfSignature(const QString& signedCopy)
{
    setLoading(true);
    updateSignTips();
    if (m_document)
        m_document->checkNewSignature(signedCopy, m_currentPage);
}

void RdCenterWidget::loadPageSignatures(RdPkiDelegate* delegate)
{
    m_pageSeals.append(delegate);
    listPage(delegate);
}

// A page equal to the number held is the next in order and is appended. Example: with 3 held, page
// 3 appends, page 1 replaces, and page 5 fails in setPageSeals with a warning.
void RdCenterWidget::takePageSeals(int page, RdPkiDelegate* seals)
{
    if (page == m_pageSeals.size())
        loadPageSignatures(seals);
    else
        setPageSeals(page, seals);
}

void RdCenterWidget::setPageSeals(int page, RdPkiDelegate* seals)
{
    if (!m_pageSeals.replace(page, seals)) {
        qWarning() << "RdCenterWidget::setPageSeals" << "no page" << page;
        return;
    }
    listPage(seals);
}

// Each record is listed at its own pageIndex, with k as its position in the delegate's list;
// m_pageSeals.find and the view's seal items use that pair to reach it again. The summary takes
// the whole page at once.
void RdCenterWidget::listPage(RdPkiDelegate* delegate)
{
    const QList<CT_SealData*> records = delegate->getSealDataList();
    for (int k = 0; k < records.size(); ++k)
        listRecord(delegate, records[k], records[k]->pageIndex, k, true);
    m_summary.addPage(records);
}

// The contains check keeps a delegate reused by addSignedRecord from being appended twice. Only
// the newest record is listed, and thumbnail 0 is checked.
void RdCenterWidget::addPdfSignature(RdPkiDelegate* delegate)
{
    if (!m_pageSeals.contains(delegate))
        m_pageSeals.append(delegate);
    const QList<CT_SealData*> records = delegate->getSealDataList();
    if (records.isEmpty())
        return;
    listSigned(delegate, records.last());
    m_leftPanel->onThumbChecked(0);
}

// A page without a delegate gets a new one, which addPdfSignature appends to m_pageSeals.
void RdCenterWidget::addSignedRecord(CT_SealData* record, const QImage& picture)
{
    RdPkiDelegate* delegate = getPageDelegate(record->pageIndex);
    if (!delegate)
        delegate = new RdPkiDelegate;
    delegate->addSealData(record, picture);
    addPdfSignature(delegate);
}

// Seal x and y are truncated to whole units, while width and height are used as they are. With
// draw false, only the panel entry is made.
void RdCenterWidget::listRecord(RdPkiDelegate* delegate, CT_SealData* record, int page, int index, bool draw)
{
    m_leftPanel->addSignatureItem(record, delegate->signerDetails(*record), page, index);
    if (!draw)
        return;
    const QRectF place(int(record->sealX), int(record->sealY), record->sealPicWidth, record->sealPicHeigth);
    // A PDF page draws its seals itself; their pictures serve the dialogs.
    const QImage picture = record->docFormat == 1 ? QImage() : delegate->sealPicture(index);
    m_docView->addSeal(picture, place, record->pageIndex, index);
}

// A record just signed, the last of its page's list: the placement already
// drew the seal on the page.
void RdCenterWidget::listSigned(RdPkiDelegate* delegate, CT_SealData* record)
{
    // The index is the record's position as the last entry of its delegate's list.
    listRecord(delegate, record, record->pageIndex, delegate->getSealDataList().size() - 1, false);
    m_summary.add(record);
    updateSignTips();
}

// The timestamp line is touched only when tips.showsTimestamp is set. A negative level leaves the
// bar's previous level in place.
void RdCenterWidget::updateSignTips()
{
    const RdSealSummary::Tips tips = m_summary.tips(m_loading);
    if (tips.showsTimestamp)
        m_tipsBar->setTimestampVisible(tips.hasTimestamp);
    m_tipsBar->setText(tips.text);
    m_tipsBar->setStatus(tips.state);
    m_tipsBar->setSealData(tips.seal);
    if (tips.level >= 0)
        m_tipsBar->setLevel(tips.level);
}

// Only an exact 100.0 schedules the hide: 99.9 leaves the overlay shown.
void RdCenterWidget::setLoadProgress(double percent)
{
    if (m_progress->isHidden())
        m_progress->show();
    m_progress->setValue(int(percent));
    if (percent == 100.0)
        QTimer::singleShot(kOverlayHideDelay, this, [this] { m_progress->hide(); });
}

// m_firstShow makes the next onCollected build the thumbnails. onResizeUi runs after the view
// shows, so the overlay moves to the corner.
void RdCenterWidget::showView()
{
    m_firstShow = true;
    updateSignTips();
    m_docView->show();
    renderPdfPages();
    onResizeUi();
}

// Setting the same value again does nothing; only the end of loading refreshes the tips.
void RdCenterWidget::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (!loading)
        updateSignTips();
}

RdPkiDelegate* RdCenterWidget::getPageDelegate(int page) const
{
    return m_pageSeals.forPage(page);
}

int RdCenterWidget::currentPageSealCount() const
{
    return m_pageSeals.count(m_currentPage);
}

double RdCenterWidget::scale() const
{
    return m_docView->scale();
}

void RdCenterWidget::setScale(double scale)
{
    // Scaling around the view's centre scrolls; the page shown stays current.
    // PDF pages are drawn scaled until they come back rendered at the scale.
    const int page = m_currentPage;
    m_docView->setScale(scale);
    selectPage(page);
    renderPdfPages();
}

// The thumbnail is checked first, then onThumbnailChange scrolls the view and announces the page.
void RdCenterWidget::selectPage(int page)
{
    m_leftPanel->onThumbChecked(page);
    onThumbnailChange(page);
}

// This creates the dialog if needed, while recipientCertificate returns empty when no dialog has
// been made yet.
void RdCenterWidget::setRecipientCertificate(const QString& text)
{
    attributeDialog()->setRecipientCertificate(text);
}

QString RdCenterWidget::recipientCertificate() const
{
    return m_attributeDialog ? m_attributeDialog->recipientCertificate() : QString();
}

// Refusals come in order: still loading, a document that cannot be signed, then a missing
// certificate or seal path, which also emits sigCerEmpty. An empty picture from begin ends
// silently. The current page's seal count is passed to the view and returns as index in
// onStampFinish.
void RdCenterWidget::insertSeal()
{
    if (m_loading) {
        RdPrompt::instance()->warning(this, QStringLiteral("提示"),
                                      tr("The document is still being loaded and checked. Sign it when its signatures have been checked."));
        return;
    }
    if (m_document && !m_document->canSign()) {
        RdPrompt::instance()->warning(this, QStringLiteral("提示"), tr("A document encrypted for a certificate cannot be signed."));
        return;
    }
    if (m_signing.certPath().isEmpty() || m_signing.sealPath().isEmpty()) {
        RdPrompt::instance()->warning(this, QStringLiteral("提示"), QStringLiteral("签名证书或印章数据不能为空！"));
        emit sigCerEmpty();
        return;
    }
    const QString picture = m_signing.begin(this, m_docDelegate);
    if (picture.isEmpty())
        return;
    m_docView->startStamp(picture, currentPageSealCount(), m_signing.placingSize(m_docType));
    emit sigStatusMessage(tr("Placing the seal: click on the page where it goes, right-click to cancel"));
}

void RdCenterWidget::onStampCancel()
{
    m_signing.endPlacing();
    emit sigStatusMessage(QString());
}

// The document's work must end before signing writes to it. On failure, the seal just placed is
// removed, and a prompt appears only when there is failure text. For docType 0, success hands on
// the delegate's temp path.
void RdCenterWidget::onStampFinish(int index, QPointF pos)
{
    emit sigStatusMessage(QString());
    waitForDocument();
    QString failure;
    const bool stamped = m_signing.stamp(m_docDelegate, index, pos, &failure);
    m_signing.endPlacing();
    if (!stamped) {
        m_docView->docScene()->removePlacedSeal(index);
        if (!failure.isEmpty())
            RdPrompt::instance()->warning(this, QStringLiteral("提示"), failure);
        return;
    }
    m_modified = true;
    if (m_docType == 0)
        emit signals_SignFinsh(m_docDelegate->getTempPath());
}

// An empty list gets one delegate first, so there is one to look up. When the page has no
// delegate, the record is deleted here, so this handler owns sealData.
void RdCenterWidget::onFinshSignOFD(CT_SealData* sealData, int npageno)
{
    if (m_pageSeals.size() == 0)
        m_pageSeals.append(new RdPkiDelegate);
    RdPkiDelegate* delegate = getPageDelegate(npageno);
    if (!delegate) {
        qWarning() << "RdCenterWidget::onFinshSignOFD" << "no page" << npageno;
        delete sealData;
        return;
    }
    delegate->addSealData(sealData);
    listSigned(delegate, sealData);
}

void RdCenterWidget::waitForDocument()
{
    if (m_document)
        m_document->waitForDocument();
}

// True when the file at m_documentPath no longer matches the state m_openedFile recorded.
bool RdCenterWidget::documentChanged() const
{
    return m_openedFile.changed(m_documentPath);
}

// Accepts the file's current state, so documentChanged stops reporting the difference.
void RdCenterWidget::adoptDocumentState()
{
    m_openedFile.recordStamp(m_documentPath);
}

void RdCenterWidget::compareDocumentWith(const QString& copy)
{
    m_openedFile.recordCopy(copy);
}

// For OFD (docType 1), an unmodified document has no source: it returns false with m_saveError
// left empty. After a successful write, the stamp is retaken so this write is not seen as an
// outside change.
bool RdCenterWidget::saveDocument()
{
    if (documentChanged()) {
        qWarning() << "RdCenterWidget::saveDocument" << m_documentPath << "changed since it was opened; not replaced";
        return false;
    }
    // A PDF is written from its signed copy, an OFD from its unpacked folder
    // once it holds new signatures.
    const QString source = m_docType == 1 ? (m_modified ? m_tempPath : QString())
                                          : (m_docDelegate ? m_docDelegate->signedCopy() : QString());
    m_saveError.clear();
    if (source.isEmpty() || !RdDocumentFile::write(m_docType, source, m_documentPath, &m_saveError))
        return false;
    m_modified = false;
    m_openedFile.recordStamp(m_documentPath);
    return true;
}

void RdCenterWidget::printDocument()
{
    // Nothing is printed when no printer is chosen.
    QPrinter printer(QPrinter::HighResolution);
    if (!RdPrompt::instance()->choosePrinter(this, printer))
        return;
    printPages(printer);
}

// Each page is fetched on demand at kPrintScale. A false return from print means the printer did
// not start; the current page is passed along with the count.
void RdCenterWidget::printPages(QPrinter& printer)
{
    waitForDocument();
    if (!RdPagePrinter::print(printer, m_pageCount, m_currentPage,
                              [this](int page) { return pageImage(page, kPrintScale); }))
        RdPrompt::instance()->warning(this, QStringLiteral("提示"), tr("The printer could not be started."));
}

// Pages come from the document when it draws them; otherwise they come from the view's scene,
// rendered for print, and scale goes unused.
QImage RdCenterWidget::pageImage(int page, double scale)
{
    return m_document && m_document->drawsPages() ? m_document->pageImage(page, scale)
                                                  : m_docView->renderPage(page, RdDocScene::RenderFor::Print);
}

// A temp file is removed at once. Anything else, such as the unpack folder, is flagged, and the
// destructor then discards it even when unsaved.
void RdCenterWidget::removeTempFiles()
{
    if (m_document)
        m_document->releaseFiles();
    if (QFileInfo(m_tempPath).isFile())
        QFile::remove(m_tempPath);
    else
        m_removeTempFiles = true;
}

// The first call after showView creates a thumbnail for every counted page, checks page 0 and
// starts the timer; later calls only relayout.
void RdCenterWidget::onCollected(bool)
{
    if (m_firstShow) {
        m_leftPanel->addThumbnails(m_pageCount);
        m_leftPanel->onThumbChecked(0);
        m_thumbTimer->start();
        m_firstShow = false;
    }
    onResizeUi();
}

// One thumbnail a tick: first those the list shows, then outward from them.
void RdCenterWidget::onLoadThumbnail()
{
    // Resizing keeps the earlier flags and adds false ones for new thumbnails. A negative page
    // means every thumbnail has been asked for, so the timer stops.
    m_thumbAsked.resize(m_leftPanel->thumbnailCount());
    const int page = RdThumbnailPage::nextToDraw(m_thumbAsked, m_leftPanel->shownThumbnails());
    if (page < 0) {
        m_thumbTimer->stop();
        return;
    }
    // The page is marked before the request, so a thumbnail drawn later through sigThumbnail is
    // not asked for twice. The view's render is used at once.
    m_thumbAsked[page] = true;
    if (m_document && m_document->drawsPages())
        m_document->requestThumbnail(page, kThumbnailBox);
    else
        m_leftPanel->setThumbnailImage(page, m_docView->renderPage(page));
}

// Comes from the view's own scrolling: the thumbnail is checked without scrolling the view back,
// unlike onThumbnailChange.
void RdCenterWidget::onScrollChange(int page)
{
    m_currentPage = page;
    m_leftPanel->onThumbChecked(page);
    emit sigPageChange(m_currentPage);
}

void RdCenterWidget::onThumbnailChange(int index)
{
    qDebug() << "RdCenterWidget::onThumbnailChange" << index;
    m_currentPage = index;
    m_docView->scrollToPage(index);
    emit sigPageChange(m_currentPage);
}

// Example: at 600 by 400 with the view shown, the corner box is bounded to 600 by 110 and placed
// at 0, 290. Before the view shows, the overlay covers everything.
void RdCenterWidget::onResizeUi()
{
    const int w = width();
    const int h = height();
    m_tipsBar->resize(w, kTipsHeight);
    m_leftPanel->setFixedHeight(h - m_tipsBar->height());
    m_leftPanel->move(0, m_tipsBar->height());
    m_docView->move(m_leftPanel->width(), m_leftPanel->y());
    m_docView->resize(w - m_leftPanel->width(), m_leftPanel->height());
    if (!m_docView->isHidden()) {
        const QSize corner = kCornerOverlay.boundedTo(QSize(w, h));
        m_progress->setGeometry(w - corner.width(), h - corner.height(), corner.width(), corner.height());
    } else {
        m_progress->setGeometry(0, 0, w, h);
    }
}

void RdCenterWidget::resizeEvent(QResizeEvent* event)
{
    onResizeUi();
    QWidget::resizeEvent(event);
}

// A drag begins only when the press lands on the panel's drag area.
void RdCenterWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_leftPanel->isDragHovered()) {
        m_resizingPanel = true;
        m_lastMousePos = event->pos();
    }
    QWidget::mousePressEvent(event);
}

void RdCenterWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_resizingPanel) {
        // The width grows by the mouse's horizontal move since the last event. Example: at width
        // 200, a move from x 200 to 230 gives 230. The remembered width keeps it for later.
        const int width = m_leftPanel->width() + (event->pos().x() - m_lastMousePos.x());
        m_leftPanel->setFixedWidth(width);
        m_leftPanel->setRememberedWidth(width);
        onResizeUi();
        m_lastMousePos = event->pos();
    }
    QWidget::mouseMoveEvent(event);
}

void RdCenterWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends the drag and clears the panel's hover state.
    m_resizingPanel = false;
    m_leftPanel->onEnterStatus(false);
    QWidget::mouseReleaseEvent(event);
}

// The dialogs are made when first asked for: most tabs never show them, and
// making them would hold up the tab's first page.
RdAttributeDialog* RdCenterWidget::attributeDialog()
{
    if (!m_attributeDialog) {
        m_attributeDialog = new RdAttributeDialog;
        m_attributeDialog->resize(530, 550);
    }
    return m_attributeDialog;
}

// One dialog is reused; it is refilled from the record and its page picture, then shown modally on
// the tab asked for.
void RdCenterWidget::showProperties(CT_SealData* record, int tab)
{
    RdAttributeDialog* dialog = attributeDialog();
    dialog->onShowSealInfo(record, m_pageSeals.pictureOf(record));
    dialog->setCurrentTab(tab);
    dialog->exec();
}

// Reused as in showProperties, with the same 530 by 550 size.
void RdCenterWidget::showResult(CT_SealData* record)
{
    if (!m_resultDialog) {
        m_resultDialog = new RdShowcertificationresults;
        m_resultDialog->resize(530, 550);
    }
    m_resultDialog->setSealData(record, m_pageSeals.pictureOf(record));
    m_resultDialog->exec();
}

// Certificate sends the signing certificate's bytes and their size, then the signer and chain
// details with the identity verdict. Locate scrolls to the page and highlights the seal; Verify
// acts like a click on the seal.
void RdCenterWidget::onItemClicked(SignaTriggerType type, int page, int index)
{
    RdPkiDelegate* delegate = nullptr;
    switch (type) {
    case TriggerCertificate:
        if (CT_SealData* record = m_pageSeals.find(page, index, &delegate)) {
            emit sigGetCertDetail(record->signCert, record->signCert.size());
            emit sigSignaturDetail(delegate->signerDetails(*record), delegate->chainDetails(*record),
                                   sealIdentityVerified(*record));
        }
        break;
    case TriggerProperty:
        if (CT_SealData* record = m_pageSeals.find(page, index))
            showProperties(record, SignatureTab);
        break;
    case TriggerLocate:
        onThumbnailChange(page);
        m_docView->highlightSeal(page, index);
        break;
    case TriggerVerify:
        onSealClicked(page, index);
        break;
    }
}

void RdCenterWidget::onSealClicked(int pageIndex, int sealIndex)
{
    if (CT_SealData* record = m_pageSeals.find(pageIndex, sealIndex))
        showResult(record);
}

// PDF records hold their seal's edges; an OFD record holds a size, and its
// seal item answers presses itself.
void RdCenterWidget::getSealDataWithNoRect(int pageIndex, QPointF point)
{
    // Only docType 0 records are checked here.
    if (m_docType != 0)
        return;
    const RdPkiDelegate* delegate = m_pageSeals.at(pageIndex);
    const RdPageItem* page = m_docView->docScene()->pageItem(pageIndex);
    if (!delegate || !page)
        return;
    // The point on the page in PDF units, y growing upwards, whatever the zoom.
    const QPointF local = page->mapFromScene(point);
    // Example: on a page 842 high, a local y of 100 gives 742. A record is hit when 742 lies
    // strictly between sealY and sealPicHeigth and x lies strictly between sealX and sealPicWidth;
    // every hit record shows its own result dialog in turn.
    const double y = page->boundingRect().height() - local.y();
    for (CT_SealData* record : delegate->getSealDataList()) {
        const bool hit = local.x() > int(record->sealX) && local.x() < record->sealPicWidth
                         && y > int(record->sealY) && y < record->sealPicHeigth;
        if (hit)
            showResult(record);
    }
}
