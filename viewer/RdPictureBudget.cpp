/*
 * Grants byte reservations against one capacity under one mutex. A Reservation's constructor calls
 * acquire, which blocks on m_room until the request fits or the budget is cancelled. Its
 * destructor hands the same count back through release, which wakes every waiter to test again.
 */
#include "RdPictureBudget.h"

#include <algorithm>

RdPictureBudget::RdPictureBudget(qint64 capacity)
    : m_capacity(std::max<qint64>(1, capacity))
{
}

RdPictureBudget::Reservation::Reservation(RdPictureBudget& budget, qint64 bytes)
    : m_budget(budget)
    , m_bytes(budget.acquire(bytes))
{
}

RdPictureBudget::Reservation::~Reservation()
{
    m_budget.release(m_bytes);
}

qint64 RdPictureBudget::acquire(qint64 bytes)
{
    // Requests are clamped to 1..capacity. With capacity 100, a request of 500 takes 100 and waits
    // until m_used is 0, and a request of 0 still takes 1.
    const qint64 wanted = std::clamp<qint64>(bytes, 1, m_capacity);
    std::unique_lock<std::mutex> guard(m_lock);
    m_room.wait(guard, [&] { return m_cancelled || m_used + wanted <= m_capacity; });
    // Cancelled yields 0, which release ignores, so held() is false.
    if (m_cancelled)
        return 0;
    m_used += wanted;
    m_peak = std::max(m_peak, m_used);
    return wanted;
}

void RdPictureBudget::release(qint64 bytes)
{
    if (bytes <= 0)
        return;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_used -= bytes;
    }
    m_room.notify_all();
}

void RdPictureBudget::cancel()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_cancelled = true;
    }
    m_room.notify_all();
}

bool RdPictureBudget::cancelled() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_cancelled;
}

qint64 RdPictureBudget::peak() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_peak;
}
