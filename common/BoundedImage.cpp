#include "BoundedImage.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QtEndian>

namespace TCommon {

namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// The PNG decoder allocates each chunk at its declared length before reading
// it, so a small file declaring a chunk of gigabytes costs gigabytes. False
// when the device holds a PNG with a chunk that runs past its end (the
// decoder could not read such a picture anyway).
bool pngChunksFit(QIODevice* device)
{
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return true;
    const qint64 start = device->pos();
    const qint64 end = device->size();
    bool fit = true;
    if (device->read(kPngSignature.size()) == kPngSignature) {
        for (qint64 at = start + kPngSignature.size(); at + 8 <= end && device->seek(at);) {
            const QByteArray header = device->read(8);
            const qint64 length = header.size() == 8 ? qFromBigEndian<quint32>(header.constData()) : end;
            fit = 12 + length <= end - at;
            if (!fit || header.endsWith("IEND"))
                break;
            at += 12 + length;
        }
    }
    device->seek(start);
    return fit;
}

} // namespace

QImage BoundedImage::fromFile(const QString& path, const QSize& scaledSize, qint64 maxPixels)
{
    QImageReader reader(path);
    return fromReader(reader, scaledSize, maxPixels);
}

QImage BoundedImage::fromData(const QByteArray& data, const QSize& scaledSize, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    return fromReader(reader, scaledSize, maxPixels);
}

QImage BoundedImage::fromReader(QImageReader& reader, const QSize& scaledSize, qint64 maxPixels)
{
    if (!pngChunksFit(reader.device())) {
        qWarning() << "BoundedImage::fromReader" << "a PNG chunk runs past the end of the picture";
        return QImage();
    }
    const QSize declared = reader.size();
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > maxPixels) {
        if (declared.isValid())
            qWarning() << "BoundedImage::fromReader" << "picture of" << declared << "refused";
        return QImage();
    }
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    return reader.read();
}

} // namespace TCommon
