#pragma once

// Pictures made by tests: ordinary PNG files, small PNG files whose header
// declares a huge picture (a valid header, a few rows of pixels, the rest
// missing), and small PNG files with a chunk declaring more than they hold.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>

namespace TestPictures {

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), length.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return length + body + crc;
}

// An 8-bit RGBA PNG declaring width x height pixels.
inline QByteArray declaring(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;
    header[9] = 6;
    const QByteArray rows = qCompress(QByteArray(64 * 1024, '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", rows) + chunk("IEND", {});
}

// A red PNG of that size.
inline QByteArray png(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG of that size whose pixels follow a fixed pseudo-random sequence, so
// that it hardly compresses: about three bytes a pixel.
inline QByteArray noise(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 2463534242u;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            image.setPixel(x, y, 0xFF000000u | (state & 0xFFFFFFu));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 4 x 4 PNG with a text chunk after its header that declares length bytes;
// the rest of the picture is all the file holds after it.
inline QByteArray claimingChunk(quint32 length)
{
    const QByteArray picture = png(QSize(4, 4));
    const int afterHeader = 8 + 25;
    QByteArray declared(4, '\0');
    qToBigEndian<quint32>(length, declared.data());
    return picture.left(afterHeader) + declared + QByteArray("tEXtComment\0", 12) + picture.mid(afterHeader);
}

} // namespace TestPictures
