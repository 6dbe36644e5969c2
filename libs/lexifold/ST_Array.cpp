#include "ST_Array.h"

#include <cmath>

ST_Array::ST_Array(const QString& text)
{
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            m_entries.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
}

int ST_Array::length() const
{
    return m_entries.size();
}

QString ST_Array::operator[](int index) const
{
    return m_entries.value(index);
}

double ST_Array::number(int index) const
{
    const double value = m_entries.value(index).toDouble();
    return std::isfinite(value) ? value : 0;
}

bool ST_Array::isEmpty() const
{
    return m_entries.isEmpty();
}
