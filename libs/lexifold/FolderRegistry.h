#pragma once

#include <QSet>
#include <QString>

#include <mutex>

// The unpack folders of the packages open in this process. A folder in use
// is never deleted; it is released when its document closes.
class FolderRegistry
{
public:
    static FolderRegistry& instance();

    // Marks the folder as in use; false when it already is.
    bool acquire(const QString& folder);
    // True when the folder was marked to be discarded on its release.
    bool release(const QString& folder);
    bool inUse(const QString& folder) const;
    // Marks a folder in use to be discarded when it is released; false when
    // it is not in use.
    bool discardOnRelease(const QString& folder);

private:
    static QString key(const QString& folder);

    mutable std::mutex m_lock;
    QSet<QString> m_folders;
    QSet<QString> m_discarded;
};
