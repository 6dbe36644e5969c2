/*
 * Creates a temporary file beside a target, named after it, this host and this process, and locked
 * with flock; the destructor unlinks it unless keep was called. removeStale uses that naming to
 * find files of killed saves. It matches names for this host, checks the pid, and removes a file
 * only when it can take its lock, so a save that is still running keeps its file.
 */
#include "PackageTempFile.h"

#include "FileDescriptor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString hostName()
{
    return QSysInfo::machineHostName();
}

bool processGone(qint64 pid)
{
    // Signal 0 only probes whether the process exists; ESRCH means it does not, while EPERM (it
    // exists under another user) counts as still running.
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the regular file at path when nobody holds its lock.
void removeUnlocked(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW refuses a link at path, and O_NONBLOCK stops the open from blocking on a FIFO;
    // the S_ISREG test then skips anything that is not a regular file.
    const FileDescriptor fd(open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    qDebug() << "PackageTempFile::removeStale" << path;
    unlink(native.constData());
}

// Creates the file beside target, named from the start (no unnamed file
// linked in later), so a killed save leaves a file the next one recognises.
int createNamed(const QString& target, QString* path)
{
    const QFileInfo info(target);
    QByteArray name = QFile::encodeName(QStringLiteral("%1/.%2.%3-%4.XXXXXX")
                                            .arg(info.absolutePath(), info.fileName(), hostName())
                                            .arg(static_cast<qint64>(getpid())));
    // mkostemp replaces the six X characters to make a new name and creates the file exclusively,
    // so two saves never share a file.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        *path = QFile::decodeName(name);
    return fd;
}

} // namespace

PackageTempFile::PackageTempFile(const QString& target)
    : m_fd(createNamed(target, &m_path))
{
    // When the lock fails, the file still exists and m_path is set, so isReady is false and the
    // destructor still unlinks the file.
    m_locked = m_fd.get() >= 0 && flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0;
}

PackageTempFile::~PackageTempFile()
{
    if (!m_path.isEmpty() && !m_kept)
        unlink(QFile::encodeName(m_path).constData());
}

void PackageTempFile::removeStale(const QString& folder)
{
    // For a name like ".a.ofd.myhost-1234.Ab3xYz", group 1 captures the pid 1234.
    const QRegularExpression pattern(QStringLiteral("^\\..+\\.%1-(\\d+)\\.[A-Za-z0-9]{6}$")
                                         .arg(QRegularExpression::escape(hostName())));
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch() && processGone(match.captured(1).toLongLong()))
            removeUnlocked(dir.filePath(name));
    }
}
