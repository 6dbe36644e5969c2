/*
 * Keeps each PDF page item's image in step with the viewport. Scrollbar moves, range changes and
 * viewport resizes or shows call schedule, which merges them into one update in the next turn of
 * the event loop. update finds the pages in sight with a binary search and a forward scan, adds
 * one neighbour on each side, asks pageJob which of them need rendering, and replaces the
 * renderer's queue with those jobs. Finished images come back through onPageRendered, which puts
 * them on the page item and records their scale, region and size in m_entries and m_recent. evict
 * then frees images of unwanted pages, oldest first, while they exceed the budget.
 */
#include "RdPdfPageCache.h"

#include "RdDocScene.h"
#include "RdDocView.h"
#include "RdPageItem.h"
#include "rd-pdf-document.h"

#include <QDebug>

#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// Bytes of images of pages out of sight that are kept.
const qint64 kBudgetBytes = qint64(64) << 20;
// A page of more pixels than this at the view's scale is rendered for the
// part in sight only.
const double kWholePagePixels = 4.0 * 1024 * 1024;

} // namespace

RdPdfPageCache::RdPdfPageCache(RdDocView* view, fz_context* context, fz_document* document, const QString& path,
                               QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_context(context)
    , m_document(document)
    , m_renderer(new RdPdfRenderer(context, path, this))
{
    // pageRendered is emitted on the renderer's worker thread, so Qt queues this call and
    // onPageRendered runs on this object's thread.
    connect(m_renderer, &RdPdfRenderer::pageRendered, this, &RdPdfPageCache::onPageRendered);
    for (QScrollBar* bar : {m_view->verticalScrollBar(), m_view->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &RdPdfPageCache::schedule);
        connect(bar, &QScrollBar::rangeChanged, this, &RdPdfPageCache::schedule);
    }
    // The filter reacts to the viewport's Resize and Show, which change what is in sight without
    // moving a scrollbar.
    m_view->viewport()->installEventFilter(this);
}

RdPdfPageCache::~RdPdfPageCache()
{
    // The worker stops before anything it reports to goes.
    delete m_renderer;
}

// Draws synchronously with the tab's own context and document, the whole page (null region) and no
// cookie, so nothing can stop it midway.
QImage RdPdfPageCache::pageImage(int page, double scale) const
{
    RdPdfRenderer::Job job;
    job.page = page;
    job.scale = scale;
    QString error;
    const QImage image = RdPdfRenderer::render(m_context, m_document, job, &error);
    if (image.isNull())
        qWarning() << "RdPdfPageCache::pageImage" << "cannot render page:" << page + 1 << error;
    return image;
}

void RdPdfPageCache::schedule()
{
    // Many signals in one turn give a single update; update clears the flag first, so a schedule
    // made during it queues another pass.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] { update(); });
}

void RdPdfPageCache::requestThumbnail(int page, const QSize& box)
{
    const RdPageItem* item = m_view->docScene()->pageItem(page);
    if (!item || item->imageWidth() <= 0 || item->imageHeight() <= 0)
        return;
    // The smaller ratio makes the page fit the box: a 600x800 image in a 200x200 box gives
    // min(0.333, 0.25) = 0.25, a 150x200 thumbnail; items without a size are skipped above, which
    // also avoids dividing by zero.
    m_renderer->addThumbnailJob(page, std::min(double(box.width()) / item->imageWidth(),
                                               double(box.height()) / item->imageHeight()));
}

bool RdPdfPageCache::eventFilter(QObject* watched, QEvent* event)
{
    // The base filter is returned, so the event is never consumed.
    if (watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        schedule();
    return QObject::eventFilter(watched, event);
}

// A binary search that assumes the page items are stacked top to bottom in page order; with
// bottoms 100, 200, 300 and y = 150 it returns 1, and it returns the page count when every bottom
// is at or above y.
int RdPdfPageCache::firstPageBelow(double y) const
{
    const RdDocScene* scene = m_view->docScene();
    int low = 0;
    int high = scene->pageCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (scene->pageItem(middle)->sceneBoundingRect().bottom() <= y)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool RdPdfPageCache::pageJob(int page, double scale, const QRectF& sight, bool visible,
                             RdPdfRenderer::Job* job) const
{
    const QRectF bounds = m_view->docScene()->pageItem(page)->sceneBoundingRect();
    const auto entry = m_entries.constFind(page);
    const bool current = entry != m_entries.constEnd() && entry->scale == scale;
    job->page = page;
    job->scale = scale;
    job->region = QRect();
    // A 612x792 page has 1,938,816 pixels at scale 2 and is rendered whole, but 4,362,336 at scale
    // 3, above the limit, so it gets a region; a whole page needs a job unless it already has a
    // whole image at this scale.
    if (bounds.width() * bounds.height() * scale * scale <= kWholePagePixels)
        return !current || !entry->region.isNull();
    // Large pages next to the viewport are not rendered at all, only those in sight.
    if (!visible)
        return false;
    const auto pixels = [&](const QRectF& part) {
        // Turns a scene rectangle into the page's pixel coordinates relative to its top-left,
        // rounded outward.
        return QRectF((part.topLeft() - bounds.topLeft()) * scale, part.size() * scale).toAlignedRect();
    };
    // One pixel of slack: the engine rounds the page's edges its own way.
    const QRect needed = pixels(bounds & sight).adjusted(1, 1, -1, -1);
    // Nothing to do when the current image is whole or already covers what is in sight.
    if (current && (entry->region.isNull() || entry->region.contains(needed)))
        return false;
    const double dx = sight.width() / 2;
    const double dy = sight.height() / 2;
    // The rendered part is the sight grown by half its width and height on each side, twice as
    // large, clipped to the page, so short scrolls stay covered without a new render.
    job->region = pixels(bounds & sight.adjusted(-dx, -dy, dx, dy));
    return true;
}

void RdPdfPageCache::update()
{
    m_scheduled = false;
    const RdDocScene* scene = m_view->docScene();
    const int count = scene->pageCount();
    const double scale = m_view->scale();
    const QRectF sight = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
    QVector<RdPdfRenderer::Job> jobs;
    RdPdfRenderer::Job job;
    m_wanted.clear();
    const int first = firstPageBelow(sight.top());
    // When no page is in sight, last stays first - 1 and the neighbours below become first - 1 and
    // first.
    int last = first - 1;
    for (int i = first; i < count && scene->pageItem(i)->sceneBoundingRect().top() < sight.bottom(); ++i) {
        last = i;
        m_wanted.insert(i);
        if (pageJob(i, scale, sight, true, &job))
            jobs.append(job);
    }
    // One page above and one below the visible run are wanted too, so they stay cached and small
    // ones are rendered ahead of a scroll.
    for (int i : {first - 1, last + 1}) {
        if (i < 0 || i >= count)
            continue;
        m_wanted.insert(i);
        if (pageJob(i, scale, sight, false, &job))
            jobs.append(job);
    }
    // Replacing the queue drops jobs for pages that have left the viewport; evict follows because
    // m_wanted changed.
    m_renderer->setJobs(jobs);
    evict();
}

void RdPdfPageCache::onPageRendered(int page, double scale, QRect region, QImage image)
{
    RdPageItem* item = m_view->docScene()->pageItem(page);
    // An image at a scale the view no longer has is discarded, since update has already queued the
    // page at the current scale.
    if (!item || scale != m_view->scale())
        return;
    // A region in pixels divided by the scale gives the part in page coordinates; a null region
    // covers the whole item.
    const QRectF part = region.isNull() ? item->boundingRect()
                                        : QRectF(QPointF(region.topLeft()) / scale, QSizeF(region.size()) / scale);
    // The old entry goes first so its bytes leave m_bytes and the page moves to the end of
    // m_recent as the newest.
    drop(page);
    item->setImagePart(image, part);
    Entry entry;
    entry.scale = scale;
    entry.region = region;
    entry.bytes = image.sizeInBytes();
    m_entries.insert(page, entry);
    m_recent.append(page);
    m_bytes += entry.bytes;
    evict();
}

// Only the bookkeeping is removed; the page item keeps its image unless evict clears it.
void RdPdfPageCache::drop(int page)
{
    const auto entry = m_entries.constFind(page);
    if (entry == m_entries.constEnd())
        return;
    m_bytes -= entry->bytes;
    m_entries.erase(entry);
    m_recent.removeOne(page);
}

void RdPdfPageCache::evict()
{
    // Bytes of wanted pages are exempt from the budget; a wanted page without an image counts 0
    // through the default Entry.
    qint64 kept = 0;
    for (int page : qAsConst(m_wanted))
        kept += m_entries.value(page).bytes;
    int i = 0;
    // The budget applies to the rest: with 80 MiB cached and 10 MiB wanted, 70 MiB exceeds 64, so
    // the oldest unwanted pages go until 64 MiB or less remain.
    while (i < m_recent.size() && m_bytes - kept > kBudgetBytes) {
        const int page = m_recent.at(i);
        if (m_wanted.contains(page)) {
            ++i;
            continue;
        }
        // i is not advanced after a drop, because drop removes the page from m_recent and the next
        // page moves to index i.
        drop(page);
        if (RdPageItem* item = m_view->docScene()->pageItem(page))
            item->setImagePart(QImage(), QRectF());
    }
}
