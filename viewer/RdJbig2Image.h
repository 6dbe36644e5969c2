#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Stand-alone JBIG2 files (the 8-byte file header, as invoices carry their
// QR codes) decoded with jbig2dec: the first page, black where it is set.
class RdJbig2Image
{
public:
    // The regions of a page (immediate, intermediate and refinement regions
    // alike) may together cover this many times the page's area.
    static constexpr int kRegionAreaFactor = 4;

    // Asked between segments; true stops the decoding.
    using Cancelled = std::function<bool()>;

    // True when data starts with the JBIG2 file header.
    static bool isJbig2(const QByteArray& data);
    // The most memory decode may take for the stream (0 when it refuses it
    // before decoding), the picture it returns aside.
    static qint64 memoryBound(const QByteArray& data, qint64 maxPixels);
    // The first page: a one-bit image of the page's size, or, when size is
    // valid and differs, a grey image of that size whose pixels are the
    // share of white in the area they cover.
    // Every page-information segment is checked before decoding: a page of
    // unknown height (striped to 0xffffffff), of no area or of more than
    // maxPixels is refused. The segments are then decoded one at a time;
    // the stream is refused when its regions cover more than
    // kRegionAreaFactor times the page's area or maxPixels, when the
    // decoder needs more memory than such regions take, or when cancelled
    // says so. Null with a reason when refused or not decodable.
    static QImage decode(const QByteArray& data, qint64 maxPixels, QString* error, const QSize& size = QSize(),
                         const Cancelled& cancelled = Cancelled());
};
