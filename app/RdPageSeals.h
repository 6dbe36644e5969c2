#pragma once

#include <QImage>
#include <QList>

class CT_SealData;
class RdPkiDelegate;

// The seal lists of a document's pages, one per page in page order, owned.
class RdPageSeals
{
public:
    RdPageSeals() = default;
    ~RdPageSeals();
    RdPageSeals(const RdPageSeals&) = delete;
    RdPageSeals& operator=(const RdPageSeals&) = delete;

    int size() const { return m_lists.size(); }
    // Takes the list over as the next page's.
    void append(RdPkiDelegate* seals) { m_lists.append(seals); }
    bool contains(const RdPkiDelegate* seals) const;
    // Takes the list over in place of the page's; false, the list deleted,
    // when there is no such page.
    bool replace(int page, RdPkiDelegate* seals);
    // The page's list; null when there is none.
    RdPkiDelegate* at(int page) const { return m_lists.value(page, nullptr); }
    // The page's list as signing sees it: a document listed as one list
    // answers for pages 0 and 1.
    RdPkiDelegate* forPage(int page) const;
    // The record at index in the page's list, and the list; null when there
    // is none.
    CT_SealData* find(int page, int index, RdPkiDelegate** seals = nullptr) const;
    // The picture a listed record shows on its page; null when it has none.
    QImage pictureOf(CT_SealData* record) const;
    // The number of records on the page.
    int count(int page) const;
    void clear();

private:
    QList<RdPkiDelegate*> m_lists;
};
