#include "RdPageConverter.h"

#include "BoundedImage.h"
#include "RdAbbreviatedPath.h"
#include "RdClip.h"
#include "RdEmbeddedFont.h"
#include "RdEmbeddedText.h"
#include "RdJbig2Image.h"
#include "RdOfdPageItem.h"
#include "RdPageAnnots.h"
#include "RdShading.h"
#include "UnitTool.h"

#include "Lexifold.h"
#include "XmlValues.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

const int kMaxBlockDepth = 64;
// Glyph outlines are made at this size and scaled, so sizes stay fractional.
const int kGlyphPixels = 256;
const double kA4Width = 210;
const double kA4Height = 297;
const int kMaxCachedGlyphs = 20000;

int toInt(const QStringRef& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int channel(const ST_Array& values, int index)
{
    return std::clamp(XmlValues::colorChannel(values[index]), 0, 255);
}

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
    const QVector<double> dx = RdPageConverter::advancesOf(code.getDeltaX(), text.size() - 1);
    const QVector<double> dy = RdPageConverter::advancesOf(code.getDeltaY(), text.size() - 1);
    const double tail = dx.isEmpty() ? 0 : dx.last();
    double x = code.x;
    double y = code.y;
    if (!sink(text.left(1), QPointF(x, y)))
        return;
    for (int k = 1; k < text.size(); ++k) {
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
    if (code.getDeltaY().isEmpty() && (code.getDeltaX().isEmpty() || isPlainAlphanumeric(text)))
        sink(text, QPointF(code.x, code.y));
    else
        layoutPerGlyph(code, sink);
}

qint64 pixelsOf(const QSize& size)
{
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

RdPageConverter::RdPageConverter(const Document* document)
    : m_document(document)
{
}

RdPageConverter::~RdPageConverter() = default;

QSize RdPageConverter::pageSize(const Page* page) const
{
    const CT_PageArea* area = page ? page->getArea() : nullptr;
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
    if (!page)
        return list;
    m_objectBudget = kMaxObjectsPerPage;
    m_glyphBudget = kMaxGlyphsPerPage;
    m_pixelBudget = kMaxImagePixelsPerPage;
    for (const CT_PageBlock* layer : page->getLayers())
        convertBlock(layer, list, 0);
    RdPageAnnots::append(page, list, [this](const CT_PageBlock* block, QList<OfdDrawData*>& records) {
        convertBlock(block, records, 0);
    });
    if (m_objectBudget <= 0)
        qWarning() << "RdPageConverter::convertPage" << "page" << page->getID() << "cut at" << kMaxObjectsPerPage
                   << "objects";
    return list;
}

void RdPageConverter::convertBlock(const CT_PageBlock* block, QList<OfdDrawData*>& list, int depth) const
{
    if (!block || depth > kMaxBlockDepth)
        return;
    for (const CT_PageBlock::Object& object : block->getObjects()) {
        if (object.kind == CT_PageBlock::Object::Block) {
            convertBlock(object.block, list, depth + 1);
            continue;
        }
        if (m_objectBudget <= 0)
            return;
        --m_objectBudget;
        convertObject(object, list, depth);
    }
}

void RdPageConverter::convertObject(const CT_PageBlock::Object& object, QList<OfdDrawData*>& list, int depth) const
{
    switch (object.kind) {
    case CT_PageBlock::Object::Path:
        pathToDrawData(object.path, list);
        clipLast(object.path, list);
        break;
    case CT_PageBlock::Object::Text:
        textToDrawData(object.text, list);
        clipLast(object.text, list);
        break;
    case CT_PageBlock::Object::Image:
        imageToDrawData(object.image, list);
        clipLast(object.image, list);
        break;
    case CT_PageBlock::Object::Composite:
        compositeToDrawData(object.composite, list, depth);
        break;
    case CT_PageBlock::Object::Block:
        break;
    }
}

void RdPageConverter::compositeToDrawData(const CT_Composite* composite, QList<OfdDrawData*>& list, int depth) const
{
    const CT_Resource* resource = m_document->getIdTable()->getItem(composite->resourceID);
    if (!resource || resource->kind() != CT_Resource::CompositeGraphicUnit) {
        qWarning() << "RdPageConverter::compositeToDrawData" << "no composite graphic unit" << composite->resourceID;
        return;
    }
    const QTransform toPage = ctmTransform(composite->getCtm())
        * QTransform::fromTranslate(UnitTool::mmToPixelF(composite->boundary.x()),
                                    UnitTool::mmToPixelF(composite->boundary.y()));
    const QTransform outerScale = m_unitScale;
    m_unitScale = toPage * outerScale;
    QList<OfdDrawData*> records;
    convertBlock(static_cast<const CT_VectorG*>(resource)->getContent(), records, depth + 1);
    m_unitScale = outerScale;
    const QVector<QPainterPath> clips = clipRegions(*composite);
    const double opacity = std::clamp(composite->alpha / 255.0, 0.0, 1.0);
    for (OfdDrawData* record : records) {
        record->transform = RdOfdPageItem::placement(*record) * toPage;
        record->x = 0;
        record->y = 0;
        for (QPainterPath& clip : record->clips)
            clip = toPage.map(clip);
        record->clips += clips;
        record->opacity *= opacity;
    }
    list += records;
}

void RdPageConverter::clipLast(const CT_GraphicUnit* unit, QList<OfdDrawData*>& list) const
{
    if (unit && !list.isEmpty())
        list.last()->clips = clipRegions(*unit);
}

QVector<QPainterPath> RdPageConverter::clipRegions(const CT_GraphicUnit& unit) const
{
    return RdClip::regions(unit, [this](const CT_Clip::Area& area) { return areaOutline(area); });
}

QPainterPath RdPageConverter::areaOutline(const CT_Clip::Area& area) const
{
    if (m_objectBudget <= 0)
        return QPainterPath();
    --m_objectBudget;
    QList<OfdDrawData*> records;
    if (area.path)
        pathToDrawData(area.path.get(), records);
    else if (area.text)
        textToDrawData(area.text.get(), records);
    QPainterPath outline;
    for (const OfdDrawData* record : qAsConst(records))
        outline = RdOfdPageItem::placement(*record).map(record->outline());
    qDeleteAll(records);
    return outline;
}

void RdPageConverter::paintShadings(const CT_Color* fill, const CT_Color* stroke, OfdDrawData* data) const
{
    RdShading::paint(fill, stroke, [this](const CT_Color& color) { return toQColor(&color); }, &m_objectBudget, data);
}

QColor RdPageConverter::toQColor(const CT_Color* color) const
{
    if (!color)
        return Qt::black;
    const ST_Array values = color->getValue();
    const CT_Resource* resource = m_document->getIdTable()->getItem(color->colorSpace);
    if (!resource || resource->kind() != CT_Resource::ColorSpace)
        return values.length() >= 3 ? QColor(channel(values, 0), channel(values, 1), channel(values, 2))
                                    : QColor(Qt::black);
    const QString type = static_cast<const CT_ColorSpace*>(resource)->getType().toUpper();
    if (type == QLatin1String("RGB"))
        return values.length() >= 3 ? QColor(channel(values, 0), channel(values, 1), channel(values, 2))
                                    : QColor(Qt::black);
    if (type == QLatin1String("GRAY"))
        return values.length() >= 1 ? QColor(channel(values, 0), channel(values, 0), channel(values, 0))
                                    : QColor(Qt::black);
    if (type == QLatin1String("CMYK")) {
        QColor cmyk(Qt::black);
        if (values.length() >= 4)
            cmyk.setCmyk(channel(values, 0), channel(values, 1), channel(values, 2), channel(values, 3));
        return cmyk;
    }
    qDebug() << "RdPageConverter::toQColor" << "Can't search the accurate color";
    return Qt::black;
}

void RdPageConverter::pathToDrawData(const CT_Path* path, QList<OfdDrawData*>& list) const
{
    if (!path)
        return;
    OfdDrawData* data = newRecord(path, OfdDrawData::Path, list);
    data->fill = path->fill;
    data->stroke = path->stroke;
    data->fillColor = toQColor(path->getFillColor());
    data->strokeColor = toQColor(path->getStrokeColor());
    const QString* abbreviated = path->getAbbreviatedData();
    if (!abbreviated)
        return;
    const double lineWidth = path->lineWidth > 1e-7 ? path->lineWidth : 0.12;
    data->pen = QPen(QBrush(data->strokeColor), UnitTool::mmToPixelF(lineWidth), Qt::SolidLine, Qt::SquareCap,
                     Qt::BevelJoin);
    data->path = RdAbbreviatedPath::toPainterPath(*abbreviated);
    if (!data->path.isEmpty())
        data->path.setFillRule(path->rule == QLatin1String("Even-Odd") ? Qt::OddEvenFill : Qt::WindingFill);
    paintShadings(path->getFillColor(), path->getStrokeColor(), data);
}

void RdPageConverter::textToDrawData(const CT_Text* text, QList<OfdDrawData*>& list) const
{
    if (!text)
        return;
    OfdDrawData* data = newRecord(text, OfdDrawData::Text, list);
    const QColor fillColor = toQColor(text->getFillColor());
    if (fillColor.isValid())
        data->fillColor = fillColor;
    data->strokeColor = toQColor(text->getStrokeColor());
    data->fill = text->fill;
    data->stroke = text->stroke;
    data->pen = QPen(data->strokeColor);
    paintShadings(text->getFillColor(), text->getStrokeColor(), data);
    if (RdEmbeddedFont* embedded = embeddedFont(text)) {
        embeddedGlyphs(text, *embedded, data);
        return;
    }

    const int font = systemFont(text);
    const double sizePx = UnitTool::mmToPixelF(text->size);
    bool more = true;
    for (const TextCode& code : text->textCodes) {
        layoutGlyphs(code, [&](const QString& characters, const QPointF& position) {
            more = takeGlyph();
            if (more)
                data->glyphs.append({toPixels(position), outline(font, sizePx, text->hScale, characters)});
            return more;
        });
        if (!more)
            return;
    }
}

int RdPageConverter::systemFont(const CT_Text* text) const
{
    const CT_Resource* resource = m_document->getIdTable()->getItem(text->font);
    const QString fontName = resource && resource->kind() == CT_Resource::Font
        ? mapFontName(static_cast<const CT_Font*>(resource)->getFontName())
        : QString();
    const int weight = text->stroke || fontName.contains(QLatin1String("Bold")) ? 75 : qtWeight(text->weight);
    const QString spec = QString::number(weight) + QLatin1Char(text->italic ? 'i' : 'r') + fontName;
    const auto known = m_fontIndex.constFind(spec);
    if (known != m_fontIndex.constEnd())
        return *known;
    QFont font;
    font.setPixelSize(kGlyphPixels);
    if (!fontName.isEmpty())
        font.setFamily(fontName);
    font.setItalic(text->italic);
    font.setWeight(weight);
    m_systemFonts.append(font);
    m_fontIndex.insert(spec, m_systemFonts.size() - 1);
    return m_systemFonts.size() - 1;
}

RdEmbeddedFont* RdPageConverter::embeddedFont(const CT_Text* text) const
{
    const QString file = fontFile(m_document, text->font);
    if (file.isEmpty())
        return nullptr;
    std::unique_ptr<RdEmbeddedFont>& font = m_fonts[file];
    if (!font)
        font = std::make_unique<RdEmbeddedFont>(file);
    return font->status() == RdEmbeddedFont::Status::Unreadable ? nullptr : font.get();
}

void RdPageConverter::embeddedGlyphs(const CT_Text* text, RdEmbeddedFont& font, OfdDrawData* data) const
{
    const double sizePx = UnitTool::mmToPixelF(text->size);
    const QTransform scale = QTransform::fromScale(sizePx * text->hScale, sizePx);
    for (const RdEmbeddedText::Glyph& glyph : RdEmbeddedText::layout(*text, font, m_glyphBudget + 1)) {
        if (!takeGlyph())
            return;
        const OutlineKey key{quintptr(&font), true, bitsOf(sizePx), bitsOf(text->hScale), QString(), glyph.index};
        const QPainterPath outline = cachedOutline(key, [&] { return scale.map(font.outline(glyph.index)); });
        data->glyphs.append({toPixels(glyph.position), outline});
    }
}

bool RdPageConverter::takeGlyph() const
{
    if (m_glyphBudget <= 0) {
        qWarning() << "RdPageConverter::takeGlyph" << "glyphs past" << kMaxGlyphsPerPage << "dropped";
        return false;
    }
    --m_glyphBudget;
    return true;
}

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

void RdPageConverter::imageToDrawData(const CT_Image* image, QList<OfdDrawData*>& list) const
{
    if (!image)
        return;
    OfdDrawData* data = newRecord(image, OfdDrawData::Image, list);
    const double width = data->rect.width();
    const double height = data->rect.height();
    if (width <= 0 || height <= 0)
        return;
    // An image fills the unit square of its CTM; the record draws it into its rectangle.
    const ST_Array ctm = image->getCtm();
    if (ctm.length() >= 6) {
        const double k = UnitTool::mmToPixelF(1);
        data->transform = QTransform::fromScale(1 / width, 1 / height)
            * QTransform(k * ctm.number(0), k * ctm.number(1), k * ctm.number(2), k * ctm.number(3),
                         k * ctm.number(4), k * ctm.number(5));
    }
    // Inside composite objects the picture is decoded at the size it is drawn.
    const double drawnWidth = width * std::hypot(m_unitScale.m11(), m_unitScale.m12());
    const double drawnHeight = height * std::hypot(m_unitScale.m21(), m_unitScale.m22());
    const QSize target(std::min(kMaxImageSide, std::max(1, int(std::ceil(drawnWidth)))),
                       std::min(kMaxImageSide, std::max(1, int(std::ceil(drawnHeight)))));
    const qint64 pixels = qint64(target.width()) * target.height();
    if (pixels > m_pixelBudget) {
        qWarning() << "RdPageConverter::imageToDrawData" << "the page's pictures exceed" << kMaxImagePixelsPerPage
                   << "pixels";
        return;
    }
    m_pixelBudget -= pixels;
    data->image = loadImage(image->resourceID, target);
}

QPainterPath RdPageConverter::outline(int systemFont, double sizePx, double hScale, const QString& text) const
{
    const OutlineKey key{quintptr(systemFont), false, bitsOf(sizePx), bitsOf(hScale), text, 0};
    return cachedOutline(key, [&] {
        QFont font = m_systemFonts.at(systemFont);
        // A run of several characters is one string with 95 % letter spacing.
        font.setLetterSpacing(QFont::PercentageSpacing, text.size() > 1 ? 95 : 100);
        QPainterPath glyphs;
        glyphs.addText(0, 0, font, text);
        const double scale = sizePx / kGlyphPixels;
        QPainterPath scaled = QTransform::fromScale(scale * hScale, scale).map(glyphs);
        scaled.setFillRule(Qt::WindingFill);
        return scaled;
    });
}

QPainterPath RdPageConverter::cachedOutline(const OutlineKey& key, const std::function<QPainterPath()>& make) const
{
    const auto cached = m_glyphs.constFind(key);
    if (cached != m_glyphs.constEnd())
        return *cached;
    const QPainterPath outline = make();
    if (m_glyphs.size() >= kMaxCachedGlyphs)
        m_glyphs.clear();
    m_glyphs.insert(key, outline);
    return outline;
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
    if (in.open(QIODevice::ReadOnly) && RdJbig2Image::isJbig2(in.peek(8))) {
        const QByteArray data = in.readAll();
        if (!reserve(RdJbig2Image::memoryBound(data, kMaxImageSourcePixels) + pixelsOf(target), room))
            return QImage();
        QString error;
        const QImage image = RdJbig2Image::decode(data, kMaxImageSourcePixels, &error, target, [this] {
            return m_pictureBudget && m_pictureBudget->cancelled();
        });
        if (image.isNull())
            qWarning() << "RdPageConverter::loadImage" << "picture left out:" << file << error;
        return image;
    }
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
    if (!m_pictureBudget)
        return true;
    room.emplace(*m_pictureBudget, bytes);
    if (!room->held())
        qWarning() << "RdPageConverter::loadImage" << "conversion cancelled";
    return room->held();
}
