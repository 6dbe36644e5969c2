#include "PackageUnpacker.h"

#include "FileDescriptor.h"
#include "ZipCentralDirectory.h"
#include "ZipHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Error = ZipTool::Error;
using Result = ZipTool::Result;

// One entry of a package that passed every check, ready to be written. Its
// path is held as UTF-8 in the directory's bytes or in the plan's own.
struct PlannedEntry
{
    zip_uint64_t index = 0;
    const char* path = nullptr;
    int pathSize = 0;
    bool folder = false;
    qint64 size = 0;
    qint64 packedSize = 0;

    QString name() const { return QString::fromUtf8(path, pathSize); }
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

bool isPart(const char* part, int size)
{
    return size > 0 && !(size == 1 && part[0] == '.') && !(size == 2 && part[0] == '.' && part[1] == '.');
}

// True when the raw name is ASCII without backslashes, neither absolute nor
// starting with a drive, and, less a folder's final "/", has no empty, "."
// or ".." part: then its bytes are its path, as most names are.
bool isPlain(const char* name, int size)
{
    if (size == 0 || name[0] == '/' || (size >= 2 && name[1] == ':'))
        return false;
    const int body = name[size - 1] == '/' ? size - 1 : size;
    int start = 0;
    for (int i = 0; i < size; ++i) {
        const uchar c = static_cast<uchar>(name[i]);
        if (c >= 0x80 || c == '\\')
            return false;
        if (i < body && c != '/')
            continue;
        if (!isPart(name + start, i - start))
            return false;
        start = i + 1;
    }
    return body < size || isPart(name + start, size - start);
}

// Any other name: decoded, backslashes taken as slashes, refused when it
// is absolute or leaves the folder, "." and empty parts dropped; a folder's
// name ends with a slash.
Result normalise(const QByteArray& raw, QString* path, bool* folder)
{
    QString name = decodeName(raw);
    name.replace('\\', '/');
    *folder = name.endsWith('/');
    if (name.startsWith('/') || startsWithDrive(name))
        return failure(Error::AbsolutePath, QStringLiteral("entry \"%1\" has an absolute path").arg(name));
    QStringList parts;
    for (const QString& part : name.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return failure(Error::ParentFolder, QStringLiteral("entry \"%1\" leaves the folder").arg(name));
        if (part != QLatin1String("."))
            parts.append(part);
    }
    *path = parts.join('/');
    return Result();
}

bool expandsTooMuch(qint64 size, qint64 packedSize)
{
    return size > ZipTool::kRatioFloor && size / ZipTool::kMaxRatio > packedSize;
}

qint64 ratio(qint64 size, qint64 packedSize)
{
    return size / qMax<qint64>(packedSize, 1);
}

Result checkRatios(const std::vector<PlannedEntry>& entries, qint64 total, qint64 packedTotal)
{
    for (const PlannedEntry& entry : entries) {
        if (expandsTooMuch(entry.size, entry.packedSize))
            return failure(Error::RatioTooHigh, QStringLiteral("entry \"%1\" expands %2 times")
                                                    .arg(entry.name()).arg(ratio(entry.size, entry.packedSize)));
    }
    if (expandsTooMuch(total, packedTotal))
        return failure(Error::RatioTooHigh,
                       QStringLiteral("package expands %1 times").arg(ratio(total, packedTotal)));
    return Result();
}

// The planned entries by path, in one table of open addressing: no
// allocation per entry.
class PathIndex
{
public:
    void reserve(size_t count)
    {
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        m_slots.assign(size, -1);
    }

    // Adds the entry at place unless one of its path is there already.
    bool insert(const std::vector<PlannedEntry>& entries, int place)
    {
        const PlannedEntry& entry = entries.at(static_cast<size_t>(place));
        int& slot = find(entries, entry.path, entry.pathSize);
        if (slot >= 0)
            return false;
        slot = place;
        return true;
    }

    // The place of the entry with that UTF-8 path, or -1.
    int at(const std::vector<PlannedEntry>& entries, const QByteArray& path) const
    {
        return m_slots.empty() ? -1 : const_cast<PathIndex*>(this)->find(entries, path.constData(), path.size());
    }

private:
    int& find(const std::vector<PlannedEntry>& entries, const char* path, int size)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = qHashBits(path, static_cast<size_t>(size)) & mask;; i = (i + 1) & mask) {
            int& slot = m_slots[i];
            if (slot < 0)
                return slot;
            const PlannedEntry& known = entries.at(static_cast<size_t>(slot));
            if (known.pathSize == size && std::memcmp(known.path, path, static_cast<size_t>(size)) == 0)
                return slot;
        }
    }

    std::vector<int> m_slots;
};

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
    const QString path = entry.name();
    ZipFile file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return failure(Error::ReadFailed, QStringLiteral("entry \"%1\": %2").arg(path, zip_strerror(archive)));
    char buffer[64 * 1024];
    qint64 written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            return failure(Error::ReadFailed, QStringLiteral("entry \"%1\": %2")
                                                  .arg(path, zip_file_strerror(file.get())));
        if (got == 0)
            return Result();
        written += got;
        if (written > entry.size)
            return failure(Error::EntryTooLarge, QStringLiteral("entry \"%1\" is larger than it says").arg(path));
        if (!put(buffer, got))
            return failure(Error::WriteFailed, QStringLiteral("cannot write \"%1\"").arg(path));
    }
}

