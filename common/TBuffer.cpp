/*
 * Keeps bytes in a realloc-grown block sized in 32 bits and converts them to and from Base64.
 * Decoding trims the text, then decodes groups of four through decodeGroup; fromBase64W narrows
 * wide text to ASCII first and hands the decoded block to attach. Encoding is done once in
 * encodeBase64, and the result is cached by toBase64 or toBase64W, each of which clears the
 * other's text.
 */
#include "TBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace TCommon {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kPad = '=';

// 6-bit value of a Base64 character, -1 for anything else (including "=").
int sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isTrailer(char c)
{
    return isBlank(c) || c == '\n' || c == '\r' || c == '-';
}

// Decodes one group of four characters into out; returns the byte count
// (1 to 3) or -1. Padding is accepted only in the last group, as "x=" or "==".
int decodeGroup(const char* group, bool last, unsigned char* out)
{
    // Padding is counted from the end: "xx==" gives 2 and "xxx=" gives 1, while "xx=x" gives 0 and
    // then fails when the "=" is read as a sextet.
    const int padding = group[3] != kPad ? 0 : (group[2] == kPad ? 2 : 1);
    if (padding > 0 && !last)
        return -1;
    uint32_t bits = 0;
    for (int i = 0; i < 4 - padding; ++i) {
        const int value = sextet(static_cast<unsigned char>(group[i]));
        if (value < 0)
            return -1;
        bits = (bits << 6) | static_cast<uint32_t>(value);
    }
    // Missing sextets enter as zeros: "TQ==" gives 19<<6|16 = 0x4D0, shifted to 0x4D0000, so
    // out[0] is 0x4D; all three bytes are written even when fewer count.
    bits <<= 6 * padding;
    out[0] = static_cast<unsigned char>(bits >> 16);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits);
    return 3 - padding;
}

} // namespace

TBuffer::TBuffer(uint32_t capacity)
{
    reserve(capacity);
}

TBuffer::TBuffer(const void* bytes, int length)
{
    assign(bytes, length);
}

TBuffer::~TBuffer()
{
    release();
}

void TBuffer::release()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_text.clear();
    m_wideText.clear();
}

bool TBuffer::reserve(size_t capacity)
{
    // Never shrinks, and grows exactly to the requested size.
    if (capacity <= m_capacity)
        return true;
    if (capacity > std::numeric_limits<uint32_t>::max())
        return false;
    // On failure realloc keeps the old block, so the content stays.
    auto* grown = static_cast<unsigned char*>(std::realloc(m_data, capacity));
    if (!grown)
        return false;
    m_data = grown;
    m_capacity = static_cast<uint32_t>(capacity);
    return true;
}

int TBuffer::append(const void* bytes, size_t length)
{
    if (!bytes || length == 0)
        return 0;
    // The subtraction keeps the sum from wrapping: at m_size 0xFFFFFFF0, a 0x20-byte append is
    // refused.
    if (length > std::numeric_limits<uint32_t>::max() - m_size || !reserve(m_size + length))
        return 0;
    std::memcpy(m_data + m_size, bytes, length);
    m_size += static_cast<uint32_t>(length);
    return 1;
}

void TBuffer::assign(const void* bytes, int length)
{
    if (!bytes || length <= 0) {
        release();
        return;
    }
    if (!reserve(static_cast<size_t>(length)))
        return;
    std::memcpy(m_data, bytes, static_cast<size_t>(length));
    m_size = static_cast<uint32_t>(length);
}

void TBuffer::attach(unsigned char* block, uint32_t length)
{
    release();
    m_data = block;
    // A null block yields an empty buffer whatever the length.
    m_size = block ? length : 0;
    m_capacity = m_size;
}

long TBuffer::decodeBase64(unsigned char* out, const char* text, size_t length)
{
    size_t begin = 0;
    while (begin < length && isBlank(text[begin]))
        ++begin;
    size_t end = length;
    // Trailing line breaks, blanks and dashes are dropped, but only while more than three
    // characters remain; empty or all-blank text decodes to 0 bytes.
    while (end - begin > 3 && isTrailer(text[end - 1]))
        --end;
    if ((end - begin) % 4 != 0)
        return -1;
    long count = 0;
    for (size_t at = begin; at < end; at += 4) {
        // at + 4 == end marks the last group, the only one allowed padding.
        const int written = decodeGroup(text + at, at + 4 == end, out + count);
        if (written < 0)
            return -1;
        count += written;
    }
    return count;
}

int TBuffer::fromBase64W(const wchar_t* text)
{
    if (!text)
        return 0;
    std::string narrow;
    for (const wchar_t* c = text; *c; ++c) {
        // The negative check matters where wchar_t is signed; any non-ASCII character rejects the
        // whole text.
        if (*c < 0 || *c > 0x7f)
            return 0;
        narrow.push_back(static_cast<char>(*c));
    }
    if (narrow.size() > std::numeric_limits<uint32_t>::max())
        return 0;
    // Twelve characters give 9 bytes; an empty text still gets a one-byte block, so a null result
    // means only allocation failure.
    const size_t capacity = narrow.size() / 4 * 3;
    auto* block = static_cast<unsigned char*>(std::malloc(capacity ? capacity : 1));
    if (!block)
        return 0;
    const long count = decodeBase64(block, narrow.data(), narrow.size());
    if (count < 0) {
        std::free(block);
        return 0;
    }
    attach(block, static_cast<uint32_t>(count));
    return 1;
}

std::string TBuffer::encodeBase64() const
{
    std::string text;
    // Each started three-byte group makes four characters: 4 bytes need (4+2)/3*4 = 8.
    text.reserve((static_cast<size_t>(m_size) + 2) / 3 * 4);
    for (uint32_t at = 0; at < m_size; at += 3) {
        const uint32_t left = m_size - at;
        uint32_t bits = static_cast<uint32_t>(m_data[at]) << 16;
        if (left > 1)
            bits |= static_cast<uint32_t>(m_data[at + 1]) << 8;
        if (left > 2)
            bits |= m_data[at + 2];
        text.push_back(kAlphabet[(bits >> 18) & 63]);
        text.push_back(kAlphabet[(bits >> 12) & 63]);
        // One leftover byte ends the text in "==", two leftover bytes in "=".
        text.push_back(left > 1 ? kAlphabet[(bits >> 6) & 63] : kPad);
        text.push_back(left > 2 ? kAlphabet[bits & 63] : kPad);
    }
    return text;
}

const char* TBuffer::toBase64()
{
    // Only one text is cached, so this invalidates any pointer toBase64W returned.
    m_wideText.clear();
    if (m_size == 0) {
        m_text.clear();
        return nullptr;
    }
    m_text = encodeBase64();
    return m_text.c_str();
}

const wchar_t* TBuffer::toBase64W()
{
    m_text.clear();
    if (m_size == 0) {
        m_wideText.clear();
        return nullptr;
    }
    const std::string narrow = encodeBase64();
    m_wideText.clear();
    m_wideText.reserve(narrow.size());
    for (const char c : narrow)
        m_wideText.push_back(static_cast<wchar_t>(c));
    return m_wideText.c_str();
}

// An empty chunk counts as success without touching the buffer.
int AppendToBuffer(const void* chunk, size_t length, void* buffer)
{
    if (length == 0)
        return 0;
    return static_cast<TBuffer*>(buffer)->append(chunk, length) ? 0 : -1;
}

} // namespace TCommon
