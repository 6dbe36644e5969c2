#pragma once

#include <cstddef>
#include <vector>

namespace GmCrypto {

// One definite-length DER element (tag, length, contents) inside a buffer.
// Only low tag numbers (one identifier byte) are read.
class DerElement
{
public:
    enum Tag : unsigned char {
        Oid = 0x06,
        Sequence = 0x30,
        Set = 0x31,
        ContextZero = 0xa0,
    };

    // Reads the element at the start of [data, data + size); false when it
    // is malformed or does not fit.
    bool read(const unsigned char* data, std::size_t size);

    unsigned char tag() const { return m_start[0]; }
    const unsigned char* begin() const { return m_start; }
    const unsigned char* contents() const { return m_start + m_header; }
    std::size_t contentSize() const { return m_content; }
    std::size_t size() const { return m_header + m_content; }
    const unsigned char* end() const { return begin() + size(); }

    // Appends tag, DER length and contents to out.
    static void append(std::vector<unsigned char>& out, unsigned char tag, const std::vector<unsigned char>& contents);

private:
    const unsigned char* m_start = nullptr;
    std::size_t m_header = 0;
    std::size_t m_content = 0;
};

} // namespace GmCrypto
