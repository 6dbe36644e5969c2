#include "RdJbig2Image.h"

#include <QDebug>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
const int kEndOfPage = 49;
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

bool isRegion(int type)
{
    switch (type) {
    case 4: case 6: case 7:    // text regions
    case 20: case 22: case 23: // halftone regions
    case 36: case 38: case 39: // generic regions
    case 40: case 42: case 43: // generic refinement regions
        return true;
    default:
        return false;
    }
}

// What one call of jbig2_data_in gets: a segment (its header and data in
// sequential files; its data, or all headers, in random-access ones).
struct Step
{
    qint64 begin = 0;
    qint64 end = 0;
    int type = -1;
    // The region's area, from its region information.
    qint64 area = 0;
    // A page-information segment's page size.
    QSize page;
    bool truncated = false;
};

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The data length of an immediate generic region of unknown length that
// starts at `at`: up to the end marker of its coding (0x0000 for MMR,
// 0xffac otherwise) and the row count after it, as jbig2dec finds it; -1
// when the data ends first.
qint64 unknownLength(const QByteArray& data, qint64 at)
{
    const qint64 flags = at + 17;
    if (flags >= data.size())
        return -1;
    const char* marker = data.at(int(flags)) & 1 ? "\x00\x00" : "\xff\xac";
    for (qint64 p = flags + 1; p + 6 <= data.size(); ++p) {
        if (data.at(int(p)) == marker[0] && data.at(int(p + 1)) == marker[1])
            return p + 6 - at;
    }
    return -1;
}

// Area and page size of a segment whose data starts at `at`.
void readContent(const QByteArray& data, qint64 at, Step* step)
{
    Reader in(data);
    in.seek(at);
    if (step->type == kPageInformation) {
        step->page = readPageSize(in);
        step->truncated = in.failed();
        return;
    }
    if (!isRegion(step->type))
        return;
    const qint64 width = std::min<quint32>(in.read(4), INT_MAX);
    const qint64 height = std::min<quint32>(in.read(4), INT_MAX);
    step->area = in.failed() ? 0 : width * height;
}

// The steps of the file in order, the file header the first; false with a
// reason when the segment headers cannot be read.
bool readSteps(const QByteArray& data, QVector<Step>* steps, QString* error)
{
    Reader in(data);
    in.skip(kFileIdSize);
    const quint8 flags = quint8(in.read(1));
    if (!(flags & kPageCountUnknown))
        in.read(4);
    const bool sequential = flags & kSequential;
    Step fileHeader;
    fileHeader.end = in.pos();
    steps->append(fileHeader);
    // Random-access files put every header first, then the data in the same order.
    QVector<Step> bodies;
    while (!in.atEnd() && !in.failed()) {
        const qint64 begin = in.pos();
        const SegmentHeader header = readHeader(in);
        if (in.failed())
            break;
        Step step;
        step.begin = sequential ? begin : 0;
        step.type = header.type;
        qint64 length = header.dataLength;
        if (header.dataLength == 0xffffffff) {
            length = sequential && header.type == 38 ? unknownLength(data, in.pos()) : -1;
            if (length < 0)
                return fail(error, QStringLiteral("segment of unknown length"));
        }
        if (sequential) {
            readContent(data, in.pos(), &step);
            in.skip(length);
            step.end = std::min<qint64>(in.pos(), data.size());
            steps->append(step);
        } else {
            step.end = length;
            bodies.append(step);
        }
        if (header.type == kEndOfFile)
            break;
    }
    if (in.failed() && steps->size() + bodies.size() == 1)
        return fail(error, QStringLiteral("truncated segment header"));
    if (sequential)
        return true;
    qint64 at = std::min<qint64>(in.pos(), data.size());
    steps->first().end = at;
    for (Step body : bodies) {
        readContent(data, at, &body);
        body.begin = std::min<qint64>(at, data.size());
        at += body.end;
        body.end = std::min<qint64>(at, data.size());
        steps->append(body);
    }
    return true;
}

