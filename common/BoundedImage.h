#pragma once

#include <QImage>
#include <QString>

class QImageReader;

namespace TCommon {

// Pictures from documents and seal files, decoded only after the size their
// header declares is checked, so a small file declaring a huge picture costs
// no memory.
class BoundedImage
{
public:
    static constexpr qint64 kMaxPixels = 4096LL * 4096;

    // The picture, at scaledSize when that is valid; null when it is no
    // picture or declares more than maxPixels.
    static QImage fromFile(const QString& path, const QSize& scaledSize = QSize(), qint64 maxPixels = kMaxPixels);
    static QImage fromData(const QByteArray& data, const QSize& scaledSize = QSize(), qint64 maxPixels = kMaxPixels);
    static QImage fromReader(QImageReader& reader, const QSize& scaledSize, qint64 maxPixels);
};

} // namespace TCommon
