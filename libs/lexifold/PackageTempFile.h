#pragma once

#include "FileDescriptor.h"

#include <QString>

// The one temporary file a package is written to beside its target:
// ".<name>.<host>-<pid>.XXXXXX", mode 0600, locked while it is written. A
// save that was killed leaves such a file; a later save into the same folder
// removes it once its process is gone and its lock is free.
class PackageTempFile
{
public:
    // Creates and locks the file beside target; removed again with the
    // object unless kept.
    explicit PackageTempFile(const QString& target);
    ~PackageTempFile();
    PackageTempFile(const PackageTempFile&) = delete;
    PackageTempFile& operator=(const PackageTempFile&) = delete;

    // True when the file was created and locked.
    bool isReady() const { return m_locked; }
    int handle() const { return m_fd.get(); }
    QString fileName() const { return m_path; }
    // The file was renamed into place: nothing to remove.
    void keep() { m_kept = true; }

    // Removes the files of killed saves in folder: named as above for this
    // host, with a process that is gone and a lock nobody holds.
    static void removeStale(const QString& folder);

private:
    QString m_path;
    FileDescriptor m_fd{-1};
    bool m_locked = false;
    bool m_kept = false;
};
