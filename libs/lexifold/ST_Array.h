#pragma once

#include <QString>
#include <QStringList>

// A whitespace-separated list of values as written in the document (CTM,
// colour values, DeltaX). Entries stay text; callers read numbers from them.
class ST_Array
{
public:
    ST_Array() = default;
    explicit ST_Array(const QString& text);

    int length() const;
    // The entry at index, or an empty string outside the array.
    QString operator[](int index) const;
    // The entry read as a finite number; 0 when it is none or outside the array.
    double number(int index) const;
    bool isEmpty() const;

private:
    QStringList m_entries;
};
