#include "RdJbig2Image.h"

#include <QList>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

extern "C" {
#include <jbig2.h>
}

namespace {

const char kFileId[] = "\x97\x4a\x42\x32\x0d\x0a\x1a\x0a";
const int kFileIdSize = 8;
const quint8 kSequential = 0x01;
const quint8 kPageCountUnknown = 0x02;
const int kPageInformation = 48;
const int kEndOfFile = 51;
const quint32 kUnknownHeight = 0xffffffff;

struct Jbig2CtxFree
{
    void operator()(Jbig2Ctx* ctx) const { jbig2_ctx_free(ctx); }
};
using Jbig2Context = std::unique_ptr<Jbig2Ctx, Jbig2CtxFree>;

// Reads big-endian fields; any read past the end marks the reader failed.
class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    quint32 read(int bytes)
    {
        quint32 value = 0;
        for (qint64 at = m_pos; at < m_pos + bytes; ++at)
            value = (value << 8) | (at < m_data.size() ? quint8(m_data.at(int(at))) : 0);
        skip(bytes);
        return value;
    }
    void skip(qint64 bytes)
    {
        m_pos += bytes;
        m_failed = m_failed || bytes < 0 || m_pos > m_data.size();
    }
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    qint64 pos() const { return m_pos; }
    void seek(qint64 pos) { m_pos = pos; m_failed = m_failed || pos > m_data.size(); }

private:
    const QByteArray& m_data;
    qint64 m_pos = 0;
    bool m_failed = false;
};

struct SegmentHeader
{
    int type = 0;
    quint32 dataLength = 0;
};

// A segment header (number, flags, referred-to segments, page, data length).
SegmentHeader readHeader(Reader& in)
{
    SegmentHeader header;
    const quint32 number = in.read(4);
    const quint8 flags = quint8(in.read(1));
    header.type = flags & 0x3f;
    const quint8 first = quint8(in.read(1));
    qint64 referred = first >> 5;
    if (referred == 7) {
        referred = ((quint32(first) << 24) | in.read(3)) & 0x1fffffff;
        in.skip((referred + 1 + 7) / 8);
    }
    const int numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    in.skip(referred * numberSize);
    in.skip(flags & 0x40 ? 4 : 1);
    header.dataLength = in.read(4);
    return header;
}

// A page of unknown height (0xffffffff, grown by its stripes) has height -1.
QSize readPageSize(Reader& in)
{
    const quint32 width = in.read(4);
    const quint32 height = in.read(4);
    const auto bounded = [](quint32 value) { return int(std::min<quint32>(value, INT_MAX)); };
    return QSize(bounded(width), height == kUnknownHeight ? -1 : bounded(height));
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

void collectError(void* data, const char* message, Jbig2Severity severity, uint32_t)
{
    if (severity == JBIG2_SEVERITY_FATAL && message)
        *static_cast<QString*>(data) = QString::fromUtf8(message);
}

// The sizes the page-information segments give, in file order; false with
// a reason when the segment headers cannot be read.
bool pageSizes(const QByteArray& data, QList<QSize>* sizes, QString* error)
{
    Reader in(data);
    in.skip(kFileIdSize);
    const quint8 flags = quint8(in.read(1));
    if (!(flags & kPageCountUnknown))
        in.read(4);
    // Sequential files put each segment's data after its header; random
    // access files put every header first, then the data in the same order.
    QVector<SegmentHeader> headers;
    QVector<qint64> dataAt;
    qint64 offset = 0;
    while (!in.atEnd() && !in.failed()) {
        const SegmentHeader header = readHeader(in);
        if (in.failed())
            break;
        if (header.dataLength == 0xffffffff)
            return fail(error, QStringLiteral("segment of unknown length"));
        headers.append(header);
        dataAt.append(flags & kSequential ? in.pos() : offset);
        if (flags & kSequential)
            in.skip(header.dataLength);
        else
            offset += header.dataLength;
        if (header.type == kEndOfFile)
            break;
    }
    if (in.failed() && headers.isEmpty())
        return fail(error, QStringLiteral("truncated segment header"));
    const qint64 dataStart = flags & kSequential ? 0 : in.pos();
    for (int i = 0; i < headers.size(); ++i) {
        if (headers.at(i).type != kPageInformation)
            continue;
        Reader page(data);
        page.seek(dataStart + dataAt.at(i));
        const QSize size = readPageSize(page);
        if (page.failed())
            return fail(error, QStringLiteral("truncated page information"));
        sizes->append(size);
    }
    return true;
}

// True when every page is of known height, has an area and holds at most
// maxPixels.
bool pagesWithin(const QByteArray& data, qint64 maxPixels, QString* error)
{
    QList<QSize> sizes;
    if (!pageSizes(data, &sizes, error))
        return false;
    if (sizes.isEmpty())
        return fail(error, QStringLiteral("no page information"));
    for (const QSize& size : sizes) {
        if (size.height() < 0)
            return fail(error, QStringLiteral("page of unknown height"));
        if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > maxPixels)
            return fail(error, QStringLiteral("page of %1 x %2 pixels").arg(size.width()).arg(size.height()));
    }
    return true;
}

// The page as a one-bit image: set bits (black) have index 1.
QImage toImage(const Jbig2Image& page)
{
    QImage image(int(page.width), int(page.height), QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const size_t rowBytes = (page.width + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), page.data + size_t(y) * page.stride, rowBytes);
    return image;
}

} // namespace

bool RdJbig2Image::isJbig2(const QByteArray& data)
{
    return data.size() >= kFileIdSize && std::memcmp(data.constData(), kFileId, kFileIdSize) == 0;
}

QImage RdJbig2Image::decode(const QByteArray& data, qint64 maxPixels, QString* error)
{
    if (!isJbig2(data)) {
        fail(error, QStringLiteral("no JBIG2 file header"));
        return QImage();
    }
    if (!pagesWithin(data, maxPixels, error))
        return QImage();
    QString fatal;
    const Jbig2Context ctx(jbig2_ctx_new(nullptr, Jbig2Options(0), nullptr, collectError, &fatal));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (!ctx || jbig2_data_in(ctx.get(), bytes, size_t(data.size())) < 0) {
        fail(error, fatal.isEmpty() ? QStringLiteral("cannot decode") : fatal);
        return QImage();
    }
    jbig2_complete_page(ctx.get());
    Jbig2Image* page = jbig2_page_out(ctx.get());
    if (!page) {
        fail(error, fatal.isEmpty() ? QStringLiteral("no complete page") : fatal);
        return QImage();
    }
    const QImage image = toImage(*page);
    jbig2_release_page(ctx.get(), page);
    if (image.isNull())
        fail(error, QStringLiteral("out of memory"));
    return image;
}
