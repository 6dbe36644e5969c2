#pragma once

#include "CT_Resource.h"

#include <QHash>

#include <memory>
#include <shared_mutex>

// The resources of one document by ID: public, document and page resources
// share one table. Pages add their own resources when they are first read,
// possibly on another thread than the readers, hence the lock.
class ID_Table
{
public:
    // The resource with that ID, or null.
    const CT_Resource* getItem(int id) const;

    // Adds the resource; false (and the resource dropped) when the ID is taken.
    bool add(std::unique_ptr<CT_Resource> resource);

    int size() const;

private:
    mutable std::shared_mutex m_lock;
    QHash<int, std::shared_ptr<const CT_Resource>> m_items;
};
