/*
 * Exact names sit in a set for contains; findIgnoringCase builds a folded-name map on its first
 * call, under call_once, so concurrent first searches build it only once.
 */
#include "PackageEntries.h"

PackageEntries::PackageEntries(const QStringList& names)
{
    m_names.reserve(names.size());
    for (const QString& name : names)
        m_names.insert(name);
}

bool PackageEntries::contains(const QString& name) const
{
    return m_names.contains(name);
}

QString PackageEntries::findIgnoringCase(const QString& name) const
{
    std::call_once(m_foldedOnce, [this] {
        for (const QString& entry : m_names) {
            const QString key = folded(entry);
            // A second entry with the same folded key turns its value empty, so "A.xml" and
            // "a.xml" both make "a.xml" map to "" and the search finds none.
            m_folded.insert(key, m_folded.contains(key) ? QString() : entry);
        }
    });
    return m_folded.value(folded(name));
}

QString PackageEntries::folded(const QString& name)
{
    QString key = name;
    for (QChar& c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return key;
}