// The first page's size when every page is of known height, has an area
// and holds at most maxPixels; an invalid size with a reason otherwise.
QSize firstPage(const QVector<Step>& steps, qint64 maxPixels, QString* error)
{
    QSize first;
    for (const Step& step : steps) {
        if (step.type != kPageInformation)
            continue;
        const QSize size = step.page;
        if (step.truncated) {
            fail(error, QStringLiteral("truncated page information"));
            return QSize();
        }
        if (size.height() < 0) {
            fail(error, QStringLiteral("page of unknown height"));
            return QSize();
        }
        if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > maxPixels) {
            fail(error, QStringLiteral("page of %1 x %2 pixels").arg(size.width()).arg(size.height()));
            return QSize();
        }
        if (!first.isValid())
            first = size;
    }
    if (!first.isValid())
        fail(error, QStringLiteral("no page information"));
    return first;
}

// The decoder's memory, capped: each block carries its size in front.
struct CappedAllocator
{
    Jbig2Allocator base;
    size_t used = 0;
    size_t cap = 0;
    bool refused = false;
};

const size_t kBlockHeader = alignof(std::max_align_t);

void* cappedAlloc(Jbig2Allocator* allocator, size_t size)
{
    auto* self = reinterpret_cast<CappedAllocator*>(allocator);
    if (size > self->cap - std::min(self->cap, self->used) || size > SIZE_MAX - kBlockHeader) {
        self->refused = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    self->used += size;
    return block + kBlockHeader;
}

void cappedFree(Jbig2Allocator* allocator, void* p)
{
    if (!p)
        return;
    auto* self = reinterpret_cast<CappedAllocator*>(allocator);
    auto* block = static_cast<unsigned char*>(p) - kBlockHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    self->used -= size;
    std::free(block);
}

void* cappedRealloc(Jbig2Allocator* allocator, void* p, size_t size)
{
    if (!p)
        return cappedAlloc(allocator, size);
    void* moved = cappedAlloc(allocator, size);
    if (!moved)
        return nullptr;
    size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(p) - kBlockHeader, sizeof old);
    std::memcpy(moved, p, std::min(old, size));
    cappedFree(allocator, p);
    return moved;
}

// The decoder's own state beside its images: contexts, tables, lines.
const size_t kDecoderOverhead = 16u << 20;

qint64 regionBudget(const QSize& page, qint64 maxPixels)
{
    return std::min(RdJbig2Image::kRegionAreaFactor * qint64(page.width()) * page.height(), maxPixels);
}

// What the decoder may allocate: the page, regions of the budget, the
// stream it buffers and its decoding state.
size_t decoderCap(const QSize& page, qint64 maxPixels, const QByteArray& data)
{
    const qint64 pageArea = qint64(page.width()) * page.height();
    return size_t((pageArea + regionBudget(page, maxPixels)) / 8) + 2 * size_t(data.size()) + kDecoderOverhead;
}

void collectError(void* data, const char* message, Jbig2Severity severity, uint32_t)
{
    if (severity == JBIG2_SEVERITY_FATAL && message)
        *static_cast<QString*>(data) = QString::fromUtf8(message);
}

