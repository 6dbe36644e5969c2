#include "PackageUnpacker.h"

#include "FileDescriptor.h"
#include "ZipCentralDirectory.h"
#include "ZipHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Error = ZipTool::Error;
using Result = ZipTool::Result;

// One entry of a package that passed every check, ready to be written.
struct PlannedEntry
{
    zip_uint64_t index = 0;
    QString path;
    bool folder = false;
    qint64 size = 0;
    qint64 packedSize = 0;
};

// What zip_open gave: the archive or null with its error code.
struct OpenedArchive
{
    zip_t* archive = nullptr;
    int code = 0;
};

Result failure(Error error, const QString& message)
{
    return Result{error, message};
}

// Entry names are UTF-8 when they decode as such, else GBK (Chinese
// Windows tools write names in the ANSI code page without saying so).
QString decodeName(const QByteArray& raw)
{
    if (std::all_of(raw.cbegin(), raw.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; }))
        return QString::fromLatin1(raw);
    static QTextCodec* const utf8Codec = QTextCodec::codecForName("UTF-8");
    static QTextCodec* const gbkCodec = QTextCodec::codecForName("GBK");
    QTextCodec::ConverterState state;
    const QString utf8 = utf8Codec->toUnicode(raw.constData(), raw.size(), &state);
    if (state.invalidChars == 0)
        return utf8;
    return gbkCodec->toUnicode(raw);
}

// "C:" and the like at the start of a name.
bool startsWithDrive(const QString& name)
{
    if (name.size() < 2 || name.at(1) != QLatin1Char(':'))
        return false;
    const ushort letter = name.at(0).unicode();
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

// True when the name, less a folder's final "/", has no empty, "." or ".."
// part: it is its own clean path.
bool isClean(const QString& name)
{
    const QStringView body = name.endsWith('/') ? QStringView(name).chopped(1) : QStringView(name);
    for (qsizetype start = 0;;) {
        const qsizetype slash = body.indexOf(QLatin1Char('/'), start);
        const qsizetype end = slash < 0 ? body.size() : slash;
        const QStringView part = body.mid(start, end - start);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        if (slash < 0)
            return true;
        start = slash + 1;
    }
}

Result checkName(const QByteArray& raw, PlannedEntry* entry)
{
    if (raw.contains('\0'))
        return failure(Error::NulInName, QStringLiteral("entry name contains a NUL byte"));
    QString name = decodeName(raw);
    name.replace('\\', '/');
    if (name.startsWith('/') || startsWithDrive(name))
        return failure(Error::AbsolutePath, QStringLiteral("entry \"%1\" has an absolute path").arg(name));
    entry->folder = name.endsWith('/');
    if (isClean(name)) {
        entry->path = entry->folder ? name.chopped(1) : name;
        return Result();
    }
    QStringList parts;
    for (const QString& part : name.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return failure(Error::ParentFolder, QStringLiteral("entry \"%1\" leaves the folder").arg(name));
        if (part != QLatin1String("."))
            parts.append(part);
    }
    entry->path = parts.join('/');
    return Result();
}

// Links, devices and pipes; only files and folders are unpacked.
bool isSpecial(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return false;
    const zip_uint32_t type = (attributes >> 16) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

bool expandsTooMuch(qint64 size, qint64 packedSize)
{
    return size > ZipTool::kRatioFloor && size / ZipTool::kMaxRatio > packedSize;
}

qint64 ratio(qint64 size, qint64 packedSize)
{
    return size / qMax<qint64>(packedSize, 1);
}

Result checkRatios(const QList<PlannedEntry>& entries, qint64 total, qint64 packedTotal)
{
    for (const PlannedEntry& entry : entries) {
        if (expandsTooMuch(entry.size, entry.packedSize))
            return failure(Error::RatioTooHigh, QStringLiteral("entry \"%1\" expands %2 times")
                                                    .arg(entry.path).arg(ratio(entry.size, entry.packedSize)));
    }
    if (expandsTooMuch(total, packedTotal))
        return failure(Error::RatioTooHigh,
                       QStringLiteral("package expands %1 times").arg(ratio(total, packedTotal)));
    return Result();
}

// An entry's name as checkName found it.
struct NamedEntry
{
    Result result;
    PlannedEntry entry;
};

// The names checked in directory order; none when there are more than a
// package may hold (the count is refused before any name).
QVector<NamedEntry> checkNames(const QList<QByteArray>& names)
{
    QVector<NamedEntry> named;
    if (names.size() > ZipTool::kMaxEntries)
        return named;
    named.resize(names.size());
    for (int i = 0; i < names.size(); ++i)
        named[i].result = checkName(names.at(i), &named[i].entry);
    return named;
}

// Plans the entries of the directory's nameCount names, named as checkNames
// found; byPath receives each one's place in entries.
Result checkEntries(zip_t* archive, int nameCount, const QVector<NamedEntry>& named, QList<PlannedEntry>* entries,
                    QHash<QString, int>* byPath)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > ZipTool::kMaxEntries)
        return failure(Error::TooManyEntries, QStringLiteral("package has more than %1 entries").arg(ZipTool::kMaxEntries));
    if (count != nameCount)
        return failure(Error::ReadFailed, QStringLiteral("central directory and archive disagree"));
    byPath->reserve(static_cast<int>(count));
    qint64 total = 0;
    qint64 packedTotal = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const NamedEntry& name = named.at(static_cast<int>(i));
        if (!name.result.ok())
            return name.result;
        PlannedEntry entry = name.entry;
        entry.index = i;
        if (isSpecial(archive, i))
            return failure(Error::SpecialFile, QStringLiteral("entry \"%1\" is a link or special file").arg(entry.path));
        if (entry.path.isEmpty())
            continue;
        if (byPath->contains(entry.path))
            return failure(Error::DuplicateEntry, QStringLiteral("entry \"%1\" appears twice").arg(entry.path));
        byPath->insert(entry.path, entries->size());
        zip_stat_t stat;
        if (zip_stat_index(archive, i, 0, &stat) != 0)
            return failure(Error::ReadFailed, QString::fromUtf8(zip_strerror(archive)));
        entry.size = entry.folder ? 0 : static_cast<qint64>(stat.size);
        entry.packedSize = static_cast<qint64>(stat.comp_size);
        if (entry.size > ZipTool::kMaxEntrySize)
            return failure(Error::EntryTooLarge, QStringLiteral("entry \"%1\" is larger than %2 bytes")
                                                     .arg(entry.path).arg(ZipTool::kMaxEntrySize));
        total += entry.size;
        packedTotal += entry.packedSize;
        entries->append(entry);
    }
    if (total > ZipTool::kMaxTotalSize)
        return failure(Error::TotalTooLarge,
                       QStringLiteral("package unpacks to more than %1 bytes").arg(ZipTool::kMaxTotalSize));
    return checkRatios(*entries, total, packedTotal);
}

