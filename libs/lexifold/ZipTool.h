#pragma once

#include "PackageEntries.h"

#include <QString>
#include <QStringList>

#include <memory>

class BackgroundUnpack;

// OFD packages on disk: safe unpacking, atomic packing, and the private
// folders packages are unpacked into.
class ZipTool
{
public:
    // Enough for documents of tens of thousands of pages.
    static constexpr int kMaxEntries = 100000;
    static constexpr qint64 kMaxEntrySize = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxTotalSize = 512LL * 1024 * 1024;
    // Entries larger than kRatioFloor, and the package as a whole when it
    // unpacks to more than that, may expand at most kMaxRatio times.
    static constexpr qint64 kRatioFloor = 1024 * 1024;
    static constexpr qint64 kMaxRatio = 200;

    enum class Error {
        None,
        CannotOpen,
        TooManyEntries,
        EntryTooLarge,
        TotalTooLarge,
        RatioTooHigh,
        AbsolutePath,
        ParentFolder,
        NulInName,
        SpecialFile,
        DuplicateEntry,
        FolderNotEmpty,
        FolderIsLink,
        ReadFailed,
        WriteFailed,
    };

    struct Result
    {
        Error error = Error::None;
        QString message;
        // The package's file entries (package-relative names) when it unpacked.
        QStringList entries = {};
        // The same entries, for finding the parts a document names.
        std::shared_ptr<const PackageEntries> parts = {};
        bool ok() const { return error == Error::None; }
    };

    enum class Claim { Acquired, AlreadyOpen, Failed };

    struct FolderClaim
    {
        Claim claim = Claim::Failed;
        QString folder;
    };

    // The unpack folder of a package: inside the private temporary folder,
    // the same for the same file (by canonical path) for the whole run.
    QString FilePathToFloderPath(const QString& packagePath) const;

    // Unpacks the package into folder, which must be empty or absent with
    // an existing parent, and no link.
    // Nothing is written outside folder; on failure nothing stays in it.
    static Result extractDir(const QString& packagePath, const QString& folder);

    // Unpacking while the document is read: checks the package as
    // extractDir does (result, with the file entries) and writes nothing
    // yet. Then a file is written when fetchFile asks for it, the rest once
    // finishUnpack or waitUnpacked starts it; the unpack stops when the
    // returned handle goes. Null with the failure in result when the
    // package fails a check.
    static std::shared_ptr<BackgroundUnpack> openUnpack(const QString& packagePath, const QString& folder,
                                                        Result* result);
    // Starts checking the package in the background for the next
    // openUnpack of the same path, which takes the check unless the file
    // changed since (a package named at start is checked while the window
    // is built).
    static void prepareUnpack(const QString& packagePath);
    // Writes the file now when it lies in a folder still being unpacked.
    static void fetchFile(const QString& file);
    // Starts writing the rest of the folder's package in the background.
    static void finishUnpack(const QString& folder);
    // Waits until the folder's package is wholly unpacked; Result() when
    // nothing unpacks into it.
    static Result waitUnpacked(const QString& folder);

    // Packs folder into targetPath through one temporary file beside it
    // (PackageTempFile) renamed over the target, so a failure leaves the old
    // package as it was; what killed saves left there goes first. A target
    // inside folder is refused, and so is a folder whose unpack failed; a
    // folder still being unpacked is waited for. durable
    // also flushes the new package to disk before the rename (saving over
    // the opened file). True on success.
    static bool compressDir(const QString& targetPath, const QString& folder, bool durable);

    // Deletes a folder inside the private temporary folder that is not in
    // use; false for any other folder.
    static bool deleteFolder(const QString& folder);

    // Takes the package's unpack folder for one open document: Acquired with
    // a fresh empty folder, or AlreadyOpen when another document holds it.
    static FolderClaim acquireFolder(const QString& packagePath);
    // Gives the folder up when its document closes; a discarded folder is
    // removed then.
    static void releaseFolder(const QString& folder);
    // Removes an unpack folder without waiting for its files to be deleted:
    // at once when it is not in use, else when it is released.
    static void discardFolder(const QString& folder);
    static bool isFolderInUse(const QString& folder);

private:
    static bool insidePrivateFolder(const QString& folder);
    // Removes a folder that is no longer in use, off the calling thread.
    static void removeFolder(const QString& folder);
};
