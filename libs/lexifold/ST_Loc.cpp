#include "ST_Loc.h"

#include "PackageEntries.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

// The candidate paths (below root) that are package entries: exactly
// named first, else the one named so ignoring case. Empty when none is.
QString partEntry(const QString& root, const QStringList& candidates, const PackageEntries& parts)
{
    const int prefix = root.size() + 1;
    for (const QString& path : candidates) {
        if (!path.isEmpty() && parts.contains(path.mid(prefix)))
            return path;
    }
    for (const QString& path : candidates) {
        const QString entry = path.isEmpty() ? QString() : parts.findIgnoringCase(path.mid(prefix));
        if (!entry.isEmpty()) {
            qWarning() << "ST_Loc::resolve" << "no part" << path.mid(prefix) << "; taking" << entry;
            return confined(root, root + '/' + entry);
        }
    }
    return QString();
}

} // namespace

ST_Loc ST_Loc::resolve(const QString& root, const QString& baseFile, const QString& loc, const PackageEntries* parts)
{
    return resolveIn(root, QFileInfo(baseFile).absolutePath(), loc, parts);
}

ST_Loc ST_Loc::resolveIn(const QString& root, const QString& baseFolder, const QString& loc,
                         const PackageEntries* parts)
{
    ST_Loc result;
    result.m_loc = loc;
    QString text = loc.trimmed();
    text.replace('\\', '/');
    if (text.isEmpty() || text.contains(QChar(0)))
        return result;
    const QString cleanRoot = QDir::cleanPath(root);
    QStringList candidates;
    if (text.startsWith('/')) {
        result.m_path = confined(cleanRoot, cleanRoot + text);
        candidates = QStringList{result.m_path};
    } else {
        result.m_path = confined(cleanRoot, baseFolder + '/' + text);
        const QString fromRoot = confined(cleanRoot, cleanRoot + '/' + text);
        candidates = QStringList{result.m_path, fromRoot};
        if (!QFileInfo::exists(result.m_path) && QFileInfo::exists(fromRoot))
            result.m_path = fromRoot;
    }
    const QString entry = parts ? partEntry(cleanRoot, candidates, *parts) : QString();
    if (!entry.isEmpty())
        result.m_path = entry;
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
