#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TCommon {

// Growable byte buffer with Base64 conversion. The content lives in a block
// from the C allocator (so attach() can take over such a block); the last
// Base64 text produced stays owned by the buffer until the next conversion.
class TBuffer
{
public:
    TBuffer() = default;
    explicit TBuffer(uint32_t capacity);
    TBuffer(const void* bytes, int length);
    virtual ~TBuffer();

    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;

    const unsigned char* data() const { return m_data; }
    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }

    // Appends the bytes; 1 when appended, 0 for empty input or when the
    // content would outgrow 32 bits or memory (content unchanged).
    int append(const void* bytes, size_t length);
    // Replaces the content; empty input releases content and text.
    void assign(const void* bytes, int length);
    // Releases content and text, then owns the malloc'ed block as content.
    void attach(unsigned char* block, uint32_t length);

    // Decodes NUL-terminated Base64 text: 1 when decoded (content replaced),
    // 0 for null or invalid text (content unchanged).
    int fromBase64W(const wchar_t* text);
    // The content as NUL-terminated Base64 text without line breaks, owned by
    // the buffer until the next conversion; null when the buffer is empty.
    const wchar_t* toBase64W();
    const char* toBase64();

    // Decodes length characters of text into out, which holds at least
    // length * 3 / 4 bytes. Returns the byte count or -1 for invalid text.
    static long decodeBase64(unsigned char* out, const char* text, size_t length);

private:
    void release();
    bool reserve(size_t capacity);
    std::string encodeBase64() const;

    unsigned char* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    std::string m_text;
    std::wstring m_wideText;
};

// Output callback for the DER encoder: appends the chunk to the TBuffer given
// as app key. 0 on success, -1 when the chunk cannot be held (stops encoding).
int AppendToBuffer(const void* chunk, size_t length, void* buffer);

} // namespace TCommon
