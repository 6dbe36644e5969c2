/*
 * Reads a zip file's central directory straight from disk, independently of libzip. locate finds
 * the end record by scanning backwards through the file's tail. When a field is saturated it
 * follows the zip64 locator, and it caps the directory size. read then loads the directory bytes
 * once and parses each fixed 46-byte header, plus its name, extra and comment fields, into
 * Records. read depends on the offset, size and count that locate stored, so the two must run in
 * that order on one object. Records refer to names by their offset into m_bytes, so the bytes must
 * outlive any use of a name.
 */
#include "ZipCentralDirectory.h"

#include <sys/stat.h>

namespace {

constexpr int kEndRecordSize = 22;
constexpr int kMaxCommentSize = 0xFFFF;
constexpr int kLocatorSize = 20;
constexpr int kHeaderSize = 46;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kLocatorSignature = 0x07064b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint32 kHeaderSignature = 0x02014b50;
constexpr quint16 kZip64Extra = 0x0001;
constexpr quint32 kInZip64 = 0xFFFFFFFF;
// "Version made by" systems whose external attributes carry Unix modes.
constexpr int kUnixSystem = 3;

// Assembles a little-endian value of the given width, starting from the last byte. For example,
// bytes 50 4b 05 06 give 0x06054b50. The caller must keep at + bytes within data.
quint64 little(const QByteArray& data, qint64 at, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(data.at(static_cast<int>(at) + i));
    return value;
}

// Offsets and sizes come from the file: compared unsigned against its size,
// so values near 2^64 cannot wrap.
QByteArray readAt(QFile& file, quint64 offset, quint64 size)
{
    // Returns an empty array when the range is out of bounds. A short read returns fewer bytes, so
    // callers compare the size they got with the size they asked for.
    const quint64 fileSize = static_cast<quint64>(file.size());
    if (offset > fileSize || size > fileSize - offset || !file.seek(static_cast<qint64>(offset)))
        return QByteArray();
    return file.read(static_cast<qint64>(size));
}

bool isSpecial(int system, quint32 attributes)
{
    if (system != kUnixSystem)
        return false;
    // The high 16 bits of the external attributes hold the Unix mode. Type 0 (no type recorded)
    // counts as an ordinary file, as do regular files and directories.
    const quint32 type = (attributes >> 16) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

} // namespace

ZipCentralDirectory::ZipCentralDirectory(const QString& path)
    : m_file(path)
{
}

bool ZipCentralDirectory::locate(QString* error)
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open: %1").arg(m_file.errorString());
        return false;
    }
    // The end record is 22 bytes followed by a comment of at most 65535 bytes, so it must start
    // within the last 65557 bytes of the file.
    const qint64 tailSize = qMin<qint64>(m_file.size(), kEndRecordSize + kMaxCommentSize);
    const qint64 tailStart = m_file.size() - tailSize;
    const QByteArray tail = readAt(m_file, static_cast<quint64>(tailStart), static_cast<quint64>(tailSize));
    // The scan starts at the last position where a whole end record fits and moves backwards, so
    // the signature nearest the end of the file is taken.
    qint64 end = tail.size() - kEndRecordSize;
    while (end >= 0 && little(tail, end, 4) != kEndSignature)
        --end;
    if (end < 0) {
        *error = QStringLiteral("not a zip file (no end of central directory)");
        return false;
    }
    // Offsets 10, 12 and 16 of the end record hold the total entry count, the directory size and
    // the directory offset.
    m_declaredCount = little(tail, end + 10, 2);
    m_size = little(tail, end + 12, 4);
    m_offset = little(tail, end + 16, 4);
    // A field at its maximum value means the real value lives in the zip64 end record, which is
    // found through the 20-byte locator just before this record.
    if (m_offset == 0xFFFFFFFF || m_size == 0xFFFFFFFF || m_declaredCount == 0xFFFF) {
        const qint64 locatorAt = tailStart + end - kLocatorSize;
        const QByteArray locator =
            locatorAt >= 0 ? readAt(m_file, static_cast<quint64>(locatorAt), kLocatorSize) : QByteArray();
        // Offset 8 of the locator holds the absolute position of the 56-byte zip64 end record.
        const QByteArray end64 = locator.size() == kLocatorSize && little(locator, 0, 4) == kLocatorSignature
                                     ? readAt(m_file, little(locator, 8, 8), 56)
                                     : QByteArray();
        if (end64.size() != 56 || little(end64, 0, 4) != kEnd64Signature) {
            // A plain directory may hold exactly 0xFFFF entries.
            if (m_offset != 0xFFFFFFFF && m_size != 0xFFFFFFFF)
                return true;
            *error = QStringLiteral("damaged zip64 end of central directory");
            return false;
        }
        // In the zip64 end record, offsets 32, 40 and 48 hold 8-byte versions of the count, size
        // and offset.
        m_declaredCount = little(end64, 32, 8);
        m_size = little(end64, 40, 8);
        m_offset = little(end64, 48, 8);
    }
    // The size is capped before anything reads the directory, so a huge declared size never leads
    // to a huge allocation.
    if (m_size > static_cast<quint64>(kMaxSize)) {
        *error = QStringLiteral("central directory larger than %1 bytes").arg(kMaxSize);
        return false;
    }
    return true;
}