// Creates the entry: a folder, or a file (and the folders above it) opened
// for writing into fd.
Result createEntry(const PlannedEntry& entry, const QString& rootPath, FileDescriptor* fd)
{
    const QDir root(rootPath);
    const QString path = entry.name();
    const QString target = root.filePath(path);
    const QString parent = entry.folder ? target : QFileInfo(target).path();
    if (!root.mkpath(parent))
        return failure(Error::WriteFailed, QStringLiteral("cannot create the folder of \"%1\"").arg(path));
    if (entry.folder)
        return Result();
    fd->reset(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd->get() < 0)
        return failure(Error::WriteFailed, QStringLiteral("cannot create \"%1\"").arg(path));
    return Result();
}

} // namespace

struct PackageUnpacker::Plan
{
    enum class State { Pending, Writing, Written };

    ZipArchive archive;
    // Where the entries go; nothing is written before it is set.
    bool placed = false;
    QString root;
    // What the entries' paths point into.
    QByteArray directory;
    std::vector<QByteArray> otherPaths;
    std::vector<PlannedEntry> entries;
    PathIndex byPath;
    std::vector<State> states;
    size_t next = 0;
    Result result;
    mutable std::mutex lock;
    std::condition_variable written;

    // Checks every record in directory order and plans the entries.
    Result check(const ZipCentralDirectory& read);
    Result plan(const ZipCentralDirectory& read, size_t index);
    // The file entries' names into result.
    void listEntries(Result* result) const
    {
        result->entries.reserve(static_cast<int>(entries.size()));
        for (const PlannedEntry& entry : entries) {
            if (!entry.folder)
                result->entries.append(entry.name());
        }
        if (!result->entries.isEmpty())
            result->parts = std::make_shared<const PackageEntries>(result->entries);
    }

    // Writes the entry unless it is written already; when another thread is
    // writing it, waits until it has. held holds the lock on entry and on
    // return; a small file is written to disk without it.
    void write(size_t at, std::unique_lock<std::mutex>& held)
    {
        if (states[at] == State::Writing)
            written.wait(held, [&] { return states[at] == State::Written; });
        if (!placed || states[at] == State::Written || !result.ok())
            return;
        states[at] = State::Writing;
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
                outcome = failure(Error::WriteFailed, QStringLiteral("cannot write \"%1\"").arg(entry.name()));
            held.lock();
        }
        states[at] = State::Written;
        if (!outcome.ok() && result.ok())
            result = outcome;
        written.notify_all();
    }
};

Result PackageUnpacker::Plan::check(const ZipCentralDirectory& read)
{
    const std::vector<ZipCentralDirectory::Record>& records = read.records();
    if (records.size() > static_cast<size_t>(ZipTool::kMaxEntries))
        return failure(Error::TooManyEntries, QStringLiteral("package has more than %1 entries").arg(ZipTool::kMaxEntries));
    entries.reserve(records.size());
    byPath.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Result planned = plan(read, i);
        if (!planned.ok())
            return planned;
    }
    qint64 total = 0;
    qint64 packedTotal = 0;
    for (const PlannedEntry& entry : entries) {
        total += entry.size;
        packedTotal += entry.packedSize;
    }
    if (total > ZipTool::kMaxTotalSize)
        return failure(Error::TotalTooLarge,
                       QStringLiteral("package unpacks to more than %1 bytes").arg(ZipTool::kMaxTotalSize));
    return checkRatios(entries, total, packedTotal);
}

