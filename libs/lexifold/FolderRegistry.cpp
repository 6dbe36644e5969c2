/*
 * A single set of the unpack folders in use, plus a set of those marked for discard, both under
 * one mutex. Folders are compared by their cleaned absolute paths, so different spellings of one
 * folder match. A caller acquires a folder, may mark it with discardOnRelease, and learns from
 * release whether it was marked.
 */
#include "FolderRegistry.h"

#include <QDir>
#include <QFileInfo>

FolderRegistry& FolderRegistry::instance()
{
    static FolderRegistry registry;
    return registry;
}

QString FolderRegistry::key(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

bool FolderRegistry::acquire(const QString& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const QString name = key(folder);
    // A second acquire of the same folder fails until it is released.
    if (m_folders.contains(name))
        return false;
    m_folders.insert(name);
    return true;
}

bool FolderRegistry::release(const QString& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const QString name = key(folder);
    m_folders.remove(name);
    // Returns true only when the folder had been marked, and clears the mark at the same time.
    return m_discarded.remove(name);
}

bool FolderRegistry::inUse(const QString& folder) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_folders.contains(key(folder));
}

bool FolderRegistry::discardOnRelease(const QString& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const QString name = key(folder);
    // Only a folder in use can be marked.
    if (!m_folders.contains(name))
        return false;
    m_discarded.insert(name);
    return true;
}
