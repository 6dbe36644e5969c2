/*
 * Reads a page's content file into layers of nested page blocks, and a PageAnnot file into
 * annotations. read first passes each PageRes file to ResourceReader, so the page's resources, its
 * draw parameters among them, join the shared ID table before any object is read. readBlock then
 * recurses through the layers and hands each object element to readPath, readText, readImage or
 * readComposite, which all begin with readUnit. A block's DrawParam ID passes down as the default
 * for its children. drawParamChain follows each draw parameter's relative link through the ID
 * table, and readUnit and readColors take the first value set along that chain unless the element
 * gives its own.
 */
#include "ContentReader.h"

#include "CT_Annot.h"

#include "CT_DrawParam.h"
#include "ID_Table.h"
#include "ResourceReader.h"
#include "ST_Loc.h"
#include "ShadingReader.h"
#include "XmlElement.h"
#include "XmlValues.h"

#include <QDebug>

#include <algorithm>
#include <climits>

namespace {

// The most draw parameters drawParamChain collects. A longer chain of relatives is cut after 16
// entries, so a very long chain cannot hold up reading.
constexpr int kMaxDrawParamChain = 16;

// Gives the object a color of its own, copied from a draw parameter; a null color stays null.
std::unique_ptr<CT_Color> copyOf(const CT_Color* color)
{
    return color ? std::make_unique<CT_Color>(*color) : nullptr;
}

// An entry of Glyphs that is no index becomes one past any font's end.
CT_CGTransform readCGTransform(const XmlElement& element)
{
    CT_CGTransform transform;
    transform.codePosition = XmlValues::integer(element.attribute(QStringLiteral("CodePosition")));
    // CodeCount is 1 when the attribute is absent.
    transform.codeCount = XmlValues::integer(element.attribute(QStringLiteral("CodeCount")), 1);
    const ST_Array glyphs(element.childText(QStringLiteral("Glyphs")));
    // Reads the smaller of GlyphCount and the number of Glyphs entries; GlyphCount defaults to
    // that number. For example, GlyphCount 5 with 3 entries reads 3 glyphs, and GlyphCount 2 with
    // 3 entries reads 2.
    const int count = std::min(glyphs.length(),
                               XmlValues::integer(element.attribute(QStringLiteral("GlyphCount")), glyphs.length()));
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const uint index = glyphs[i].toUInt(&ok);
        transform.glyphs.append(ok ? index : UINT_MAX);
    }
    return transform;
}

} // namespace

ContentReader::ContentReader(const QString& root, ID_Table* table, const PackageEntries* parts)
    : m_root(root), m_table(table), m_parts(parts)
{
}

// When the page cannot be parsed, the returned content is empty except for the message in
// content.error.
PageContent ContentReader::read(const ST_Loc& loc) const
{
    PageContent content;
    const auto page = XmlElement::parseLocation(loc, &content.error);
    if (!page)
        return content;
    for (const XmlElement* res : page->children(QStringLiteral("PageRes"))) {
        QString error;
        // Each PageRes location is listed before it is read, so a file that fails to read is still
        // listed; a failure only logs a warning. This loop must run before the layers are read,
        // because drawParamChain looks page draw parameters up in the table.
        content.resourceFiles.append(ST_Loc::resolve(m_root, loc.getPath(), res->text(), m_parts));
        if (!ResourceReader(m_root, m_table, m_parts).readFile(content.resourceFiles.last(), &error))
            qWarning() << "ContentReader::read" << error;
    }
    if (const XmlElement* area = page->child(QStringLiteral("Area")))
        content.area = CT_PageArea{XmlValues::box(area->childText(QStringLiteral("PhysicalBox")))};
    // Each Template keeps its TemplateID and its ZOrder as written.
    for (const XmlElement* ref : page->children(QStringLiteral("Template"))) {
        content.templates.append({XmlValues::integer(ref->attribute(QStringLiteral("TemplateID"))),
                                  ref->attribute(QStringLiteral("ZOrder"))});
    }
    if (const XmlElement* body = page->child(QStringLiteral("Content"))) {
        for (const XmlElement* layer : body->children(QStringLiteral("Layer"))) {
            // A layer inherits no draw parameter (0); its own DrawParam attribute can still set
            // one.
            auto block = readBlock(*layer, 0);
            const QString type = layer->attribute(QStringLiteral("Type"));
            // A layer without a Type attribute is a Body layer.
            block->type = type.isEmpty() ? QStringLiteral("Body") : type;
            content.layers.push_back(std::move(block));
        }
    }
    return content;
}

