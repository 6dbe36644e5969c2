#pragma once

#include "OfdDrawData.h"
#include "RdPictureBudget.h"

#include <QColor>
#include <QPainterPath>
#include <QList>
#include <QPointF>
#include <QString>
#include <QSize>
#include <QVector>

#include <memory>
#include <optional>

class CT_Color;
class CT_Image;
class CT_Path;
class CT_Text;
class Document;
class Page;
class RdEmbeddedFont;
class ST_Array;
class TextCode;

// Turns the objects of an OFD page into drawing records in pixels, in the
// order RdPageWalker visits them: document order, template layers
// included, then the page's annotations. Each page is converted by a
// conversion of its own that holds what the page may still spend; the
// converter keeps the fonts. Reads the model only.
class RdPageConverter
{
public:
    // A hostile page cannot exhaust memory: objects and glyphs past these
    // counts are dropped, and pictures and pattern tiles are made at their
    // drawn size within a pixel budget per page. Clip areas, the objects of
    // composite units and pattern cells and shading stops count as objects,
    // clip text as glyphs.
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

    // The colour's value in its colour space with its Alpha; black for none.
    QColor toQColor(const CT_Color* color) const;
    // One object converted as on a page of its own.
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
    class Conversion;
    struct Fonts;

    // The text's system font at the outline size, made once per converter:
    // its index in the system fonts.
    int systemFont(const CT_Text* text, bool bold) const;
    // Glyph outlines of a system font at a pixel size, made once per converter.
    QPainterPath outline(int systemFont, double sizePx, double hScale, const QString& text) const;
    // The embedded font of the text's font resource, read once per
    // converter; null when there is none or its file cannot be read.
    RdEmbeddedFont* embeddedFont(const CT_Text* text) const;
    // An embedded glyph's outline at a pixel size, made once per converter.
    QPainterPath embeddedOutline(RdEmbeddedFont& font, uint glyph, double sizePx, double hScale, bool bold) const;
    QImage loadImage(int resourceId, const QSize& target) const;
    // Reserves the bytes of a picture's decoding in the budget, when there
    // is one; false when the conversion was cancelled.
    bool reserve(qint64 bytes, std::optional<RdPictureBudget::Reservation>& room) const;

    const Document* m_document;
    // Fonts and glyph outlines, kept for every page the converter converts;
    // a converter serves one thread at a time.
    std::unique_ptr<Fonts> m_fonts;
    RdPictureBudget* m_pictureBudget = nullptr;
};
