#pragma once

// Pictures made by tests: ordinary PNG files, small PNG files whose header
// declares a huge picture (a valid header, a few rows of pixels, the rest
// missing), small PNG files with a chunk declaring more than they hold, and
// stand-alone JBIG2 files: a small one, and small ones that decode to huge
// pages or regions.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>

namespace TestPictures {

inline QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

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
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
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
    return picture.left(afterHeader) + bigEndian(length) + QByteArray("tEXtComment\0", 12) + picture.mid(afterHeader);
}

// The G4 strip libtiff's "tiffcp -c g4" writes for a 32 x 16 one-bit
// image (0 white) whose pixels x 4-11, y 4-11 and the row y 14 are black.
inline bool jbig2Black(int x, int y)
{
    return (x >= 4 && x <= 11 && y >= 4 && y <= 11) || y == 14;
}

// A JBIG2 segment header: number, type, no referred-to segment, page 1,
// data length; then the data.
inline QByteArray jbig2Segment(quint32 number, quint8 type, const QByteArray& data)
{
    return bigEndian(number) + char(type) + '\0' + '\1' + bigEndian(quint32(data.size())) + data;
}

// A stand-alone JBIG2 file of 98 bytes: header (sequential, one page), page
// information giving the page size, an immediate lossless generic region
// with MMR=1 around the 32 x 16 G4 strip, end of page.
inline QByteArray jbig2(quint32 pageWidth, quint32 pageHeight)
{
    static const char kG4Strip[] = "\xf3\x62\xff\xff\xfe\x39\x35\x06\xa2\x36\x1b\x80\x08\x00\x80";
    const QByteArray strip(kG4Strip, sizeof kG4Strip - 1);
    const QByteArray header = QByteArray("\x97\x4a\x42\x32\x0d\x0a\x1a\x0a\x01", 9) + bigEndian(1);
    const QByteArray pageInfo = bigEndian(pageWidth) + bigEndian(pageHeight) + bigEndian(0) + bigEndian(0)
        + QByteArray(3, '\0');
    const QByteArray region = bigEndian(32) + bigEndian(16) + bigEndian(0) + bigEndian(0) + '\0' + '\1' + strip;
    return header + jbig2Segment(0, 48, pageInfo) + jbig2Segment(1, 39, region) + jbig2Segment(2, 49, QByteArray());
}

// A generic region segment's data: region information (width, height, at
// 0, 0, combination operator), MMR coding, and rows that are all white
// (with a white row above, each is coded by one bit). Of unknown length,
// the data ends with MMR's end marker and its row count.
inline QByteArray jbig2WhiteRegion(quint32 width, quint32 height, quint8 combination, bool unknownLength)
{
    QByteArray data = bigEndian(width) + bigEndian(height) + bigEndian(0) + bigEndian(0) + char(combination) + '\1'
        + QByteArray(int((height + 7) / 8), '\xff');
    if (unknownLength)
        data += QByteArray(2, '\0') + bigEndian(height);
    return data;
}

// A stand-alone JBIG2 file whose page (black unless cleared) is covered by
// `regions` immediate generic regions of all-white rows, each replacing
// `regionHeight` rows from the top with white.
inline QByteArray jbig2WhiteRegions(quint32 side, quint32 regionHeight, int regions, bool unknownLength = false)
{
    const QByteArray header = QByteArray("\x97\x4a\x42\x32\x0d\x0a\x1a\x0a\x01", 9) + bigEndian(1);
    const char blackPage = 0x04;
    QByteArray file = header
        + jbig2Segment(0, 48, bigEndian(side) + bigEndian(side) + bigEndian(0) + bigEndian(0) + blackPage + QByteArray(2, '\0'));
    const quint8 replace = 4;
    for (int i = 0; i < regions; ++i) {
        const QByteArray region = jbig2WhiteRegion(side, regionHeight, replace, unknownLength);
        QByteArray segment = jbig2Segment(quint32(1 + i), 38, region);
        if (unknownLength)
            segment.replace(7, 4, bigEndian(0xffffffff));
        file += segment;
    }
    return file + jbig2Segment(quint32(1 + regions), 49, QByteArray());
}

} // namespace TestPictures
