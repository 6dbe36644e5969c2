/*
 * Walks BER bytes front to back, keeping a stack with the end offset of each open constructed
 * element, so depth is counted without recursion. readHeader decodes one tag and length; within
 * drops elements whose end is reached or whose two zero end bytes arrive, skips primitive
 * contents, and answers false only when a constructed element would open beyond maxDepth. A header
 * or length running past the bytes ends the walk with true.
 */
#include "BerNesting.h"

#include <vector>

namespace TCommon {

namespace {

// Marker for the 0x80 length byte; on the stack it means the element closes only at two zero
// bytes.
constexpr std::size_t kIndefinite = static_cast<std::size_t>(-1);

struct Header
{
    bool constructed = false;
    std::size_t size = 0;          // tag and length bytes
    std::size_t length = kIndefinite;
};

// The tag and length at data[0..size); false when they do not fit.
bool readHeader(const unsigned char* data, std::size_t size, Header* header)
{
    std::size_t at = 1;
    // High tag number: continuation bytes have their top bit set; the loop stops on the last one
    // and the increment steps past it, so 1F 81 05 puts the length byte at offset 3.
    if ((data[0] & 0x1f) == 0x1f) {
        while (at < size && (data[at] & 0x80))
            ++at;
        ++at;
    }
    if (at >= size)
        return false;
    header->constructed = data[0] & 0x20;
    const unsigned char first = data[at++];
    if (first == 0x80) {
        header->length = kIndefinite;
    } else if (first & 0x80) {
        const std::size_t count = first & 0x7f;
        if (count > sizeof(std::size_t) || count > size - at)
            return false;
        std::size_t length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = (length << 8) | data[at++];
        header->length = length;
    } else {
        header->length = first;
    }
    header->size = at;
    return true;
}

} // namespace

bool BerNesting::within(const void* bytes, std::size_t size, int maxDepth)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    while (at < size) {
        while (!ends.empty() && ends.back() != kIndefinite && at >= ends.back())
            ends.pop_back();
        if (!ends.empty() && ends.back() == kIndefinite && data[at] == 0 && at + 1 < size && data[at + 1] == 0) {
            ends.pop_back();
            at += 2;
            continue;
        }
        Header header;
        if (!readHeader(data + at, size - at, &header))
            return true;
        at += header.size;
        if (!header.constructed) {
            if (header.length == kIndefinite || header.length > size - at)
                return true;
            at += header.length;
            continue;
        }
        // Checked before the push: with maxDepth 32 the 33rd nested constructed element returns
        // false.
        if (ends.size() >= static_cast<std::size_t>(maxDepth))
            return false;
        if (header.length != kIndefinite && header.length > size - at)
            return true;
        ends.push_back(header.length == kIndefinite ? kIndefinite : at + header.length);
    }
    return true;
}

} // namespace TCommon
