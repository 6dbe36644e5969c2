#pragma once

#include "OfdDrawData.h"

#include <QList>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <vector>

class Document;
class Page;

// Converts the pages of a document on a few threads of its own, a bounded
// number of pages ahead of the one taken, and hands them out in page order.
// Stops its threads when it goes and frees what nobody took.
class RdPagePipeline
{
public:
    RdPagePipeline(const Document* document, const QList<Page*>& pages);
    ~RdPagePipeline();
    RdPagePipeline(const RdPagePipeline&) = delete;
    RdPagePipeline& operator=(const RdPagePipeline&) = delete;

    // The records of the page, in drawing order; waits for them. Pages are
    // taken in order, each once.
    QList<OfdDrawData*> take(int page);

private:
    struct Slot
    {
        bool ready = false;
        QList<OfdDrawData*> records;
    };

    // A worker: converts its pages, then counts itself out.
    void convertStripe(int first, int step);
    void convertPages(int first, int step);

    const Document* m_document;
    const QList<Page*> m_pages;
    int m_lookAhead = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    int m_taken = 0;
    int m_running = 0;
    bool m_cancel = false;
    QThreadPool m_pool;
};
