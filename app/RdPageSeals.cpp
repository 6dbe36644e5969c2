/*
 * Holds one seal list per page; every pointer passed to append or replace is deleted here, by
 * replace, clear or the destructor.
 */
#include "RdPageSeals.h"

#include "CT_SealData.h"
#include "RdPkiDelegate.h"

RdPageSeals::~RdPageSeals()
{
    clear();
}

bool RdPageSeals::contains(const RdPkiDelegate* seals) const
{
    // The list's element type is a non-const pointer, hence the cast for the lookup.
    return m_lists.contains(const_cast<RdPkiDelegate*>(seals));
}

bool RdPageSeals::replace(int page, RdPkiDelegate* seals)
{
    if (page < 0 || page >= m_lists.size()) {
        // Deleted even on failure, so the caller never keeps a list it handed over.
        delete seals;
        return false;
    }
    delete m_lists[page];
    m_lists[page] = seals;
    return true;
}

RdPkiDelegate* RdPageSeals::forPage(int page) const
{
    // A page equal to size passes this check; with several lists at() then returns null.
    if (m_lists.isEmpty() || page < 0 || page > m_lists.size())
        return nullptr;
    if (m_lists.size() == 1)
        return page <= 1 ? m_lists.first() : nullptr;
    return at(page);
}

CT_SealData* RdPageSeals::find(int page, int index, RdPkiDelegate** seals) const
{
    RdPkiDelegate* list = at(page);
    if (!list)
        return nullptr;
    const QList<CT_SealData*> records = list->getSealDataList();
    if (index < 0 || index >= records.size())
        return nullptr;
    // The out parameter is written only when a record is found.
    if (seals)
        *seals = list;
    return records[index];
}

QImage RdPageSeals::pictureOf(CT_SealData* record) const
{
    const RdPkiDelegate* list = at(record->pageIndex);
    return list ? list->sealPicture(list->getSealDataList().indexOf(record)) : QImage();
}

int RdPageSeals::count(int page) const
{
    const RdPkiDelegate* list = at(page);
    return list ? list->getSealDataList().size() : 0;
}

void RdPageSeals::clear()
{
    qDeleteAll(m_lists);
    m_lists.clear();
}
