#pragma once

#include <QByteArray>
#include <QHash>
#include <QPainterPath>
#include <QString>

#include <memory>

struct FT_FaceRec_;
struct FT_LibraryRec_;

// The glyphs of a font program a document embeds (TrueType, OpenType, the
// first face of a collection), recognised by content. Outlines and advances
// are in ems, y downwards, from the glyph's origin. One object serves one
// thread: FreeType handles are not shared.
class RdEmbeddedFont
{
public:
    // Larger font files are not read.
    static constexpr qint64 kMaxFileSize = 32LL * 1024 * 1024;

    enum class Status {
        Loaded,
        // Absent, unreadable or too large: the font's name stands in.
        Unreadable,
        // Read, but no font FreeType can use: its texts draw nothing.
        Malformed
    };

    explicit RdEmbeddedFont(const QString& file);
    ~RdEmbeddedFont();
    RdEmbeddedFont(const RdEmbeddedFont&) = delete;
    RdEmbeddedFont& operator=(const RdEmbeddedFont&) = delete;

    Status status() const { return m_status; }
    // The glyph the font's character map gives a character; 0 when none.
    uint glyphIndex(uint character) const;
    // Empty for an index outside the font or a glyph that cannot be read.
    // A bold outline of a face that is not bold is emboldened by a 25th of an em.
    QPainterPath outline(uint glyph, bool bold = false);
    double advance(uint glyph);

private:
    struct LibraryDeleter
    {
        void operator()(FT_LibraryRec_* library) const;
    };
    struct FaceDeleter
    {
        void operator()(FT_FaceRec_* face) const;
    };
    struct Glyph
    {
        QPainterPath outline;
        double advance = 0;
    };

    const Glyph& glyph(uint index, bool bold = false);

    Status m_status = Status::Unreadable;
    QByteArray m_data;
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> m_library;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> m_face;
    // By index, twice over with the bold ones.
    QHash<quint64, Glyph> m_glyphs;
};
