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
    void release(const QString& folder);
    bool inUse(const QString& folder) const;

private:
    static QString key(const QString& folder);

    mutable std::mutex m_lock;
    QSet<QString> m_folders;
};
