#pragma once

#include "OfdDrawData.h"
#include "RdPictureBudget.h"

#include "CT_Clip.h"
#include "CT_PageBlock.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QList>
#include <QPointF>
#include <QString>
#include <QSize>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CT_Color;
class CT_Composite;
class CT_GraphicUnit;
class CT_Image;
class CT_Path;
class CT_Text;
class ST_Array;
class Document;
class Page;
class RdEmbeddedFont;
class ST_Array;
class TextCode;

// Turns the objects of an OFD page into drawing records in pixels, in
// document order, template layers included, then the page's annotations.
// Reads the model only.
class RdPageConverter
{
public:
    // A hostile page cannot exhaust memory: objects and glyphs past these
    // counts are dropped, and pictures are decoded at their drawn size
    // within a pixel budget per page. Clip areas, the objects of composite
    // units and shading stops count as objects, clip text as glyphs.
    static constexpr int kMaxObjectsPerPage = 100000;
    static constexpr int kMaxGlyphsPerPage = 500000;
    static constexpr int kMaxImageSide = 4096;
    static constexpr qint64 kMaxImagePixelsPerPage = 32LL * 1024 * 1024;
    static constexpr qint64 kMaxImageSourcePixels = 256LL * 1024 * 1024;

    // A character, or a run of them drawn as one string, at its origin (millimetres).
    struct Glyph
    {
        QString text;
        QPointF position;
    };

    explicit RdPageConverter(const Document* document);
    ~RdPageConverter();

    // Pictures are decoded within the budget, shared with other converters;
    // without one, each as it comes.
    void setPictureBudget(RdPictureBudget* budget);

    // The page's physical box (its own, else the document's, else A4) in whole pixels.
    QSize pageSize(const Page* page) const;
    // New records the caller owns, in drawing order.
    QList<OfdDrawData*> convertPage(const Page* page) const;

    QColor toQColor(const CT_Color* color) const;
    void pathToDrawData(const CT_Path* path, QList<OfdDrawData*>& list) const;
    void textToDrawData(const CT_Text* text, QList<OfdDrawData*>& list) const;
    void imageToDrawData(const CT_Image* image, QList<OfdDrawData*>& list) const;

    // Where the characters of a system-font text code go: as one run (no
    // DeltaY, and no DeltaX or only ASCII letters and digits), or glyph by
    // glyph, each moved by its DeltaX and DeltaY advances; characters past
    // the DeltaX advances move on by the last of them, past the DeltaY ones
    // they stay on their line.
    static QList<Glyph> layoutTextCode(const TextCode& code);
    // The advances between the first count + 1 characters that a DeltaX or
    // DeltaY array gives, its "g count advance" groups expanded; shorter when
    // the array ends first.
    static QVector<double> advancesOf(const ST_Array& deltas, int count);
    // The file an image object with that resource ID draws; empty when the
    // ID names no multimedia resource.
    static QString imageFile(const Document* document, int resourceId);
    // An object's CTM from object space into its boundary space, pixels in
    // and out; the identity when the CTM is absent or short.
    static QTransform ctmTransform(const ST_Array& ctm);
    // The embedded font file of the font resource with that ID; empty when none.
    static QString fontFile(const Document* document, int resourceId);

private:
    // What an outline is made from: characters of a system font (its index)
    // or a glyph of an embedded font (its address), at a pixel size and
    // horizontal scale (compared bit for bit).
    struct OutlineKey
    {
        quintptr font;
        bool embedded;
        quint64 sizeBits;
        quint64 hScaleBits;
        QString text;
        uint glyph;

        bool operator==(const OutlineKey& other) const
        {
            return font == other.font && embedded == other.embedded && sizeBits == other.sizeBits
                && hScaleBits == other.hScaleBits && glyph == other.glyph && text == other.text;
        }
        friend uint qHash(const OutlineKey& key, uint seed = 0)
        {
            uint hash = ::qHash(key.text, seed);
            for (const quint64 part :
                 {quint64(key.font), quint64(key.embedded), key.sizeBits, key.hScaleBits, quint64(key.glyph)})
                hash = hash * 31 + ::qHash(part, seed);
            return hash;
        }
    };

    void convertBlock(const CT_PageBlock* block, QList<OfdDrawData*>& list, int depth) const;
    void convertObject(const CT_PageBlock::Object& object, QList<OfdDrawData*>& list, int depth) const;
    // The records of the unit the composite names, moved into the page.
    void compositeToDrawData(const CT_Composite* composite, QList<OfdDrawData*>& list, int depth) const;
    // Clips the last record of the list by the object's Clips.
    void clipLast(const CT_GraphicUnit* unit, QList<OfdDrawData*>& list) const;
    QVector<QPainterPath> clipRegions(const CT_GraphicUnit& unit) const;
    QPainterPath areaOutline(const CT_Clip::Area& area) const;
    void paintShadings(const CT_Color* fill, const CT_Color* stroke, OfdDrawData* data) const;
    QImage loadImage(int resourceId, const QSize& target) const;
    // Reserves the bytes of a picture's decoding in the budget, when there
    // is one; false when the conversion was cancelled.
    bool reserve(qint64 bytes, std::optional<RdPictureBudget::Reservation>& room) const;
    // The text's system font at the outline size, made once per converter:
    // its index in m_systemFonts.
    int systemFont(const CT_Text* text) const;
    // Glyph outlines of a system font at a pixel size, made once per converter.
    QPainterPath outline(int systemFont, double sizePx, double hScale, const QString& text) const;
    // The embedded font of the text's font resource, read once per
    // converter; null when there is none or its file cannot be read.
    RdEmbeddedFont* embeddedFont(const CT_Text* text) const;
    void embeddedGlyphs(const CT_Text* text, RdEmbeddedFont& font, OfdDrawData* data) const;
    // Takes one glyph from the page's budget; false, with a warning, when it is spent.
    bool takeGlyph() const;
    QPainterPath cachedOutline(const OutlineKey& key, const std::function<QPainterPath()>& make) const;

    const Document* m_document;
    RdPictureBudget* m_pictureBudget = nullptr;
    mutable QHash<OutlineKey, QPainterPath> m_glyphs;
    mutable QVector<QFont> m_systemFonts;
    // System fonts by weight, style and family.
    mutable QHash<QString, int> m_fontIndex;
    // Embedded fonts by file; a converter serves one thread at a time.
    mutable std::map<QString, std::unique_ptr<RdEmbeddedFont>> m_fonts;
    // What the page being converted may still use.
    mutable int m_objectBudget = kMaxObjectsPerPage;
    mutable int m_glyphBudget = kMaxGlyphsPerPage;
    mutable qint64 m_pixelBudget = kMaxImagePixelsPerPage;
    // From the space of the composite unit being converted into the page.
    mutable QTransform m_unitScale;
};
