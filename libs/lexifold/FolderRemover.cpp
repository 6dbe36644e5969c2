#include "FolderRemover.h"

#include "TempFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cstdio>

FolderRemover& FolderRemover::instance()
{
    static FolderRemover remover;
    return remover;
}

FolderRemover::~FolderRemover()
{
    for (std::thread& thread : m_threads)
        thread.join();
}

void FolderRemover::remove(const QString& folder)
{
    // rename replaces the fresh folder, which is empty.
    const QString doomed = TCommon::TempFolder::createFolder(QStringLiteral("removing-"));
    if (doomed.isEmpty()
        || std::rename(QFile::encodeName(folder).constData(), QFile::encodeName(doomed).constData()) != 0) {
        qWarning() << "FolderRemover::remove" << "cannot rename" << folder << "; deleting it at once";
        QDir(doomed).removeRecursively();
        QDir(folder).removeRecursively();
        return;
    }
    const std::lock_guard<std::mutex> guard(m_lock);
    m_threads.emplace_back([doomed] { QDir(doomed).removeRecursively(); });
}
