#include "SealPicture.h"

#include "Stampel.h"
#include "StampelUtil.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace {

// Millimetres beyond this give more than kMaxPixels anyway.
constexpr long kMaxMillimetres = 1000;

int clampedPixels(long millimetres)
{
    const long limited = std::clamp(millimetres, 0L, kMaxMillimetres);
    return std::clamp(Stampel::mmToPixel(static_cast<double>(limited)), 1, SealPicture::kMaxPixels);
}

} // namespace

QSize SealPicture::pixelsOf(long widthMm, long heightMm)
{
    return QSize(clampedPixels(widthMm), clampedPixels(heightMm));
}

bool SealPicture::write(const QString& path, const QByteArray& picture, QSize size)
{
    if (!StampelUtil::writeFile(path, picture)) {
        qWarning() << "SealPicture::write" << "cannot write" << path;
        return false;
    }
    QBuffer buffer;
    buffer.setData(picture);
    QImageReader reader(&buffer);
    const QSize stored = reader.size();
    if (stored.isValid() && (stored.width() > 8 * kMaxPixels || stored.height() > 8 * kMaxPixels))
        return true;
    QImage image;
    if (!reader.read(&image))
        return true;
    const QSize target(std::clamp(size.width(), 1, kMaxPixels), std::clamp(size.height(), 1, kMaxPixels));
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "PNG");
}
