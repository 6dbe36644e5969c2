#pragma once

#include <cstddef>

namespace TCommon {

// Depth of constructed elements in BER bytes, checked without recursion
// before a decoder walks them: files from outside are refused as malformed
// when they nest deeper than any real structure.
class BerNesting
{
public:
    static constexpr int kMaxDepth = 32;

    // False when constructed elements nest deeper than maxDepth. Everything
    // else about the bytes (tags, lengths, what follows) is left to the decoder.
    static bool within(const void* bytes, std::size_t size, int maxDepth = kMaxDepth);
};

} // namespace TCommon
