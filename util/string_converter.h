/* vKStringConverter: conversions between narrow (UTF-8 on this platform), UTF-8 and wide text,
 * code page 936 ("chs") conversions, number, colour, GUID and time-stamp texts, trimming,
 * splitting and cutting of strings. All members are static. */
#ifndef VK_UTIL_STRING_CONVERTER_H
#define VK_UTIL_STRING_CONVERTER_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/guid.h"

class VK_API vKStringConverter {
public:
    // True only for non-null, non-empty text with at least one byte of 0x80 or above whose lead
    // and continuation bytes fit together (leads C0-DF take 1 continuation byte, E0-EF 2,
    // F0-F7 3, F8-FB and FE-FF 4, FC-FD 5). Pure ASCII gives false.
    static bool IsUtf8(const char* text);

    // Narrow text as UTF-8: a copy when IsUtf8(text), otherwise converted from the narrow page;
    // ill-formed bytes become U+FFFD. Null gives "".
    static std::string toUtf8(const char* text);
    static std::string toUtf8(const std::string& text);
    // Wide text as UTF-8; units that are no character become U+FFFD. Null gives "".
    static std::string toUtf8(const wchar_t* text);
    static std::string toUtf8(const std::wstring& text);

    // UTF-8 text in the narrow page when IsUtf8(text), otherwise a copy. Null gives "".
    static std::string decodeUTF8(const char* text);
    static std::string decodeUTF8(const std::string& text);

    // Wide text in the narrow page. Null gives "".
    static std::string toString(const wchar_t* text);
    static std::string toString(const std::wstring& text);

    // Narrow text (up to its terminator) as wide text. Null gives an empty string.
    static std::wstring toWstring(const char* text);
    static std::wstring toWstring(const std::string& text);

    // value in decimal ("%d").
    static std::string toString(int value);
    // value formatted with format, or with "%f" when format is null. The format may hold at
    // most one conversion, a floating one; any other format gives "".
    static std::string toString(double value, const char* format);
    // The GUID as 32 lower-case hexadecimal digits, no braces or dashes.
    static std::string toString(const GUID& guid);
    // The colour as one decimal number, r * 65536 + g * 256 + b.
    static std::string toString(unsigned char r, unsigned char g, unsigned char b);

    // Every unit replaced by towupper of it. Null gives an empty string.
    static std::wstring toUpper(const wchar_t* text);
    static std::wstring toUpper(std::wstring text);

    // A new random GUID as toString(const GUID&) writes it; "" when no random bytes are had.
    static std::string CreateGuid();

    // Wide text to code page 936 bytes (up to its first NUL); conversion stops before the first
    // character the page cannot hold. The process-wide locale is not touched.
    static std::string WString2String(const std::wstring& text);
    // Code page 936 bytes (up to the first NUL) to wide text; conversion stops before the first
    // invalid or cut sequence. The process-wide locale is not touched.
    static std::wstring String2WString(const std::string& text);

    // Local time of time (seconds since 1970) formatted with year, month 1-12, day, hour,
    // minute, second; format null or empty means "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d". The
    // format may hold up to six integer conversions; any other format, and a time the calendar
    // cannot hold, give "".
    static std::string TimetToString(const int64_t& time, const char* format);
    // Seconds since 1970 of a local time stamp "%4d-%2d-%2d %2d:%2d:%2d"; -1 when the text is
    // empty, holds fewer than the six fields or names a time that cannot be represented.
    static int64_t TimetFromString(const std::string& text);

    // Remove leading, trailing or both kinds of white space (isspace) in place.
    static std::string& LeftTrim(std::string& text);
    static std::string& RigthTrim(std::string& text);
    static std::string& Trim(std::string& text);
    // Removes the leading run of c, then the trailing run of c, in place.
    static std::string& Trim(std::string& text, char c);

    // The fields of text between the matches of delimiter taken as a regular expression.
    static std::vector<std::string> Split(const std::string& text, char delimiter);
    // The fields of text between the matches of the ECMAScript regular expression pattern:
    // leading and inner empty fields are kept, a trailing empty field is dropped; no match gives
    // the whole text. A malformed pattern throws std::regex_error.
    static std::vector<std::string> Split(const std::string& text, const std::string& pattern);

    // The text after the first open and before the last close (either end open when missing);
    // when the last close stands before the first open, the rest of text after the open.
    static std::string SubString(const std::string& text, char open, char close);

private:
    vKStringConverter() = delete;
    ~vKStringConverter() = delete;
};

#endif
