#include "TempFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TCommon {

namespace {

// The program and the seal library each carry a copy of this code. The first
// copy to run creates the folder and records "pid:path" in the process
// environment; the other copy finds it there, so the process has one folder.
// A child process inherits the variable but not the pid, and makes its own.
const char* const kEnvName = "NIMBRA_PRIVATE_TMP";

bool isOwnPrivateFolder(const QString& path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (lstat(native.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

QString inheritedFolder()
{
    const QByteArray value = qgetenv(kEnvName);
    const int colon = value.indexOf(':');
    if (colon <= 0 || value.left(colon).toLongLong() != static_cast<qint64>(getpid()))
        return QString();
    const QString path = QFile::decodeName(value.mid(colon + 1));
    return isOwnPrivateFolder(path) ? path : QString();
}

// Folder names carry the owner's pid ("NimbraTool-<pid>-XXXXXX"), and the
// owner holds a lock on the ".lock" file inside for its whole life, so a later
// start can tell the folders of dead processes from those of live ones.
const char* const kFolderPrefix = "NimbraTool-";
const char* const kLockName = ".lock";

// True when nobody holds the folder's lock: the owner has ended. A folder
// whose lock file is not there yet belongs to its pid while that is alive.
bool ownerEnded(const QString& folderPath, const QString& name)
{
    const QByteArray lockPath = QFile::encodeName(folderPath + '/' + kLockName);
    const int fd = open(lockPath.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }
    bool isNumber = false;
    const qint64 pid = name.mid(int(strlen(kFolderPrefix))).section('-', 0, 0).toLongLong(&isNumber);
    return isNumber && pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Renames the private folders that processes of this user left behind
// when they were killed or crashed to fresh names of this process
// ("NimbraTool-<pid>-leftover-XXXXXX"): their lock is free, so a later
// start takes them for leftovers too should this process end before they
// are deleted. Returns the new names.
QStringList setLeftoversAside()
{
    const QDir tmp(QDir::tempPath());
    const QStringList names =
        tmp.entryList({QString(kFolderPrefix) + '*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    QStringList aside;
    for (const QString& name : names) {
        const QString path = tmp.filePath(name);
        if (!isOwnPrivateFolder(path) || !ownerEnded(path, name))
            continue;
        // rename replaces the fresh folder, which is empty.
        QByteArray target = QFile::encodeName(tmp.filePath(kFolderPrefix + QString::number(qint64(getpid()))
                                                           + "-leftover-XXXXXX"));
        if (!mkdtemp(target.data()))
            continue;
        if (rename(QFile::encodeName(path).constData(), target.constData()) != 0) {
            rmdir(target.constData());
            continue;
        }
        qDebug() << "TempFolder::setLeftoversAside" << path << "as" << target;
        aside << QFile::decodeName(target);
    }
    return aside;
}

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

class Folder
{
public:
    Folder()
    {
        m_path = inheritedFolder();
        if (!m_path.isEmpty())
            return;
        m_leftovers = setLeftoversAside();
        // mkdtemp creates the folder with mode 0700 from the start.
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + '/' + kFolderPrefix
                                               + QString::number(static_cast<qint64>(getpid())) + "-XXXXXX");
        if (!mkdtemp(pattern.data())) {
            qWarning() << "TempFolder::path" << "cannot create the private temporary folder" << strerror(errno);
            return;
        }
        m_path = QFile::decodeName(pattern);
        m_owned = true;
        m_lock = takeLock(pattern);
        qputenv(kEnvName, QByteArray::number(static_cast<qint64>(getpid())) + ':' + pattern);
    }

    ~Folder()
    {
        if (m_owned)
            QDir(m_path).removeRecursively();
        if (m_lock >= 0)
            close(m_lock);
    }

    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const QString& path() const { return m_path; }
    QStringList takeLeftovers()
    {
        const std::lock_guard<std::mutex> guard(m_leftoversLock);
        return std::exchange(m_leftovers, QStringList());
    }

private:
    // The lock is taken under a scratch name and then renamed, so the lock
    // file is never seen unlocked while its owner lives.
    static int takeLock(const QByteArray& folderPath)
    {
        const QByteArray scratch = folderPath + "/.lock-new";
        const int fd = open(scratch.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || rename(scratch.constData(), (folderPath + '/' + kLockName).constData()) != 0) {
            close(fd);
            unlink(scratch.constData());
            return -1;
        }
        return fd;
    }

    QString m_path;
    bool m_owned = false;
    int m_lock = -1;
    std::mutex m_leftoversLock;
    QStringList m_leftovers;
};

Folder& folder()
{
    static Folder instance;
    return instance;
}

} // namespace

QString TempFolder::path()
{
    return folder().path();
}

QString TempFolder::createFile(const QString& nameTemplate)
{
    const QString base = path();
    if (base.isEmpty() || nameTemplate.contains('/'))
        return QString();
    QTemporaryFile file(base + '/' + nameTemplate);
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

QString TempFolder::createFolder(const QString& prefix)
{
    const QString base = path();
    if (base.isEmpty() || prefix.contains('/'))
        return QString();
    QByteArray pattern = QFile::encodeName(base + '/' + prefix + "XXXXXX");
    if (!mkdtemp(pattern.data()))
        return QString();
    return QFile::decodeName(pattern);
}

void TempFolder::removeTree(const char* path)
{
    nftw(path, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

QStringList TempFolder::takeLeftovers()
{
    return folder().takeLeftovers();
}

bool TempFolder::contains(const QString& path)
{
    const QString base = QFileInfo(TempFolder::path()).canonicalFilePath();
    if (base.isEmpty() || path.isEmpty())
        return false;
    // An existing path is judged by where its links lead.
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    return resolved.startsWith(base + '/');
}

} // namespace TCommon
