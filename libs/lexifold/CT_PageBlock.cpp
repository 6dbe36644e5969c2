/*
 * Keeps a block's objects in document order as Object entries holding plain pointers, while the
 * block owns each item in one of two vectors. The getters flatten nested blocks by recursion.
 */
#include "CT_PageBlock.h"

template <class T>
void CT_PageBlock::collect(QList<const T*>* out, const T* Object::*member) const
{
    // A nested block is searched instead of tested for the member, so its objects come in its
    // place, in order.
    for (const Object& object : m_objects) {
        if (object.block)
            object.block->collect(out, member);
        else if (object.*member)
            out->append(object.*member);
    }
}

template <class T>
void CT_PageBlock::append(Object::Kind kind, const T* Object::*member, std::unique_ptr<T> item)
{
    Object object;
    object.kind = kind;
    // The pointer stays valid after the unique_ptr moves into a vector, since the object it owns
    // does not move; it lives as long as this block.
    object.*member = item.get();
    m_objects.append(object);
    if constexpr (std::is_same_v<T, CT_PageBlock>)
        m_blocks.push_back(std::move(item));
    else
        m_units.push_back(std::move(item));
}

QList<const CT_Path*> CT_PageBlock::getPathObject() const
{
    QList<const CT_Path*> result;
    collect(&result, &Object::path);
    return result;
}

QList<const CT_Image*> CT_PageBlock::getImageObject() const
{
    QList<const CT_Image*> result;
    collect(&result, &Object::image);
    return result;
}

QList<const CT_Text*> CT_PageBlock::getTextObject() const
{
    QList<const CT_Text*> result;
    collect(&result, &Object::text);
    return result;
}

QList<CT_PageBlock::Object> CT_PageBlock::getObjects() const
{
    return m_objects;
}

void CT_PageBlock::add(std::unique_ptr<CT_Path> path)
{
    append(Object::Path, &Object::path, std::move(path));
}

void CT_PageBlock::add(std::unique_ptr<CT_Text> text)
{
    append(Object::Text, &Object::text, std::move(text));
}

void CT_PageBlock::add(std::unique_ptr<CT_Image> image)
{
    append(Object::Image, &Object::image, std::move(image));
}

void CT_PageBlock::add(std::unique_ptr<CT_PageBlock> block)
{
    append(Object::Block, &Object::block, std::move(block));
}

void CT_PageBlock::add(std::unique_ptr<CT_Composite> composite)
{
    append(Object::Composite, &Object::composite, std::move(composite));
}