// Entries up to this size are read from the archive into memory, under the
// plan's lock, and written to disk without it, so several threads write at
// once; larger ones are copied under the lock.
const qint64 kBufferedEntry = 1024 * 1024;

bool writeAll(int fd, const char* bytes, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t put = ::write(fd, bytes + done, static_cast<size_t>(size - done));
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

// Hands the entry's data, as read from the archive, to put; fails when put
// does (the entry cannot be written).
Result copyData(zip_t* archive, const PlannedEntry& entry, const std::function<bool(const char*, qint64)>& put)
{
    ZipFile file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return failure(Error::ReadFailed, QStringLiteral("entry \"%1\": %2").arg(entry.path, zip_strerror(archive)));
    char buffer[64 * 1024];
    qint64 written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            return failure(Error::ReadFailed, QStringLiteral("entry \"%1\": %2")
                                                  .arg(entry.path, zip_file_strerror(file.get())));
        if (got == 0)
            return Result();
        written += got;
        if (written > entry.size)
            return failure(Error::EntryTooLarge, QStringLiteral("entry \"%1\" is larger than it says").arg(entry.path));
        if (!put(buffer, got))
            return failure(Error::WriteFailed, QStringLiteral("cannot write \"%1\"").arg(entry.path));
    }
}

// Creates the entry: a folder, or a file (and the folders above it) opened
// for writing into fd.
Result createEntry(const PlannedEntry& entry, const QString& rootPath, FileDescriptor* fd)
{
    const QDir root(rootPath);
    const QString target = root.filePath(entry.path);
    const QString parent = entry.folder ? target : QFileInfo(target).path();
    if (!root.mkpath(parent))
        return failure(Error::WriteFailed, QStringLiteral("cannot create the folder of \"%1\"").arg(entry.path));
    if (entry.folder)
        return Result();
    fd->reset(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd->get() < 0)
        return failure(Error::WriteFailed, QStringLiteral("cannot create \"%1\"").arg(entry.path));
    return Result();
}

} // namespace

struct PackageUnpacker::Plan
{
    enum class State { Pending, Writing, Written };

    ZipArchive archive;
    QString root;
    QList<PlannedEntry> entries;
    QHash<QString, int> byPath;
    std::vector<State> states;
    int next = 0;
    Result result;
    mutable std::mutex lock;
    std::condition_variable written;

