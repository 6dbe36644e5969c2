/*
 * Reads a resource XML file and adds one object to the shared ID table for each colour space,
 * drawing parameter, font, multimedia entry and composite graphic unit it lists. readFile parses
 * the file, finds the folder that file names inside it are resolved against, hands each list to
 * its reader, and reads composite units in a second pass. Named files are resolved by ST_Loc,
 * confined to the root. Fonts and media also use m_parts for package entry lookup. The reader
 * keeps no state between files; the table owns everything added.
 */
#include "ResourceReader.h"

#include "CT_ColorSpace.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_GraphicUnit.h"
#include "CT_MultiMedia.h"
#include "CT_VectorG.h"
#include "ContentReader.h"
#include "ID_Table.h"
#include "ST_Loc.h"
#include "ShadingReader.h"
#include "XmlElement.h"
#include "XmlValues.h"

#include <QFileInfo>

namespace {

int idOf(const XmlElement& element)
{
    return XmlValues::integer(element.attribute(QStringLiteral("ID")));
}

} // namespace

ResourceReader::ResourceReader(const QString& root, ID_Table* table, const PackageEntries* parts)
    : m_root(root), m_table(table), m_parts(parts)
{
}

// error is set only when the file cannot be parsed; malformed entries still yield true.
bool ResourceReader::readFile(const ST_Loc& loc, QString* error) const
{
    const auto res = XmlElement::parseLocation(loc, error);
    if (!res)
        return false;
    // Files named inside the resources are relative to the folder BaseLoc names.
    const ST_Loc base = ST_Loc::resolve(m_root, loc.getPath(), res->attribute(QStringLiteral("BaseLoc")));
    const QString baseFolder = base.isNull() ? QFileInfo(loc.getPath()).absolutePath() : base.getPath();
    // Lists are read in document order, and each list of a kind is read. Unknown lists, and
    // CompositeGraphicUnits here, are passed over.
    for (const XmlElement* list : res->children()) {
        if (list->name() == QLatin1String("ColorSpaces"))
            readColorSpaces(*list, baseFolder);
        else if (list->name() == QLatin1String("DrawParams"))
            readDrawParams(*list);
        else if (list->name() == QLatin1String("Fonts"))
            readFonts(*list, baseFolder);
        else if (list->name() == QLatin1String("MultiMedias"))
            readMultiMedias(*list, baseFolder);
    }
    // Units after the other lists, so their objects find the file's draw parameters.
    for (const XmlElement* list : res->children(QStringLiteral("CompositeGraphicUnits")))
        readCompositeUnits(*list);
    return true;
}

void ResourceReader::readColorSpaces(const XmlElement& list, const QString& baseFolder) const
{
    for (const XmlElement* element : list.children(QStringLiteral("ColorSpace"))) {
        auto space = std::make_unique<CT_ColorSpace>(idOf(*element));
        space->type = element->attribute(QStringLiteral("Type"));
        // 8 is the default handed to XmlValues::integer for BitsPerComponent.
        space->bitsPerComponent = XmlValues::integer(element->attribute(QStringLiteral("BitsPerComponent")), 8);
        const QString profile = element->attribute(QStringLiteral("Profile"));
        // The profile is resolved without m_parts, against the base folder and then the root.
        if (!profile.isNull())
            space->profile = ST_Loc::resolveIn(m_root, baseFolder, profile);
        m_table->add(std::move(space));
    }
}

void ResourceReader::readDrawParams(const XmlElement& list) const
{
    for (const XmlElement* element : list.children(QStringLiteral("DrawParam"))) {
        auto param = std::make_unique<CT_DrawParam>(idOf(*element));
        param->relative = XmlValues::integer(element->attribute(QStringLiteral("Relative")));
        const QString lineWidth = element->attribute(QStringLiteral("LineWidth"));
        if (!lineWidth.isNull())
            param->lineWidth = XmlValues::real(lineWidth, CT_GraphicUnit::kDefaultLineWidth);
        const QString dashPattern = element->attribute(QStringLiteral("DashPattern"));
        // The dash pattern stays text; its numbers are read from the ST_Array where it is used.
        if (!dashPattern.isNull())
            param->dashPattern = ST_Array(dashPattern);
        const QString dashOffset = element->attribute(QStringLiteral("DashOffset"));
        if (!dashOffset.isNull())
            param->dashOffset = XmlValues::real(dashOffset, 0);
        // ShadingReader reads the fill and stroke colours through a ContentReader over the same
        // root, table and parts.
        const ContentReader cells(m_root, m_table, m_parts);
        param->fillColor = ShadingReader::readColor(element->child(QStringLiteral("FillColor")), &cells);
        param->strokeColor = ShadingReader::readColor(element->child(QStringLiteral("StrokeColor")), &cells);
        m_table->add(std::move(param));
    }
}

void ResourceReader::readFonts(const XmlElement& list, const QString& baseFolder) const
{
    for (const XmlElement* element : list.children(QStringLiteral("Font"))) {
        auto font = std::make_unique<CT_Font>(idOf(*element));
        font->fontName = element->attribute(QStringLiteral("FontName"));
        font->familyName = element->attribute(QStringLiteral("FamilyName"));
        font->italic = XmlValues::boolean(element->attribute(QStringLiteral("Italic")), false);
        font->bold = XmlValues::boolean(element->attribute(QStringLiteral("Bold")), false);
        // The font file is matched against package entries, exactly and then ignoring case,
        // through m_parts.
        const QString file = element->childText(QStringLiteral("FontFile"));
        if (!file.isNull())
            font->fontFile = ST_Loc::resolveIn(m_root, baseFolder, file, m_parts);
        m_table->add(std::move(font));
    }
}

void ResourceReader::readMultiMedias(const XmlElement& list, const QString& baseFolder) const
{
    for (const XmlElement* element : list.children(QStringLiteral("MultiMedia"))) {
        auto media = std::make_unique<CT_MultiMedia>(idOf(*element));
        media->type = element->attribute(QStringLiteral("Type"));
        media->format = element->attribute(QStringLiteral("Format"));
        // Resolved even when MediaFile is absent; empty text gives an ST_Loc whose isNull is true.
        media->mediaFile =
            ST_Loc::resolveIn(m_root, baseFolder, element->childText(QStringLiteral("MediaFile")), m_parts);
        m_table->add(std::move(media));
    }
}

void ResourceReader::readCompositeUnits(const XmlElement& list) const
{
    // One ContentReader serves every unit in the list.
    const ContentReader reader(m_root, m_table, m_parts);
    for (const XmlElement* element : list.children(QStringLiteral("CompositeGraphicUnit"))) {
        auto unit = std::make_unique<CT_VectorG>(idOf(*element));
        unit->width = XmlValues::real(element->attribute(QStringLiteral("Width")), 0);
        unit->height = XmlValues::real(element->attribute(QStringLiteral("Height")), 0);
        // A unit without Content keeps its default content; Width and Height default to 0.
        if (const XmlElement* content = element->child(QStringLiteral("Content")))
            unit->content = reader.readBlock(*content, 0);
        // The table takes ownership of each unit once it is added.
        m_table->add(std::move(unit));
    }
}
