/*
 * Resolves per-user base folders from XDG variables and creates private folders.
 */
#include "UserFolders.h"

#include <QDir>
#include <QFile>

namespace TCommon {

namespace {

QString fromEnvironment(const char* name, const char* fallbackBelowHome)
{
    const QString value = QFile::decodeName(qgetenv(name));
    // Only a non-empty absolute value counts; a relative one such as XDG_CONFIG_HOME=cfg falls
    // back to $HOME/.config.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + '/' + fallbackBelowHome;
}

} // namespace

QString UserFolders::configHome()
{
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}

QString UserFolders::cacheHome()
{
    return fromEnvironment("XDG_CACHE_HOME", ".cache");
}

QString UserFolders::ensurePrivate(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return QString();
    // The mode is set to 0700 on every call, including for a folder that already existed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace TCommon