// Appends to the vector, so entries already in it stay. On a parse failure nothing is appended and
// error holds the message.
bool ContentReader::readAnnotations(const ST_Loc& loc, std::vector<std::unique_ptr<CT_Annot>>* annotations,
                                    QString* error) const
{
    const auto file = XmlElement::parseLocation(loc, error);
    if (!file)
        return false;
    for (const XmlElement* element : file->children(QStringLiteral("Annot"))) {
        auto annot = std::make_unique<CT_Annot>();
        annot->id = XmlValues::integer(element->attribute(QStringLiteral("ID")));
        annot->type = element->attribute(QStringLiteral("Type"));
        // Visible and Print default to true when absent.
        annot->visible = XmlValues::boolean(element->attribute(QStringLiteral("Visible")), true);
        annot->print = XmlValues::boolean(element->attribute(QStringLiteral("Print")), true);
        if (const XmlElement* appearance = element->child(QStringLiteral("Appearance"))) {
            annot->boundary = XmlValues::box(appearance->attribute(QStringLiteral("Boundary")));
            // The appearance is read as a block with no inherited draw parameter.
            annot->appearance = readBlock(*appearance, 0);
        }
        annotations->push_back(std::move(annot));
    }
    return true;
}

// The block's own DrawParam attribute overrides the inherited one, and the result is the default
// for each child. Nested PageBlocks recurse, and child elements of any other name are skipped.
std::unique_ptr<CT_PageBlock> ContentReader::readBlock(const XmlElement& element, int drawParam) const
{
    auto block = std::make_unique<CT_PageBlock>();
    block->id = XmlValues::integer(element.attribute(QStringLiteral("ID")));
    block->drawParam = XmlValues::integer(element.attribute(QStringLiteral("DrawParam")), drawParam);
    for (const XmlElement* child : element.children()) {
        const QString& name = child->name();
        if (name == QLatin1String("PathObject"))
            block->add(readPath(*child, block->drawParam));
        else if (name == QLatin1String("TextObject"))
            block->add(readText(*child, block->drawParam));
        else if (name == QLatin1String("ImageObject"))
            block->add(readImage(*child, block->drawParam));
        else if (name == QLatin1String("PageBlock"))
            block->add(readBlock(*child, block->drawParam));
        else if (name == QLatin1String("CompositeObject"))
            block->add(readComposite(*child, block->drawParam));
    }
    return block;
}