// Set in tests of the program's end: the decoding stops for good at its
// start, as a decoder stuck in a hostile stream would.
void holdForTests()
{
    if (!qEnvironmentVariableIsSet("NIMBRA_TEST_HOLD_DECODER"))
        return;
    qWarning() << "RdJbig2Image::decode" << "held for a test";
    for (;;)
        QThread::sleep(1);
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

// The set bits of a row from x0 up to x1 (exclusive); the first pixel is
// the highest bit.
int countBits(const uint8_t* row, int x0, int x1)
{
    int count = 0;
    for (int x = x0; x < x1;) {
        const int bit = x & 7;
        const int take = std::min(8 - bit, x1 - x);
        const unsigned mask = (0xffu >> bit) & (0xffu << (8 - bit - take));
        count += __builtin_popcount(row[x >> 3] & mask);
        x += take;
    }
    return count;
}

// The page at size as grey levels, each pixel the share of white in the
// page area it covers (at least one page pixel), made from the bits
// without a copy of the page.
QImage toScaledImage(const Jbig2Image& page, const QSize& size)
{
    QImage image(size, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    const qint64 width = page.width;
    const qint64 height = page.height;
    const auto span = [](qint64 index, qint64 source, qint64 target) {
        const int from = int(index * source / target);
        return std::make_pair(from, std::max(from + 1, int((index + 1) * source / target)));
    };
    QVector<int> black(size.width());
    for (int ty = 0; ty < size.height(); ++ty) {
        const auto rows = span(ty, height, size.height());
        black.fill(0);
        for (int y = rows.first; y < rows.second; ++y) {
            const uint8_t* row = page.data + size_t(y) * page.stride;
            for (int tx = 0; tx < size.width(); ++tx) {
                const auto columns = span(tx, width, size.width());
                black[tx] += countBits(row, columns.first, columns.second);
            }
        }
        uchar* out = image.scanLine(ty);
        for (int tx = 0; tx < size.width(); ++tx) {
            const auto columns = span(tx, width, size.width());
            const qint64 area = qint64(columns.second - columns.first) * (rows.second - rows.first);
            out[tx] = uchar((255 * (area - black.at(tx)) + area / 2) / area);
        }
    }
    return image;
}

} // namespace

bool RdJbig2Image::isJbig2(const QByteArray& data)
{
    return data.size() >= kFileIdSize && std::memcmp(data.constData(), kFileId, kFileIdSize) == 0;
}

qint64 RdJbig2Image::memoryBound(const QByteArray& data, qint64 maxPixels)
{
    QVector<Step> steps;
    if (!isJbig2(data) || !readSteps(data, &steps, nullptr))
        return 0;
    const QSize page = firstPage(steps, maxPixels, nullptr);
    return page.isValid() ? qint64(decoderCap(page, maxPixels, data)) : 0;
}

QImage RdJbig2Image::decode(const QByteArray& data, qint64 maxPixels, QString* error, const QSize& size,
                           const Cancelled& cancelled)
{
    if (!isJbig2(data)) {
        fail(error, QStringLiteral("no JBIG2 file header"));
        return QImage();
    }
    QVector<Step> steps;
    if (!readSteps(data, &steps, error))
        return QImage();
    const QSize pageSize = firstPage(steps, maxPixels, error);
    if (!pageSize.isValid())
        return QImage();
    const qint64 budget = regionBudget(pageSize, maxPixels);
    CappedAllocator allocator{{cappedAlloc, cappedFree, cappedRealloc}};
    allocator.cap = decoderCap(pageSize, maxPixels, data);
    QString fatal;
    const Jbig2Context ctx(jbig2_ctx_new(&allocator.base, Jbig2Options(0), nullptr, collectError, &fatal));
    if (!ctx) {
        fail(error, QStringLiteral("cannot decode"));
        return QImage();
    }
    qint64 covered = 0;
    int regions = 0;
    int pages = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    holdForTests();
    for (const Step& step : steps) {
        if (cancelled && cancelled()) {
            fail(error, QStringLiteral("cancelled"));
            return QImage();
        }
        // Only the first page is decoded.
        if (step.type == kPageInformation && ++pages > 1)
            break;
        covered += step.area;
        if (covered > budget) {
            qWarning() << "RdJbig2Image::decode" << "refused after" << regions << "regions";
            fail(error, QStringLiteral("regions of more than %1 pixels, after %2 regions").arg(budget).arg(regions));
            return QImage();
        }
        if (jbig2_data_in(ctx.get(), bytes + step.begin, size_t(step.end - step.begin)) < 0) {
            fail(error, allocator.refused ? QStringLiteral("the decoder needs more than %1 bytes").arg(allocator.cap)
                         : fatal.isEmpty() ? QStringLiteral("cannot decode") : fatal);
            return QImage();
        }
        regions += isRegion(step.type) ? 1 : 0;
        if (step.type == kEndOfPage)
            break;
    }
    jbig2_complete_page(ctx.get());
    Jbig2Image* page = jbig2_page_out(ctx.get());
    if (!page) {
        fail(error, fatal.isEmpty() ? QStringLiteral("no complete page") : fatal);
        return QImage();
    }
    const bool scaled = size.isValid() && size != QSize(int(page->width), int(page->height));
    const QImage image = scaled ? toScaledImage(*page, size) : toImage(*page);
    jbig2_release_page(ctx.get(), page);
    if (image.isNull())
        fail(error, QStringLiteral("out of memory"));
    return image;
}
