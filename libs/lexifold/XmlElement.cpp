#include "XmlElement.h"

#include "ST_Loc.h"
#include "ZipTool.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// The reader compares each attribute of a start tag with every earlier one,
// so a tag with very many attributes takes quadratic time. Counts the '='
// signs outside quoted values in each tag, on the raw bytes (which keep
// '<', '>', '=' and quotes in every encoding a document may use).
bool attributesWithin(const QByteArray& data, int maxAttributes)
{
    bool inTag = false;
    char quote = 0;
    int count = 0;
    for (int i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (!inTag) {
            inTag = c == '<';
            count = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            inTag = false;
        } else if (c == '=' && ++count > maxAttributes) {
            return false;
        }
    }
    return true;
}

} // namespace

class XmlTreeBuilder
{
public:
    XmlTreeBuilder(const QByteArray& data, const XmlChildLimit& limit, const XmlStreamed* streamed)
        : m_reader(data), m_limit(limit), m_streamed(streamed)
    {
    }

    std::unique_ptr<XmlElement> build(QString* error)
    {
        std::unique_ptr<XmlElement> root;
        std::vector<XmlElement*> open;
        int elements = 0;
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::DTD:
                return fail(error, QStringLiteral("document type declarations are not allowed"));
            case QXmlStreamReader::EntityReference:
                return fail(error, QStringLiteral("entity references are not allowed"));
            case QXmlStreamReader::StartElement: {
                if (open.size() == 1 && beyondLimit()) {
                    ++root->m_skipped;
                    m_reader.skipCurrentElement();
                    break;
                }
                if (++elements > XmlElement::kMaxElements)
                    return fail(error, QStringLiteral("too many elements"));
                if (!open.empty() && open.back() == m_streamParent && m_reader.name() == m_streamed->name) {
                    if (!attributesFit(error))
                        return nullptr;
                    m_streamed->take(m_reader.attributes());
                    m_reader.skipCurrentElement();
                    break;
                }
                if (open.size() >= static_cast<size_t>(XmlElement::kMaxDepth))
                    return fail(error, QStringLiteral("elements nested too deep"));
                auto element = newElement(error);
                if (!element)
                    return nullptr;
                XmlElement* raw = element.get();
                if (m_streamed && !m_streamParent && open.size() == 1 && raw->m_name == m_streamed->parent)
                    m_streamParent = raw;
                if (open.empty())
                    root = std::move(element);
                else
                    open.back()->m_children.push_back(std::move(element));
                open.push_back(raw);
                break;
            }
            case QXmlStreamReader::EndElement:
                open.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (!open.empty())
                    open.back()->m_text += m_reader.text();
                break;
            default:
                break;
            }
        }
        if (m_reader.hasError())
            return fail(error, QStringLiteral("line %1: %2").arg(m_reader.lineNumber()).arg(m_reader.errorString()));
        if (!root)
            return fail(error, QStringLiteral("no root element"));
        return root;
    }

private:
    // A child of the root that the limit leaves out; counts those it keeps.
    bool beyondLimit()
    {
        if (m_limit.name.isEmpty() || m_reader.name() != m_limit.name)
            return false;
        return ++m_limited > m_limit.max;
    }

    bool attributesFit(QString* error)
    {
        const QXmlStreamAttributes attributes = m_reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            if (attribute.value().size() > XmlElement::kMaxAttributeLength) {
                fail(error, QStringLiteral("line %1: attribute longer than %2 characters")
                                .arg(m_reader.lineNumber())
                                .arg(XmlElement::kMaxAttributeLength));
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<XmlElement> newElement(QString* error)
    {
        if (!attributesFit(error))
            return nullptr;
        auto element = std::make_unique<XmlElement>();
        element->m_name = intern(m_reader.name());
        const QXmlStreamAttributes attributes = m_reader.attributes();
        element->m_attributes.reserve(attributes.size());
        for (const QXmlStreamAttribute& attribute : attributes)
            element->m_attributes.append({intern(attribute.name()), attribute.value().toString()});
        return element;
    }

    // A document uses few distinct names; sharing one copy of each of the
    // first kMaxShared short ones saves an allocation per element and
    // attribute.
    QString intern(const QStringRef& name)
    {
        if (name.size() > kMaxSharedLength)
            return name.toString();
        for (const QString& known : qAsConst(m_names)) {
            if (name == known)
                return known;
        }
        const QString text = name.toString();
        if (m_names.size() < kMaxShared)
            m_names.append(text);
        return text;
    }

    static std::unique_ptr<XmlElement> fail(QString* error, const QString& message)
    {
        if (error)
            *error = message;
        return nullptr;
    }

    static constexpr int kMaxShared = 64;
    static constexpr int kMaxSharedLength = 64;

    QXmlStreamReader m_reader;
    const XmlChildLimit m_limit;
    const XmlStreamed* m_streamed;
    // The element whose streamed children the caller takes.
    const XmlElement* m_streamParent = nullptr;
    int m_limited = 0;
    QVector<QString> m_names;
};

std::unique_ptr<XmlElement> XmlElement::parseFile(const QString& path, QString* error, const XmlChildLimit& limit,
                                                  const XmlStreamed* streamed)
{
    ZipTool::fetchFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return nullptr;
    }
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxFileSize);
        return nullptr;
    }
    QString message;
    auto root = parse(file.readAll(), &message, limit, streamed);
    if (!root && error)
        *error = QStringLiteral("%1: %2").arg(path, message);
    return root;
}

std::unique_ptr<XmlElement> XmlElement::parseLocation(const ST_Loc& loc, QString* error, const XmlChildLimit& limit,
                                                      const XmlStreamed* streamed)
{
    if (loc.isNull()) {
        if (error)
            *error = QStringLiteral("location \"%1\" names no file in the package").arg(loc.getLoc());
        return nullptr;
    }
    return parseFile(loc.getPath(), error, limit, streamed);
}

std::unique_ptr<XmlElement> XmlElement::parse(const QByteArray& data, QString* error, const XmlChildLimit& limit,
                                              const XmlStreamed* streamed)
{
    if (!attributesWithin(data, kMaxAttributes)) {
        if (error)
            *error = QStringLiteral("an element with more than %1 attributes").arg(kMaxAttributes);
        return nullptr;
    }
    return XmlTreeBuilder(data, limit, streamed).build(error);
}

const QString& XmlElement::name() const
{
    return m_name;
}

QString XmlElement::attribute(const QString& name) const
{
    for (const auto& attribute : m_attributes) {
        if (attribute.first == name)
            return attribute.second;
    }
    return QString();
}

const QString& XmlElement::text() const
{
    return m_text;
}

const XmlElement* XmlElement::child(const QString& name) const
{
    for (const auto& element : m_children) {
        if (element->m_name == name)
            return element.get();
    }
    return nullptr;
}

QString XmlElement::childText(const QString& name) const
{
    const XmlElement* element = child(name);
    if (!element)
        return QString();
    return element->m_text.isNull() ? QStringLiteral("") : element->m_text;
}

QList<const XmlElement*> XmlElement::children(const QString& name) const
{
    QList<const XmlElement*> result;
    for (const auto& element : m_children) {
        if (name.isNull() || element->m_name == name)
            result.append(element.get());
    }
    return result;
}

int XmlElement::skippedChildren() const
{
    return m_skipped;
}
