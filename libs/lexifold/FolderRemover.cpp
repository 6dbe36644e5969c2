/*
 * Removes folders without blocking the caller. remove renames a folder to a fresh name, then
 * deletes the tree on an async task kept in m_deletions; the destructor of the single instance
 * waits for all of those tasks. removeUnwaited deletes on a detached thread that nothing waits
 * for.
 */
#include "FolderRemover.h"

#include "TempFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

FolderRemover& FolderRemover::instance()
{
    static FolderRemover remover;
    return remover;
}

FolderRemover::~FolderRemover()
{
    // Runs at static destruction and blocks until every pending deletion has finished.
    for (std::future<void>& deletion : m_deletions)
        deletion.wait();
}

void FolderRemover::remove(const QString& folder)
{
    // rename replaces the fresh folder, which is empty.
    const QString doomed = TCommon::TempFolder::createFolder(QStringLiteral("removing-"));
    if (doomed.isEmpty()
        || std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(doomed).constData()) != 0) {
        // When there is no fresh name or the rename fails, deletes both the fresh folder and the
        // original on this thread.
        qWarning() << "FolderRemover::remove" << "cannot rename" << folder << "; deleting it at once";
        QDir(doomed).removeRecursively();
        QDir(folder).removeRecursively();
        return;
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    // Drops finished deletions under the lock before adding a new one, so the list holds little
    // beyond those still running.
    m_deletions.erase(std::remove_if(m_deletions.begin(), m_deletions.end(),
                                     [](const std::future<void>& deletion) {
                                         return deletion.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                     }),
                      m_deletions.end());
    // doomed is captured by value, so the task keeps its own path after this call returns.
    m_deletions.push_back(std::async(std::launch::async, [doomed] { QDir(doomed).removeRecursively(); }));
}

void FolderRemover::removeUnwaited(const QStringList& folders)
{
    if (folders.isEmpty())
        return;
    std::vector<std::string> paths;
    for (const QString& folder : folders) {
        qDebug() << "FolderRemover::removeUnwaited" << folder;
        // Paths are encoded to std::string before the thread starts, so the thread needs no Qt
        // strings.
        paths.push_back(QFile::encodeName(folder).toStdString());
    }
    std::thread([paths] {
        for (const std::string& path : paths)
            TCommon::TempFolder::removeTree(path.c_str());
    }).detach();
}
