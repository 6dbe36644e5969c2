#pragma once

#include "OfdDrawData.h"
#include "RdPictureBudget.h"

#include <QList>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class Document;
class Page;

// Converts every page of a document on a few threads of its own, at most a
// window of pages ahead of the one taken, and hands them out in page order.
// A worker is woken only when a page enters the window, the taker only when
// the page it waits for is ready. Stops its threads when it goes and frees
// what nobody took.
class RdPagePipeline
{
public:
    // Pages converted ahead of the one taken, per thread.
    static constexpr int kLookAheadPerThread = 8;
    // Bytes the pictures being decoded on its threads may take together.
    static constexpr qint64 kPictureBytes = 256LL << 20;

    // threads 0: one fewer than the machine has, at least one. A page that
    // converted says false for (called on the workers) is only read, for
    // its area, and handed out without records; without it every page is
    // converted.
    RdPagePipeline(const Document* document, int threads = 0,
                   std::function<bool(int page)> converted = {}, qint64 pictureBytes = kPictureBytes);
    ~RdPagePipeline();
    RdPagePipeline(const RdPagePipeline&) = delete;
    RdPagePipeline& operator=(const RdPagePipeline&) = delete;

    // The most the pictures being decoded held at once.
    qint64 picturePeak() const { return m_pictures.peak(); }

    // The records of the page, in drawing order; waits for them. Pages are
    // taken in order, each once.
    QList<OfdDrawData*> take(int page);

private:
    struct Slot
    {
        bool ready = false;
        QList<OfdDrawData*> records;
    };

    // A worker: converts the next pages in the window, then counts itself out.
    void work();
    // The next page to convert; false when there is none or the pipeline stops.
    bool claim(int* page);
    void deliver(int page, const QList<OfdDrawData*>& records);
    int windowEnd() const;

    const Document* m_document;
    const int m_pageCount;
    const std::function<bool(int)> m_converted;
    int m_lookAhead = 0;
    std::mutex m_lock;
    // Workers wait here for a page to enter the window.
    std::condition_variable m_workToDo;
    // The taker waits here for its page, the destructor for the workers.
    std::condition_variable m_pageDone;
    std::vector<Slot> m_slots;
    int m_next = 0;
    int m_taken = 0;
    int m_waitingFor = -1;
    int m_running = 0;
    bool m_cancel = false;
    RdPictureBudget m_pictures;
    QThreadPool m_pool;
};
