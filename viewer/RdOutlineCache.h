#pragma once

#include <QHash>
#include <QPainterPath>

// Outlines made once and kept while they fit in kMaxBytes; past that the
// cache starts again. The paths handed out are shared with the cache, and
// their bounds are worked out before, so threads they are handed to only read.
template <class Key>
class RdOutlineCache
{
public:
    static constexpr qint64 kMaxBytes = 16LL * 1024 * 1024;

    template <class Make>
    QPainterPath take(const Key& key, Make make)
    {
        const auto cached = m_outlines.constFind(key);
        if (cached != m_outlines.constEnd())
            return *cached;
        const QPainterPath outline = make();
        outline.controlPointRect();
        const qint64 bytes = bytesOf(outline);
        if (m_bytes + bytes > kMaxBytes) {
            m_outlines.clear();
            m_bytes = 0;
        }
        m_outlines.insert(key, outline);
        m_bytes += bytes;
        return outline;
    }

    qint64 bytes() const { return m_bytes; }

    // What an outline and its entry take, near enough.
    static qint64 bytesOf(const QPainterPath& outline)
    {
        return qint64(outline.elementCount()) * qint64(sizeof(QPainterPath::Element)) + qint64(sizeof(Key)) + 128;
    }

private:
    QHash<Key, QPainterPath> m_outlines;
    qint64 m_bytes = 0;
};
