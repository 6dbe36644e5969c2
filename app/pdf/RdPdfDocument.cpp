/*
 * Holds a PDF tab's engine handles and three workers: the page walk started once page 0 shows, the
 * page cache made when a view attaches, and the signature check started when the walk ends or a
 * signed copy is written. Worker signals are forwarded as this document's own. m_pageCount, taken
 * from the walk's count, bounds the pages a check lists. The workers all use this object's context
 * and document, so they are reset in close before the handles go.
 */
#include "RdPdfDocument.h"

#include "CT_SealData.h"
#include "RdPdfCheck.h"
#include "RdPdfPageCache.h"
#include "RdPdfPageWalk.h"
#include "RdPkiDelegate.h"

RdPdfDocument::RdPdfDocument(RdPdfContext context, RdPdfDocumentHandle document, const QString& copy,
                             const QString& documentPath, QObject* parent)
    : RdTabDocument(parent)
    , m_context(std::move(context))
    , m_document(std::move(document))
    , m_copy(copy)
    , m_documentPath(documentPath)
{
}

RdPdfDocument::~RdPdfDocument()
{
    close();
}

void RdPdfDocument::walkPages(const QSize& firstPage)
{
    m_walk = std::make_unique<RdPdfPageWalk>(pdfContext(), m_copy, firstPage, m_documentPath);
    // Until the count arrives m_pageCount is 1, so a check started earlier would list page 0
    // alone.
    connect(m_walk.get(), &RdPdfPageWalk::sigPagesCounted, this, [this](int count) {
        m_pageCount = count;
        emit sigPagesCounted(count);
    });
    connect(m_walk.get(), &RdPdfPageWalk::sigPagesReady, this, &RdPdfDocument::sigPagesReady);
    connect(m_walk.get(), &RdPdfPageWalk::sigOpenFailed, this, &RdPdfDocument::sigOpenFailed);
    // The opening check starts only after the walk is done with the page tree.
    connect(m_walk.get(), &RdPdfPageWalk::sigDone, this, &RdPdfDocument::check);
}

void RdPdfDocument::attachView(RdDocView* view)
{
    // A second attach replaces the cache, destroying the old one with its renderer.
    m_pages = std::make_unique<RdPdfPageCache>(view, pdfContext(), pdfDocument(), m_copy, this);
    connect(m_pages->renderer(), &RdPdfRenderer::thumbnailRendered, this, &RdPdfDocument::sigThumbnail);
}

void RdPdfDocument::viewChanged()
{
    // Before a view is attached, scheduling and thumbnail requests do nothing and page images are
    // empty.
    if (m_pages)
        m_pages->schedule();
}

QImage RdPdfDocument::pageImage(int page, double scale) const
{
    return m_pages ? m_pages->pageImage(page, scale) : QImage();
}

void RdPdfDocument::requestThumbnail(int page, const QSize& box)
{
    if (m_pages)
        m_pages->requestThumbnail(page, box);
}

void RdPdfDocument::waitForDocument()
{
    // Without a walk there is nothing to wait for.
    if (m_walk)
        m_walk->finish();
}

bool RdPdfDocument::canSign() const
{
    return !rd_pdf_is_cert_encrypted(pdfContext(), pdfDocument());
}

void RdPdfDocument::check()
{
    // The opening check runs on the private copy; its page argument is not used for listing.
    startCheck(m_copy, true, 0);
}

void RdPdfDocument::checkNewSignature(const QString& signedCopy, int page)
{
    startCheck(signedCopy, false, page);
}

void RdPdfDocument::startCheck(const QString& path, bool opening, int page)
{
    // Assigning a new check destroys the previous one, whose destructor joins its verifier thread,
    // so this can block until that verifier ends.
    const RdPdfCheck::Purpose purpose = opening ? RdPdfCheck::Purpose::Opening : RdPdfCheck::Purpose::NewSignature;
    // For example, with 12 pages counted, seal records for pages 0 to 11 follow one per event-loop
    // turn.
    m_check = std::make_unique<RdPdfCheck>(pdfContext(), path, purpose, m_pageCount, page);
    connect(m_check.get(), &RdPdfCheck::sigRecipientCertificate, this, &RdPdfDocument::sigRecipientCertificate);
    connect(m_check.get(), &RdPdfCheck::sigUncheckedSignatures, this, &RdPdfDocument::sigUncheckedSignatures);
    connect(m_check.get(), &RdPdfCheck::sigRecordsReady, this, &RdPdfDocument::sigRecordsReady);
    connect(m_check.get(), &RdPdfCheck::sigSignatureAdded, this, &RdPdfDocument::sigSignatureAdded);
    connect(m_check.get(), &RdPdfCheck::sigCheckFailed, this, &RdPdfDocument::sigCheckFailed);
    // Both purposes end with sigDone, so loading is reported done after a new signature's check as
    // well.
    connect(m_check.get(), &RdPdfCheck::sigDone, this, &RdPdfDocument::sigLoadingDone);
}

void RdPdfDocument::releaseFiles()
{
    // Both workers are joined but kept, so the files they read are no longer in use while their
    // queued results still arrive.
    if (m_walk)
        m_walk->finish();
    if (m_check)
        m_check->wait();
}

// The page walk and the verifier end before the engine and the private copy
// go; the renderer stops before the view it draws into.
void RdPdfDocument::close()
{
    // Resetting an empty pointer does nothing, so a close followed by the destructor's close ends
    // no worker twice.
    m_walk.reset();
    m_check.reset();
    m_pages.reset();
}
