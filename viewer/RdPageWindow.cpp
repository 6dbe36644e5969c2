/*
 * Tracks the range of pages shown and the set of pages holding records. keeps accepts any page
 * within m_reach of that range. show moves the range and returns the held pages that fell outside
 * it, and built records a page only when it falls inside.
 */
#include "RdPageWindow.h"

#include <algorithm>

// A negative reach is treated as 0.
RdPageWindow::RdPageWindow(int reach)
    : m_reach(std::max(0, reach))
{
}

QList<int> RdPageWindow::show(int first, int last)
{
    // The ends may come in either order; for example, show(10, 5) with reach 3 keeps pages 2 to
    // 13.
    m_first = std::min(first, last);
    m_last = std::max(first, last);
    QList<int> out;
    for (auto it = m_holding.begin(); it != m_holding.end();) {
        if (keeps(*it)) {
            ++it;
            continue;
        }
        out.append(*it);
        // erase returns the next element, so the loop goes on in ascending order without skipping
        // one.
        it = m_holding.erase(it);
    }
    return out;
}

bool RdPageWindow::built(int page)
{
    if (!keeps(page))
        return false;
    m_holding.insert(page);
    return true;
}

bool RdPageWindow::keeps(int page) const
{
    return page >= m_first - m_reach && page <= m_last + m_reach;
}
