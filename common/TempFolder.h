#pragma once

#include <QString>
#include <QStringList>

namespace TCommon {

// The program's private temporary folder: one per process, mode 0700, below
// the temporary location of the environment (TMPDIR), removed at exit.
// Creating it first sets aside the folders that ended processes left behind
// (renamed, so that a later start still finds them), for the program to
// delete once its window shows.
// Every temporary file of the program (PDF copies, unpacked packages, seal
// pictures) lives here under a unique name.
class TempFolder
{
public:
    // The folder, created on first use; empty when it cannot be created.
    static QString path();

    // A new, unique, empty file inside the folder, named from the template
    // (for example "copy-XXXXXX.pdf"; the X's are replaced). The file is
    // created so nobody else can take the name. Empty on failure.
    static QString createFile(const QString& nameTemplate);

    // A new, unique folder inside the private folder, mode 0700. Empty on failure.
    static QString createFolder(const QString& prefix);

    // The leftovers of ended processes set aside when the folder was made,
    // for the caller to delete; each is given once.
    static QStringList takeLeftovers();

    // Deletes a folder and everything in it with plain system calls, links
    // not followed: usable where Qt is not, on threads of no Qt event loop
    // or while the process ends.
    static void removeTree(const char* path);

    // True when the path lies strictly inside the private folder once "." and
    // ".." are resolved.
    static bool contains(const QString& path);
};

} // namespace TCommon
