// String, encoding, number, GUID and time-stamp conversions.
#include "util/string_converter.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <regex>

#include "platform/guid_internal.h"
#include "platform/text_encoding_internal.h"
#include "util/format_string.h"

namespace {

// Converts text between encodings and turns numbers, GUIDs and times into text. Among the encoding
// conversions, std::string and std::wstring overloads forward c_str() to the pointer overloads, so
// text behind an embedded NUL is dropped. IsUtf8 steers toUtf8 and decodeUTF8 in opposite
// directions: one sends text that fails the check through wide text and back, the other text that
// passes it. Nothing is kept between calls, so they need no order.
constexpr const char* kDefaultTimeFormat = "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d";
constexpr const char* kTimeReadFormat = "%4d-%2d-%2d %2d:%2d:%2d";
// Must equal the number of conversions in kTimeReadFormat, since TimetFromString compares it with
// the result of sscanf.
constexpr int kTimeFieldCount = 6;
constexpr int kYearOrigin = 1900;
constexpr const char* kDefaultDoubleFormat = "%f";
constexpr const char* kGuidFormat = "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x";

// How many continuation bytes a lead byte of 0x80 or above announces; -1 for a byte that can
// only continue a sequence.
int ContinuationBytes(unsigned char lead) {
    // The bounds rise, so each test only needs an upper limit: 0xE4 fails the first two, is below
    // 0xF0 and gives 2.
    if (lead < 0xC0) {
        return -1;
    }
    if (lead < 0xE0) {
        return 1;
    }
    if (lead < 0xF0) {
        return 2;
    }
    if (lead < 0xF8) {
        return 3;
    }
    if (lead < 0xFC || lead >= 0xFE) {
        return 4;
    }
    return 5;
}

std::string NarrowToUtf8(const char* text) {
    // The narrow page is UTF-8: the round trip through wide text mends ill-formed bytes.
    const std::wstring wide = vk::platform::Utf8ToWide(text, std::strlen(text));
    return vk::platform::WideToUtf8(wide.data(), wide.size());
}

}  // namespace

bool vKStringConverter::IsUtf8(const char* text) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    // Continuation bytes still owed by the current sequence. E4 BD A0 takes it through 2, 1, 0 and
    // passes; E4 BD ends with 1 still owed and fails.
    int expected = 0;
    bool sawHighByte = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x80) {
            sawHighByte = true;
        }
        if (expected > 0) {
            if (byte < 0x80 || byte > 0xBF) {
                return false;
            }
            --expected;
        } else if (byte >= 0x80) {
            expected = ContinuationBytes(byte);
            if (expected < 0) {
                return false;
            }
        }
    }
    return expected == 0 && sawHighByte;
}

std::string vKStringConverter::toUtf8(const char* text) {
    if (text == nullptr) {
        return std::string();
    }
    // Pure ASCII fails IsUtf8 too and takes the round trip, which leaves it unchanged.
    return IsUtf8(text) ? std::string(text) : NarrowToUtf8(text);
}

std::string vKStringConverter::toUtf8(const std::string& text) {
    return toUtf8(text.c_str());
}

std::string vKStringConverter::toUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return std::string();
    }
    return vk::platform::WideToUtf8(text, std::wcslen(text));
}

std::string vKStringConverter::toUtf8(const std::wstring& text) {
    return toUtf8(text.c_str());
}

std::string vKStringConverter::decodeUTF8(const char* text) {
    if (text == nullptr) {
        return std::string();
    }
    // IsUtf8 checks only how leads and continuations fit together, so an overlong pair such as C0
    // 80 passes it and is left to the round trip to mend. Text that fails is returned byte for
    // byte.
    return IsUtf8(text) ? NarrowToUtf8(text) : std::string(text);
}

std::string vKStringConverter::decodeUTF8(const std::string& text) {
    return decodeUTF8(text.c_str());
}

std::string vKStringConverter::toString(const wchar_t* text) {
    if (text == nullptr) {
        return std::string();
    }
    return vk::platform::WideToUtf8(text, std::wcslen(text));
}

