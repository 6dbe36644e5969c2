#include "TempFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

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

class Folder
{
public:
    Folder()
    {
        m_path = inheritedFolder();
        if (!m_path.isEmpty())
            return;
        m_owned = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/NimbraTool-XXXXXX");
        if (!m_owned->isValid()) {
            qWarning() << "TempFolder::path" << "cannot create the private temporary folder" << m_owned->errorString();
            return;
        }
        m_path = m_owned->path();
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(kEnvName, QByteArray::number(static_cast<qint64>(getpid())) + ':' + QFile::encodeName(m_path));
    }

    const QString& path() const { return m_path; }

private:
    std::unique_ptr<QTemporaryDir> m_owned;
    QString m_path;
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
