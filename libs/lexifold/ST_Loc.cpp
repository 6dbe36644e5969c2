#include "ST_Loc.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// The clean path of text below root, or empty when it leaves the root.
QString confined(const QString& root, const QString& text)
{
    const QString path = QDir::cleanPath(text);
    if (!path.startsWith(root + '/'))
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    // An existing file is judged by where links lead.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    return info.canonicalFilePath().startsWith(canonicalRoot + '/') ? path : QString();
}

} // namespace

ST_Loc ST_Loc::resolve(const QString& root, const QString& baseFile, const QString& loc)
{
    return resolveIn(root, QFileInfo(baseFile).absolutePath(), loc);
}

ST_Loc ST_Loc::resolveIn(const QString& root, const QString& baseFolder, const QString& loc)
{
    ST_Loc result;
    result.m_loc = loc;
    QString text = loc.trimmed();
    text.replace('\\', '/');
    if (text.isEmpty() || text.contains(QChar(0)))
        return result;
    const QString cleanRoot = QDir::cleanPath(root);
    if (text.startsWith('/')) {
        result.m_path = confined(cleanRoot, cleanRoot + text);
    } else {
        result.m_path = confined(cleanRoot, baseFolder + '/' + text);
        const QString fromRoot = confined(cleanRoot, cleanRoot + '/' + text);
        if (!QFileInfo::exists(result.m_path) && QFileInfo::exists(fromRoot))
            result.m_path = fromRoot;
    }
    if (result.m_path.isEmpty())
        qWarning() << "ST_Loc::resolve" << "location leaves the package:" << loc;
    return result;
}

QString ST_Loc::getLoc() const
{
    return m_loc;
}

QString ST_Loc::getPath() const
{
    return m_path;
}

bool ST_Loc::isNull() const
{
    return m_path.isEmpty();
}