std::string vKStringConverter::toString(const std::wstring& text) {
    return toString(text.c_str());
}

std::wstring vKStringConverter::toWstring(const char* text) {
    if (text == nullptr) {
        return std::wstring();
    }
    return vk::platform::Utf8ToWide(text, std::strlen(text));
}

std::wstring vKStringConverter::toWstring(const std::string& text) {
    return toWstring(text.c_str());
}

std::string vKStringConverter::toString(int value) {
    return FormatString("%d", value);
}

std::string vKStringConverter::toString(double value, const char* format) {
    // Only null selects the default; an empty format is passed on, unlike in TimetToString.
    return FormatString(format != nullptr ? format : kDefaultDoubleFormat, value);
}

std::string vKStringConverter::toString(const GUID& guid) {
    const uint8_t* d = guid.Data4;
    // The format writes 8 + 4 + 4 + 16 = 32 digits, 33 bytes with the terminator. Each argument is
    // made unsigned because that is the type %x reads.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, kGuidFormat, static_cast<unsigned>(guid.Data1),
                  unsigned{guid.Data2}, unsigned{guid.Data3}, unsigned{d[0]}, unsigned{d[1]},
                  unsigned{d[2]}, unsigned{d[3]}, unsigned{d[4]}, unsigned{d[5]}, unsigned{d[6]},
                  unsigned{d[7]});
    return std::string(buffer);
}

std::string vKStringConverter::toString(unsigned char r, unsigned char g, unsigned char b) {
    // The channels are promoted to int before shifting, so the int overload is chosen and the
    // largest value is 16777215. For 255, 128, 0 the sum is 16711680 + 32768, giving "16744448".
    return toString((r << 16) | (g << 8) | b);
}

std::wstring vKStringConverter::toUpper(const wchar_t* text) {
    if (text == nullptr) {
        return std::wstring();
    }
    return toUpper(std::wstring(text));
}

// The parameter is a copy, so the caller's string stays as it was. Units map one to one by the
// current C locale, so the length never changes.
std::wstring vKStringConverter::toUpper(std::wstring text) {
    for (wchar_t& unit : text) {
        unit = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(unit)));
    }
    return text;
}

std::string vKStringConverter::CreateGuid() {
    GUID guid;
    if (!vk::platform::CreateRandomGuid(guid)) {
        return std::string();
    }
    return toString(guid);
}

std::string vKStringConverter::WString2String(const std::wstring& text) {
    return vk::platform::WideToCodePage936(text.c_str(), std::wcslen(text.c_str()));
}

std::wstring vKStringConverter::String2WString(const std::string& text) {
    return vk::platform::CodePage936ToWide(text.c_str(), std::strlen(text.c_str()));
}

std::string vKStringConverter::TimetToString(const int64_t& time, const char* format) {
    const char* used = (format == nullptr || *format == '\0') ? kDefaultTimeFormat : format;
    const time_t seconds = static_cast<time_t>(time);
    struct tm local;
    // localtime_r fills the caller's struct instead of a shared static one, and returns null when
    // the year does not fit into tm_year.
    if (localtime_r(&seconds, &local) == nullptr) {
        return std::string();
    }
    // A year the int of the time stamp cannot hold gives no text.
    if (local.tm_year > std::numeric_limits<int>::max() - kYearOrigin) {
        return std::string();
    }
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1. The arguments
    // are consumed in this order: a format with three plain conversions shows the date alone.
    return FormatString(used, local.tm_year + kYearOrigin, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour, local.tm_min, local.tm_sec);
}

