#pragma once

#include <QList>

#include <atomic>
#include <set>

// Decides which pages of a document keep their drawing records: the pages
// shown and those within reach of them. Every other page gives its records
// back and builds them again when it is drawn. keeps may be asked from any
// thread; the rest runs on one.
class RdPageWindow
{
public:
    // Pages kept beyond each end of the pages shown.
    static constexpr int kReach = 3;

    explicit RdPageWindow(int reach = kReach);

    // The pages first to last are shown now (0 to 0 at the start); returns
    // the pages holding records that are out of reach now, ascending, and
    // forgets them.
    QList<int> show(int first, int last);
    // The page holds records (it was added or built them again); true when
    // it keeps them, false when it must give them back.
    bool built(int page);
    bool keeps(int page) const;
    int holding() const { return int(m_holding.size()); }

private:
    int m_reach;
    // Another thread may see one end moved before the other: its guess is
    // then off for that moment.
    std::atomic<int> m_first{0};
    std::atomic<int> m_last{0};
    std::set<int> m_holding;
};
