#include "ST_Array.h"

#include <QRegularExpression>

ST_Array::ST_Array(const QString& text)
{
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    m_entries = text.split(kSpaces, Qt::SkipEmptyParts);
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
    return m_entries.value(index).toDouble();
}

bool ST_Array::isEmpty() const
{
    return m_entries.isEmpty();
}
