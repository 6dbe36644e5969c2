#include "RdPagePipeline.h"

#include "RdPageConverter.h"

#include <QThread>

#include <algorithm>

RdPagePipeline::RdPagePipeline(const Document* document, const QList<Page*>& pages)
    : m_document(document)
    , m_pages(pages)
    , m_slots(size_t(pages.size()))
{
    const int threads = std::max(1, QThread::idealThreadCount() - 1);
    m_lookAhead = 2 * threads;
    m_running = threads;
    m_pool.setMaxThreadCount(threads);
    for (int first = 0; first < threads; ++first)
        m_pool.start([this, first, threads] { convertStripe(first, threads); });
}

RdPagePipeline::~RdPagePipeline()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_cancel = true;
    }
    m_changed.notify_all();
    // Each worker says under the lock that it is done, so everything it did
    // is ordered before what follows, also for checkers that cannot see the
    // pool's own waiting.
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [this] { return m_running == 0; });
    }
    m_pool.waitForDone();
    for (Slot& slot : m_slots)
        qDeleteAll(slot.records);
}

void RdPagePipeline::convertStripe(int first, int step)
{
    convertPages(first, step);
    const std::lock_guard<std::mutex> guard(m_lock);
    --m_running;
    m_changed.notify_all();
}

void RdPagePipeline::convertPages(int first, int step)
{
    const RdPageConverter converter(m_document);
    for (int page = first; page < m_pages.size(); page += step) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [this, page] { return m_cancel || page < m_taken + m_lookAhead; });
            if (m_cancel)
                return;
        }
        QList<OfdDrawData*> records = converter.convertPage(m_pages.at(page));
        const std::lock_guard<std::mutex> guard(m_lock);
        m_slots[size_t(page)].records = records;
        m_slots[size_t(page)].ready = true;
        m_changed.notify_all();
    }
}

QList<OfdDrawData*> RdPagePipeline::take(int page)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this, page] { return m_slots[size_t(page)].ready; });
    Slot& slot = m_slots[size_t(page)];
    QList<OfdDrawData*> records;
    records.swap(slot.records);
    m_taken = page + 1;
    guard.unlock();
    m_changed.notify_all();
    return records;
}