// Fills the fields that every object kind shares. For each stroke setting, the element's attribute
// wins, then the first draw parameter along the chain that sets it, then the default.
void ContentReader::readUnit(const XmlElement& element, int blockDrawParam, CT_GraphicUnit* unit) const
{
    unit->id = XmlValues::integer(element.attribute(QStringLiteral("ID")));
    unit->boundary = XmlValues::box(element.attribute(QStringLiteral("Boundary")));
    unit->name = element.attribute(QStringLiteral("Name"));
    unit->visible = XmlValues::boolean(element.attribute(QStringLiteral("Visible")), true);
    unit->ctm = ST_Array(element.attribute(QStringLiteral("CTM")));
    unit->drawParam = XmlValues::integer(element.attribute(QStringLiteral("DrawParam")), blockDrawParam);
    // Alpha is 255 when the attribute is absent.
    unit->alpha = XmlValues::integer(element.attribute(QStringLiteral("Alpha")), 255);
    unit->lineWidth = CT_GraphicUnit::kDefaultLineWidth;
    // For example, with no LineWidth attribute and DrawParam 5, where 5 sets no line width and its
    // relative 7 sets 0.5, the line width becomes 0.5.
    for (const CT_DrawParam* param : drawParamChain(unit->drawParam)) {
        if (param->lineWidth) {
            unit->lineWidth = *param->lineWidth;
            break;
        }
    }
    unit->lineWidth = XmlValues::real(element.attribute(QStringLiteral("LineWidth")), unit->lineWidth);
    // The dash pattern and the dash offset are each looked up on their own, so they may come from
    // different draw parameters of the chain.
    for (const CT_DrawParam* param : drawParamChain(unit->drawParam)) {
        if (param->dashPattern) {
            unit->dashPattern = *param->dashPattern;
            break;
        }
    }
    for (const CT_DrawParam* param : drawParamChain(unit->drawParam)) {
        if (param->dashOffset) {
            unit->dashOffset = *param->dashOffset;
            break;
        }
    }
    const QString dashPattern = element.attribute(QStringLiteral("DashPattern"));
    // Only an absent attribute keeps the inherited pattern; a present but empty one replaces it.
    if (!dashPattern.isNull())
        unit->dashPattern = ST_Array(dashPattern);
    unit->dashOffset = XmlValues::real(element.attribute(QStringLiteral("DashOffset")), unit->dashOffset);
    // Clip areas take the object's resolved DrawParam as their default.
    if (const XmlElement* clips = element.child(QStringLiteral("Clips"))) {
        unit->clipsTransformed = XmlValues::boolean(clips->attribute(QStringLiteral("TransFlag")), false);
        for (const XmlElement* clip : clips->children(QStringLiteral("Clip")))
            unit->clips.append(readClip(*clip, unit->drawParam));
    }
}

// Each Area gets its own draw parameter, which defaults to the object's. Path is read in
// preference to Text. An Area with neither is still appended, carrying an error string, so the
// clip keeps its areas in file order.
CT_Clip ContentReader::readClip(const XmlElement& element, int drawParam) const
{
    CT_Clip clip;
    for (const XmlElement* areaElement : element.children(QStringLiteral("Area"))) {
        CT_Clip::Area area;
        area.ctm = ST_Array(areaElement->attribute(QStringLiteral("CTM")));
        const int areaDrawParam = XmlValues::integer(areaElement->attribute(QStringLiteral("DrawParam")), drawParam);
        if (const XmlElement* path = areaElement->child(QStringLiteral("Path")))
            area.path = readPath(*path, areaDrawParam);
        else if (const XmlElement* text = areaElement->child(QStringLiteral("Text")))
            area.text = readText(*text, areaDrawParam);
        else
            area.error = QStringLiteral("an Area without Path or Text");
        clip.areas.append(area);
    }
    return clip;
}

std::unique_ptr<CT_Path> ContentReader::readPath(const XmlElement& element, int drawParam) const
{
    auto path = std::make_unique<CT_Path>();
    readUnit(element, drawParam, path.get());
    // A path is stroked and not filled unless its attributes say otherwise.
    path->stroke = XmlValues::boolean(element.attribute(QStringLiteral("Stroke")), true);
    path->fill = XmlValues::boolean(element.attribute(QStringLiteral("Fill")), false);
    const QString rule = element.attribute(QStringLiteral("Rule"));
    // Rule is set only when it is non-empty; otherwise the path keeps its default rule.
    if (!rule.isEmpty())
        path->rule = rule;
    const QString data = element.childText(QStringLiteral("AbbreviatedData"));
    // An absent AbbreviatedData leaves the field as it is; present data is trimmed.
    if (!data.isNull())
        path->abbreviatedData = data.trimmed();
    readColors(element, path.get());
    return path;
}

