/*
 * Reads and writes DER tag-length headers for the content-type re-typer. read takes one-byte tags
 * with short or long definite lengths and keeps only pointers into the caller's buffer, which must
 * outlive the element; append writes the shortest length form.
 */
#include "DerElement.h"

namespace GmCrypto {

bool DerElement::read(const unsigned char* data, std::size_t size)
{
    // Low five bits all set mark a multi-byte tag, which is refused.
    if (size < 2 || (data[0] & 0x1f) == 0x1f)
        return false;
    std::size_t header = 2;
    std::size_t content = data[1];
    if (content & 0x80) {
        const std::size_t count = content & 0x7f;
        // A count of 0 is the indefinite-length form; more length bytes than size_t holds would
        // overflow content.
        if (count == 0 || count > sizeof(std::size_t) || size < 2 + count)
            return false;
        content = 0;
        for (std::size_t i = 0; i < count; ++i)
            content = (content << 8) | data[2 + i];
        header += count;
    }
    // Compared with the bytes left after the header, so header plus content cannot overflow.
    if (content > size - header)
        return false;
    m_start = data;
    m_header = header;
    m_content = content;
    return true;
}

void DerElement::append(std::vector<unsigned char>& out, unsigned char tag, const std::vector<unsigned char>& contents)
{
    out.push_back(tag);
    const std::size_t n = contents.size();
    // For 300 bytes of contents the length is written as 82 01 2c: two digits, most significant
    // first.
    if (n < 0x80) {
        out.push_back(static_cast<unsigned char>(n));
    } else {
        unsigned char digits[sizeof(std::size_t)];
        std::size_t count = 0;
        for (std::size_t v = n; v; v >>= 8)
            digits[count++] = static_cast<unsigned char>(v & 0xff);
        out.push_back(static_cast<unsigned char>(0x80 | count));
        while (count)
            out.push_back(digits[--count]);
    }
    out.insert(out.end(), contents.begin(), contents.end());
}

} // namespace GmCrypto
