/*
 * Implements the package-on-disk operations. It unpacks into an empty or new folder and clears out
 * partial output on failure, and it hands unpacking during reading to BackgroundUnpack. It packs a
 * folder into a temporary file beside the target and renames that file over it. It also manages
 * per-package folders in the private temporary folder through FolderRegistry. Folder paths come
 * from a hash of the package's canonical path, so acquireFolder, releaseFolder and discardFolder
 * all key on the same string. compressDir waits for any background unpack into the folder before
 * packing it.
 */
#include "ZipTool.h"

#include "BackgroundUnpack.h"
#include "FileDescriptor.h"
#include "FolderRegistry.h"
#include "FolderRemover.h"
#include "PackageTempFile.h"
#include "PackageUnpacker.h"
#include "PackageWriter.h"
#include "TempFolder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <fcntl.h>

namespace {

using Error = ZipTool::Error;
using Result = ZipTool::Result;

// Empties a folder that was empty before, or removes it when it was created.
void undoUnpack(const QString& folder, bool existed)
{
    // When the folder existed beforehand, the folder itself stays and only its contents go.
    QDir dir(folder);
    if (!existed) {
        dir.removeRecursively();
        return;
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : entries) {
        // Links are removed as files rather than followed, so removal never reaches into the
        // folder a link points at.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

// True when file would land inside folder (it would pack itself).
bool landsInside(const QString& file, const QString& folder)
{
    // Canonical paths resolve links, so a target reached through a link to the folder is still
    // caught. Comparing against base + '/' keeps "/tmp/ab" from matching "/tmp/a". A missing
    // folder gives an empty base and therefore false.
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString parent = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    return !base.isEmpty() && (parent == base || parent.startsWith(base + '/'));
}

bool syncPath(const QString& path)
{
    // fsync on an open directory makes a completed rename inside it durable. The result is false
    // when either the open or the fsync fails.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

} // namespace

QString ZipTool::FilePathToFloderPath(const QString& packagePath) const
{
    const QString base = TCommon::TempFolder::path();
    if (base.isEmpty() || packagePath.isEmpty())
        return QString();
    const QFileInfo info(packagePath);
    // canonicalFilePath is empty for a file that does not exist. The cleaned absolute path stands
    // in, so the same name still maps to the same folder.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    // The folder name uses the first 24 hex digits (96 bits) of the SHA-256 of the path, giving a
    // name such as base/ofd-<24 hex digits>.
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return base + QStringLiteral("/ofd-") + QString::fromLatin1(digest.left(24));
}

ZipTool::Result ZipTool::extractDir(const QString& packagePath, const QString& folder)
{
    // The link check comes before the existence test, so an empty folder reached through a link is
    // still refused.
    if (QFileInfo(folder).isSymLink()) {
        qWarning() << "ZipTool::extractDir" << "refusing to unpack through a link:" << folder;
        return Result{Error::FolderIsLink, QStringLiteral("%1 is a link").arg(folder)};
    }
    const QDir dir(folder);
    const bool existed = dir.exists();
    // Requiring an empty folder lets undoUnpack wipe the folder's contents on failure without
    // destroying anything that was there before.
    if (existed && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        qWarning() << "ZipTool::extractDir" << "refusing to unpack over" << folder;
        return Result{Error::FolderNotEmpty, QStringLiteral("%1 is not empty").arg(folder)};
    }
    const Result result = PackageUnpacker::unpack(packagePath, folder);
    if (!result.ok()) {
        qWarning() << "ZipTool::extractDir" << result.message;
        undoUnpack(folder, existed);
    }
    return result;
}

std::shared_ptr<BackgroundUnpack> ZipTool::openUnpack(const QString& packagePath, const QString& folder,
                                                      Result* result)
{
    std::shared_ptr<BackgroundUnpack> unpack = BackgroundUnpack::open(packagePath, folder);
    *result = unpack->result();
    // The handle is returned only when the package passed its checks. Otherwise result keeps the
    // failure and the handle is dropped here.
    if (result->ok())
        return unpack;
    qWarning() << "ZipTool::openUnpack" << result->message;
    return nullptr;
}

void ZipTool::prepareUnpack(const QString& packagePath)
{
    BackgroundUnpack::prepare(packagePath);
}

void ZipTool::fetchFile(const QString& file)
{
    BackgroundUnpack::fetch(file);
}

void ZipTool::finishUnpack(const QString& folder)
{
    BackgroundUnpack::startFor(folder);
}

ZipTool::Result ZipTool::waitUnpacked(const QString& folder)
{
    return BackgroundUnpack::waitFor(folder);
}

bool ZipTool::compressDir(const QString& targetPath, const QString& folder, bool durable)
{
    // waitUnpacked returns an ok Result when nothing is unpacking into the folder, so packing a
    // plain folder goes ahead.
    const Result unpacked = waitUnpacked(folder);
    if (!unpacked.ok()) {
        qWarning() << "ZipTool::compressDir" << folder << "was not wholly unpacked:" << unpacked.message;
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        qWarning() << "ZipTool::compressDir" << folder << "is not a folder";
        return false;
    }
    if (landsInside(targetPath, folder)) {
        qWarning() << "ZipTool::compressDir" << "refusing to write" << targetPath << "inside the folder it packs";
        return false;
    }
    const QFileInfo target(targetPath);
    // Leftovers from killed saves in the target's folder are cleared before a new temporary file
    // is created there.
    PackageTempFile::removeStale(target.absolutePath());
    PackageTempFile temp(targetPath);
    if (!temp.isReady()) {
        qWarning() << "ZipTool::compressDir" << "cannot create a temporary file beside" << targetPath;
        return false;
    }
    QString message;
    if (!PackageWriter::write(temp.handle(), folder, &message)) {
        qWarning() << "ZipTool::compressDir" << targetPath << message;
        return false;
    }
    // A replaced package keeps its old permissions. A new one gets read-write for the owner and
    // read-only for the group and others.
    const QFile::Permissions permissions = target.exists()
        ? QFile::permissions(targetPath)
        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(temp.fileName(), permissions);
    // The fsync runs only when durable is set, because of short-circuiting. The temporary file
    // sits beside the target, so the rename happens within one filesystem.
    if ((durable && ::fsync(temp.handle()) != 0)
        || ::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        qWarning() << "ZipTool::compressDir" << "cannot replace" << targetPath;
        return false;
    }
    // keep is reached only after a successful rename. Each earlier failure returns without it.
    temp.keep();
    if (durable)
        syncPath(target.absolutePath());
    return true;
}

bool ZipTool::insidePrivateFolder(const QString& folder)
{
    // An empty path is refused before TempFolder::contains is asked.
    if (!folder.isEmpty() && TCommon::TempFolder::contains(folder))
        return true;
    qWarning() << "ZipTool::insidePrivateFolder" << "refusing a folder outside the private temporary folder:" << folder;
    return false;
}

void ZipTool::removeFolder(const QString& folder)
{
    // The isDir check means a missing path, or a path that is not a folder, queues nothing for
    // removal.
    if (insidePrivateFolder(folder) && QFileInfo(folder).isDir())
        FolderRemover::instance().remove(folder);
}

bool ZipTool::deleteFolder(const QString& folder)
{
    if (!insidePrivateFolder(folder))
        return false;
    if (FolderRegistry::instance().inUse(folder)) {
        qWarning() << "ZipTool::deleteFolder" << "refusing a folder in use:" << folder;
        return false;
    }
    const QFileInfo info(folder);
    // A folder that does not exist counts as already deleted.
    if (!info.exists())
        return true;
    if (!info.isDir()) {
        qWarning() << "ZipTool::deleteFolder" << folder << "is not a folder";
        return false;
    }
    return QDir(folder).removeRecursively();
}

ZipTool::FolderClaim ZipTool::acquireFolder(const QString& packagePath)
{
    FolderClaim result;
    // Only an existing regular file gets a folder. Anything else returns with the claim left at
    // Failed.
    if (!QFileInfo(packagePath).isFile())
        return result;
    // A temporary ZipTool is built because FilePathToFloderPath is a non-static member.
    result.folder = ZipTool().FilePathToFloderPath(packagePath);
    if (result.folder.isEmpty())
        return result;
    // Only a refused acquire yields AlreadyOpen. Later failures keep the default claim of Failed.
    if (!FolderRegistry::instance().acquire(result.folder)) {
        result.claim = Claim::AlreadyOpen;
        return result;
    }
    // A folder left by an earlier document of this package is not in use.
    QDir(result.folder).removeRecursively();
    // On failure the registration is released, so a later attempt can acquire the folder again.
    if (!PackageUnpacker::makePrivateFolder(result.folder)) {
        FolderRegistry::instance().release(result.folder);
        return result;
    }
    result.claim = Claim::Acquired;
    return result;
}

void ZipTool::releaseFolder(const QString& folder)
{
    // The folder is removed only when release reports true.
    if (FolderRegistry::instance().release(folder))
        removeFolder(folder);
}

void ZipTool::discardFolder(const QString& folder)
{
    // When discardOnRelease returns false, the folder is removed immediately instead of waiting
    // for a release.
    if (!FolderRegistry::instance().discardOnRelease(folder))
        removeFolder(folder);
}

bool ZipTool::isFolderInUse(const QString& folder)
{
    return FolderRegistry::instance().inUse(folder);
}
