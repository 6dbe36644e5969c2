/*
 * Streams the source into a QSaveFile in 1 MiB reads, so the target changes only when commit
 * succeeds.
 */
#include "RdSafeFile.h"

#include <QFile>
#include <QSaveFile>

bool RdSafeFile::copyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty read before the end means a read error; cancelWriting drops the temporary file.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}
