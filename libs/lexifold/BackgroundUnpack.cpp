#include "BackgroundUnpack.h"

#include <QDebug>
#include <QHash>

namespace {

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
    , m_unpacker(packagePath, folder)
{
}

std::shared_ptr<BackgroundUnpack> BackgroundUnpack::open(const QString& packagePath, const QString& folder)
{
    std::shared_ptr<BackgroundUnpack> unpack(new BackgroundUnpack(packagePath, folder));
    if (!unpack->result().ok())
        return unpack;
    Registry& known = registry();
    std::lock_guard<std::mutex> locker(known.lock);
    known.byFolder.insert(folder, unpack);
    return unpack;
}

BackgroundUnpack::~BackgroundUnpack()
{
    {
        Registry& known = registry();
        std::lock_guard<std::mutex> locker(known.lock);
        const auto found = known.byFolder.constFind(m_folder);
        if (found != known.byFolder.constEnd() && found.value().expired())
            known.byFolder.erase(found);
    }
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

ZipTool::Result BackgroundUnpack::result() const
{
    return m_unpacker.result();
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
    const ZipTool::Result outcome = m_unpacker.unpackRest(m_stop);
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
    return m_unpacker.result();
}

std::shared_ptr<BackgroundUnpack> BackgroundUnpack::find(const QString& path, QString* relative)
{
    Registry& known = registry();
    std::lock_guard<std::mutex> locker(known.lock);
    for (auto it = known.byFolder.cbegin(); it != known.byFolder.cend(); ++it) {
        const QString& folder = it.key();
        if (path == folder || path.startsWith(folder + QLatin1Char('/'))) {
            if (relative)
                *relative = path.mid(folder.size() + 1);
            return it.value().lock();
        }
    }
    return nullptr;
}

void BackgroundUnpack::fetch(const QString& file)
{
    QString relative;
    if (const std::shared_ptr<BackgroundUnpack> unpack = find(file, &relative))
        unpack->m_unpacker.unpackFile(relative);
}

ZipTool::Result BackgroundUnpack::waitFor(const QString& folder)
{
    const std::shared_ptr<BackgroundUnpack> unpack = find(folder, nullptr);
    return unpack && unpack->m_folder == folder ? unpack->wait() : ZipTool::Result();
}

void BackgroundUnpack::startFor(const QString& folder)
{
    const std::shared_ptr<BackgroundUnpack> unpack = find(folder, nullptr);
    if (unpack && unpack->m_folder == folder)
        unpack->start();
}
