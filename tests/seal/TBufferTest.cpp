/*
 * Tests TBuffer in three areas. Base64 decoding from wide text follows rules on blanks, trailing
 * characters and padding. Base64 encoding pads its output. The storage calls append, assign and
 * attach are checked together with refused sizes and the AppendToBuffer encoder callback.
 */
#include "TBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using TCommon::TBuffer;

namespace {

// Copies the buffer's bytes into a string so that contents compare directly, embedded zeros
// included.
std::string content(const TBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

} // namespace

TEST(TBufferBase64, DecodesOrRejectsText)
{
    const struct
    {
        const char* name;
        const wchar_t* text;
        bool ok;
        std::string want;
    } kTests[] = {
        {"empty text", L"", true, ""},
        {"one full group", L"YWJj", true, "abc"},
        {"one padding character", L"YWI=", true, "ab"},
        {"two padding characters", L"YQ==", true, "a"},
        {"two groups", L"YWJjZGVm", true, "abcdef"},
        {"leading blanks skipped", L" \t YWJj", true, "abc"},
        {"trailing line breaks cut", L"YWJj\r\n\n", true, "abc"},
        {"trailing dash cut", L"YWJj-", true, "abc"},
        {"space inside", L"YW Jj", false, ""},
        {"leading line feed", L"\nYWJj", false, ""},
        {"three characters", L"YWJ", false, ""},
        {"padding in an earlier group", L"YQ==YWJj", false, ""},
        {"padding first in a group", L"=WJj", false, ""},
        {"padding second in a group", L"Y=Jj", false, ""},
        {"character after padding", L"YW=j", false, ""},
        {"only padding", L"====", false, ""},
        {"character outside the alphabet", L"YW*j", false, ""},
        {"wide character above 127", L"YW\u00e9j", false, ""},
        {"alphabet character plus 128", L"\u00c1WJj", false, ""},
    };
    // Blanks before the text are skipped, but a leading line feed is not. Only line breaks and a
    // dash are cut from the end, and any padding must close the last group.
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // The buffer starts as "xyz". Accepted text replaces it; rejected text must leave it
        // untouched.
        TBuffer buffer("xyz", 3);
        EXPECT_EQ(buffer.fromBase64W(t.text), t.ok ? 1 : 0);
        EXPECT_EQ(content(buffer), t.ok ? t.want : std::string("xyz"));
    }
}

TEST(TBufferBase64, NullTextIsRejected)
{
    TBuffer buffer;
    EXPECT_EQ(buffer.fromBase64W(nullptr), 0);
}

TEST(TBufferBase64, EncodesWithPadding)
{
    const struct
    {
        const char* name;
        std::string bytes;
        const char* want;
    } kTests[] = {
        {"one byte", "a", "YQ=="},
        {"two bytes", "ab", "YWI="},
        {"three bytes", "abc", "YWJj"},
        {"high bytes", "\xff\xfe", "//4="},
        {"four bytes", "abcd", "YWJjZA=="},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        // Each full three-byte group gives four characters. One leftover byte gives two characters
        // plus "==", and two leftover bytes give three plus "=". So "abcd" becomes YWJj followed
        // by ZA==.
        TBuffer buffer(t.bytes.data(), static_cast<int>(t.bytes.size()));
        EXPECT_STREQ(buffer.toBase64(), t.want);
        const std::wstring wide(t.want, t.want + std::string(t.want).size());
        EXPECT_EQ(std::wstring(buffer.toBase64W()), wide);
    }
}

TEST(TBufferBase64, EmptyBufferEncodesToNull)
{
    TBuffer buffer;
    // An empty buffer encodes to a null pointer, not to an empty string.
    EXPECT_EQ(buffer.toBase64(), nullptr);
    EXPECT_EQ(buffer.toBase64W(), nullptr);
}

TEST(TBufferBase64, EveryByteValueRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    TBuffer source(bytes.data(), static_cast<int>(bytes.size()));
    TBuffer target;
    ASSERT_EQ(target.fromBase64W(source.toBase64W()), 1);
    EXPECT_EQ(content(target), bytes);
}

TEST(TBufferStorage, AppendAssignAttach)
{
    TBuffer buffer(4);
    EXPECT_EQ(buffer.capacity(), 4u);
    // A null source or a zero length returns 0 and changes neither size nor capacity.
    EXPECT_EQ(buffer.append(nullptr, 3), 0);
    EXPECT_EQ(buffer.append("ab", 0), 0);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.capacity(), 4u);

    EXPECT_EQ(buffer.append("abc", 3), 1);
    EXPECT_EQ(buffer.append("de", 2), 1);
    EXPECT_EQ(content(buffer), "abcde");
    // Growing from capacity 4 to hold five bytes leaves the capacity at exactly 5.
    EXPECT_EQ(buffer.capacity(), 5u);

    buffer.assign("xy", 2);
    EXPECT_EQ(content(buffer), "xy");
    ASSERT_NE(buffer.toBase64(), nullptr);
    // Assigning nothing releases the storage: size and capacity drop to 0 and the data pointer
    // becomes null.
    buffer.assign(nullptr, 0);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);

    // The block comes from malloc, and the test never frees it itself.
    auto* block = static_cast<unsigned char*>(std::malloc(2));
    block[0] = 'o';
    block[1] = 'k';
    buffer.attach(block, 2);
    EXPECT_EQ(content(buffer), "ok");
}

TEST(TBufferStorage, SizeOverflowIsRefused)
{
    TBuffer buffer("abc", 3);
    const char byte = 0;
    // Lengths far beyond the one source byte are refused with 0, and the buffer keeps "abc".
    EXPECT_EQ(buffer.append(&byte, SIZE_MAX), 0);
    EXPECT_EQ(buffer.append(&byte, UINT32_MAX), 0);
    EXPECT_EQ(content(buffer), "abc");
}

TEST(TBufferStorage, AppendToBufferCollectsEncoderOutput)
{
    TBuffer buffer;
    // The callback returns 0 to let the encoder go on and -1 to stop it. An empty chunk counts as
    // success here, unlike a zero-length append.
    EXPECT_EQ(TCommon::AppendToBuffer("ab", 2, &buffer), 0);
    EXPECT_EQ(TCommon::AppendToBuffer("", 0, &buffer), 0);
    EXPECT_EQ(TCommon::AppendToBuffer("c", 1, &buffer), 0);
    EXPECT_EQ(content(buffer), "abc");
    const char byte = 0;
    EXPECT_EQ(TCommon::AppendToBuffer(&byte, SIZE_MAX, &buffer), -1);
}
