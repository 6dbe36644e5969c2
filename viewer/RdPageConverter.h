#pragma once

#include "OfdDrawData.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QList>
#include <QPointF>
#include <QString>
#include <QSize>

class CT_Color;
class CT_GraphicUnit;
class CT_Image;
class CT_PageBlock;
class CT_Path;
class CT_Text;
class Document;
class Page;
class TextCode;

// Turns the objects of an OFD page into drawing records in pixels, in
// document order, template layers included, then the page's annotations.
// Reads the model only.
class RdPageConverter
{
public:
    // A hostile page cannot exhaust memory: objects and glyphs past these
    // counts are dropped, and pictures are decoded at their drawn size
    // within a pixel budget per page.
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

    // The page's physical box (its own, else the document's, else A4) in whole pixels.
    QSize pageSize(const Page* page) const;
    // New records the caller owns, in drawing order.
    QList<OfdDrawData*> convertPage(const Page* page) const;

    QColor toQColor(const CT_Color* color) const;
    void pathToDrawData(const CT_Path* path, QList<OfdDrawData*>& list) const;
    void textToDrawData(const CT_Text* text, QList<OfdDrawData*>& list) const;
    void imageToDrawData(const CT_Image* image, QList<OfdDrawData*>& list) const;

    // Where the characters of a text code go: as one run (no DeltaY, and no
    // DeltaX or only ASCII letters and digits), or glyph by glyph, each moved
    // by its DeltaX and DeltaY advances (both with their "g count advance"
    // groups); characters past the DeltaX advances follow at the
    // whole-millimetre part of the size, past the DeltaY ones on their line.
    static QList<Glyph> layoutTextCode(const TextCode& code, double sizeMm);
    // The file an image object with that resource ID draws; empty when the
    // ID names no multimedia resource.
    static QString imageFile(const Document* document, int resourceId);

private:
    void convertBlock(const CT_PageBlock* block, QList<OfdDrawData*>& list, int depth) const;
    QImage loadImage(int resourceId, const QSize& target) const;
    // Glyph outlines at a pixel size, made once per converter; fontKey
    // names the font and size.
    QPainterPath outline(QFont font, const QString& fontKey, double sizePx, const QString& text) const;

    const Document* m_document;
    mutable QHash<QString, QPainterPath> m_glyphs;
    // What the page being converted may still use.
    mutable int m_glyphBudget = kMaxGlyphsPerPage;
    mutable qint64 m_pixelBudget = kMaxImagePixelsPerPage;
};
