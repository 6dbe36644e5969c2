#include "ST_Loc.h"

#include "PackageEntries.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// The clean path of text when it lies below root by its name, else empty.
QString below(const QString& root, const QString& text)
{
    const QString path = QDir::cleanPath(text);
    const bool inside = path.size() > root.size() && path.at(root.size()) == QLatin1Char('/') && path.startsWith(root);
    return inside ? path : QString();
}

// The clean path of text below root, or empty when it leaves the root.
QString confined(const QString& root, const QString& text)
{
    const QString path = below(root, text);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    // An existing file is judged by where links lead.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    return info.canonicalFilePath().startsWith(canonicalRoot + '/') ? path : QString();
}

// Where text lies below root by its name: from the root when it begins with
// "/", else from the base folder (the first place), then from the root (the
// second). Empty where it leaves, and for a second place of a text from "/".
QString namedPath(const QString& root, const QString& baseFolder, const QString& text, bool second)
{
    if (text.startsWith('/'))
        return second ? QString() : below(root, root + text);
    return below(root, (second ? root : baseFolder) + '/' + text);
}

QStringList namedPaths(const QString& root, const QString& baseFolder, const QString& text)
{
    if (text.startsWith('/'))
        return {namedPath(root, baseFolder, text, false)};
    return {namedPath(root, baseFolder, text, false), namedPath(root, baseFolder, text, true)};
}

// The first place text names (below root) that is a package entry, the
// second one made only when the first is none; empty when neither is.
QString exactEntry(const QString& root, const QString& baseFolder, const QString& text, const PackageEntries& parts)
{
    const int prefix = root.size() + 1;
    for (const bool second : {false, true}) {
        const QString path = namedPath(root, baseFolder, text, second);
        if (!path.isEmpty() && parts.contains(path.mid(prefix)))
            return path;
    }
    return QString();
}

// The candidate path (below root) that names a package entry ignoring case.
// Empty when none does.
QString partEntry(const QString& root, const QStringList& candidates, const PackageEntries& parts)
{
    const int prefix = root.size() + 1;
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
    // A package entry is taken by its name alone: the unpacker writes
    // regular files only, so no link can lead it out of the package.
    const QString entry = parts ? exactEntry(cleanRoot, baseFolder, text, *parts) : QString();
    if (!entry.isEmpty()) {
        result.m_path = entry;
        return result;
    }
    const QStringList named = namedPaths(cleanRoot, baseFolder, text);
    QStringList candidates;
    for (const QString& path : named)
        candidates.append(confined(cleanRoot, path));
    result.m_path = candidates.first();
    if (candidates.size() > 1 && !QFileInfo::exists(result.m_path) && QFileInfo::exists(candidates.at(1)))
        result.m_path = candidates.at(1);
    const QString namedSo = parts ? partEntry(cleanRoot, candidates, *parts) : QString();
    if (!namedSo.isEmpty())
        result.m_path = namedSo;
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
