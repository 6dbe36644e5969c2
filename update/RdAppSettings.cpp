/*
 * Locates the settings file and reads server base addresses from it, returning only http or https
 * URLs so callers can treat an empty result as not configured.
 */
#include "RdAppSettings.h"

#include "TLHttpDownLoad.h"
#include "UserFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

QString RdAppSettings::filePath()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString beside = appDir + "/setting.ini";
    if (QFileInfo(appDir).isWritable())
        return beside;
    const QString folder = TCommon::UserFolders::ensurePrivate(TCommon::UserFolders::configHome() + "/Lumvard");
    if (folder.isEmpty())
        return beside;
    const QString own = folder + "/setting.ini";
    // The shipped file is copied only when the per-user copy is missing, so edits already made to
    // the user's copy are kept.
    if (!QFile::exists(own) && QFile::exists(beside))
        QFile::copy(beside, own);
    return own;
}

QUrl RdAppSettings::serverUrl(const QString& key, const QString& path)
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    QString base = settings.value(key).toString().trimmed();
    while (base.endsWith('/'))
        base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    return TLHttpDownLoad::isWebUrl(url) ? url : QUrl();
}
