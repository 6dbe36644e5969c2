#include "RdPdfXrefChain.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QVector>

#include <climits>
#include <cstring>

namespace {

// Bytes at the end searched for startxref, and read at a section for its dictionary.
const int kTail = 1024;
const int kDictionary = 64 * 1024;

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return isWhite(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

int skipWhite(const QByteArray& text, int at)
{
    while (at < text.size() && isWhite(text.at(at)))
        ++at;
    return at;
}

// The integer at text[at], leading white space skipped; -1 when none.
qint64 numberAt(const QByteArray& text, int at)
{
    at = skipWhite(text, at);
    qint64 value = -1;
    for (; at < text.size() && text.at(at) >= '0' && text.at(at) <= '9'; ++at) {
        value = std::max<qint64>(value, 0) * 10 + (text.at(at) - '0');
        if (value > LLONG_MAX / 10)
            return -1;
    }
    return value;
}

// Where the value of a name key of a dictionary begins; -1 when the key is not there.
int valueOf(const QByteArray& dictionary, const char* key)
{
    const int length = int(std::strlen(key));
    for (int at = dictionary.indexOf(key); at >= 0; at = dictionary.indexOf(key, at + length)) {
        const int end = at + length;
        if (end >= dictionary.size() || isDelimiter(dictionary.at(end)))
            return end;
    }
    return -1;
}

qint64 offsetOf(const QByteArray& dictionary, const char* key)
{
    const int at = valueOf(dictionary, key);
    return at < 0 ? -1 : numberAt(dictionary, at);
}

// Whether a number of a stream's /W is wider than allowed or negative; a
// /W that is no array of numbers (a font's widths) is not the engine's /W.
bool hasWideField(const QByteArray& dictionary)
{
    int at = valueOf(dictionary, "/W");
    if (at < 0)
        return false;
    at = skipWhite(dictionary, at);
    if (at >= dictionary.size() || dictionary.at(at) != '[')
        return false;
    const int end = dictionary.indexOf(']', at);
    const QList<QByteArray> entries = dictionary.mid(at + 1, end < 0 ? -1 : end - at - 1).simplified().split(' ');
    for (const QByteArray& entry : entries) {
        bool ok = false;
        const double width = entry.toDouble(&ok);
        if (ok && (width < 0 || width > RdPdfXrefChain::kMaxFieldBytes))
            return true;
    }
    return false;
}

class Walk
{
public:
    explicit Walk(const QByteArray& file) : m_file(file) {}

    QString run()
    {
        const int tail = std::max(0, m_file.size() - kTail);
        const int startxref = m_file.lastIndexOf("startxref");
        if (startxref < tail)
            return QString();
        QVector<qint64> pending{numberAt(m_file, startxref + 9)};
        QSet<qint64> seen;
        while (!pending.isEmpty() && seen.size() < RdPdfXrefChain::kMaxSections) {
            const qint64 offset = pending.takeLast();
            if (offset < 0 || offset >= m_file.size() || seen.contains(offset))
                continue;
            seen.insert(offset);
            const QString refused = section(int(offset), pending);
            if (!refused.isEmpty())
                return refused;
        }
        return QString();
    }

private:
    // Reads the section at offset: a table and its trailer, or a stream.
    QString section(int offset, QVector<qint64>& pending)
    {
        const int at = skipWhite(m_file, offset);
        if (m_file.mid(at, 4) == "xref") {
            const QByteArray trailer = trailerAfter(at);
            pending << offsetOf(trailer, "/Prev") << offsetOf(trailer, "/XRefStm");
            return QString();
        }
        QByteArray dictionary = m_file.mid(at, kDictionary);
        const int stream = dictionary.indexOf("stream");
        if (stream >= 0)
            dictionary.truncate(stream);
        if (valueOf(dictionary, "/XRef") < 0 && valueOf(dictionary, "/W") < 0)
            return QString();
        if (hasWideField(dictionary))
            return QStringLiteral("a cross-reference stream at %1 declares fields wider than %2 bytes")
                .arg(offset)
                .arg(RdPdfXrefChain::kMaxFieldBytes);
        pending << offsetOf(dictionary, "/Prev");
        return QString();
    }

    // The trailer dictionary of the table at offset; empty when it cannot be found within the search budget.
    QByteArray trailerAfter(int offset)
    {
        const int trailer = m_file.indexOf("trailer", offset);
        if (trailer < 0)
            return QByteArray();
        m_searched += trailer - offset;
        if (m_searched > RdPdfXrefChain::kMaxSearched)
            return QByteArray();
        QByteArray dictionary = m_file.mid(trailer, kDictionary);
        const int end = dictionary.indexOf("startxref");
        if (end >= 0)
            dictionary.truncate(end);
        return dictionary;
    }

    const QByteArray& m_file;
    qint64 m_searched = 0;
};

} // namespace

QString RdPdfXrefChain::refusal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > INT_MAX)
        return QString();
    uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (!mapped)
        return QString();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(file.size()));
    return Walk(bytes).run();
}
