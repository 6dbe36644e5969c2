/*
 * Turns an OFD page's objects into OfdDrawData records for RdOfdPageItem. A Conversion walks the
 * page with RdPageWalker and appends path, text and image records to the current list. Composite
 * units, annotations and pattern cells push a Frame that saves the outer list and the transform
 * into page pixels; leaving pops the Frame and rewrites the records that were added. Each page
 * spends bounded budgets of walked objects, glyphs and picture pixels. Fonts and glyph outlines
 * stay cached in the converter across pages, and pictures reserve memory from an optional
 * RdPictureBudget before they are decoded.
 */
#include "RdPageConverter.h"

#include "BoundedImage.h"
#include "RdAbbreviatedPath.h"
#include "RdClip.h"
#include "RdEmbeddedFont.h"
#include "RdEmbeddedText.h"
#include "RdJbig2Image.h"
#include "RdOfdPageItem.h"
#include "RdPageAnnots.h"
#include "RdPageWalker.h"
#include "RdShading.h"
#include "UnitTool.h"

#include "Lexifold.h"
#include "XmlValues.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <deque>

namespace {

// Glyph outlines are made at this size and scaled, so sizes stay fractional.
const int kGlyphPixels = 256;
// Page size in millimetres, used when a page has no usable area.
const double kA4Width = 210;
const double kA4Height = 297;
// Once the outline cache holds this many entries, it is emptied before the next insert.
const int kMaxCachedGlyphs = 20000;
// Bold drawn from a regular face grows the outlines by a 25th of an em.
const double kEmbolden = 1.0 / 25;

// Unparseable text counts as 0, so a malformed repeat count adds no advances.
int toInt(const QStringRef& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Channels outside 0..255 are clamped; for example, 300 becomes 255.
int channel(const ST_Array& values, int index)
{
    return std::clamp(XmlValues::colorChannel(values[index]), 0, 255);
}

// Fewer than three values give black.
QColor rgb(const ST_Array& values)
{
    return values.length() >= 3 ? QColor(channel(values, 0), channel(values, 1), channel(values, 2))
                                : QColor(Qt::black);
}

// The colour's value in its colour space, opaque.
QColor valueColor(const Document* document, const CT_Color& color)
{
    const ST_Array values = color.getValue();
    const CT_Resource* resource = document->getIdTable()->getItem(color.colorSpace);
    // A colour with no colour-space resource, or with a resource of another kind, is read as RGB.
    if (!resource || resource->kind() != CT_Resource::ColorSpace)
        return rgb(values);
    const QString type = static_cast<const CT_ColorSpace*>(resource)->getType().toUpper();
    if (type == QLatin1String("RGB"))
        return rgb(values);
    if (type == QLatin1String("GRAY"))
        return values.length() >= 1 ? QColor(channel(values, 0), channel(values, 0), channel(values, 0))
                                    : QColor(Qt::black);
    // CMYK channels use QColor's 0..255 range and are clamped the same way as RGB; fewer than four
    // values give black.
    if (type == QLatin1String("CMYK")) {
        QColor cmyk(Qt::black);
        if (values.length() >= 4)
            cmyk.setCmyk(channel(values, 0), channel(values, 1), channel(values, 2), channel(values, 3));
        return cmyk;
    }
    // Any other colour-space type falls back to black.
    qDebug() << "RdPageConverter::toQColor" << "Can't search the accurate color";
    return Qt::black;
}

// The record is appended before it is filled in, so list order follows call order. Position and
// size come from the boundary in pixels, alpha 0..255 becomes opacity 0..1, and the CTM gives the
// transform.
OfdDrawData* newRecord(const CT_GraphicUnit* unit, OfdDrawData::Type type, QList<OfdDrawData*>& list)
{
    auto* data = new OfdDrawData;
    data->type = type;
    list.append(data);
    data->x = UnitTool::mmToPixelF(unit->boundary.x());
    data->y = UnitTool::mmToPixelF(unit->boundary.y());
    data->rect = QRectF(0, 0, UnitTool::mmToPixelF(unit->boundary.width()),
                        UnitTool::mmToPixelF(unit->boundary.height()));
    data->opacity = std::clamp(unit->alpha / 255.0, 0.0, 1.0);
    data->transform = RdPageConverter::ctmTransform(unit->getCtm());
    return data;
}

QString mapFontName(const QString& name)
{
    if (name == QLatin1String("ABCDEE+SimHei"))
        return QStringLiteral("黑体");
    if (name == QLatin1String("HKCKKP+KaiTi"))
        return QStringLiteral("楷体");
    if (name == QLatin1String("ABCEEE+Cambria,Bold"))
        return QStringLiteral("Cambria");
    return name;
}

// Maps OFD weights onto Qt's 0..99 scale; for example, 400 gives 50 (normal). The value 700 and
// every value not listed give 75, Qt's bold.
int qtWeight(int ofdWeight)
{
    switch (ofdWeight) {
    case 100: return 0;
    case 200: return 12;
    case 300: return 25;
    case 400: return 50;
    case 500: return 57;
    case 600: return 63;
    case 800: return 81;
    case 900: return 87;
    default: return 75;
    }
}

// ASCII letters and digits only. Such a run with DeltaX but no DeltaY is drawn as one string
// instead of glyph by glyph.
bool isPlainAlphanumeric(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool alnum = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

QPointF toPixels(const QPointF& mm)
{
    return QPointF(UnitTool::mmToPixelF(mm.x()), UnitTool::mmToPixelF(mm.y()));
}

// Takes the characters and origin (millimetres) of each glyph in turn;
// false stops the layout.
using GlyphSink = std::function<bool(const QString& text, const QPointF& position)>;

// Character by character, each moved from the one before by its DeltaX and
// DeltaY advances. Past the DeltaX advances a character moves on by the last
// of them (not at all when there is no DeltaX, as in vertical text); past the
// DeltaY advances it stays on its line.
void layoutPerGlyph(const TextCode& code, const GlyphSink& sink)
{
    const QString text = code.getText();
    // The count is the length minus one: one advance between each pair of neighbouring characters.
    const QVector<double> dx = RdPageConverter::advancesOf(code.getDeltaX(), text.size() - 1);
    const QVector<double> dy = RdPageConverter::advancesOf(code.getDeltaY(), text.size() - 1);
    const double tail = dx.isEmpty() ? 0 : dx.last();
    double x = code.x;
    double y = code.y;
    // The first character sits at the code's own origin; a false from the sink ends the layout.
    if (!sink(text.left(1), QPointF(x, y)))
        return;
    for (int k = 1; k < text.size(); ++k) {
        // For example, DeltaX "2 3" for four characters at x = 10 puts them at 10, 12, 15 and then
        // 18, the last repeating the final advance of 3.
        x += k - 1 < dx.size() ? dx.at(k - 1) : tail;
        y += k - 1 < dy.size() ? dy.at(k - 1) : 0;
        if (!sink(text.mid(k, 1), QPointF(x, y)))
            return;
    }
}

// The glyphs of a system-font text code, as RdPageConverter::layoutTextCode lists them.
void layoutGlyphs(const TextCode& code, const GlyphSink& sink)
{
    const QString text = code.getText();
    if (text.isEmpty())
        return;
    // With no DeltaY, and either no DeltaX or only plain alphanumerics, the whole code is one
    // glyph at its origin and any DeltaX is not used.
    if (code.getDeltaY().isEmpty() && (code.getDeltaX().isEmpty() || isPlainAlphanumeric(text)))
        sink(text, QPointF(code.x, code.y));
    else
        layoutPerGlyph(code, sink);
}

// An invalid size counts as zero pixels.
qint64 pixelsOf(const QSize& size)
{
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

// The double's bit pattern, so cache keys compare sizes exactly and hash them as integers; 0.0 and
// -0.0 give different keys.
quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Returns the cached outline, or makes and stores it. At kMaxCachedGlyphs entries the whole cache
// is emptied first, which bounds its size at the cost of making outlines again.
template <class Key>
QPainterPath cachedOutline(QHash<Key, QPainterPath>& cache, const Key& key, const std::function<QPainterPath()>& make)
{
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;
    const QPainterPath outline = make();
    if (cache.size() >= kMaxCachedGlyphs)
        cache.clear();
    cache.insert(key, outline);
    return outline;
}

// What an outline is made from: characters of a system font (its index)
// or a glyph of an embedded font (its address), at a pixel size and
// horizontal scale (compared bit for bit), emboldened or not.
struct OutlineKey
{
    quintptr font;
    bool embedded;
    bool bold;
    quint64 sizeBits;
    quint64 hScaleBits;
    QString text;
    uint glyph;

    bool operator==(const OutlineKey& other) const
    {
        return font == other.font && embedded == other.embedded && bold == other.bold && sizeBits == other.sizeBits
            && hScaleBits == other.hScaleBits && glyph == other.glyph && text == other.text;
    }
};

// Folds the hash of each field other than the text into the text's hash by multiplying by 31, so
// keys that compare equal also hash alike.
uint qHash(const OutlineKey& key, uint seed = 0)
{
    uint hash = ::qHash(key.text, seed);
    for (const quint64 part : {quint64(key.font), quint64(key.embedded), quint64(key.bold), key.sizeBits,
                               key.hScaleBits, quint64(key.glyph)})
        hash = hash * 31 + ::qHash(part, seed);
    return hash;
}

// The pen's dashes from the object's DashPattern and DashOffset, which Qt
// measures in pen widths (a zero-width pen is one pixel wide). An odd count
// of lengths is repeated once; a pattern with a negative or no positive
// length leaves the line solid.
void setDashes(QPen& pen, const CT_GraphicUnit& unit)
{
    const ST_Array& pattern = unit.dashPattern;
    if (pattern.isEmpty())
        return;
    QVector<qreal> lengths;
    bool positive = false;
    for (int i = 0; i < pattern.length(); ++i) {
        const double length = pattern.number(i);
        if (length < 0) {
            qWarning() << "RdPageConverter::setDashes" << "negative dash length; the line stays solid";
            return;
        }
        positive = positive || length > 0;
        lengths.append(length);
    }
    if (!positive) {
        qWarning() << "RdPageConverter::setDashes" << "no positive dash length; the line stays solid";
        return;
    }
    // For example, lengths 3 1 2 become 3 1 2 3 1 2, so dashes and gaps keep alternating.
    if (lengths.size() % 2 == 1)
        lengths += lengths;
    // Lengths go to pixels and are divided by the pen width in pixels; for example, an 8 px dash
    // on a 4 px pen becomes 2.
    const double width = pen.widthF() > 0 ? pen.widthF() : 1;
    for (qreal& length : lengths)
        length = UnitTool::mmToPixelF(length) / width;
    pen.setDashPattern(lengths);
    pen.setDashOffset(UnitTool::mmToPixelF(unit.dashOffset) / width);
}

// A colour with a pattern is not drawn as a plain fill or stroke; leavePattern later gives the
// record its tile brush.
bool usesPattern(const CT_Color* color)
{
    return color && color->pattern;
}

// The tile mirrored as the pattern's ReflectMethod says: every other cell
// of a row (Row), of a column (Column) or both flipped.
QImage reflected(const QImage& cell, CT_Pattern::ReflectMethod method)
{
    // Row doubles the tile's width, Column doubles its height, and RowAndColumn doubles both,
    // giving 2 or 4 cells.
    const bool rows = method == CT_Pattern::Row || method == CT_Pattern::RowAndColumn;
    const bool columns = method == CT_Pattern::Column || method == CT_Pattern::RowAndColumn;
    if (!rows && !columns)
        return cell;
    QImage tile(cell.width() * (rows ? 2 : 1), cell.height() * (columns ? 2 : 1), cell.format());
    QPainter painter(&tile);
    // Source mode copies each cell's pixels, transparency included, over the tile's uninitialised
    // pixels.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < (rows ? 2 : 1); ++i) {
        for (int j = 0; j < (columns ? 2 : 1); ++j)
            painter.drawImage(i * cell.width(), j * cell.height(), cell.mirrored(i == 1, j == 1));
    }
    return tile;
}

// From a composite unit's space (pixels) into the space its object's record
// would be placed in: the object's CTM, then its boundary origin.
QTransform unitToBoundary(const CT_Composite& composite)
{
    return RdPageConverter::ctmTransform(composite.getCtm())
        * QTransform::fromTranslate(UnitTool::mmToPixelF(composite.boundary.x()),
                                    UnitTool::mmToPixelF(composite.boundary.y()));
}

// The square root of |determinant| is the transform's mean linear scale, with any flip ignored;
// for example, a uniform 2x scale gives 2.
double scaleOf(const QTransform& transform)
{
    return std::sqrt(std::abs(transform.determinant()));
}

// From a pattern cell's pixels to its tile's: one step of the pattern
// fills the tile exactly, so tiles repeat at the pattern's steps.
QTransform cellToTile(const CT_Pattern& pattern, const QSize& tile)
{
    // For example, a 10 mm step drawn into a 40 px tile scales by 40 / (10 × pixels per mm).
    const double k = UnitTool::mmToPixelF(1);
    return QTransform::fromScale(tile.width() / (pattern.xStep * k), tile.height() / (pattern.yStep * k));
}

} // namespace

// Font state shared by every page the converter converts. Conversions reach it through the const
// converter because it sits behind a pointer.
struct RdPageConverter::Fonts
{
    QHash<OutlineKey, QPainterPath> outlines;
    QVector<QFont> system;
    // Per system font: bold asked for and drawn from a face that is not.
    QVector<bool> synthetic;
    // System fonts by weight, style and family.
    QHash<QString, int> systemIndex;
    // Embedded fonts by file.
    std::map<QString, std::unique_ptr<RdEmbeddedFont>> embedded;
};

// The conversion of one page: what the page may still spend, the space of
// the composite unit or pattern cell being converted and where its records go.
class RdPageConverter::Conversion : public RdPageWalker::Visitor
{
public:
    // The walker stops after kMaxObjectsPerPage objects; spent() then tells convertPage that the
    // page was cut.
    explicit Conversion(const RdPageConverter& converter)
        : m_converter(converter), m_document(converter.m_document), m_walker(m_document, *this, kMaxObjectsPerPage)
    {
    }

    void convertPage(const Page* page, QList<OfdDrawData*>& list)
    {
        // Records go to this list until a pattern cell swaps it for its own.
        m_list = &list;
        m_walker.walkPage(page);
        if (m_walker.spent())
            qWarning() << "RdPageConverter::convertPage" << "page" << page->getID() << "cut at" << kMaxObjectsPerPage
                       << "objects";
    }

    void path(const CT_Path* path, QList<OfdDrawData*>& list);
    void text(const CT_Text* text, QList<OfdDrawData*>& list);
    void image(const CT_Image* image, QList<OfdDrawData*>& list);

    void object(const CT_PageBlock::Object& object) override;
    bool enterComposite(const CT_Composite& composite, const CT_VectorG& unit) override;
    void leaveComposite(const CT_Composite& composite) override;
    void enterAnnotation(const CT_Annot& annot) override;
    void leaveAnnotation(const CT_Annot& annot) override;
    bool enterPattern(const CT_Pattern& pattern, const CT_Color& color, bool fill) override;
    void leavePattern(const CT_Pattern& pattern, const CT_Color& color, bool fill) override;

private:
    // A composite unit, annotation or pattern cell being converted.
    struct Frame
    {
        // Its first record in the list it adds to.
        int first = 0;
        QTransform outerScale;
        QList<OfdDrawData*>* outerList = nullptr;
        // A cell: its records, the record it paints and the size of its tile.
        QList<OfdDrawData*> cell;
        OfdDrawData* owner = nullptr;
        QSize tile;
    };

    // Clips the last record of the list by the object's Clips.
    void clipLast(const CT_GraphicUnit* unit, QList<OfdDrawData*>& list);
    QVector<QPainterPath> clipRegions(const CT_GraphicUnit& unit);
    QPainterPath areaOutline(const CT_Clip::Area& area);
    void paintShadings(const CT_Color* fill, const CT_Color* stroke, OfdDrawData* data);
    void embeddedGlyphs(const CT_Text* text, RdEmbeddedFont& font, bool bold, OfdDrawData* data);
    // Takes one glyph from the page's budget; false, with a warning, when it is spent.
    bool takeGlyph();
    // The tile of a pattern's cell at its records; null when it cannot be made.
    QImage paintTile(const CT_Pattern& pattern, const Frame& frame, int alpha) const;

    const RdPageConverter& m_converter;
    const Document* m_document;
    RdPageWalker m_walker;
    int m_glyphBudget = kMaxGlyphsPerPage;
    qint64 m_pixelBudget = kMaxImagePixelsPerPage;
    // From the space of the annotation, composite unit or pattern cell being
    // converted into the page's pixels.
    QTransform m_unitScale;
    QList<OfdDrawData*>* m_list = nullptr;
    // A deque: the list of a cell stays where it is while frames are added.
    std::deque<Frame> m_frames;
};

// Each path, text or image object adds one record and then gets its Clips; composite and block
// objects add no record here.
void RdPageConverter::Conversion::object(const CT_PageBlock::Object& object)
{
    QList<OfdDrawData*>& list = *m_list;
    switch (object.kind) {
    case CT_PageBlock::Object::Path:
        path(object.path, list);
        clipLast(object.path, list);
        break;
    case CT_PageBlock::Object::Text:
        text(object.text, list);
        clipLast(object.text, list);
        break;
    case CT_PageBlock::Object::Image:
        image(object.image, list);
        clipLast(object.image, list);
        break;
    case CT_PageBlock::Object::Composite:
    case CT_PageBlock::Object::Block:
        break;
    }
}

// While inside the composite, m_unitScale also holds the composite's CTM and boundary origin, so
// pictures are decoded at their drawn size; the outer transform is saved for leaveComposite.
bool RdPageConverter::Conversion::enterComposite(const CT_Composite& composite, const CT_VectorG&)
{
    Frame frame;
    frame.first = m_list->size();
    frame.outerScale = m_unitScale;
    m_unitScale = unitToBoundary(composite) * m_unitScale;
    m_frames.push_back(std::move(frame));
    return true;
}

void RdPageConverter::Conversion::leaveComposite(const CT_Composite& composite)
{
    const int first = m_frames.back().first;
    m_unitScale = m_frames.back().outerScale;
    m_frames.pop_back();
    // Each record's own placement is composed with the composite's CTM and boundary origin into
    // its transform, and x and y are zeroed, so placement() now returns the whole composed
    // transform.
    const QTransform toPage = unitToBoundary(composite);
    const QVector<QPainterPath> clips = clipRegions(composite);
    // The composite's alpha scales each record's opacity; for example, 128 roughly halves it.
    const double opacity = std::clamp(composite.alpha / 255.0, 0.0, 1.0);
    for (int i = first; i < m_list->size(); ++i) {
        OfdDrawData* record = m_list->at(i);
        record->transform = RdOfdPageItem::placement(*record) * toPage;
        record->x = 0;
        record->y = 0;
        for (QPainterPath& clip : record->clips)
            clip = toPage.map(clip);
        record->clips += clips;
        record->opacity *= opacity;
    }
}

// Only the transform used to size pictures moves here; leaveAnnotation shifts the records
// themselves through RdPageAnnots::place.
void RdPageConverter::Conversion::enterAnnotation(const CT_Annot& annot)
{
    Frame frame;
    frame.first = m_list->size();
    frame.outerScale = m_unitScale;
    m_unitScale *= QTransform::fromTranslate(UnitTool::mmToPixelF(annot.boundary.x()),
                                             UnitTool::mmToPixelF(annot.boundary.y()));
    m_frames.push_back(std::move(frame));
}

void RdPageConverter::Conversion::leaveAnnotation(const CT_Annot& annot)
{
    const int first = m_frames.back().first;
    m_unitScale = m_frames.back().outerScale;
    m_frames.pop_back();
    RdPageAnnots::place(annot, *m_list, first);
}

bool RdPageConverter::Conversion::enterPattern(const CT_Pattern& pattern, const CT_Color&, bool)
{
    // The pattern paints the record converted just before it, the last in the list; with no such
    // record nothing is painted.
    OfdDrawData* owner = m_list->isEmpty() ? nullptr : m_list->last();
    // Written as !(x > 0) so that NaN sizes are refused as well.
    if (!owner || !pattern.cellContent || !(pattern.width > 0) || !(pattern.height > 0) || !(pattern.xStep > 0)
        || !(pattern.yStep > 0)) {
        qWarning() << "RdPageConverter::enterPattern" << "a pattern without a cell of some size; nothing painted";
        return false;
    }
    // The cell is painted at the resolution its record reaches the page with.
    const double scale = UnitTool::mmToPixelF(1) * scaleOf(ctmTransform(pattern.ctm)) * scaleOf(owner->transform)
        * scaleOf(m_unitScale);
    // The tile side is the step times the scale, at least 1 px; for example, a 5 mm step at 8 px
    // per mm gives 40 px.
    const double width = std::max(1.0, std::round(pattern.xStep * scale));
    const double height = std::max(1.0, std::round(pattern.yStep * scale));
    // Reflection doubles or quadruples the tile's pixels, and the whole amount is charged to the
    // page's picture budget.
    const int tiles = pattern.reflectMethod == CT_Pattern::RowAndColumn ? 4
        : pattern.reflectMethod == CT_Pattern::Normal                  ? 1
                                                                       : 2;
    // !(scale > 0) also catches a NaN scale.
    if (!(scale > 0) || !std::isfinite(scale) || width > kMaxImageSide || height > kMaxImageSide
        || width * height * tiles > m_pixelBudget) {
        qWarning() << "RdPageConverter::enterPattern" << "a pattern tile past the page's pixel bound; nothing painted";
        return false;
    }
    m_pixelBudget -= qint64(width * height * tiles);
    Frame frame;
    frame.outerScale = m_unitScale;
    frame.outerList = m_list;
    frame.owner = owner;
    frame.tile = QSize(int(width), int(height));
    m_frames.push_back(std::move(frame));
    // The cell's records now go to the frame's own list; the deque keeps that list in place when
    // nested frames are pushed.
    m_list = &m_frames.back().cell;
    // Cell records are converted in tile pixels, which also sizes any pictures inside the cell.
    m_unitScale = cellToTile(pattern, m_frames.back().tile);
    return true;
}

void RdPageConverter::Conversion::leavePattern(const CT_Pattern& pattern, const CT_Color& color, bool fill)
{
    // The frame is moved out before popping so its cell records can still be painted into the
    // tile, then deleted.
    Frame frame = std::move(m_frames.back());
    m_frames.pop_back();
    m_list = frame.outerList;
    m_unitScale = frame.outerScale;
    const QImage tile = paintTile(pattern, frame, color.alpha);
    qDeleteAll(frame.cell);
    if (tile.isNull())
        return;
    // Tile pixels into the cell's space, then by the CTM into the object's
    // space, or the page's.
    QTransform toRecord = cellToTile(pattern, frame.tile).inverted() * ctmTransform(pattern.ctm);
    // Relative to the page, the brush is taken back out of the owner's placement and the unit
    // space, so the tile stays fixed on the page wherever the record sits.
    if (pattern.relativeTo == CT_Pattern::Page)
        toRecord *= (RdOfdPageItem::placement(*frame.owner) * m_unitScale).inverted();
    QBrush brush(tile);
    brush.setTransform(toRecord);
    // The tile becomes the fill or the pen's brush and turns that painting on, which path and text
    // left off for pattern colours.
    if (fill) {
        frame.owner->fillShading = brush;
        frame.owner->fill = true;
    } else {
        frame.owner->pen.setBrush(brush);
        frame.owner->stroke = true;
    }
}

QImage RdPageConverter::Conversion::paintTile(const CT_Pattern& pattern, const Frame& frame, int alpha) const
{
    const double k = UnitTool::mmToPixelF(1);
    // The cell starts transparent, so any part the cell's records do not paint shows through.
    QImage cell(frame.tile, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    QPainter painter(&cell);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(cellToTile(pattern, frame.tile));
    // The cell's Width and Height clip its content; the rest of a larger step stays transparent.
    painter.setClipRect(QRectF(0, 0, pattern.width * k, pattern.height * k));
    // The pattern colour's alpha applies to the whole cell.
    painter.setOpacity(std::clamp(alpha / 255.0, 0.0, 1.0));
    for (const OfdDrawData* record : frame.cell)
        RdOfdPageItem::paintRecord(&painter, *record, RdOfdPageItem::placement(*record));
    painter.end();
    return reflected(cell, pattern.reflectMethod);
}

void RdPageConverter::Conversion::clipLast(const CT_GraphicUnit* unit, QList<OfdDrawData*>& list)
{
    // Replaces any clips already on the last record.
    if (unit && !list.isEmpty())
        list.last()->clips = clipRegions(*unit);
}

QVector<QPainterPath> RdPageConverter::Conversion::clipRegions(const CT_GraphicUnit& unit)
{
    return RdClip::regions(unit, [this](const CT_Clip::Area& area) { return areaOutline(area); });
}

QPainterPath RdPageConverter::Conversion::areaOutline(const CT_Clip::Area& area)
{
    // Each clip area counts as one object of the page's budget; once the budget is spent, the
    // area's outline is empty.
    if (!m_walker.take())
        return QPainterPath();
    QList<OfdDrawData*> records;
    if (area.path)
        path(area.path.get(), records);
    else if (area.text)
        text(area.text.get(), records);
    QPainterPath outline;
    for (const OfdDrawData* record : qAsConst(records))
        outline = RdOfdPageItem::placement(*record).map(record->outline());
    // The temporary records are deleted once their outline has been taken.
    qDeleteAll(records);
    return outline;
}

void RdPageConverter::Conversion::paintShadings(const CT_Color* fill, const CT_Color* stroke, OfdDrawData* data)
{
    // Shading colours are converted like other colours, and each shading takes its count of steps
    // from the walker's object budget.
    RdShading::paint(
        fill, stroke, [this](const CT_Color& color) { return m_converter.toQColor(&color); },
        [this](int count) { return m_walker.take(count); }, data);
}

void RdPageConverter::Conversion::path(const CT_Path* path, QList<OfdDrawData*>& list)
{
    if (!path)
        return;
    OfdDrawData* data = newRecord(path, OfdDrawData::Path, list);
    // Without a colour a path is not filled; its stroke is black.
    data->fill = path->fill && path->getFillColor() && !usesPattern(path->getFillColor());
    data->stroke = path->stroke && !usesPattern(path->getStrokeColor());
    data->fillColor = m_converter.toQColor(path->getFillColor());
    data->strokeColor = m_converter.toQColor(path->getStrokeColor());
    const QString* abbreviated = path->getAbbreviatedData();
    // Without abbreviated data the record keeps an empty path and the default pen, and gets no
    // shadings.
    if (!abbreviated)
        return;
    // Qt treats a zero-width pen as cosmetic, so widths at or below 1e-7 mm use 0.12 mm instead.
    const double lineWidth = path->lineWidth > 1e-7 ? path->lineWidth : 0.12;
    data->pen = QPen(QBrush(data->strokeColor), UnitTool::mmToPixelF(lineWidth), Qt::SolidLine, Qt::SquareCap,
                     Qt::BevelJoin);
    setDashes(data->pen, *path);
    data->path = RdAbbreviatedPath::toPainterPath(*abbreviated);
    if (!data->path.isEmpty())
        data->path.setFillRule(path->rule == QLatin1String("Even-Odd") ? Qt::OddEvenFill : Qt::WindingFill);
    paintShadings(path->getFillColor(), path->getStrokeColor(), data);
}

void RdPageConverter::Conversion::text(const CT_Text* text, QList<OfdDrawData*>& list)
{
    if (!text)
        return;
    OfdDrawData* data = newRecord(text, OfdDrawData::Text, list);
    const QColor fillColor = m_converter.toQColor(text->getFillColor());
    // An invalid colour leaves the record's default fill colour.
    if (fillColor.isValid())
        data->fillColor = fillColor;
    data->strokeColor = m_converter.toQColor(text->getStrokeColor());
    data->fill = text->fill && !usesPattern(text->getFillColor());
    data->stroke = text->stroke && !usesPattern(text->getStrokeColor());
    data->pen = QPen(data->strokeColor);
    paintShadings(text->getFillColor(), text->getStrokeColor(), data);
    const CT_Resource* resource = m_document->getIdTable()->getItem(text->font);
    // Bold when the text's weight is 600 or more, or when its font resource is marked bold.
    const bool bold = text->weight >= 600
        || (resource && resource->kind() == CT_Resource::Font && static_cast<const CT_Font*>(resource)->bold);
    // A readable embedded font is used; otherwise the text falls back to a system font.
    if (RdEmbeddedFont* embedded = m_converter.embeddedFont(text)) {
        embeddedGlyphs(text, *embedded, bold, data);
        return;
    }

    const int font = m_converter.systemFont(text, bold);
    const double sizePx = UnitTool::mmToPixelF(text->size);
    // Bold drawn from a lighter face is emboldened by a 25th of the size; for example, 2.4 px at
    // 60 px.
    if (m_converter.m_fonts->synthetic.at(font))
        data->embolden = sizePx * kEmbolden;
    bool more = true;
    for (const TextCode& code : text->textCodes) {
        // Each glyph takes one from the page's glyph budget. Once the budget is spent, the rest of
        // this text's codes are dropped too.
        layoutGlyphs(code, [&](const QString& characters, const QPointF& position) {
            more = takeGlyph();
            if (more)
                data->glyphs.append(
                    {toPixels(position), m_converter.outline(font, sizePx, text->hScale, characters)});
            return more;
        });
        if (!more)
            return;
    }
}

void RdPageConverter::Conversion::embeddedGlyphs(const CT_Text* text, RdEmbeddedFont& font, bool bold,
                                                 OfdDrawData* data)
{
    const double sizePx = UnitTool::mmToPixelF(text->size);
    // The layout is asked for one glyph past the budget, so takeGlyph still issues its warning
    // when the budget runs out.
    for (const RdEmbeddedText::Glyph& glyph : RdEmbeddedText::layout(*text, font, m_glyphBudget + 1)) {
        if (!takeGlyph())
            return;
        data->glyphs.append(
            {toPixels(glyph.position), m_converter.embeddedOutline(font, glyph.index, sizePx, text->hScale, bold)});
    }
}

bool RdPageConverter::Conversion::takeGlyph()
{
    if (m_glyphBudget <= 0) {
        qWarning() << "RdPageConverter::takeGlyph" << "glyphs past" << kMaxGlyphsPerPage << "dropped";
        return false;
    }
    --m_glyphBudget;
    return true;
}

void RdPageConverter::Conversion::image(const CT_Image* image, QList<OfdDrawData*>& list)
{
    if (!image)
        return;
    OfdDrawData* data = newRecord(image, OfdDrawData::Image, list);
    const double width = data->rect.width();
    const double height = data->rect.height();
    // Without a positive size no picture is decoded, but the empty record stays in the list.
    if (width <= 0 || height <= 0)
        return;
    // An image fills the unit square of its CTM; the record draws it into its rectangle.
    const ST_Array ctm = image->getCtm();
    // Scaling by 1 / width and 1 / height maps the record's rectangle onto the unit square, and
    // the CTM in pixels then places it; for example, a 100 px wide rectangle first shrinks to
    // width 1.
    if (ctm.length() >= 6) {
        const double k = UnitTool::mmToPixelF(1);
        data->transform = QTransform::fromScale(1 / width, 1 / height)
            * QTransform(k * ctm.number(0), k * ctm.number(1), k * ctm.number(2), k * ctm.number(3),
                         k * ctm.number(4), k * ctm.number(5));
    }
    // Inside composite objects and pattern cells the picture is decoded at the size it is drawn.
    const double drawnWidth = width * std::hypot(m_unitScale.m11(), m_unitScale.m12());
    const double drawnHeight = height * std::hypot(m_unitScale.m21(), m_unitScale.m22());
    const QSize target(std::min(kMaxImageSide, std::max(1, int(std::ceil(drawnWidth)))),
                       std::min(kMaxImageSide, std::max(1, int(std::ceil(drawnHeight)))));
    const qint64 pixels = qint64(target.width()) * target.height();
    // A picture past the remaining budget is not decoded, and its record stays without an image.
    if (pixels > m_pixelBudget) {
        qWarning() << "RdPageConverter::imageToDrawData" << "the page's pictures exceed" << kMaxImagePixelsPerPage
                   << "pixels";
        return;
    }
    m_pixelBudget -= pixels;
    data->image = m_converter.loadImage(image->resourceID, target);
}

RdPageConverter::RdPageConverter(const Document* document)
    : m_document(document), m_fonts(std::make_unique<Fonts>())
{
}

RdPageConverter::~RdPageConverter() = default;

QSize RdPageConverter::pageSize(const Page* page) const
{
    const CT_PageArea* area = page ? page->getArea() : nullptr;
    // The page's own area is used, or else the document's; a box without positive size falls back
    // to A4.
    QRectF box = area ? area->physicalBox : m_document->getPageArea().physicalBox;
    if (box.width() <= 0 || box.height() <= 0) {
        qWarning() << "RdPageConverter::pageSize" << "no page area; using A4";
        box = QRectF(0, 0, kA4Width, kA4Height);
    }
    return QSize(UnitTool::mmToPixel(box.width()), UnitTool::mmToPixel(box.height()));
}

QList<OfdDrawData*> RdPageConverter::convertPage(const Page* page) const
{
    QList<OfdDrawData*> list;
    // Each call makes a fresh Conversion, so the object, glyph and pixel budgets apply per page.
    if (page)
        Conversion(*this).convertPage(page, list);
    return list;
}

void RdPageConverter::pathToDrawData(const CT_Path* path, QList<OfdDrawData*>& list) const
{
    // The single-object helpers each use a fresh Conversion, with full budgets and no unit
    // transform.
    Conversion(*this).path(path, list);
}

void RdPageConverter::textToDrawData(const CT_Text* text, QList<OfdDrawData*>& list) const
{
    Conversion(*this).text(text, list);
}

void RdPageConverter::imageToDrawData(const CT_Image* image, QList<OfdDrawData*>& list) const
{
    Conversion(*this).image(image, list);
}

QColor RdPageConverter::toQColor(const CT_Color* color) const
{
    // No colour gives opaque black.
    if (!color)
        return Qt::black;
    QColor result = valueColor(m_document, *color);
    // The colour's alpha replaces the opaque value, clamped to 0..255.
    result.setAlpha(std::clamp(color->alpha, 0, 255));
    return result;
}

int RdPageConverter::systemFont(const CT_Text* text, bool bold) const
{
    const CT_Resource* resource = m_document->getIdTable()->getItem(text->font);
    const QString fontName = resource && resource->kind() == CT_Resource::Font
        ? mapFontName(static_cast<const CT_Font*>(resource)->getFontName())
        : QString();
    // A stroked text, or a font name containing "Bold", is drawn at Qt's bold weight of 75.
    int weight = text->stroke || fontName.contains(QLatin1String("Bold")) ? 75 : qtWeight(text->weight);
    if (bold)
        weight = std::max(weight, int(QFont::Bold));
    // Fonts are keyed by weight, italic flag and family; for example, weight 75 italic gives a key
    // beginning "75i".
    const QString spec = QString::number(weight) + QLatin1Char(text->italic ? 'i' : 'r') + fontName;
    const auto known = m_fonts->systemIndex.constFind(spec);
    if (known != m_fonts->systemIndex.constEnd())
        return *known;
    QFont font;
    font.setPixelSize(kGlyphPixels);
    if (!fontName.isEmpty())
        font.setFamily(fontName);
    font.setItalic(text->italic);
    font.setWeight(weight);
    // QFontInfo reports the face actually matched. When bold is wanted but that face is lighter,
    // the font is marked synthetic and its text is emboldened by stroking.
    const QFontInfo matched(font);
    m_fonts->system.append(font);
    m_fonts->synthetic.append(weight >= QFont::Bold
                              && QFontDatabase().weight(matched.family(), matched.styleName()) < QFont::Bold);
    m_fonts->systemIndex.insert(spec, m_fonts->system.size() - 1);
    return m_fonts->system.size() - 1;
}

RdEmbeddedFont* RdPageConverter::embeddedFont(const CT_Text* text) const
{
    // Each font file is opened once and kept. An unreadable file stays cached and is skipped, so
    // its text uses a system font.
    const QString file = fontFile(m_document, text->font);
    if (file.isEmpty())
        return nullptr;
    // operator[] creates an empty slot on first use, which is filled right after.
    std::unique_ptr<RdEmbeddedFont>& font = m_fonts->embedded[file];
    if (!font)
        font = std::make_unique<RdEmbeddedFont>(file);
    return font->status() == RdEmbeddedFont::Status::Unreadable ? nullptr : font.get();
}

QPainterPath RdPageConverter::embeddedOutline(RdEmbeddedFont& font, uint glyph, double sizePx, double hScale,
                                              bool bold) const
{
    // Embedded keys use the font object's address and the glyph index with no text; bold is part
    // of the key because the font makes a separate outline for it.
    const OutlineKey key{quintptr(&font), true, bold, bitsOf(sizePx), bitsOf(hScale), QString(), glyph};
    return cachedOutline(m_fonts->outlines, key, [&] {
        return QTransform::fromScale(sizePx * hScale, sizePx).map(font.outline(glyph, bold));
    });
}

// Expands a Delta array in which "g n v" stands for n copies of v; for example, "1 g 3 2 4" gives
// 1 2 2 2 4. Expansion stops at count advances, and a "g" without two entries after it is read as
// a plain number.
QVector<double> RdPageConverter::advancesOf(const ST_Array& deltas, int count)
{
    QVector<double> advances;
    for (int j = 0; j < deltas.length() && advances.size() < count;) {
        if (j + 2 < deltas.length() && deltas.entry(j) == QLatin1String("g")) {
            const int repeat = toInt(deltas.entry(j + 1));
            const double advance = deltas.number(j + 2);
            for (int n = 0; n < repeat && advances.size() < count; ++n)
                advances.append(advance);
            j += 3;
        } else {
            advances.append(deltas.number(j));
            ++j;
        }
    }
    return advances;
}

QList<RdPageConverter::Glyph> RdPageConverter::layoutTextCode(const TextCode& code)
{
    QList<Glyph> glyphs;
    layoutGlyphs(code, [&glyphs](const QString& text, const QPointF& position) {
        glyphs.append(Glyph{text, position});
        return true;
    });
    return glyphs;
}

QPainterPath RdPageConverter::outline(int systemFont, double sizePx, double hScale, const QString& text) const
{
    // System keys use the font index and the text; bold is already in that font's weight.
    const OutlineKey key{quintptr(systemFont), false, false, bitsOf(sizePx), bitsOf(hScale), text, 0};
    return cachedOutline(m_fonts->outlines, key, [&] {
        QFont font = m_fonts->system.at(systemFont);
        // A run of several characters is one string with 95 % letter spacing.
        font.setLetterSpacing(QFont::PercentageSpacing, text.size() > 1 ? 95 : 100);
        QPainterPath glyphs;
        glyphs.addText(0, 0, font, text);
        // Outlines are made at kGlyphPixels and then scaled; for example, a 32 px size scales by
        // 0.125, times hScale horizontally.
        const double scale = sizePx / kGlyphPixels;
        QPainterPath scaled = QTransform::fromScale(scale * hScale, scale).map(glyphs);
        // Winding fill keeps overlapping glyph contours from cancelling each other out.
        scaled.setFillRule(Qt::WindingFill);
        return scaled;
    });
}

QString RdPageConverter::imageFile(const Document* document, int resourceId)
{
    const CT_Resource* resource = document->getIdTable()->getItem(resourceId);
    if (!resource || resource->kind() != CT_Resource::MultiMedia)
        return QString();
    return static_cast<const CT_MultiMedia*>(resource)->getMediaFile().getPath();
}

QTransform RdPageConverter::ctmTransform(const ST_Array& ctm)
{
    // The CTM maps object space (mm) into the boundary (mm); in pixels only
    // its translation changes.
    if (ctm.length() < 6)
        return QTransform();
    const double k = UnitTool::mmToPixelF(1);
    return QTransform(ctm.number(0), ctm.number(1), ctm.number(2), ctm.number(3), k * ctm.number(4),
                      k * ctm.number(5));
}

QString RdPageConverter::fontFile(const Document* document, int resourceId)
{
    const CT_Resource* resource = document->getIdTable()->getItem(resourceId);
    if (!resource || resource->kind() != CT_Resource::Font)
        return QString();
    return static_cast<const CT_Font*>(resource)->fontFile.getPath();
}

QImage RdPageConverter::loadImage(int resourceId, const QSize& target) const
{
    const QString file = imageFile(m_document, resourceId);
    if (file.isEmpty()) {
        qWarning() << "RdPageConverter::loadImage" << "no image resource" << resourceId;
        return QImage();
    }
    ZipTool::fetchFile(file);
    QFile in(file);
    std::optional<RdPictureBudget::Reservation> room;
    // Only the first 8 bytes are peeked to tell JBIG2 from other formats.
    if (in.open(QIODevice::ReadOnly) && RdJbig2Image::isJbig2(in.peek(8))) {
        const QByteArray data = in.readAll();
        // The reservation covers the decoder's bound plus the target picture, and room keeps it
        // until the function returns.
        if (!reserve(RdJbig2Image::memoryBound(data, kMaxImageSourcePixels) + pixelsOf(target), room))
            return QImage();
        QString error;
        // Decoding stops between segments once the picture budget reports cancellation.
        const QImage image = RdJbig2Image::decode(data, kMaxImageSourcePixels, &error, target, [this] {
            return m_pictureBudget && m_pictureBudget->cancelled();
        });
        if (image.isNull())
            qWarning() << "RdPageConverter::loadImage" << "picture left out:" << file << error;
        return image;
    }
    // Closed here; QImageReader opens the file itself.
    in.close();
    // Decoders make the whole picture in 32 bits, then scale it.
    QImageReader reader(file);
    if (!reserve(4 * (pixelsOf(reader.size()) + pixelsOf(target)), room))
        return QImage();
    const QImage result = TCommon::BoundedImage::fromReader(reader, target, kMaxImageSourcePixels);
    if (result.isNull())
        qWarning() << "RdPageConverter::loadImage" << "no readable image of a bounded size:" << file;
    return result;
}

void RdPageConverter::setPictureBudget(RdPictureBudget* budget)
{
    m_pictureBudget = budget;
}

bool RdPageConverter::reserve(qint64 bytes, std::optional<RdPictureBudget::Reservation>& room) const
{
    // Without a budget every reservation succeeds; otherwise room holds the reservation, and false
    // means it could not be held.
    if (!m_pictureBudget)
        return true;
    room.emplace(*m_pictureBudget, bytes);
    if (!room->held())
        qWarning() << "RdPageConverter::loadImage" << "conversion cancelled";
    return room->held();
}
