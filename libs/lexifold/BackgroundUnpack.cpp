/*
 * Checks a package ahead of time and then unpacks it into a folder in stages. prepare starts a
 * PackageUnpacker on another thread and keeps its future with a FileStamp of the package. open
 * takes that future through checked when the path and stamp still match, else builds the unpacker
 * itself. Successful opens are kept by folder as weak pointers, so fetch, waitFor and startFor can
 * reach an unpack from a path.
 */
#include "BackgroundUnpack.h"

#include <QDebug>
#include <QFile>
#include <QHash>

#include <future>

#include <sys/stat.h>

namespace {

// What tells a file apart from itself changed or replaced.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    // -1 marks a stamp whose stat failed.
    off_t size = -1;
    timespec modified = {};

    static FileStamp of(const QString& path)
    {
        FileStamp stamp;
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return stamp;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
        return stamp;
    }

    bool operator==(const FileStamp& other) const
    {
        // Only the left side's size is tested, so a stamp from a prepare whose stat failed never
        // matches and checked makes a fresh unpacker.
        return size >= 0 && device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The check prepare started: the package, its file as it was, the check.
struct Prepared
{
    std::mutex lock;
    QString path;
    FileStamp stamp;
    std::future<std::unique_ptr<PackageUnpacker>> check;
};

Prepared& prepared()
{
    static Prepared instance;
    return instance;
}

struct Registry
{
    std::mutex lock;
    QHash<QString, std::weak_ptr<BackgroundUnpack>> byFolder;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

BackgroundUnpack::BackgroundUnpack(const QString& packagePath, const QString& folder)
    : m_folder(folder)
    , m_unpacker(checked(packagePath))
{
    m_unpacker->unpackInto(folder);
}

void BackgroundUnpack::prepare(const QString& packagePath)
{
    Prepared& next = prepared();
    std::lock_guard<std::mutex> locker(next.lock);
    next.path = packagePath;
    next.stamp = FileStamp::of(packagePath);
    // A check nobody took is waited for here.
    next.check = std::async(std::launch::async, [packagePath] { return std::make_unique<PackageUnpacker>(packagePath); });
}

// The prepared check of the package when its file is as it was then, else a
// check made now.
std::unique_ptr<PackageUnpacker> BackgroundUnpack::checked(const QString& packagePath)
{
    std::future<std::unique_ptr<PackageUnpacker>> check;
    {
        Prepared& next = prepared();
        std::lock_guard<std::mutex> locker(next.lock);
        if (next.check.valid() && next.path == packagePath) {
            // The future is taken even when the stamp no longer matches, so a stale check is never
            // handed to a later open; a check prepared for another path stays in place.
            check = std::move(next.check);
            if (!(next.stamp == FileStamp::of(packagePath)))
                check = {};
        }
    }
    if (check.valid())
        return check.get();
    return std::make_unique<PackageUnpacker>(packagePath);
}

std::shared_ptr<BackgroundUnpack> BackgroundUnpack::open(const QString& packagePath, const QString& folder)
{
    std::shared_ptr<BackgroundUnpack> unpack(new BackgroundUnpack(packagePath, folder));
    if (!unpack->result().ok())
        return unpack;
    Registry& known = registry();
    std::lock_guard<std::mutex> locker(known.lock);
    // insert replaces an earlier entry for the same folder; an unpack whose check failed is never
    // registered.
    known.byFolder.insert(folder, unpack);
    return unpack;
}

BackgroundUnpack::~BackgroundUnpack()
{
    {
        Registry& known = registry();
        std::lock_guard<std::mutex> locker(known.lock);
        const auto found = known.byFolder.constFind(m_folder);
        // Erased only when expired, so a newer unpack registered for the same folder after this
        // one stays known.
        if (found != known.byFolder.constEnd() && found.value().expired())
            known.byFolder.erase(found);
    }
    // run uses this object, so the thread is told to stop and joined before the members are
    // destroyed.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

ZipTool::Result BackgroundUnpack::result() const
{
    return m_unpacker->result();
}

void BackgroundUnpack::start()
{
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread([this] { run(); });
}

void BackgroundUnpack::run()
{
    const ZipTool::Result outcome = m_unpacker->unpackRest(m_stop);
    if (!outcome.ok())
        qWarning() << "BackgroundUnpack::run" << outcome.message;
    std::lock_guard<std::mutex> locker(m_lock);
    m_done = true;
    m_ended.notify_all();
}

ZipTool::Result BackgroundUnpack::wait()
{
    start();
    std::unique_lock<std::mutex> locker(m_lock);
    m_ended.wait(locker, [this] { return m_done; });
    // Returns the unpacker's result; run's own outcome is only logged.
    return m_unpacker->result();
}

std::shared_ptr<BackgroundUnpack> BackgroundUnpack::find(const QString& path, QString* relative)
{
    Registry& known = registry();
    std::lock_guard<std::mutex> locker(known.lock);
    for (auto it = known.byFolder.cbegin(); it != known.byFolder.cend(); ++it) {
        const QString& folder = it.key();
        // Matches at a separator only: with folder /tmp/a, path /tmp/a/Doc_0/Page.xml gives
        // relative Doc_0/Page.xml, while /tmp/ab matches nothing; which of two nested folders wins
        // is left to hash order.
        if (path == folder || path.startsWith(folder + QLatin1Char('/'))) {
            if (relative)
                *relative = path.mid(folder.size() + 1);
            // Null when the entry has expired, as while its unpack is being destroyed.
            return it.value().lock();
        }
    }
    return nullptr;
}

void BackgroundUnpack::fetch(const QString& file)
{
    QString relative;
    if (const std::shared_ptr<BackgroundUnpack> unpack = find(file, &relative))
        unpack->m_unpacker->unpackFile(relative);
}

ZipTool::Result BackgroundUnpack::waitFor(const QString& folder)
{
    const std::shared_ptr<BackgroundUnpack> unpack = find(folder, nullptr);
    // Only the exact folder counts, not a path inside it.
    return unpack && unpack->m_folder == folder ? unpack->wait() : ZipTool::Result();
}

void BackgroundUnpack::startFor(const QString& folder)
{
    const std::shared_ptr<BackgroundUnpack> unpack = find(folder, nullptr);
    if (unpack && unpack->m_folder == folder)
        unpack->start();
}
