#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// A zip file's central directory as stored, read in one pass: each entry's
// name exactly (libzip hands out names with embedded NUL bytes replaced),
// its sizes and whether it is a link or special file. A package is checked
// from this read alone; libzip reads the directory again to unpack.
class ZipCentralDirectory
{
public:
    static constexpr qint64 kMaxSize = 64 * 1024 * 1024;

    struct Record
    {
        // The name's place in the directory's bytes.
        int nameAt = 0;
        int nameSize = 0;
        quint64 size = 0;
        quint64 packedSize = 0;
        // A Unix link, device or pipe.
        bool special = false;
    };

    explicit ZipCentralDirectory(const QString& path);

    // Finds the directory and bounds its size and its declared entry count
    // before anything reads it; false with a message.
    bool locate(QString* error);
    // The entry count the end of the directory declares (locate).
    quint64 declaredCount() const { return m_declaredCount; }
    // Reads the located directory's records; false with a message when a
    // record lies outside it.
    bool read(QString* error);

    // The directory's bytes, which the records' names are in.
    const QByteArray& bytes() const { return m_bytes; }
    const std::vector<Record>& records() const { return m_records; }
    const char* name(const Record& record) const { return m_bytes.constData() + record.nameAt; }

private:
    bool readRecord(int at, Record* record, int* size, QString* error) const;

    QFile m_file;
    quint64 m_offset = 0;
    quint64 m_size = 0;
    quint64 m_declaredCount = 0;
    QByteArray m_bytes;
    std::vector<Record> m_records;
};
