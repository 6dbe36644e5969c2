/*
 * Builds, on the first call to instance(), one object holding a map from small integer keys to
 * folder strings. value() returns the raw string. path() cleans it and makes sure the folder
 * exists; key 3 goes through UserFolders::ensurePrivate instead of a plain mkpath. updateFolder()
 * builds its folder on top of path(3).
 */
#include "RdAppPaths.h"

#include "UserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const int kPrivateCacheKey = 3;
}

RdAppPaths* RdAppPaths::instance()
{
    static RdAppPaths paths;
    return &paths;
}

RdAppPaths::RdAppPaths()
{
    init();
}

void RdAppPaths::init()
{
    const QString appName = QCoreApplication::applicationName();
    // The trailing "/" lets keys 1 and 2 append a name directly, giving for example data location
    // + "/profiles".
    m_paths[0] = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/";
    m_paths[1] = m_paths[0] + "profiles";
    m_paths[2] = m_paths[0] + "cache";
    // Downloaded installers are kept here: a per-user folder only the user
    // can write, never a fixed name in the shared temporary folder.
    m_paths[kPrivateCacheKey] = TCommon::UserFolders::cacheHome() + "/" + appName;
    m_paths[4] = QDir::homePath() + "/" + appName;
    m_paths[5] = QCoreApplication::applicationDirPath();
    m_paths[6] = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    m_paths[7] = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" + appName;
}

QString RdAppPaths::value(int key, const QString& defaultValue) const
{
    return m_paths.value(key, defaultValue);
}

QString RdAppPaths::path(int key) const
{
    const QString folder = QDir::cleanPath(value(key));
    // value() gives "" for an unknown key, and cleanPath keeps it "", so both checks end in an
    // empty result.
    if (!m_paths.contains(key) || folder.isEmpty())
        return QString();
    if (key == kPrivateCacheKey)
        return TCommon::UserFolders::ensurePrivate(folder);
    // The result of mkpath is not checked, so the folder returned may not exist.
    QDir().mkpath(folder);
    return folder;
}

QString RdAppPaths::updateFolder() const
{
    const QString base = path(kPrivateCacheKey);
    if (base.isEmpty())
        return QString();
    const QString folder = base + "/app";
    // mkdir also fails when the folder already exists, so isDir, not mkdir's result, decides the
    // answer.
    QDir().mkdir(folder);
    return QFileInfo(folder).isDir() ? folder : QString();
}
