#pragma once

#include "RdPdfRenderer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSize>

class RdDocView;

// The rendered pages of a PDF tab. Only pages in or next to the viewport
// are rendered, at the view's scale, by a worker; a page too large to keep
// whole at that scale is rendered for the part in sight. Images of pages
// out of sight are kept up to a budget, least recently used first to go.
class RdPdfPageCache : public QObject
{
    Q_OBJECT
public:
    // The engine context and document outlive the cache; the renderer opens
    // the file at path on its own thread.
    RdPdfPageCache(RdDocView* view, fz_context* context, fz_document* document, const QString& path,
                   QObject* parent = nullptr);
    // Stops the renderer.
    ~RdPdfPageCache() override;

    // A page as an image at the scale (1 = one pixel per point), drawn on
    // the calling thread; null when it cannot be drawn.
    QImage pageImage(int page, double scale) const;

    RdPdfRenderer* renderer() const { return m_renderer; }
    // Looks at the viewport again once control is back in the event loop.
    void schedule();
    // A thumbnail of the page fitted into the box, delivered by the renderer.
    void requestThumbnail(int page, const QSize& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        double scale = 0;
        QRect region;
        qint64 bytes = 0;
    };

    void update();
    void onPageRendered(int page, double scale, QRect region, QImage image);
    // The first page whose bottom lies below the scene y.
    int firstPageBelow(double y) const;
    // The job a page needs so that its part inside sight is sharp; false
    // when its image already covers it or it is too large to render whole.
    bool pageJob(int page, double scale, const QRectF& sight, bool visible, RdPdfRenderer::Job* job) const;
    void drop(int page);
    void evict();

    RdDocView* m_view = nullptr;
    fz_context* m_context = nullptr;
    fz_document* m_document = nullptr;
    RdPdfRenderer* m_renderer = nullptr;
    QHash<int, Entry> m_entries;
    // Pages with an image, least recently rendered first.
    QList<int> m_recent;
    QSet<int> m_wanted;
    qint64 m_bytes = 0;
    bool m_scheduled = false;
};