int64_t vKStringConverter::TimetFromString(const std::string& text) {
    if (text.empty()) {
        return -1;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The widths are maxima, so "2024-1-5 7:3:9" also yields six fields. "2024-01-05" stops after
    // three and is refused below.
    const int read =
        std::sscanf(text.c_str(), kTimeReadFormat, &year, &month, &day, &hour, &minute, &second);
    if (read != kTimeFieldCount) {
        return -1;
    }
    struct tm local;
    std::memset(&local, 0, sizeof local);
    local.tm_year = year - kYearOrigin;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime decide whether daylight saving applies; 0 would shift summer times where it is
    // observed.
    local.tm_isdst = -1;
    // mktime carries out-of-range fields over instead of rejecting them: 2023-02-30 is read as 2
    // March 2023.
    return static_cast<int64_t>(std::mktime(&local));
}

std::string& vKStringConverter::LeftTrim(std::string& text) {
    size_t first = 0;
    // The cast matters for bytes of 0x80 and above: as negative char values they would be outside
    // the range isspace accepts.
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    text.erase(0, first);
    return text;
}

std::string& vKStringConverter::RigthTrim(std::string& text) {
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    // With nothing but white space end reaches 0 and the whole text is erased.
    text.erase(end);
    return text;
}

std::string& vKStringConverter::Trim(std::string& text) {
    // Trimming the right end first leaves fewer characters for LeftTrim to move.
    return LeftTrim(RigthTrim(text));
}

std::string& vKStringConverter::Trim(std::string& text, char c) {
    const size_t first = text.find_first_not_of(c);
    // Reached when text is empty or consists of c alone.
    if (first == std::string::npos) {
        text.clear();
        return text;
    }
    text.erase(0, first);
    // A character other than c is known to remain, so the search succeeds. With c = 'x', "xxabxx"
    // is now "abxx"; the last hit is index 1 and erasing from 2 leaves "ab".
    text.erase(text.find_last_not_of(c) + 1);
    return text;
}

std::vector<std::string> vKStringConverter::Split(const std::string& text, char delimiter) {
    // The character keeps its meaning as a pattern: ',' takes the plain search, while '.' goes to
    // the regular-expression matcher.
    return Split(text, std::string(1, delimiter));
}

std::vector<std::string> vKStringConverter::Split(const std::string& text,
                                                  const std::string& pattern) {
    // A pattern without special characters is split by plain search: the regular-expression
    // matcher recurses per matched character and could exhaust the stack on long texts.
    if (!pattern.empty() && pattern.find_first_of("\\^$.|?*+()[]{}") == std::string::npos) {
        std::vector<std::string> fields;
        size_t start = 0;
        // For "a,,b," and "," this stores "a", "" and "b" and leaves start at 5, the text size, so
        // no trailing empty field follows. The pattern is not empty here, so start advances with
        // each match.
        for (size_t at = text.find(pattern); at != std::string::npos;
             at = text.find(pattern, start)) {
            fields.push_back(text.substr(start, at - start));
            start = at + pattern.size();
        }
        if (start < text.size()) {
            fields.push_back(text.substr(start));
        }
        // Only an empty text gets here without fields; it yields one empty field, so the result is
        // never an empty vector.
        if (fields.empty()) {
            fields.push_back(text);
        }
        return fields;
    }
    const std::regex expression(pattern);
    std::vector<std::string> fields;
    const std::sregex_token_iterator end;
    // Index -1 selects the stretches between matches instead of the matches. The iterator refers
    // to expression and text, so both must outlive the loop.
    for (std::sregex_token_iterator it(text.begin(), text.end(), expression, -1); it != end; ++it) {
        fields.push_back(it->str());
    }
    if (fields.empty()) {
        fields.push_back(text);
    }
    return fields;
}

std::string vKStringConverter::SubString(const std::string& text, char open, char close) {
    const size_t openAt = text.find(open);
    const size_t start = openAt == std::string::npos ? 0 : openAt + 1;
    // Searching from the back keeps nested pairs whole: "f(g(x))" with '(' and ')' gives "g(x)".
    const size_t closeAt = text.rfind(close);
    const size_t end = closeAt == std::string::npos ? text.size() : closeAt;
    if (end == start) {
        return std::string();
    }
    if (end > start) {
        return text.substr(start, end - start);
    }
    // Here the last close lies before start. With '|' as both marks, "a|b" has start 2 and end 1
    // and gives "b"; start is at most the text size, so substr does not throw.
    return text.substr(start);
}
