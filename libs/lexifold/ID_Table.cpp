/*
 * A resource table that takes a shared lock for look-ups and an exclusive lock for additions.
 */
#include "ID_Table.h"

#include <QDebug>

#include <mutex>

const CT_Resource* ID_Table::getItem(int id) const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    // An unknown ID yields an empty shared pointer, so the result is null.
    return m_items.value(id).get();
}

bool ID_Table::add(std::unique_ptr<CT_Resource> resource)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    const int id = resource->getID();
    // The first resource with a given ID is kept; a later one is dropped.
    if (m_items.contains(id)) {
        qWarning() << "ID_Table::add" << "resource ID used twice:" << id;
        return false;
    }
    m_items.insert(id, std::shared_ptr<const CT_Resource>(std::move(resource)));
    return true;
}

int ID_Table::size() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_items.size();
}
