#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

// The file entries of a package, listed once when it is unpacked, so a part
// a document names in another letter case than its entry can be found
// without looking at the folder.
class PackageEntries
{
public:
    PackageEntries() = default;
    // Package-relative names ("Doc_0/Document.xml").
    explicit PackageEntries(const QStringList& names);

    bool contains(const QString& name) const;
    // The one entry whose name equals name ignoring ASCII letter case;
    // empty when none or several do. Safe from several threads.
    QString findIgnoringCase(const QString& name) const;

private:
    static QString folded(const QString& name);

    QSet<QString> m_names;
    // Folded name to its entry; empty when several entries fold alike.
    // Made on the first search: most documents name every part exactly.
    mutable std::once_flag m_foldedOnce;
    mutable QHash<QString, QString> m_folded;
};
