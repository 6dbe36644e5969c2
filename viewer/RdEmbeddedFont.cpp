/*
 * Reads one embedded font file into memory and turns its glyphs into QPainterPaths in ems through
 * FreeType. The constructor moves the status from Unreadable to Malformed once the bytes are read,
 * and to Loaded only when FreeType opens a scalable face with a nonzero em size; each lookup
 * checks for Loaded first. glyph() loads an index unscaled, emboldens it when asked and the face
 * is not bold, and feeds its outline through the OutlineSink callbacks. The result is cached by
 * index and boldness, so outline and advance share one load.
 */
#include "RdEmbeddedFont.h"

#include "ZipTool.h"

#include <QDebug>
#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// Collects an outline in font units into a path in ems, y downwards.
struct OutlineSink
{
    QPainterPath path;
    double scale = 1;

    // FreeType's y grows upwards, so it is negated; with 2048 units per em, (1024, 1434) becomes
    // (0.5, -0.7).
    QPointF point(const FT_Vector* v) const { return QPointF(v->x * scale, -v->y * scale); }
};

// Each callback returns 0 so FreeType goes on decomposing the outline.
int moveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path.moveTo(sink->point(to));
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path.lineTo(sink->point(to));
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    // A conic segment is a quadratic Bézier curve.
    sink->path.quadTo(sink->point(control), sink->point(to));
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->path.cubicTo(sink->point(control1), sink->point(control2), sink->point(to));
    return 0;
}

} // namespace

void RdEmbeddedFont::LibraryDeleter::operator()(FT_LibraryRec_* library) const
{
    FT_Done_FreeType(library);
}

void RdEmbeddedFont::FaceDeleter::operator()(FT_FaceRec_* face) const
{
    FT_Done_Face(face);
}

RdEmbeddedFont::RdEmbeddedFont(const QString& file)
{
    ZipTool::fetchFile(file);
    QFile input(file);
    // A missing file has size 0, passes the size test, fails to open and stays Unreadable.
    if (input.size() > kMaxFileSize || !input.open(QIODevice::ReadOnly)) {
        qWarning() << "RdEmbeddedFont::RdEmbeddedFont" << "no readable font file of at most" << kMaxFileSize
                   << "bytes:" << file;
        return;
    }
    // FT_New_Memory_Face reads from this buffer without copying it, so m_data must outlive the
    // face; its being declared before m_face makes it destroyed after it.
    m_data = input.readAll();
    // From here on, any failure leaves the font Malformed rather than Unreadable.
    m_status = Status::Malformed;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    m_library.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_data.constData()), FT_Long(m_data.size()), 0,
                           &face)
        != 0) {
        qWarning() << "RdEmbeddedFont::RdEmbeddedFont" << "not a font FreeType reads:" << file;
        return;
    }
    m_face.reset(face);
    // units_per_EM is the divisor of every outline and advance scale below.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        qWarning() << "RdEmbeddedFont::RdEmbeddedFont" << "no outline font:" << file;
        return;
    }
    m_status = Status::Loaded;
}

RdEmbeddedFont::~RdEmbeddedFont() = default;

uint RdEmbeddedFont::glyphIndex(uint character) const
{
    return m_status == Status::Loaded ? FT_Get_Char_Index(m_face.get(), character) : 0;
}

QPainterPath RdEmbeddedFont::outline(uint glyph, bool bold)
{
    return this->glyph(glyph, bold).outline;
}

double RdEmbeddedFont::advance(uint glyph)
{
    return this->glyph(glyph).advance;
}

const RdEmbeddedFont::Glyph& RdEmbeddedFont::glyph(uint index, bool bold)
{
    static const Glyph none;
    FT_Face face = m_face.get();
    // The shared empty glyph answers invalid indexes without adding an entry to the cache.
    if (m_status != Status::Loaded || index >= FT_ULong(face->num_glyphs))
        return none;
    // Index in the high bits, bold in the lowest: glyph 5 bold has key 11, plain 10.
    const quint64 key = quint64(index) << 1 | (bold ? 1 : 0);
    const auto cached = m_glyphs.constFind(key);
    if (cached != m_glyphs.constEnd())
        return *cached;
    // The entry is made before loading, so a glyph that fails to load is cached empty and not
    // tried again.
    Glyph& result = m_glyphs[key];
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return result;
    // Loaded unscaled, the outline is in font units; a bold face is bold
    // already, and an outline that cannot be emboldened stays as it is.
    if (bold && !(face->style_flags & FT_STYLE_FLAG_BOLD)
        && FT_Outline_Embolden(&face->glyph->outline, face->units_per_EM / 25) != 0)
        qWarning() << "RdEmbeddedFont::glyph" << "glyph" << index << "not emboldened";
    OutlineSink sink;
    sink.scale = 1.0 / face->units_per_EM;
    // The zero shift and delta keep coordinates as they are.
    const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0)
        return result;
    // Winding fill keeps overlapping contours filled instead of cancelling each other out.
    sink.path.setFillRule(Qt::WindingFill);
    result.outline = sink.path;
    // Under FT_LOAD_NO_SCALE the advance is in font units too: 1229 units of a 2048-unit em give
    // about 0.6 em.
    result.advance = face->glyph->advance.x * sink.scale;
    return result;
}
