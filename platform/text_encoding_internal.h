/* Text encodings of the platform layer: UTF-8, UTF-32 wide text, UTF-16 little-endian bytes and
 * the Chinese (Simplified) code page 936.
 *
 * Wide text (wchar_t) holds one Unicode scalar value per unit. The narrow page of the process is
 * UTF-8. Nothing here reads or changes the process-wide locale, so conversions are safe to run
 * from any thread at any time. */
#ifndef VK_PLATFORM_TEXT_ENCODING_INTERNAL_H
#define VK_PLATFORM_TEXT_ENCODING_INTERNAL_H

#include <cstddef>
#include <string>

namespace vk::platform {

inline constexpr wchar_t kReplacementCharacter = 0xFFFD;

// UTF-8 bytes to wide text. Each maximal ill-formed subsequence (stray continuation byte, cut
// sequence, overlong form, surrogate, value above U+10FFFF) becomes one U+FFFD.
std::wstring Utf8ToWide(const char* text, size_t length);

// Wide text to UTF-8. Units that are no Unicode scalar value (surrogates, values above U+10FFFF,
// negative values) become U+FFFD.
std::string WideToUtf8(const wchar_t* text, size_t length);

// Appends wide text as UTF-16 little-endian code units, two bytes each; characters above U+FFFF
// become surrogate pairs. Surrogate values are written as the single unit they name; values
// above U+10FFFF become U+FFFD.
void AppendUtf16LittleEndian(std::string& bytes, const wchar_t* text, size_t length);

// Wide text to code page 936 bytes. Converts up to the first character the page cannot hold
// and returns what was converted before it (the whole text when every character fits).
std::string WideToCodePage936(const wchar_t* text, size_t length);

// Code page 936 bytes to wide text. Converts up to the first invalid or cut byte sequence and
// returns what was converted before it.
std::wstring CodePage936ToWide(const char* text, size_t length);

}  // namespace vk::platform

#endif
