#pragma once

#include <QString>
#include <QVector>

// A whitespace-separated list of values as written in the document (CTM,
// colour values, DeltaX). Entries stay text; callers read numbers from them.
// The text is kept once with the place of each entry; entries beyond
// kMaxEntries are dropped.
class ST_Array
{
public:
    static constexpr int kMaxEntries = 1 << 20;

    ST_Array() = default;
    explicit ST_Array(const QString& text);

    int length() const;
    // The entry at index, or an empty string outside the array.
    QString operator[](int index) const;
    // The same in place: valid while the array lives.
    QStringRef entry(int index) const;
    // The entry read as a finite number; 0 when it is none or outside the array.
    double number(int index) const;
    bool isEmpty() const;

private:
    struct Entry
    {
        int start;
        int size;
    };

    QString m_text;
    QVector<Entry> m_entries;
};
