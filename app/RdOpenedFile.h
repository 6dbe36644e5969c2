#pragma once

#include <QString>

// What a tab's document file was when the tab opened it or last wrote it,
// to tell whether another program (or another instance) changed it since:
// either a private copy whose bytes the file must still hold, or the file's
// stamp (device, inode, size, and modification and change times in ns). A
// file that was missing stays unchanged while it is missing.
class RdOpenedFile
{
public:
    // The file as it is now, by its stamp.
    void recordStamp(const QString& path);
    // The file as the private copy made of it at open.
    void recordCopy(const QString& copy);
    bool changed(const QString& path) const;

private:
    struct Stamp
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 changed = 0;
        bool operator==(const Stamp& other) const;
    };
    static Stamp stampOf(const QString& path);

    QString m_copy;
    Stamp m_stamp;
};
