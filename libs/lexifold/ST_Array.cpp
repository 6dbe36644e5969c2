/*
 * Splits text at whitespace by recording each entry's start and length, so every entry is a view
 * into the one stored copy of the text.
 */
#include "ST_Array.h"

#include <cmath>

ST_Array::ST_Array(const QString& text) : m_text(text)
{
    int start = -1;
    // Running to i == size closes a final entry. For example, "1 2.5  3" gives (0,1), (2,3),
    // (7,1). Recording stops at kMaxEntries.
    for (int i = 0; i <= text.size() && m_entries.size() < kMaxEntries; ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            m_entries.append(Entry{start, i - start});
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    m_entries.squeeze();
}

int ST_Array::length() const
{
    return m_entries.size();
}

QStringRef ST_Array::entry(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return QStringRef();
    return QStringRef(&m_text, m_entries.at(index).start, m_entries.at(index).size);
}

QString ST_Array::operator[](int index) const
{
    return entry(index).toString();
}

double ST_Array::number(int index) const
{
    const double value = entry(index).toDouble();
    // Non-finite values, like text that does not read as a number, come back as 0.
    return std::isfinite(value) ? value : 0;
}

bool ST_Array::isEmpty() const
{
    return m_entries.isEmpty();
}
