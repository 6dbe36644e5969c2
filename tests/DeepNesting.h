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

} // namespace DeepNesting
