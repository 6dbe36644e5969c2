/*
 * Walks a page depth-first, first its layers and then the appearances of its annotations,
 * reporting each visible object to a Visitor. Every visible non-block object, composite objects
 * included, takes one unit of budget before it is reported. A failed take stops the current block.
 * Once the budget is spent, no further object is reported, and annotations and pattern cells are
 * not entered. Nested blocks cost nothing themselves. m_cells is non-zero while a pattern cell is
 * walked and keeps patterns from being entered inside it.
 */
#include "RdPageWalker.h"

#include "Lexifold.h"

#include <QDebug>

namespace {

const CT_GraphicUnit* unitOf(const CT_PageBlock::Object& object)
{
    // A Block object has no graphic unit of its own; walkBlock handles blocks before asking for
    // one.
    switch (object.kind) {
    case CT_PageBlock::Object::Path: return object.path;
    case CT_PageBlock::Object::Text: return object.text;
    case CT_PageBlock::Object::Image: return object.image;
    case CT_PageBlock::Object::Composite: return object.composite;
    case CT_PageBlock::Object::Block: return nullptr;
    }
    // Reached only for a kind value outside the listed cases.
    return nullptr;
}

} // namespace

RdPageWalker::RdPageWalker(const Document* document, Visitor& visitor, int budget)
    : m_document(document), m_visitor(visitor), m_budget(budget)
{
}

void RdPageWalker::walkPage(const Page* page)
{
    if (!page)
        return;
    for (const CT_PageBlock* layer : page->getLayers())
        walkBlock(layer, 0);
    for (const CT_Annot* annot : page->getAnnotations()) {
        // An annotation is entered only when it is visible, has an appearance and budget remains.
        if (!annot->visible || !annot->appearance || spent())
            continue;
        m_visitor.enterAnnotation(*annot);
        walkBlock(annot->appearance.get(), 0);
        m_visitor.leaveAnnotation(*annot);
    }
}

void RdPageWalker::walkBlock(const CT_PageBlock* block)
{
    walkBlock(block, 0);
}

bool RdPageWalker::take(int count)
{
    // Example: with 3 left, take(5) sets the budget to 0 and fails. With 5 left, take(5) succeeds
    // and leaves 0, so spent() is true afterwards.
    if (m_budget < count) {
        m_budget = 0;
        return false;
    }
    m_budget -= count;
    return true;
}

void RdPageWalker::walkBlock(const CT_PageBlock* block, int depth)
{
    // Layers start at depth 0, so up to 65 nested levels are walked and deeper blocks are ignored
    // silently.
    if (!block || depth > kMaxDepth)
        return;
    for (const CT_PageBlock::Object& object : block->getObjects()) {
        if (object.kind == CT_PageBlock::Object::Block) {
            walkBlock(object.block, depth + 1);
            continue;
        }
        const CT_GraphicUnit* unit = unitOf(object);
        if (!unit || !unit->visible)
            continue;
        // A failed take ends this block; blocks further up keep looping, but each of their later
        // units fails its own take.
        if (!take())
            return;
        if (object.kind == CT_PageBlock::Object::Composite) {
            // The depth is passed unchanged here; walkComposite adds one for the unit's content.
            walkComposite(*object.composite, depth);
            continue;
        }
        m_visitor.object(object);
        walkPatterns(object, depth);
    }
}

void RdPageWalker::walkComposite(const CT_Composite& composite, int depth)
{
    const CT_Resource* resource = m_document->getIdTable()->getItem(composite.resourceID);
    // The kind check is what makes the static_cast below valid; an unknown id or another kind of
    // resource is only logged.
    if (!resource || resource->kind() != CT_Resource::CompositeGraphicUnit) {
        qWarning() << "RdPageWalker::walkComposite" << "no composite graphic unit" << composite.resourceID;
        return;
    }
    const auto& unit = static_cast<const CT_VectorG&>(*resource);
    // When the visitor declines, leaveComposite is not called either.
    if (!m_visitor.enterComposite(composite, unit))
        return;
    walkBlock(unit.getContent(), depth + 1);
    m_visitor.leaveComposite(composite);
}

void RdPageWalker::walkPatterns(const CT_PageBlock::Object& object, int depth)
{
    // Only path and text objects are checked for patterns, fill before stroke.
    if (object.kind == CT_PageBlock::Object::Path) {
        if (object.path->fill)
            walkPattern(object.path->getFillColor(), true, depth);
        if (object.path->stroke)
            walkPattern(object.path->getStrokeColor(), false, depth);
    } else if (object.kind == CT_PageBlock::Object::Text) {
        if (object.text->fill)
            walkPattern(object.text->getFillColor(), true, depth);
        if (object.text->stroke)
            walkPattern(object.text->getStrokeColor(), false, depth);
    }
}

void RdPageWalker::walkPattern(const CT_Color* color, bool fill, int depth)
{
    // A cell never enters another pattern, and a spent budget stops new cells.
    if (!color || !color->pattern || m_cells > 0 || spent())
        return;
    const CT_Pattern& pattern = *color->pattern;
    // leavePattern is called only for a pattern the visitor entered.
    if (!m_visitor.enterPattern(pattern, *color, fill))
        return;
    ++m_cells;
    walkBlock(pattern.cellContent.get(), depth + 1);
    --m_cells;
    m_visitor.leavePattern(pattern, *color, fill);
}
