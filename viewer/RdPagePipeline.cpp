/*
 * Runs a fixed set of worker threads that claim pages in ascending order under one lock, convert
 * them outside the lock, and store the results in per-page slots. take waits for a page's slot,
 * moves its records out and advances m_taken. This slides the window of claimable pages forward
 * and wakes one worker for each page that newly entered it. The destructor cancels, waits until
 * every worker has counted itself out, and then frees the records of slots nobody took.
 */
#include "RdPagePipeline.h"

#include "RdPageConverter.h"
#include "RdPageSource.h"

#include "Document.h"
#include "Page.h"

#include <QThread>

#include <algorithm>

RdPagePipeline::RdPagePipeline(const Document* document, int threads, std::function<bool(int)> converted,
                               qint64 pictureBytes)
    : m_document(document)
    , m_pageCount(document->pageCount())
    , m_converted(std::move(converted))
    , m_slots(size_t(m_pageCount))
    , m_pictures(pictureBytes)
{
    // For example, an 8-thread machine gets 7 workers and a look-ahead of 56 pages; a
    // single-thread machine still gets 1 worker.
    if (threads <= 0)
        threads = std::max(1, QThread::idealThreadCount() - 1);
    m_lookAhead = kLookAheadPerThread * threads;
    // m_running is set before any worker starts, so the destructor's wait for zero always covers
    // all of them.
    m_running = threads;
    m_pool.setMaxThreadCount(threads);
    for (int i = 0; i < threads; ++i)
        m_pool.start([this] { work(); });
}

RdPagePipeline::~RdPagePipeline()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_cancel = true;
    }
    m_workToDo.notify_all();
    m_pictures.cancel();
    // Each worker says under the lock that it is done, so everything it did
    // is ordered before what follows, also for checkers that cannot see the
    // pool's own waiting.
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_pageDone.wait(guard, [this] { return m_running == 0; });
    }
    m_pool.waitForDone();
    for (Slot& slot : m_slots)
        qDeleteAll(slot.records);
}

void RdPagePipeline::work()
{
    {
        // The converter lives in its own scope, so it is destroyed before the worker counts itself
        // out, and no converter remains once m_running reaches zero.
        RdPageConverter converter(m_document);
        converter.setPictureBudget(&m_pictures);
        int page = 0;
        while (claim(&page)) {
            // Without a predicate every page is converted.
            if (!m_converted || m_converted(page)) {
                deliver(page, RdPageSource::convert(converter, m_document->page(page)));
                continue;
            }
            // Read, the page knows its area; the content goes with the hold.
            m_document->page(page)->hold();
            deliver(page, {});
        }
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    // Only the last worker to leave wakes the destructor.
    if (--m_running == 0)
        m_pageDone.notify_all();
}

int RdPagePipeline::windowEnd() const
{
    // For example, with m_taken 10 and m_lookAhead 56 on a 40-page document, the window ends at
    // 40.
    return std::min(m_taken + m_lookAhead, m_pageCount);
}

bool RdPagePipeline::claim(int* page)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // A worker also wakes once every page is claimed, so it can return false and leave.
    m_workToDo.wait(guard, [this] { return m_cancel || m_next >= m_pageCount || m_next < windowEnd(); });
    if (m_cancel || m_next >= m_pageCount)
        return false;
    *page = m_next++;
    return true;
}

void RdPagePipeline::deliver(int page, const QList<OfdDrawData*>& records)
{
    bool awaited = false;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_slots[size_t(page)].records = records;
        m_slots[size_t(page)].ready = true;
        // The taker is notified only when it waits for exactly this page, so other deliveries do
        // not wake it.
        awaited = page == m_waitingFor;
    }
    if (awaited)
        m_pageDone.notify_all();
}

QList<OfdDrawData*> RdPagePipeline::take(int page)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_waitingFor = page;
    m_pageDone.wait(guard, [this, page] { return m_slots[size_t(page)].ready; });
    m_waitingFor = -1;
    QList<OfdDrawData*> records;
    // The swap leaves the slot empty, so the caller owns the records and the destructor cannot
    // free them a second time.
    records.swap(m_slots[size_t(page)].records);
    const int end = windowEnd();
    m_taken = std::max(m_taken, page + 1);
    // One worker for each page that entered the window and nobody claimed.
    const int opened = windowEnd() - std::max(end, m_next);
    // Workers are notified after unlocking, so they do not wake only to block on the lock.
    guard.unlock();
    for (int i = 0; i < opened; ++i)
        m_workToDo.notify_one();
    return records;
}
