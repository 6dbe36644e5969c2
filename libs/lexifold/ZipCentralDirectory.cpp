#include "ZipCentralDirectory.h"

#include <QFile>

namespace {

constexpr int kEndRecordSize = 22;
constexpr int kMaxCommentSize = 0xFFFF;
constexpr int kLocatorSize = 20;
constexpr int kHeaderSize = 46;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kLocatorSignature = 0x07064b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint32 kHeaderSignature = 0x02014b50;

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
    const quint64 fileSize = static_cast<quint64>(file.size());
    if (offset > fileSize || size > fileSize - offset || !file.seek(static_cast<qint64>(offset)))
        return QByteArray();
    return file.read(static_cast<qint64>(size));
}

struct DirectoryPlace
{
    quint64 offset = 0;
    quint64 size = 0;
};

bool locate(QFile& file, DirectoryPlace* place, QString* error)
{
    const qint64 tailSize = qMin<qint64>(file.size(), kEndRecordSize + kMaxCommentSize);
    const qint64 tailStart = file.size() - tailSize;
    const QByteArray tail = readAt(file, static_cast<quint64>(tailStart), static_cast<quint64>(tailSize));
    qint64 end = tail.size() - kEndRecordSize;
    while (end >= 0 && little(tail, end, 4) != kEndSignature)
        --end;
    if (end < 0) {
        *error = QStringLiteral("not a zip file (no end of central directory)");
        return false;
    }
    place->size = little(tail, end + 12, 4);
    place->offset = little(tail, end + 16, 4);
    if (place->offset != 0xFFFFFFFF && place->size != 0xFFFFFFFF)
        return true;
    const qint64 locatorAt = tailStart + end - kLocatorSize;
    const QByteArray locator = locatorAt >= 0 ? readAt(file, static_cast<quint64>(locatorAt), kLocatorSize) : QByteArray();
    if (locator.size() != kLocatorSize || little(locator, 0, 4) != kLocatorSignature) {
        *error = QStringLiteral("damaged zip64 end of central directory");
        return false;
    }
    const QByteArray end64 = readAt(file, little(locator, 8, 8), 56);
    if (end64.size() != 56 || little(end64, 0, 4) != kEnd64Signature) {
        *error = QStringLiteral("damaged zip64 end of central directory");
        return false;
    }
    place->size = little(end64, 40, 8);
    place->offset = little(end64, 48, 8);
    return true;
}

} // namespace

bool ZipCentralDirectory::readNames(const QString& path, QList<QByteArray>* names, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open: %1").arg(file.errorString());
        return false;
    }
    DirectoryPlace place;
    if (!locate(file, &place, error))
        return false;
    if (place.size > static_cast<quint64>(kMaxSize)) {
        *error = QStringLiteral("central directory larger than %1 bytes").arg(kMaxSize);
        return false;
    }
    const QByteArray directory = readAt(file, place.offset, place.size);
    if (static_cast<quint64>(directory.size()) != place.size) {
        *error = QStringLiteral("central directory lies outside the file");
        return false;
    }
    qint64 at = 0;
    while (at + kHeaderSize <= directory.size() && little(directory, at, 4) == kHeaderSignature) {
        const qint64 nameSize = static_cast<qint64>(little(directory, at + 28, 2));
        const qint64 extraSize = static_cast<qint64>(little(directory, at + 30, 2));
        const qint64 commentSize = static_cast<qint64>(little(directory, at + 32, 2));
        if (at + kHeaderSize + nameSize > directory.size()) {
            *error = QStringLiteral("central directory entry cut short");
            return false;
        }
        names->append(directory.mid(static_cast<int>(at + kHeaderSize), static_cast<int>(nameSize)));
        at += kHeaderSize + nameSize + extraSize + commentSize;
    }
    return true;
}
