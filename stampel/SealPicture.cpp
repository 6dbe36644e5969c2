#include "SealPicture.h"

#include "BoundedImage.h"
#include "Stampel.h"
#include "StampelUtil.h"

#include <QDebug>
#include <QImage>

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
    const QSize target(std::clamp(size.width(), 1, kMaxPixels), std::clamp(size.height(), 1, kMaxPixels));
    const QImage image = TCommon::BoundedImage::fromData(picture, target);
    if (image.isNull())
        return true;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "PNG");
}
