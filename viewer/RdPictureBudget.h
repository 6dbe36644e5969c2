#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// Memory that pictures being decoded may take together, shared by the
// threads that convert pages. A decoding reserves its bytes first and waits
// while others hold the room; one that needs more than the whole budget
// waits until it has the budget to itself.
class RdPictureBudget
{
public:
    explicit RdPictureBudget(qint64 capacity);
    RdPictureBudget(const RdPictureBudget&) = delete;
    RdPictureBudget& operator=(const RdPictureBudget&) = delete;

    // Holds the bytes (at most the capacity) until the reservation goes;
    // holds nothing when the budget was cancelled first.
    class Reservation
    {
    public:
        Reservation(RdPictureBudget& budget, qint64 bytes);
        ~Reservation();
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        // False when the budget was cancelled: the picture is left out.
        bool held() const { return m_bytes > 0; }

    private:
        RdPictureBudget& m_budget;
        qint64 m_bytes = 0;
    };

    // Wakes every waiting reservation empty-handed and says cancelled from
    // then on.
    void cancel();
    bool cancelled() const;
    qint64 capacity() const { return m_capacity; }
    // The most that was held at once.
    qint64 peak() const;

private:
    qint64 acquire(qint64 bytes);
    void release(qint64 bytes);

    const qint64 m_capacity;
    mutable std::mutex m_lock;
    std::condition_variable m_room;
    qint64 m_used = 0;
    qint64 m_peak = 0;
    bool m_cancelled = false;
};
