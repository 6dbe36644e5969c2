/*
 * Parses the icon list text file line by line into IconEntry records. Blank lines and lines
 * starting with '#' are skipped, and parsing stops at the first malformed line, reporting its file
 * and line number in error. Each line has four whitespace-separated fields: a relative PNG path, a
 * WIDTHxHEIGHT size, a motif and a state.
 */
#include "IconList.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QStringList kStates = {"normal", "press", "hover", "disable"};

bool isSafePath(const QString &path)
{
    // Segments of letters, digits and underscores joined by single slashes and ending in ".png".
    // So "tool/zoom_in.png" passes, while "../x.png", "/x.png", "a//b.png" and names with spaces
    // fail.
    static const QRegularExpression pattern("^[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*\\.png$");
    return pattern.match(path).hasMatch();
}

}  // namespace

bool IconList::read(const QString &fileName, QVector<IconEntry> *entries, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QString("cannot open %1").arg(fileName);
        return false;
    }
    // entries is cleared first, so after a failure it holds the lines parsed before the bad one.
    entries->clear();
    int lineNumber = 0;
    while (!file.atEnd()) {
        // The counter advances before the skip, so reported numbers count blank and comment lines
        // too.
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        IconEntry entry;
        if (!parseLine(line, &entry)) {
            *error = QString("%1:%2: malformed icon line").arg(fileName).arg(lineNumber);
            return false;
        }
        entries->append(entry);
    }
    return true;
}

bool IconList::parseLine(const QString &line, IconEntry *entry)
{
    static const QRegularExpression spaces("\\s+");
    const QStringList fields = line.split(spaces);
    if (fields.size() != 4)
        return false;
    // "16x16" splits into 16 and 16. "16x" leaves an empty second part, which fails toInt.
    const QStringList size = fields[1].split('x');
    if (size.size() != 2)
        return false;
    bool widthOk = false;
    bool heightOk = false;
    entry->path = fields[0];
    entry->size = QSize(size[0].toInt(&widthOk), size[1].toInt(&heightOk));
    entry->motif = fields[2];
    entry->state = fields[3];
    // Sizes must each lie between 1 and 256. The motif is not checked here.
    return widthOk && heightOk && entry->size.width() > 0 && entry->size.height() > 0
        && entry->size.width() <= 256 && entry->size.height() <= 256
        && isSafePath(entry->path) && kStates.contains(entry->state);
}
