#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <QXmlStreamAttributes>

#include <functional>

#include <memory>
#include <vector>

// One element of a parsed XML file, names without namespace prefix, so
// prefixed ("ofd:Page") and un-prefixed documents read the same.
// Parsing refuses DTDs and entity declarations and caps file size, depth,
// element count, attributes per element and attribute length, so hostile
// files fail fast with bounded memory.
class ST_Loc;

// Children of the root with this name beyond the first max are read past and
// only counted (XmlElement::skippedChildren); no limit without a name.
struct XmlChildLimit
{
    QString name;
    int max = 0;
};

// Elements of this name inside the first child of the root named parent are handed,
// attributes as read, to take in document order and kept out of the tree
// (nothing inside them is read): a long list is read in one streaming pass
// without building an element for each entry. They count towards the
// element limit as any other.
struct XmlStreamed
{
    QString parent;
    QString name;
    std::function<void(const QXmlStreamAttributes& attributes)> take;
};

class XmlElement
{
public:
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    static constexpr int kMaxDepth = 256;
    static constexpr int kMaxElements = 2000000;
    static constexpr int kMaxAttributes = 1024;
    static constexpr int kMaxAttributeLength = 16 * 1024 * 1024;

    // The root element, or null with a message in error.
    static std::unique_ptr<XmlElement> parseFile(const QString& path, QString* error, const XmlChildLimit& limit = {},
                                                 const XmlStreamed* streamed = nullptr);
    static std::unique_ptr<XmlElement> parse(const QByteArray& data, QString* error, const XmlChildLimit& limit = {},
                                             const XmlStreamed* streamed = nullptr);
    // The file a package location names; an error when it names none.
    static std::unique_ptr<XmlElement> parseLocation(const ST_Loc& loc, QString* error,
                                                     const XmlChildLimit& limit = {},
                                                     const XmlStreamed* streamed = nullptr);

    const QString& name() const;
    // The attribute's value; a null string when absent.
    QString attribute(const QString& name) const;
    // The character data directly inside the element.
    const QString& text() const;
    // The first child of that name, or null.
    const XmlElement* child(const QString& name) const;
    // The text of the first child of that name; a null string when absent.
    QString childText(const QString& name) const;
    // Every child in document order, or only those of that name.
    QList<const XmlElement*> children(const QString& name = QString()) const;
    // The children an XmlChildLimit left out of the tree.
    int skippedChildren() const;

private:
    friend class XmlTreeBuilder;

    QString m_name;
    QVector<QPair<QString, QString>> m_attributes;
    QString m_text;
    std::vector<std::unique_ptr<XmlElement>> m_children;
    int m_skipped = 0;
};
