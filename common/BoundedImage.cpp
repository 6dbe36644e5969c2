#include "BoundedImage.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

namespace TCommon {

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
