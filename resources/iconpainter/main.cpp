// Draws every icon of the resource list into a folder of PNG files.
// Usage: nimbra_iconpainter <icon list> <output folder>

#include "IconList.h"
#include "IconPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

// Paints one entry and saves it as a PNG at the entry's path relative to folder, creating any
// missing subfolders first; an unknown motif or a failed folder or file write is reported on err
// and returns false.
bool writeIcon(const IconEntry &entry, const QDir &folder, QTextStream &err)
{
    const QImage image = IconPainter::paint(entry);
    if (image.isNull()) {
        err << "nimbra_iconpainter: unknown motif " << entry.motif << " for " << entry.path << "\n";
        return false;
    }
    const QString target = folder.filePath(entry.path);
    if (!QDir().mkpath(QFileInfo(target).path()) || !image.save(target, "PNG")) {
        err << "nimbra_iconpainter: cannot write " << target << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // Exit code 2 is for wrong usage and 1 for any read or write failure.
    if (argc != 3) {
        err << "usage: nimbra_iconpainter <icon list> <output folder>\n";
        return 2;
    }
    QVector<IconEntry> entries;
    QString error;
    if (!IconList::read(QString::fromLocal8Bit(argv[1]), &entries, &error)) {
        err << "nimbra_iconpainter: " << error << "\n";
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    // Stops at the first failing entry, so icons written before it stay on disk and later entries
    // are not drawn.
    for (const IconEntry &entry : entries) {
        if (!writeIcon(entry, folder, err))
            return 1;
    }
    return 0;
}
