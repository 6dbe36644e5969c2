/*
 * Counts and measures a PDF's pages on a worker thread and delivers the result to the object's
 * thread in pieces. The constructor clones the context and starts run, which opens the file anew,
 * counts the pages and bounds each one. walked, queued to finish, joins the worker and reports
 * either a failure or the count, then queues addPages, which sends the sizes in batches until
 * sigDone. finish may also be called directly; m_delivered makes any later call return without
 * sending anything again.
 */
#include "RdPdfPageWalk.h"

#include "PageInfo.h"
#include "RdDocumentRoad.h"

#include <QDebug>
#include <QRectF>

#include <algorithm>

namespace {

// Pages added to the view in one turn of the event loop.
const int kPagesPerTurn = 1000;

} // namespace

RdPdfPageWalk::RdPdfPageWalk(fz_context* context, const QString& path, const QSize& firstPage,
                             const QString& documentPath)
    : m_path(path.toUtf8())
    , m_documentPath(documentPath)
    , m_firstPage(firstPage)
{
    // Queued, so finish runs on this object's thread even though walked comes from the worker;
    // after a failed clone it also runs only after the constructor returns, once the caller could
    // connect.
    connect(this, &RdPdfPageWalk::walked, this, &RdPdfPageWalk::finish, Qt::QueuedConnection);
    RdPdfContext clone(rd_pdf_clone_context(context));
    if (!clone) {
        m_result = -1;
        qstrncpy(m_message, "cannot clone the engine context", sizeof m_message);
        emit walked();
        return;
    }
    // The clone is moved into the worker, so the context lives exactly as long as run.
    m_thread = std::thread([this](RdPdfContext own) { run(std::move(own)); }, std::move(clone));
}

RdPdfPageWalk::~RdPdfPageWalk()
{
    // Blocks until the walk has ended; the worker writes into this object.
    if (m_thread.joinable())
        m_thread.join();
}

QSize RdPdfPageWalk::pageSize(const fz_rect& bounds)
{
    // toAlignedRect rounds outward: x0 0.5 and x1 612.2 give a width of 613.
    return QRectF(bounds.x0, bounds.y0, bounds.x1 - bounds.x0, bounds.y1 - bounds.y0).toAlignedRect().size();
}

// On the worker: the document is opened again, so the tab's own document,
// which the GUI thread may use meanwhile (printing), is never touched here.
void RdPdfPageWalk::run(RdPdfContext context)
{
    fz_document* opened = nullptr;
    const rd_pdf_open_result open = rd_pdf_open_document(context.get(), m_path.constData(), &opened, m_message,
                                                         sizeof m_message);
    const RdPdfDocumentHandle document(opened, RdPdfDocumentDrop(context.get()));
    // A failed open counts as result -1; otherwise the engine's count result decides.
    m_result = open != RD_PDF_OPENED ? -1
                                     : rd_pdf_count_pages(context.get(), document.get(), PageInfo::kMaxPageCount,
                                                          &m_count, m_message, sizeof m_message);
    // Bounds are taken only for a count in range, so m_bounds is never sized from a bad count.
    if (m_result == 0 && m_count >= 1 && m_count <= PageInfo::kMaxPageCount) {
        m_bounds.resize(m_count);
        // A page that cannot be bounded is only logged; finish gives any empty bounds the first
        // page's size.
        if (rd_pdf_bound_pages(context.get(), document.get(), m_bounds.data(), m_count, m_message, sizeof m_message)
            > 0)
            qWarning() << "RdPdfPageWalk::run" << "cannot load page:" << m_message;
    }
    emit walked();
}

void RdPdfPageWalk::finish()
{
    // The join must come before reading m_result, m_count and m_bounds, which the worker wrote.
    if (m_thread.joinable())
        m_thread.join();
    if (m_delivered)
        return;
    m_delivered = true;
    if (m_result != 0) {
        qWarning() << "RdPdfPageWalk::finish" << "cannot count number of pages:" << m_message;
        emit sigOpenFailed(QString());
        return;
    }
    if (m_count > PageInfo::kMaxPageCount) {
        qWarning() << "RdPdfPageWalk::finish" << "too many pages" << m_count;
        emit sigOpenFailed(RdDocumentRoad::tooManyPages(m_documentPath));
        return;
    }
    if (m_count < 1) {
        qWarning() << "RdPdfPageWalk::finish" << "page number out of range: " << 1 << "page count:" << m_count;
        emit sigOpenFailed(QString());
        return;
    }
    // Sizes start at page 1, since page 0 is already shown; a one-page document gives an empty
    // list, one empty batch and then sigDone.
    m_sizes.reserve(m_count - 1);
    for (int i = 1; i < m_count; ++i)
        m_sizes.append(fz_is_empty_rect(m_bounds[i]) ? m_firstPage : pageSize(m_bounds[i]));
    m_bounds.clear();
    emit sigPagesCounted(m_count);
    // Queued, so whatever sigPagesCounted starts runs before the first sizes arrive.
    QMetaObject::invokeMethod(this, [this] { addPages(0); }, Qt::QueuedConnection);
}

// A batch per turn of the event loop, so that the window answers meanwhile.
void RdPdfPageWalk::addPages(int from)
{
    // With 2500 sizes the batches are 0–999, 1000–1999 and 2000–2499, each in its own turn.
    const int to = std::min(m_sizes.size(), from + kPagesPerTurn);
    emit sigPagesReady(m_sizes.mid(from, to - from));
    if (to < m_sizes.size()) {
        QMetaObject::invokeMethod(this, [this, to] { addPages(to); }, Qt::QueuedConnection);
        return;
    }
    m_sizes.clear();
    emit sigDone();
}
