#pragma once

#include "CT_PageBlock.h"

class CT_Annot;
class CT_Color;
class CT_Composite;
class CT_Pattern;
class CT_VectorG;
class Document;
class Page;

// Visits the objects an OFD page draws, in drawing order: its layers
// (templates included), then the appearances of its visible annotations;
// inside them nested blocks, the content of the units composite objects
// name and the cells of the patterns objects fill or stroke with. Objects
// with Visible="false" are skipped with all they hold. A cell that draws a
// pattern does not enter that pattern's cell, and nesting stops at
// kMaxDepth. Every object visited, composite objects included, spends one
// of the page's object budget; the walk ends where it is spent. One walk
// serves whoever draws the page and whoever lists what it draws.
class RdPageWalker
{
public:
    static constexpr int kMaxDepth = 64;

    class Visitor
    {
    public:
        virtual ~Visitor() = default;
        // A visible path, text or image object.
        virtual void object(const CT_PageBlock::Object& object) = 0;
        // Around the content of the unit a visible composite object draws;
        // false skips the content.
        virtual bool enterComposite(const CT_Composite&, const CT_VectorG&) { return true; }
        virtual void leaveComposite(const CT_Composite&) {}
        // Around the appearance of a visible annotation.
        virtual void enterAnnotation(const CT_Annot&) {}
        virtual void leaveAnnotation(const CT_Annot&) {}
        // Around the cell of a pattern the object visited last fills (fill
        // true) or strokes with; false skips the cell.
        virtual bool enterPattern(const CT_Pattern&, const CT_Color&, bool) { return true; }
        virtual void leavePattern(const CT_Pattern&, const CT_Color&, bool) {}
    };

    RdPageWalker(const Document* document, Visitor& visitor, int budget);

    void walkPage(const Page* page);
    void walkBlock(const CT_PageBlock* block);
    // Takes count from the object budget; false, leaving it spent, when less remains.
    bool take(int count = 1);
    bool spent() const { return m_budget <= 0; }

private:
    void walkBlock(const CT_PageBlock* block, int depth);
    void walkComposite(const CT_Composite& composite, int depth);
    // The cells of the patterns the object fills and strokes with.
    void walkPatterns(const CT_PageBlock::Object& object, int depth);
    void walkPattern(const CT_Color* color, bool fill, int depth);

    const Document* m_document;
    Visitor& m_visitor;
    int m_budget;
    // Cells being walked; patterns are not entered from inside one.
    int m_cells = 0;
};
