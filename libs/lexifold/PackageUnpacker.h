#pragma once

#include "ZipTool.h"

#include <QString>

// Checks every entry of a package before the first byte is written, then
// writes files and folders below one folder only.
class PackageUnpacker
{
public:
    // Unpacks into folder (created when absent, its parent must exist).
    // On failure the caller removes what was written.
    static ZipTool::Result unpack(const QString& packagePath, const QString& folder);

    // Creates the folder itself (not its parents) with mode 0700, or takes
    // it as it is when it exists.
    static bool makePrivateFolder(const QString& folder);
};
