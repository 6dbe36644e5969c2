#pragma once

#include <QSize>
#include <QString>
#include <QVector>

// One icon of the resource list: where it goes, how large it is and what it shows.
struct IconEntry
{
    QString path;   // below :/icons/source/icons/
    QSize size;
    QString motif;
    QString state;  // normal, press, hover or disable
};

// Reads the icon list file shared by the icon painter and the resource tests.
class IconList
{
public:
    // Fills entries and returns true; on a malformed line returns false with a message in error.
    static bool read(const QString &fileName, QVector<IconEntry> *entries, QString *error);

private:
    static bool parseLine(const QString &line, IconEntry *entry);
};
