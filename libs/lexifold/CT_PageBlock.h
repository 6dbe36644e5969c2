#pragma once

#include "CT_Composite.h"
#include "CT_Image.h"
#include "CT_Path.h"
#include "CT_Text.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// A layer of a page, or a block nested in one: objects in document order.
class CT_PageBlock
{
public:
    // One object of the block with its kind; exactly the matching pointer is set.
    struct Object
    {
        enum Kind { Path, Text, Image, Block, Composite };
        Kind kind = Path;
        const CT_Path* path = nullptr;
        const CT_Text* text = nullptr;
        const CT_Image* image = nullptr;
        const CT_PageBlock* block = nullptr;
        const CT_Composite* composite = nullptr;
    };

    // Objects of one kind in document order, those of nested blocks included.
    QList<const CT_Path*> getPathObject() const;
    QList<const CT_Image*> getImageObject() const;
    QList<const CT_Text*> getTextObject() const;
    // The direct objects and nested blocks in document order.
    QList<Object> getObjects() const;

    void add(std::unique_ptr<CT_Path> path);
    void add(std::unique_ptr<CT_Text> text);
    void add(std::unique_ptr<CT_Image> image);
    void add(std::unique_ptr<CT_PageBlock> block);
    void add(std::unique_ptr<CT_Composite> composite);

    int id = 0;
    // Layer type: "Body", "Background" or "Foreground"; empty for a nested block.
    QString type;
    int drawParam = 0;

private:
    template <class T>
    void collect(QList<const T*>* out, const T* Object::*member) const;
    template <class T>
    void append(Object::Kind kind, const T* Object::*member, std::unique_ptr<T> item);

    QList<Object> m_objects;
    std::vector<std::unique_ptr<CT_GraphicUnit>> m_units;
    std::vector<std::unique_ptr<CT_PageBlock>> m_blocks;
};
