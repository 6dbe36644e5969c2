#include "XmlElement.h"

#include "ST_Loc.h"
#include "ZipTool.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <vector>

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

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Streamed children read by hand from the raw bytes: a run of empty
// elements with plain ASCII attributes (no references, no characters the
// reader would normalise) right after the parent's start tag. The reader
// reads the document with the run cut out and confirms that the parent's
// start tag ends where the run began; anything else is left to the reader.
class StreamedRun
{
public:
    StreamedRun(const QByteArray& data, const XmlStreamed& streamed)
    {
        const int tagEnd = findParent(data, streamed.parent.toLatin1());
        if (tagEnd < 0)
            return;
        const QByteArray child = '<' + m_prefix + streamed.name.toLatin1();
        int at = tagEnd;
        for (;;) {
            int next = at;
            while (next < data.size() && isSpace(data.at(next)))
                ++next;
            const size_t first = m_attributes.size();
            next = readChild(data, next, child);
            if (next < 0) {
                m_attributes.resize(first);
                break;
            }
            m_children.push_back(static_cast<int>(m_attributes.size()));
            at = next;
        }
        if (m_children.empty())
            return;
        m_start = tagEnd;
        // Line breaks stay, so the reader's line numbers still hold.
        const int lines = static_cast<int>(std::count(data.constBegin() + tagEnd, data.constBegin() + at, '\n'));
        m_rest = data.left(tagEnd) + QByteArray(lines, '\n') + data.mid(at);
    }

    bool found() const { return m_start >= 0; }
    // The document less the run.
    const QByteArray& rest() const { return m_rest; }
    int size() const { return static_cast<int>(m_children.size()); }

    // Hands each child's attributes to take, in document order.
    void takeAll(const XmlStreamed& streamed, const QByteArray& data) const
    {
        QXmlStreamAttributes attributes;
        std::vector<QString> names;
        size_t attribute = 0;
        for (const int end : m_children) {
            attributes.clear();
            for (; attribute < static_cast<size_t>(end); ++attribute) {
                const Span& span = m_attributes.at(attribute);
                const QLatin1String name(data.constData() + span.name, span.nameSize);
                auto known = std::find(names.cbegin(), names.cend(), name);
                if (known == names.cend()) {
                    names.emplace_back(name);
                    known = names.cend() - 1;
                }
                attributes.append(*known, QString::fromLatin1(data.constData() + span.value, span.valueSize));
            }
            streamed.take(attributes);
        }
    }