// Plans the record at index: its name confined, no link, no path twice, its
// size within bounds. A name entirely of "." and "/" plans nothing.
Result PackageUnpacker::Plan::plan(const ZipCentralDirectory& read, size_t index)
{
    const ZipCentralDirectory::Record& record = read.records().at(index);
    const char* name = read.name(record);
    if (std::memchr(name, 0, static_cast<size_t>(record.nameSize)))
        return failure(Error::NulInName, QStringLiteral("entry name contains a NUL byte"));
    PlannedEntry entry;
    entry.index = index;
    entry.folder = record.nameSize > 0 && name[record.nameSize - 1] == '/';
    if (isPlain(name, record.nameSize)) {
        entry.path = name;
        entry.pathSize = entry.folder ? record.nameSize - 1 : record.nameSize;
    } else {
        QString path;
        const Result named = normalise(QByteArray(name, record.nameSize), &path, &entry.folder);
        if (!named.ok())
            return named;
        otherPaths.push_back(path.toUtf8());
        entry.path = otherPaths.back().constData();
        entry.pathSize = otherPaths.back().size();
    }
    if (record.special)
        return failure(Error::SpecialFile, QStringLiteral("entry \"%1\" is a link or special file").arg(entry.name()));
    if (entry.pathSize == 0)
        return Result();
    entry.size = entry.folder ? 0 : static_cast<qint64>(qMin<quint64>(record.size, ZipTool::kMaxEntrySize + 1));
    entry.packedSize = static_cast<qint64>(qMin<quint64>(record.packedSize, ZipTool::kMaxTotalSize));
    entries.push_back(entry);
    if (!byPath.insert(entries, static_cast<int>(entries.size() - 1)))
        return failure(Error::DuplicateEntry, QStringLiteral("entry \"%1\" appears twice").arg(entry.name()));
    if (entry.size > ZipTool::kMaxEntrySize)
        return failure(Error::EntryTooLarge, QStringLiteral("entry \"%1\" is larger than %2 bytes")
                                                 .arg(entry.name()).arg(ZipTool::kMaxEntrySize));
    return Result();
}

PackageUnpacker::PackageUnpacker(const QString& packagePath, const QString& folder)
    : PackageUnpacker(packagePath)
{
    unpackInto(folder);
}

PackageUnpacker::PackageUnpacker(const QString& packagePath)
    : m_plan(std::make_unique<Plan>())
{
    Plan& plan = *m_plan;
    ZipCentralDirectory read(packagePath);
    QString message;
    // The directory's size and count are bounded before libzip reads it;
    // libzip then reads it while the records are checked here.
    if (!read.locate(&message)) {
        plan.result = failure(Error::CannotOpen, QStringLiteral("%1: %2").arg(packagePath, message));
        return;
    }
    if (read.declaredCount() > static_cast<quint64>(ZipTool::kMaxEntries)) {
        plan.result =
            failure(Error::TooManyEntries, QStringLiteral("package has more than %1 entries").arg(ZipTool::kMaxEntries));
        return;
    }
    std::future<OpenedArchive> opening = std::async(std::launch::async, [path = QFile::encodeName(packagePath)] {
        OpenedArchive opened;
        opened.archive = zip_open(path.constData(), ZIP_RDONLY, &opened.code);
        return opened;
    });
    Result checked;
    if (read.read(&message)) {
        // The planned paths point into these bytes, shared with the read.
        plan.directory = read.bytes();
        checked = plan.check(read);
    } else {
        checked = failure(Error::CannotOpen, QStringLiteral("%1: %2").arg(packagePath, message));
    }
    // The entry list is made while libzip still reads.
    if (checked.ok())
        plan.listEntries(&checked);
    const OpenedArchive opened = opening.get();
    plan.archive.reset(opened.archive);
    // When both fail to read the directory, this read's reason is the clearer.
    if (!plan.archive && checked.error != Error::CannotOpen) {
        zip_error_t error;
        zip_error_init_with_code(&error, opened.code);
        message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        checked = failure(Error::CannotOpen, QStringLiteral("%1: %2").arg(packagePath, message));
    }
    plan.result = checked;
    if (!plan.result.ok())
        return;
    if (zip_get_num_entries(plan.archive.get(), 0) != static_cast<zip_int64_t>(read.records().size()))
        plan.result = failure(Error::ReadFailed, QStringLiteral("central directory and archive disagree"));
}

void PackageUnpacker::unpackInto(const QString& folder)
{
    std::lock_guard<std::mutex> locker(m_plan->lock);
    if (!m_plan->result.ok() || m_plan->placed)
        return;
    if (!makePrivateFolder(folder)) {
        m_plan->result = failure(Error::WriteFailed, QStringLiteral("cannot create %1").arg(folder));
        return;
    }
    m_plan->root = QDir(folder).path();
    m_plan->states.assign(m_plan->entries.size(), Plan::State::Pending);
    m_plan->placed = true;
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
    const int found = m_plan->byPath.at(m_plan->entries, path.toUtf8());
    if (found >= 0 && !m_plan->entries.at(static_cast<size_t>(found)).folder)
        m_plan->write(static_cast<size_t>(found), locker);
}

ZipTool::Result PackageUnpacker::unpackRest(const std::atomic_bool& stop)
{
    for (;;) {
        std::unique_lock<std::mutex> locker(m_plan->lock);
        if (stop || !m_plan->placed || !m_plan->result.ok() || m_plan->next >= m_plan->entries.size())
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
