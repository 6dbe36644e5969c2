#pragma once

// Hostile BER made by tests: constructed elements nested far deeper than any
// real structure, in indefinite length so no length needs computing.

#include <algorithm>
#include <functional>
#include <vector>

namespace DeepNesting {

using Bytes = std::vector<unsigned char>;

constexpr int kDepth = 10000;

// 'depth' indefinite-length SEQUENCEs around nothing.
inline Bytes sequences(int depth)
{
    Bytes out;
    for (int level = 0; level < depth; ++level)
        out.insert(out.end(), {0x30, 0x80});
    out.insert(out.end(), static_cast<size_t>(depth) * 2, 0x00);
    return out;
}

// The DER bytes with every constructed element on the way to the first
// element tagged 'tag' re-encoded in indefinite length, and that element
// wrapped in 'depth' levels of constructed strings of its type.
inline Bytes nestFirst(const Bytes& der, unsigned char tag, int depth)
{
    Bytes out;
    bool nested = false;
    const std::function<void(size_t, size_t)> walk = [&](size_t at, size_t end) {
        while (at + 2 <= end) {
            size_t header = 2;
            size_t length = der[at + 1];
            if (length & 0x80) {
                const size_t count = length & 0x7f;
                length = 0;
                for (size_t i = 0; i < count && at + 2 + i < end; ++i)
                    length = (length << 8) | der[at + 2 + i];
                header += count;
            }
            const size_t next = std::min(end, at + header + length);
            const unsigned char current = der[at];
            const auto copy = [&] { out.insert(out.end(), der.begin() + long(at), der.begin() + long(next)); };
            if (!nested && current == tag) {
                nested = true;
                for (int level = 0; level < depth; ++level)
                    out.insert(out.end(), {static_cast<unsigned char>(tag | 0x20), 0x80});
                copy();
                out.insert(out.end(), static_cast<size_t>(depth) * 2, 0x00);
            } else if (!nested && (current & 0x20)) {
                out.insert(out.end(), {current, 0x80});
                walk(at + header, next);
                out.insert(out.end(), {0x00, 0x00});
            } else {
                copy();
            }
            at = next;
        }
    };
    walk(0, der.size());
    return out;
}

// The header of a DER element of that tag around 'size' bytes of contents.
inline Bytes header(unsigned char tag, size_t size)
{
    Bytes out{tag};
    if (size < 0x80) {
        out.push_back(static_cast<unsigned char>(size));
        return out;
    }
    Bytes digits;
    for (size_t rest = size; rest; rest >>= 8)
        digits.insert(digits.begin(), static_cast<unsigned char>(rest & 0xff));
    out.push_back(static_cast<unsigned char>(0x80 | digits.size()));
    out.insert(out.end(), digits.begin(), digits.end());
    return out;
}

// A ContentInfo of signed data whose content is signed data, 'depth' levels
// around a data ContentInfo; the content types are the given DER OBJECT
// IDENTIFIERs. Written back to front so deep nesting costs linear time.
inline Bytes signedData(int depth, const Bytes& signedOid, const Bytes& dataOid)
{
    Bytes reversed;
    const auto prepend = [&](const Bytes& bytes) { reversed.insert(reversed.end(), bytes.rbegin(), bytes.rend()); };
    const auto wrap = [&](unsigned char tag) { prepend(header(tag, reversed.size())); };
    prepend(dataOid);
    wrap(0x30);
    for (int level = 0; level < depth; ++level) {
        prepend({0x02, 0x01, 0x01, 0x31, 0x00});
        wrap(0x30);
        wrap(0xa0);
        prepend(signedOid);
        wrap(0x30);
    }
    return Bytes(reversed.rbegin(), reversed.rend());
}

} // namespace DeepNesting