    // True when the reader, at the parent's start tag in rest(), stands
    // where the run was cut out: then the run was the parent's content.
    bool matches(const QXmlStreamReader& reader) const
    {
        const QString encoding = reader.documentEncoding().toString();
        const QByteArray prefix = reader.prefix().isEmpty() ? QByteArray() : reader.prefix().toLatin1() + ':';
        return (encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
               && reader.characterOffset() == m_start && prefix == m_prefix;
    }

private:
    // The end of the first start tag "<parent>" or "<prefix:parent>" (no
    // attributes) when every byte before it is ASCII, so characters and
    // bytes count alike; -1 otherwise.
    int findParent(const QByteArray& data, const QByteArray& name)
    {
        for (int at = data.indexOf(name); at > 0; at = data.indexOf(name, at + 1)) {
            if (at + name.size() >= data.size() || data.at(at + name.size()) != '>')
                continue;
            int open = at - 1;
            if (data.at(open) == ':') {
                while (open > 0 && isNameChar(data.at(open - 1)))
                    --open;
                if (open < 1 || open == at - 1 || !isNameStart(data.at(open)))
                    continue;
                m_prefix = data.mid(open, at - open);
                --open;
            } else {
                m_prefix.clear();
            }
            if (data.at(open) != '<')
                continue;
            const int end = at + name.size() + 1;
            const bool ascii = std::all_of(data.constBegin(), data.constBegin() + end, [](char c) { return c != 0 && static_cast<uchar>(c) < 0x80; });
            return ascii ? end : -1;
        }
        return -1;
    }

    // The end of an empty child element at at, its attributes read; -1
    // when there is none or it is not plain.
    int readChild(const QByteArray& data, int at, const QByteArray& child)
    {
        const size_t first = m_attributes.size();
        if (data.size() - at < child.size() || std::memcmp(data.constData() + at, child.constData(), child.size()) != 0)
            return -1;
        for (at += child.size(); at < data.size();) {
            int next = at;
            while (next < data.size() && isSpace(data.at(next)))
                ++next;
            if (next + 1 < data.size() && data.at(next) == '/' && data.at(next + 1) == '>')
                return next + 2;
            if (next == at || next >= data.size() || !isNameStart(data.at(next)))
                return -1;
            const int nameStart = next;
            while (next < data.size() && isNameChar(data.at(next)))
                ++next;
            const int nameSize = next - nameStart;
            if ((nameSize >= 3 && qstrnicmp(data.constData() + nameStart, "xml", 3) == 0)
                || named(data, first, nameStart, nameSize))
                return -1;
            while (next < data.size() && isSpace(data.at(next)))
                ++next;
            if (next + 1 >= data.size() || data.at(next) != '=')
                return -1;
            ++next;
            while (next < data.size() && isSpace(data.at(next)))
                ++next;
            const char quote = next < data.size() ? data.at(next) : 0;
            if (quote != '"' && quote != '\'')
                return -1;
            const int valueStart = next + 1;
            const int valueEnd = data.indexOf(quote, valueStart);
            if (valueEnd < 0 || valueEnd - valueStart > XmlElement::kMaxAttributeLength)
                return -1;
            for (int i = valueStart; i < valueEnd; ++i) {
                const uchar c = static_cast<uchar>(data.at(i));
                if (c < 0x20 || c >= 0x7f || c == '<' || c == '&')
                    return -1;
            }
            m_attributes.push_back(Span{nameStart, nameSize, valueStart, valueEnd - valueStart});
            at = valueEnd + 1;
        }
        return -1;
    }

    // True when an attribute of the child read since first has the name
    // at nameStart.
    bool named(const QByteArray& data, size_t first, int nameStart, int nameSize) const
    {
        for (size_t i = first; i < m_attributes.size(); ++i) {
            const Span& span = m_attributes.at(i);
            if (span.nameSize == nameSize
                && std::memcmp(data.constData() + span.name, data.constData() + nameStart, nameSize) == 0)
                return true;
        }
        return false;
    }

    // An attribute's name and value in the data.
    struct Span
    {
        int name;
        int nameSize;
        int value;
        int valueSize;
    };

    int m_start = -1;
    // "prefix:" of the parent, which its children share; empty when none.
    QByteArray m_prefix;
    QByteArray m_rest;
    std::vector<Span> m_attributes;
    // Where each child's attributes end in m_attributes.
    std::vector<int> m_children;
};

} // namespace

class XmlTreeBuilder
{
public:
    XmlTreeBuilder(const QByteArray& data, const XmlChildLimit& limit, const XmlStreamed* streamed,
                   const StreamedRun* run = nullptr)
        : m_reader(run ? run->rest() : data), m_data(data), m_limit(limit), m_streamed(streamed), m_run(run)
    {
    }

    // False when the run given was not the streamed parent's content: the
    // document is to be read again without it.
    bool runFits() const { return !m_run || m_runTaken; }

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
                if (m_streamed && !m_streamParent && open.size() == 1 && raw->m_name == m_streamed->parent) {
                    m_streamParent = raw;
                    if (m_run && !takeRun(&elements))
                        return nullptr;
                }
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
    // Hands over the run's children when it stands where the reader is.
    bool takeRun(int* elements)
    {
        if (!m_run->matches(m_reader))
            return false;
        *elements += m_run->size();
        if (*elements > XmlElement::kMaxElements)
            return false;
        m_run->takeAll(*m_streamed, m_data);
        m_runTaken = true;
        return true;
    }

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
    const QByteArray& m_data;
    const XmlChildLimit m_limit;
    const XmlStreamed* m_streamed;
    const StreamedRun* m_run;
    bool m_runTaken = false;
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
    if (streamed) {
        const StreamedRun run(data, *streamed);
        if (run.found()) {
            XmlTreeBuilder builder(data, limit, streamed, &run);
            QString message;
            auto root = builder.build(&message);
            if (builder.runFits()) {
                if (!root && error)
                    *error = message;
                return root;
            }
        }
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
