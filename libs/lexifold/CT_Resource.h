#pragma once

// A resource that an ID names in a document's ID table.
class CT_Resource
{
public:
    enum Kind { ColorSpace, DrawParam, Font, MultiMedia, CompositeGraphicUnit };

    CT_Resource(Kind kind, int id) : m_kind(kind), m_id(id) {}
    virtual ~CT_Resource() = default;
    CT_Resource(const CT_Resource&) = delete;
    CT_Resource& operator=(const CT_Resource&) = delete;

    Kind kind() const { return m_kind; }
    int getID() const { return m_id; }

private:
    Kind m_kind;
    int m_id;
};