bool ZipCentralDirectory::read(QString* error)
{
    m_bytes = readAt(m_file, m_offset, m_size);
    // readAt returns empty for an out-of-range offset and fewer bytes for a short read, so this
    // one size check catches both.
    if (static_cast<quint64>(m_bytes.size()) != m_size) {
        *error = QStringLiteral("central directory lies outside the file");
        return false;
    }
    // The reservation is capped by how many 46-byte headers the bytes can hold, so an inflated
    // count cannot reserve too much. For example, a 1 MiB directory reserves at most 22795
    // records.
    m_records.reserve(static_cast<size_t>(qMin<quint64>(m_declaredCount, m_size / kHeaderSize)));
    int at = 0;
    // Parsing stops at the first position that lacks a header signature or has fewer than 46 bytes
    // left. Anything after that is ignored.
    while (at + kHeaderSize <= m_bytes.size() && little(m_bytes, at, 4) == kHeaderSignature) {
        Record record;
        int size = 0;
        if (!readRecord(at, &record, &size, error))
            return false;
        m_records.push_back(record);
        at += size;
    }
    return true;
}

// The record at at and its size in the directory.
bool ZipCentralDirectory::readRecord(int at, Record* record, int* size, QString* error) const
{
    // Offsets 28, 30 and 32 of a central header hold the lengths of the name, the extra field and
    // the comment.
    const int nameSize = static_cast<int>(little(m_bytes, at + 28, 2));
    const int extraSize = static_cast<int>(little(m_bytes, at + 30, 2));
    const int commentSize = static_cast<int>(little(m_bytes, at + 32, 2));
    *size = kHeaderSize + nameSize + extraSize + commentSize;
    // Each length is at most 65535 and the directory is capped at kMaxSize, so this sum cannot
    // overflow an int. The check keeps the name and extra field inside m_bytes.
    if (at + *size > m_bytes.size()) {
        *error = QStringLiteral("central directory entry cut short");
        return false;
    }
    record->nameAt = at + kHeaderSize;
    record->nameSize = nameSize;
    // Offset 20 holds the compressed size and offset 24 the uncompressed size, each 4 bytes.
    // 0xFFFFFFFF in either one defers to the zip64 extra field.
    record->packedSize = little(m_bytes, at + 20, 4);
    record->size = little(m_bytes, at + 24, 4);
    // Byte 5 is the high byte of "version made by", which names the host system. Offset 38 holds
    // the 4-byte external attributes.
    record->special = isSpecial(static_cast<int>(little(m_bytes, at + 5, 1)),
                                static_cast<quint32>(little(m_bytes, at + 38, 4)));
    if (record->size != kInZip64 && record->packedSize != kInZip64)
        return true;
    // The zip64 extra field holds the sizes the record marks, in this order.
    const int extraEnd = record->nameAt + nameSize + extraSize;
    // Extra fields are a 2-byte id, a 2-byte data size and the data. needed counts 8 bytes for
    // each saturated size, with the uncompressed size first. For example, if only packedSize is
    // saturated, needed is 8 and the first 8 data bytes are the packed size.
    for (int field = record->nameAt + nameSize; field + 4 <= extraEnd;) {
        const int fieldSize = static_cast<int>(little(m_bytes, field + 2, 2));
        const int needed = (record->size == kInZip64 ? 8 : 0) + (record->packedSize == kInZip64 ? 8 : 0);
        if (little(m_bytes, field, 2) == kZip64Extra && fieldSize >= needed && field + 4 + needed <= extraEnd) {
            int value = field + 4;
            if (record->size == kInZip64) {
                record->size = little(m_bytes, value, 8);
                value += 8;
            }
            if (record->packedSize == kInZip64)
                record->packedSize = little(m_bytes, value, 8);
            return true;
        }
        // A field whose declared size runs past extraEnd ends the loop at the next bound check,
        // which leads to the error below.
        field += 4 + fieldSize;
    }
    *error = QStringLiteral("central directory entry without its zip64 sizes");
    return false;
}
