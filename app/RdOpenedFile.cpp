/*
 * Records a document file's state and later tells whether it differs. recordStamp stores a stat
 * stamp and drops any copy path; recordCopy, called after it, makes changed() compare bytes with
 * the private copy instead. A failed stat yields a default Stamp, so a file missing both times
 * compares equal.
 */
#include "RdOpenedFile.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Folds seconds and nanoseconds into one count: 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool sameBytes(const QString& path, const QString& copy)
{
    QFile a(path);
    QFile b(copy);
    // A file that cannot be opened, or whose size differs, counts as different.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        // Compares 1 MiB chunks in step; equal sizes keep both files at the same offset.
        if (a.read(1 << 20) != b.read(1 << 20))
            return false;
    }
    return true;
}

} // namespace

bool RdOpenedFile::Stamp::operator==(const Stamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modified == other.modified && changed == other.changed;
}

RdOpenedFile::Stamp RdOpenedFile::stampOf(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &st) != 0)
        return Stamp();
    return Stamp{true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), nanoseconds(st.st_mtim),
                 nanoseconds(st.st_ctim)};
}

void RdOpenedFile::recordStamp(const QString& path)
{
    m_copy.clear();
    m_stamp = stampOf(path);
}

void RdOpenedFile::recordCopy(const QString& copy)
{
    m_copy = copy;
}

bool RdOpenedFile::changed(const QString& path) const
{
    if (!m_copy.isEmpty())
        return !sameBytes(path, m_copy);
    return !(stampOf(path) == m_stamp);
}
