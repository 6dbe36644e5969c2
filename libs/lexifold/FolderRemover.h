#pragma once

#include <QString>
#include <QStringList>

#include <future>
#include <mutex>
#include <vector>

// Removes folders of the private temporary folder off the calling thread.
// A folder is first renamed to a fresh name, so its own name is free (and
// gone) at once; its files are then deleted on a thread of their own. The
// process waits for those threads as it ends, before the private folder
// itself goes.
class FolderRemover
{
public:
    static FolderRemover& instance();

    ~FolderRemover();

    // Removes the folder, which must lie inside the private temporary folder;
    // where it cannot be renamed it is deleted at once.
    void remove(const QString& folder);

    // Deletes the folders, one after the other, on a thread of their own
    // that nothing waits for: the process may end before it is done. It
    // uses nothing of Qt, so it can run on while the process ends.
    void removeUnwaited(const QStringList& folders);

private:
    FolderRemover() = default;

    std::mutex m_lock;
    // One deletion per folder; those that ended are dropped at the next.
    std::vector<std::future<void>> m_deletions;
};
