#pragma once

#include "ZipTool.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

// Checks every entry of a package from its central directory before the
// first byte is written, then writes files and folders below one folder
// only: single files when they are asked for, the rest in directory order.
// Safe to use from several threads; each entry is written once.
class PackageUnpacker
{
public:
    // Opens and checks the package; nothing is written yet, and nothing can
    // be until a folder is given (unpackInto).
    explicit PackageUnpacker(const QString& packagePath);
    // Opens and checks the package and unpacks into folder.
    PackageUnpacker(const QString& packagePath, const QString& folder);
    ~PackageUnpacker();
    PackageUnpacker(const PackageUnpacker&) = delete;
    PackageUnpacker& operator=(const PackageUnpacker&) = delete;

    // The outcome of the checks (with the package's file entries), or the
    // first write that failed since.
    ZipTool::Result result() const;

    // Entries go into folder (created when absent, its parent must exist);
    // once, after the checks passed.
    void unpackInto(const QString& folder);

    // Writes the entry at the package-relative path unless it is written
    // already or the package has no such entry.
    void unpackFile(const QString& path);

    // Writes every entry not written yet, in directory order, until stop is
    // set. Returns result().
    ZipTool::Result unpackRest(const std::atomic_bool& stop);

    // Unpacks into folder (created when absent, its parent must exist).
    // On failure the caller removes what was written.
    static ZipTool::Result unpack(const QString& packagePath, const QString& folder);

    // Creates the folder itself (not its parents) with mode 0700, or takes
    // it as it is when it exists.
    static bool makePrivateFolder(const QString& folder);

private:
    struct Plan;
    std::unique_ptr<Plan> m_plan;
};