    // Writes the entry unless it is written already; when another thread is
    // writing it, waits until it has. held holds the lock on entry and on
    // return; a small file is written to disk without it.
    void write(int at, std::unique_lock<std::mutex>& held)
    {
        const size_t index = static_cast<size_t>(at);
        if (states[index] == State::Writing)
            written.wait(held, [&] { return states[index] == State::Written; });
        if (states[index] == State::Written || !result.ok())
            return;
        states[index] = State::Writing;
        const PlannedEntry& entry = entries.at(at);
        Result outcome;
        FileDescriptor fd(-1);
        if (entry.folder || entry.size > kBufferedEntry) {
            outcome = createEntry(entry, root, &fd);
            if (outcome.ok() && !entry.folder)
                outcome = copyData(archive.get(), entry, [&fd](const char* bytes, qint64 size) {
                    return writeAll(fd.get(), bytes, size);
                });
        } else {
            QByteArray data;
            data.reserve(static_cast<int>(entry.size));
            outcome = copyData(archive.get(), entry, [&data](const char* bytes, qint64 size) {
                data.append(bytes, static_cast<int>(size));
                return true;
            });
            held.unlock();
            if (outcome.ok())
                outcome = createEntry(entry, root, &fd);
            if (outcome.ok() && !writeAll(fd.get(), data.constData(), data.size()))
                outcome = failure(Error::WriteFailed, QStringLiteral("cannot write \"%1\"").arg(entry.path));
            held.lock();
        }
        states[index] = State::Written;
        if (!outcome.ok() && result.ok())
            result = outcome;
        written.notify_all();
    }
};

PackageUnpacker::PackageUnpacker(const QString& packagePath, const QString& folder)
    : m_plan(std::make_unique<Plan>())
{
    Plan& plan = *m_plan;
    QList<QByteArray> names;
    QString message;
    // The directory is read (and its size bounded) before libzip reads it.
    if (!ZipCentralDirectory::readNames(packagePath, &names, &message)) {
        plan.result = failure(Error::CannotOpen, QStringLiteral("%1: %2").arg(packagePath, message));
        return;
    }
    // libzip reads the directory while the raw names are checked.
    std::future<OpenedArchive> opening = std::async(std::launch::async, [path = QFile::encodeName(packagePath)] {
        OpenedArchive opened;
        opened.archive = zip_open(path.constData(), ZIP_RDONLY, &opened.code);
        return opened;
    });
    const QVector<NamedEntry> named = checkNames(names);
    const OpenedArchive opened = opening.get();
    plan.archive.reset(opened.archive);
    const int code = opened.code;
    if (!plan.archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        plan.result = failure(Error::CannotOpen, QStringLiteral("%1: %2").arg(packagePath, message));
        return;
    }
    plan.result = checkEntries(plan.archive.get(), names.size(), named, &plan.entries, &plan.byPath);
    if (!plan.result.ok())
        return;
    if (!makePrivateFolder(folder)) {
        plan.result = failure(Error::WriteFailed, QStringLiteral("cannot create %1").arg(folder));
        return;
    }
    plan.root = QDir(folder).path();
    plan.states.assign(static_cast<size_t>(plan.entries.size()), Plan::State::Pending);
    for (const PlannedEntry& entry : qAsConst(plan.entries)) {
        if (!entry.folder)
            plan.result.entries.append(entry.path);
    }
}

PackageUnpacker::~PackageUnpacker() = default;

ZipTool::Result PackageUnpacker::result() const
{
    std::lock_guard<std::mutex> locker(m_plan->lock);
    return m_plan->result;
}

void PackageUnpacker::unpackFile(const QString& path)
{
    std::unique_lock<std::mutex> locker(m_plan->lock);
    const auto found = m_plan->byPath.constFind(path);
    if (found != m_plan->byPath.constEnd() && !m_plan->entries.at(found.value()).folder)
        m_plan->write(found.value(), locker);
}

ZipTool::Result PackageUnpacker::unpackRest(const std::atomic_bool& stop)
{
    for (;;) {
        std::unique_lock<std::mutex> locker(m_plan->lock);
        if (stop || !m_plan->result.ok() || m_plan->next >= m_plan->entries.size())
            return m_plan->result;
        m_plan->write(m_plan->next++, locker);
    }
}

bool PackageUnpacker::makePrivateFolder(const QString& folder)
{
    const QDir dir(folder);
    return (dir.exists() || QDir().mkdir(folder)) && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ZipTool::Result PackageUnpacker::unpack(const QString& packagePath, const QString& folder)
{
    PackageUnpacker unpacker(packagePath, folder);
    const std::atomic_bool never{false};
    return unpacker.unpackRest(never);
}
