// UTF-8 decoding with replacement, UTF-8 encoding, UTF-16 bytes and code page 936.
#include "platform/text_encoding_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vk::platform::AppendUtf16LittleEndian;
using vk::platform::CodePage936ToWide;
using vk::platform::Utf8ToWide;
using vk::platform::WideToCodePage936;
using vk::platform::WideToUtf8;

// The length is passed explicitly, so the decoder gets the exact byte count and a sequence cut off
// at the end can be tested.
std::wstring Decode(const std::string& bytes) {
    return Utf8ToWide(bytes.data(), bytes.size());
}

TEST(TextEncoding, Utf8DecodingReplacesEachIllFormedSubsequenceOnce) {
    struct Case {
        std::string bytes;
        std::wstring wide;
    };
    // The number of U+FFFD shows where decoding resumes. E4 B8 is a valid start that lacks its
    // last byte, so both bytes share one replacement. After E0 the byte 80 is not allowed, so E0,
    // 80 and AF are replaced one by one. The last entry splits its literals because b is a hex
    // digit and would be read into the \xFE escape.
    const Case cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"\x7F", L"\x7F"},
        {"\xC2\x80", L"\u0080"},
        {"\xDF\xBF", L"\u07FF"},
        {"\xE0\xA0\x80", L"\u0800"},
        {"\xEF\xBF\xBF", L"\uFFFF"},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"\x80", L"\uFFFD"},                                // stray continuation byte
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong lead C0 is never valid
        {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE4\xB8", L"\uFFFD"},    // cut sequence at the end: one replacement
        {"\xE4\xB8x", L"\uFFFDx"},  // cut sequence before ASCII
        {"\xF0\x9F\x98", L"\uFFFD"},
        {"a\xFF\xFE"
         "b",
         L"a\uFFFD\uFFFD"
         "b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.wide) << c.bytes;
    }
}

TEST(TextEncoding, EveryScalarValueSurvivesTheRoundTrip) {
    std::wstring all;
    // Surrogates D800 to DFFF are skipped because they are not scalar values and would come back
    // as U+FFFD. Counting to 0x10FFFF needs a wchar_t wider than 16 bits.
    for (wchar_t value = 1; value <= 0x10FFFF; ++value) {
        if (value < 0xD800 || value > 0xDFFF) {
            all.push_back(value);
        }
    }
    const std::string utf8 = WideToUtf8(all.data(), all.size());
    EXPECT_EQ(Decode(utf8), all);
    const wchar_t invalid[] = {static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000),
                               static_cast<wchar_t>(-1)};
    EXPECT_EQ(WideToUtf8(invalid, 3), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextEncoding, Utf16LittleEndianUnitsWithSurrogatePairs) {
    std::string bytes;
    // U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give D83D and its low ten bits 0x200
    // give DE00, stored low byte first as 3D D8 00 DE.
    const std::wstring text = L"A\u4E2D\U0001F600";
    AppendUtf16LittleEndian(bytes, text.data(), text.size());
    EXPECT_EQ(bytes, std::string("A\0\x2D\x4E\x3D\xD8\x00\xDE", 8));
    bytes.clear();
    // A lone surrogate passes through unchanged here, unlike in WideToUtf8, while a value above
    // U+10FFFF becomes FFFD.
    const wchar_t odd[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
    AppendUtf16LittleEndian(bytes, odd, 2);
    EXPECT_EQ(bytes, std::string("\x00\xD8\xFD\xFF", 4));
}

TEST(TextEncoding, CodePage936BothWays) {
    const std::wstring wide = L"GB \u4E2D\u6587 \u3001\uFF01";
    const std::string bytes = WideToCodePage936(wide.data(), wide.size());
    EXPECT_EQ(bytes, "GB \xD6\xD0\xCE\xC4 \xA1\xA2\xA3\xA1");
    EXPECT_EQ(CodePage936ToWide(bytes.data(), bytes.size()), wide);
    // The bad pair adds nothing to the result: neither a replacement character nor the space
    // survives.
    const std::string invalid = "ok\x81\x20";  // 81 opens a double byte; 20 cannot follow
    EXPECT_EQ(CodePage936ToWide(invalid.data(), invalid.size()), L"ok");
}

}  // namespace
