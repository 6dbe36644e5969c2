/*
 * Turns seal picture bytes into PNG images of a bounded pixel size for display. shown clamps the
 * target size, asks pngOf for a scaled PNG and falls back to the raw bytes when they form no
 * image. pngOf keeps a small cache of recent results shared by all threads. write stores whatever
 * shown gives, and pixelsOf converts millimetre sizes into pixel sizes for these calls.
 */
#include "SealPicture.h"

#include "BoundedImage.h"
#include "Stampel.h"
#include "StampelUtil.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>

#include <algorithm>
#include <mutex>

namespace {

// Millimetres beyond this give more than kMaxPixels anyway.
constexpr long kMaxMillimetres = 1000;

// Example: 40 mm gives 151 pixels; 0 or a negative size gives 1; 1000 mm gives 3780, which is cut
// to kMaxPixels.
int clampedPixels(long millimetres)
{
    const long limited = std::clamp(millimetres, 0L, kMaxMillimetres);
    return std::clamp(Stampel::mmToPixel(static_cast<double>(limited)), 1, SealPicture::kMaxPixels);
}

// The picture's bytes as an image scaled to target, as PNG; empty when they
// form no image.
QByteArray pngOf(const QByteArray& picture, QSize target)
{
    // The pictures made lately: a document's seals mostly show a few pictures.
    static const int kKept = 8;
    // The cache is keyed by the picture bytes and the target size, newest first. A hit does not
    // move its entry, so when the cache is full the earliest insert is dropped.
    static std::mutex lock;
    static QList<QPair<QPair<QByteArray, QSize>, QByteArray>> made;
    const QPair<QByteArray, QSize> key(picture, target);
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto& entry : qAsConst(made)) {
            if (entry.first == key)
                return entry.second;
        }
    }
    // Decoding and scaling run outside the lock; only the lookup and the insert hold it.
    const QImage image = TCommon::BoundedImage::fromData(picture, target);
    if (image.isNull())
        return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly)
        || !image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG"))
        return QByteArray();
    const std::lock_guard<std::mutex> guard(lock);
    if (made.size() == kKept)
        made.removeLast();
    made.prepend(qMakePair(key, png));
    return png;
}

} // namespace

QSize SealPicture::pixelsOf(long widthMm, long heightMm)
{
    return QSize(clampedPixels(widthMm), clampedPixels(heightMm));
}

bool SealPicture::write(const QString& path, const QByteArray& picture, QSize size)
{
    if (!StampelUtil::writeFile(path, shown(picture, size))) {
        qWarning() << "SealPicture::write" << "cannot write" << path;
        return false;
    }
    return true;
}

QByteArray SealPicture::shown(const QByteArray& picture, QSize size)
{
    const QSize target(std::clamp(size.width(), 1, kMaxPixels), std::clamp(size.height(), 1, kMaxPixels));
    const QByteArray png = pngOf(picture, target);
    return png.isEmpty() ? picture : png;
}