std::unique_ptr<CT_Text> ContentReader::readText(const XmlElement& element, int drawParam) const
{
    auto text = std::make_unique<CT_Text>();
    readUnit(element, drawParam, text.get());
    text->font = XmlValues::integer(element.attribute(QStringLiteral("Font")));
    text->size = XmlValues::real(element.attribute(QStringLiteral("Size")), 0);
    // Text defaults are the reverse of a path's: filled, not stroked, weight 400 and HScale 1.
    text->fill = XmlValues::boolean(element.attribute(QStringLiteral("Fill")), true);
    text->stroke = XmlValues::boolean(element.attribute(QStringLiteral("Stroke")), false);
    text->weight = XmlValues::integer(element.attribute(QStringLiteral("Weight")), 400);
    text->italic = XmlValues::boolean(element.attribute(QStringLiteral("Italic")), false);
    text->hScale = XmlValues::real(element.attribute(QStringLiteral("HScale")), 1.0);
    // DeltaX values are marked unscaled exactly when the object has no CTM.
    text->deltaXUnscaled = text->ctm.isEmpty();
    readColors(element, text.get());
    // X and Y of each TextCode default to those of the previous code. For example, a code with
    // X=10 Y=20 followed by a code with only X=30 gives that second code Y 20. The first code
    // falls back to the values of a default TextCode.
    TextCode previous;
    for (const XmlElement* codeElement : element.children(QStringLiteral("TextCode"))) {
        TextCode code;
        code.x = XmlValues::real(codeElement->attribute(QStringLiteral("X")), previous.x);
        code.y = XmlValues::real(codeElement->attribute(QStringLiteral("Y")), previous.y);
        code.text = codeElement->text();
        code.deltaX = ST_Array(codeElement->attribute(QStringLiteral("DeltaX")));
        code.deltaY = ST_Array(codeElement->attribute(QStringLiteral("DeltaY")));
        text->textCodes.append(code);
        previous = code;
    }
    for (const XmlElement* transform : element.children(QStringLiteral("CGTransform")))
        text->cgTransforms.append(readCGTransform(*transform));
    return text;
}

// An explicit FillColor or StrokeColor child wins. Otherwise a copy of the first such color along
// the draw parameter chain is used, or null when no parameter sets one.
template <class T>
void ContentReader::readColors(const XmlElement& element, T* unit) const
{
    unit->fillColor = ShadingReader::readColor(element.child(QStringLiteral("FillColor")), this);
    if (!unit->fillColor)
        unit->fillColor = inheritedColor(unit->drawParam, &CT_DrawParam::fillColor);
    unit->strokeColor = ShadingReader::readColor(element.child(QStringLiteral("StrokeColor")), this);
    if (!unit->strokeColor)
        unit->strokeColor = inheritedColor(unit->drawParam, &CT_DrawParam::strokeColor);
}

std::unique_ptr<CT_Image> ContentReader::readImage(const XmlElement& element, int drawParam) const
{
    auto image = std::make_unique<CT_Image>();
    readUnit(element, drawParam, image.get());
    image->resourceID = XmlValues::integer(element.attribute(QStringLiteral("ResourceID")));
    image->substitution = XmlValues::integer(element.attribute(QStringLiteral("Substitution")));
    return image;
}

std::unique_ptr<CT_Composite> ContentReader::readComposite(const XmlElement& element, int drawParam) const
{
    auto composite = std::make_unique<CT_Composite>();
    readUnit(element, drawParam, composite.get());
    composite->resourceID = XmlValues::integer(element.attribute(QStringLiteral("ResourceID")));
    return composite;
}

// Starts at id and appends each draw parameter, then follows its relative. It stops at ID 0, at an
// ID that is not in the table or is not a DrawParam, at a parameter already collected, or at 16
// entries. For example, 3 relating to 5 and 5 relating back to 3 yields [3, 5].
QList<const CT_DrawParam*> ContentReader::drawParamChain(int id) const
{
    QList<const CT_DrawParam*> chain;
    while (id != 0 && chain.size() < kMaxDrawParamChain) {
        const CT_Resource* item = m_table->getItem(id);
        if (!item || item->kind() != CT_Resource::DrawParam)
            break;
        const auto* param = static_cast<const CT_DrawParam*>(item);
        if (chain.contains(param))
            break;
        chain.append(param);
        id = param->relative;
    }
    return chain;
}

// The member pointer lets one loop serve both fillColor and strokeColor.
std::unique_ptr<CT_Color> ContentReader::inheritedColor(int drawParam,
                                                        std::unique_ptr<CT_Color> CT_DrawParam::*member) const
{
    for (const CT_DrawParam* param : drawParamChain(drawParam)) {
        if (param->*member)
            return copyOf((param->*member).get());
    }
    return nullptr;
}
