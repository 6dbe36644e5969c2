#pragma once

#include "RdPdfHandles.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <thread>

// Renders the pages of one PDF on a thread of its own, with a clone of the
// tab's engine context and a document of its own opened from the same file,
// so no engine document is ever used by two threads. Requests come from the
// GUI thread; each finished page comes back queued as an image whose pixels
// the engine wrote in place.
class RdPdfRenderer : public QObject
{
    Q_OBJECT
public:
    // One page to render at a scale (1 = one pixel per point). A null
    // region is the whole page, otherwise the part of it in pixels from the
    // page's top-left corner at that scale.
    struct Job
    {
        int page = -1;
        double scale = 1.0;
        QRect region;
        bool operator==(const Job& other) const
        {
            return page == other.page && scale == other.scale && region == other.region;
        }
    };

    // The image format the engine renders into.
    static QImage::Format imageFormat();

    RdPdfRenderer(fz_context* context, const QString& path, QObject* parent = nullptr);
    // Stops the render under way and waits for the thread.
    ~RdPdfRenderer() override;

    // Replaces the waiting page jobs by these, first one first. A render
    // under way that is not among them is stopped.
    void setJobs(const QVector<Job>& jobs);
    // A thumbnail job, rendered when no page job waits.
    void addThumbnailJob(int page, double scale);

    // One page or thumbnail image from the engine, synchronously on the
    // calling thread; null with the engine's message on failure.
    static QImage render(fz_context* context, fz_document* document, const Job& job, QString* error,
                         QRect* rendered = nullptr, fz_cookie* cookie = nullptr);

signals:
    // region is the part rendered; null for the whole page.
    void pageRendered(int page, double scale, QRect region, QImage image);
    void thumbnailRendered(int page, QImage image);

private:
    void run();
    bool nextJob(Job* job, bool* thumbnail);

    QByteArray m_path;
    RdPdfContext m_context;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QVector<Job> m_jobs;
    QVector<Job> m_thumbnails;
    Job m_running;
    bool m_runningThumbnail = false;
    bool m_stop = false;
    // The engine's cookie of the render under way; abort is set from the GUI thread.
    fz_cookie m_cookie = {};
    std::thread m_thread;
};
