/*
 * Renders pages on a single worker thread that uses a clone of the tab's context and a document of
 * its own, opened from the path. On the object's side, setJobs replaces the page queue and
 * addThumbnailJob appends to the thumbnail queue; the worker always takes page jobs before
 * thumbnails and reports through pageRendered or thumbnailRendered. m_mutex guards both queues,
 * the running job and the cookie, and a running page job that the new queue no longer holds is
 * stopped through the cookie. render is static, so the cache can also use it to draw on the
 * calling thread.
 */
#include "RdPdfRenderer.h"

#include <QDebug>

namespace {

// Marks a render the engine stopped, so run does not log it as a failure.
const QString kStopped = QStringLiteral("stopped");

// The engine writes B G R A bytes, which is ARGB32 on a little-endian machine.
const bool kBgr = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

// Called by the engine to get pixel memory: opaque is the QImage in render, and a failed
// allocation returns null to the engine.
unsigned char* allocateImage(void* opaque, int width, int height)
{
    auto* image = static_cast<QImage*>(opaque);
    *image = QImage(width, height, RdPdfRenderer::imageFormat());
    return image->isNull() ? nullptr : image->bits();
}

// The engine polls abort while it renders on the worker thread.
void stopRender(fz_cookie& cookie)
{
    // Atomic because the engine reads abort on the worker without holding m_mutex.
    __atomic_store_n(&cookie.abort, 1, __ATOMIC_RELAXED);
}

} // namespace

QImage::Format RdPdfRenderer::imageFormat()
{
    return kBgr ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGBA8888_Premultiplied;
}

RdPdfRenderer::RdPdfRenderer(fz_context* context, const QString& path, QObject* parent)
    : QObject(parent)
    , m_path(path.toUtf8())
    , m_context(rd_pdf_clone_context(context))
{
    // Without a context no thread starts, queued jobs are never served and the destructor has
    // nothing to join.
    if (!m_context) {
        qWarning() << "RdPdfRenderer::RdPdfRenderer" << "cannot clone the engine context";
        return;
    }
    m_thread = std::thread([this] { run(); });
}

RdPdfRenderer::~RdPdfRenderer()
{
    {
        // Stop and abort are set under the lock, so a worker waiting in nextJob sees the stop and
        // a render in progress ends early.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        stopRender(m_cookie);
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void RdPdfRenderer::setJobs(const QVector<Job>& jobs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs = jobs;
    // Only a running page job that is not already aborted counts; thumbnails are never stopped
    // here.
    const bool rendering = m_running.page >= 0 && !m_runningThumbnail && !m_cookie.abort;
    // A running job present in the new list is removed so it is not rendered twice; one missing
    // from it is aborted.
    if (rendering && m_jobs.removeAll(m_running) == 0)
        stopRender(m_cookie);
    m_wake.notify_one();
}

void RdPdfRenderer::addThumbnailJob(int page, double scale)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Job job;
    job.page = page;
    job.scale = scale;
    m_thumbnails.append(job);
    m_wake.notify_one();
}

QImage RdPdfRenderer::render(fz_context* context, fz_document* document, const Job& job, QString* error,
                             QRect* rendered, fz_cookie* cookie)
{
    QImage image;
    // fz_irect's maximum is exclusive and QRect's right() inclusive: a region at 10,20 of 100x50
    // has right() 109, so x1 becomes 110.
    fz_irect clip = {job.region.left(), job.region.top(), job.region.right() + 1, job.region.bottom() + 1};
    // A null region renders the whole page.
    fz_irect* part = job.region.isNull() ? nullptr : &clip;
    char message[256] = {};
    const int code = rd_pdf_render_page(context, document, job.page, float(job.scale), kBgr, part, cookie,
                                        allocateImage, &image, message, sizeof message);
    if (code != 0) {
        // A positive code is a stopped render, reported as kStopped; other failures carry the
        // engine's message.
        if (error)
            *error = code > 0 ? kStopped : QString::fromUtf8(message);
        return QImage();
    }
    if (rendered)
        *rendered = part ? QRect(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0) : QRect();
    return image;
}

bool RdPdfRenderer::nextJob(Job* job, bool* thumbnail)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Clearing the running job before waiting keeps setJobs from aborting a job that has finished.
    m_running = Job();
    m_wake.wait(lock, [this] { return m_stop || !m_jobs.isEmpty() || !m_thumbnails.isEmpty(); });
    if (m_stop)
        return false;
    *thumbnail = m_jobs.isEmpty();
    *job = *thumbnail ? m_thumbnails.takeFirst() : m_jobs.takeFirst();
    m_running = *job;
    m_runningThumbnail = *thumbnail;
    // A fresh cookie, so an abort aimed at the previous job does not end this one.
    m_cookie = fz_cookie();
    return true;
}

void RdPdfRenderer::run()
{
    fz_document* opened = nullptr;
    char message[256] = {};
    const rd_pdf_open_result open = rd_pdf_open_document(m_context.get(), m_path.constData(), &opened, message,
                                                         sizeof message);
    const RdPdfDocumentHandle document(opened, RdPdfDocumentDrop(m_context.get()));
    // If the document cannot be opened, the worker ends and its queues are never served.
    if (open != RD_PDF_OPENED) {
        qWarning() << "RdPdfRenderer::run" << "cannot open document:" << message;
        return;
    }
    Job job;
    bool thumbnail = false;
    // Loops until nextJob sees the stop set by the destructor.
    while (nextJob(&job, &thumbnail)) {
        QString error;
        QRect region;
        const QImage image = render(m_context.get(), document.get(), job, &error, &region, &m_cookie);
        if (image.isNull()) {
            if (error != kStopped)
                qWarning() << "RdPdfRenderer::run" << "cannot render page:" << job.page + 1 << error;
        } else if (thumbnail)
            emit thumbnailRendered(job.page, image);
        else
            emit pageRendered(job.page, job.scale, region, image);
    }
}
