// String conversion: UTF-8 checks and conversions, code page 936, numbers, GUIDs, time stamps,
// trimming, splitting and cutting.
#include "util/string_converter.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// Sets the time zone for one test and puts the previous one back afterwards.
class TimeZone {
public:
    // Copies the old value before setenv, since the pointer from getenv may not survive a change
    // to the environment. tzset then makes the C library read the new zone.
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        // Keeps an unset TZ apart from an empty one, which the destructor has to restore
        // differently.
        m_hadOld = old != nullptr;
        if (m_hadOld) {
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (m_hadOld) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

// True needs at least one complete multi-byte sequence and no broken one. Plain ASCII, empty and
// null text therefore give false, although ASCII is valid UTF-8.
TEST(StringConverter, IsUtf8FollowsLeadAndContinuationBytes) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, false},
        {"", false},
        {"abc", false},                        // pure ASCII
        {"\xC3\xA9", true},                    // é
        {"\xC3", false},                       // cut sequence
        {"\xA9", false},                       // continuation byte as lead
        {"x\xE4\xB8\xAD\xE6\x96\x87y", true},  // two Chinese characters
        {"\xE4\xB8", false},                   // cut three-byte sequence
        {"\xC3\x41", false},                   // ASCII where a continuation belongs
        {"\xF0\x9F\x98\x80", true},            // four-byte sequence
        {"\xF8\x80\x80\x80\x80", true},        // F8-FB take four continuation bytes
        {"\xFC\x80\x80\x80\x80\x80", true},    // FC-FD take five
        {"\xFE\x80\x80\x80\x80", true},        // FE-FF take four
        {"\xFC\x80\x80\x80\x80", false},       // one continuation byte short
        {"\xC3\xA9\xA9", false},               // one continuation byte too many
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vKStringConverter::IsUtf8(c.text), c.expected)
            << (c.text != nullptr ? c.text : "(null)");
    }
}

// The two directions treat bad bytes differently: toUtf8 replaces the FF byte by a replacement
// character, while decodeUTF8 hands such text back unchanged. The literals are split before "b"
// because a hex escape would otherwise take that letter as another digit.
TEST(StringConverter, NarrowAndUtf8ConversionsKeepWellFormedTextAndMendTheRest) {
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(vKStringConverter::toUtf8(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(vKStringConverter::toUtf8("abc"), "abc");
    EXPECT_EQ(vKStringConverter::toUtf8(chinese), chinese);
    // An ill-formed byte becomes U+FFFD (EF BF BD) in the UTF-8 result.
    EXPECT_EQ(vKStringConverter::toUtf8(std::string("a\xFF"
                                                    "b")),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(vKStringConverter::decodeUTF8(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(vKStringConverter::decodeUTF8(std::string("abc")), "abc");
    EXPECT_EQ(vKStringConverter::decodeUTF8(chinese.c_str()), chinese);
    EXPECT_EQ(vKStringConverter::decodeUTF8("a\xFF"), "a\xFF");  // not UTF-8: copied
}

TEST(StringConverter, WideTextConvertsByCharacter) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {L"", ""},
        {L"abc", "abc"},
        {L"\u00E9", "\xC3\xA9"},
        {L"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},  // one wchar_t, four bytes
    };
    // Each pair runs through the string and the pointer overloads in both directions, so they must
    // agree with each other and the round trip must lose nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(vKStringConverter::toUtf8(c.wide), c.utf8);
        EXPECT_EQ(vKStringConverter::toUtf8(c.wide.c_str()), c.utf8);
        EXPECT_EQ(vKStringConverter::toString(c.wide), c.utf8);
        EXPECT_EQ(vKStringConverter::toWstring(c.utf8), c.wide);
        EXPECT_EQ(vKStringConverter::toWstring(c.utf8.c_str()), c.wide);
    }
    const std::wstring loneSurrogate(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(vKStringConverter::toUtf8(loneSurrogate), "\xEF\xBF\xBD");
    EXPECT_EQ(vKStringConverter::toWstring("a\x80"), L"a\uFFFD");
    EXPECT_EQ(vKStringConverter::toUtf8(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(vKStringConverter::toString(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(vKStringConverter::toWstring(static_cast<const char*>(nullptr)), L"");
}

TEST(StringConverter, CodePage936ConversionsLeaveTheProcessLocaleAlone) {
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(vKStringConverter::WString2String(L"\u4E2D\u6587"), "\xD6\xD0\xCE\xC4");
    // ASCII stays at one byte and a Chinese character takes two, here D6 D0.
    EXPECT_EQ(vKStringConverter::WString2String(L"ab\u4E2D"), "ab\xD6\xD0");
    EXPECT_EQ(vKStringConverter::WString2String(L""), "");
    // A character the page cannot hold ends the conversion.
    EXPECT_EQ(vKStringConverter::WString2String(L"a\U0001F600\u4E2D"), "a");
    EXPECT_EQ(vKStringConverter::String2WString("\xD6\xD0\xCE\xC4"), L"\u4E2D\u6587");
    EXPECT_EQ(vKStringConverter::String2WString("x\xD6\xD0y"), L"x\u4E2Dy");
    // The lone lead byte is dropped, and what was converted before it is kept.
    EXPECT_EQ(vKStringConverter::String2WString("ab\xD6"), L"ab");  // cut double byte
    EXPECT_EQ(vKStringConverter::String2WString(""), L"");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(StringConverter, NumbersAndColours) {
    EXPECT_EQ(vKStringConverter::toString(0), "0");
    EXPECT_EQ(vKStringConverter::toString(-42), "-42");
    EXPECT_EQ(vKStringConverter::toString(INT_MIN), "-2147483648");
    // The first number goes to the highest byte: 0 * 65536 + 1 * 256 + 2 = 258. With the reverse
    // order the result would be 131328.
    EXPECT_EQ(vKStringConverter::toString(0, 1, 2), "258");
    EXPECT_EQ(vKStringConverter::toString(255, 255, 255), "16777215");
    // A null format gives six decimals, as "%f" would.
    EXPECT_EQ(vKStringConverter::toString(1.5, nullptr), "1.500000");
    EXPECT_EQ(vKStringConverter::toString(2.0, "%.2f"), "2.00");
    EXPECT_EQ(vKStringConverter::toString(0.5, "x = %g m"), "x = 0.5 m");
    // A format without any conversion is accepted and comes back as plain text.
    EXPECT_EQ(vKStringConverter::toString(0.5, "no number"), "no number");
    // The padded result has to arrive whole, however long a three-digit width makes it.
    EXPECT_EQ(vKStringConverter::toString(1.0, "%700.3f").size(), 700u);
}

// A format may use the one double it is given and nothing else. "%d" or "%s" would read it as
// another type, "%f %f" and "%*f" would need a further argument, and "%Lf" expects a long double.
// A refused format gives empty text.
TEST(StringConverter, DoubleFormatsFromTheCallerAreCheckedBeforeUse) {
    // Widths and precisions of five digits or more would make one call fill gigabytes.
    const char* const refused[] = {"%d",   "%s",   "%n",         "%f %f",  "%*f",
                                   "%1$f", "%Lf",  "%x%%",       "%10000f", "%.10000f",
                                   "%1500000000f"};
    for (const char* format : refused) {
        EXPECT_EQ(vKStringConverter::toString(1.25, format), "") << format;
    }
}

TEST(StringConverter, GuidText) {
    const GUID guid = {
        0x01234567, 0x89AB, 0xCDEF, {0x00, 0x01, 0x0A, 0x10, 0x7F, 0x80, 0xFE, 0xFF}};
    // Every part keeps its leading zeros, so the bytes 00 01 0A become 00010a and the text has 32
    // digits without dashes or braces.
    EXPECT_EQ(vKStringConverter::toString(guid), "0123456789abcdef00010a107f80feff");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = vKStringConverter::CreateGuid();
        // Stops the test on a wrong length, because the checks below index into the text.
        ASSERT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        EXPECT_EQ(text[12], '4') << text;                                          // version 4
        // Digit 16 follows the first 8 + 4 + 4 digits. Its top two bits are 10, which leaves only
        // 8, 9, a and b.
        EXPECT_NE(std::string("89ab").find(text[16]), std::string::npos) << text;  // variant
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(StringConverter, UpperCase) {
    EXPECT_EQ(vKStringConverter::toUpper(L"abc-XyZ 09"), L"ABC-XYZ 09");
    EXPECT_EQ(vKStringConverter::toUpper(std::wstring(L"mixed Case")), L"MIXED CASE");
    // Null gives empty text, while digits, blanks and dashes pass through unchanged.
    EXPECT_EQ(vKStringConverter::toUpper(static_cast<const wchar_t*>(nullptr)), L"");
}

TEST(StringConverter, TimeStampsFollowTheLocalTimeZone) {
    constexpr int64_t leapDay2000 = 951782400;  // 2000-02-29 00:00:00 UTC
    {
        const TimeZone utc("UTC0");
        EXPECT_EQ(vKStringConverter::TimetToString(0, nullptr), "1970-01-01 00:00:00");
        // 3723 seconds are 3600 + 120 + 3, which is 01:02:03.
        EXPECT_EQ(vKStringConverter::TimetToString(leapDay2000 + 3723, nullptr),
                  "2000-02-29 01:02:03");
        EXPECT_EQ(vKStringConverter::TimetToString(leapDay2000, ""),
                  vKStringConverter::TimetToString(leapDay2000, nullptr));
        // The format is a printf format, not a strftime one. It receives year, month and day as
        // ints first, and a format may use fewer values than there are.
        EXPECT_EQ(vKStringConverter::TimetToString(leapDay2000, "%d/%d/%d"), "2000/2/29");
        // Unsigned conversions are allowed too: 2000 is 7d0 in hexadecimal, and month 2 is 2 in
        // octal.
        EXPECT_EQ(vKStringConverter::TimetToString(leapDay2000, "%02x|%o"), "7d0|2");
        EXPECT_EQ(vKStringConverter::TimetFromString("2000-02-29 01:02:03"), leapDay2000 + 3723);
    }
    {
        // In a POSIX zone text the sign is reversed: -5:30 means 5 hours 30 minutes ahead of UTC,
        // so second 0 reads 05:30:00.
        const TimeZone india("IST-5:30");
        EXPECT_EQ(vKStringConverter::TimetToString(0, nullptr), "1970-01-01 05:30:00");
        EXPECT_EQ(vKStringConverter::TimetFromString("2000-02-29 05:30:00"), leapDay2000);
        // A stamp holds whole seconds, so writing the current time and reading it back in the same
        // zone must return the same number.
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        EXPECT_EQ(vKStringConverter::TimetFromString(vKStringConverter::TimetToString(now, "")),
                  now);
    }
}

TEST(StringConverter, TimeFormatsFromTheCallerAreCheckedBeforeUse) {
    const TimeZone utc("UTC0");
    // The first entry asks for seven values, one more than the six fields of a stamp. The last one
    // has two widths whose sum is close to the limit of an int, so the size check must not wait
    // for the printing.
    const char* const refused[] = {"%d %d %d %d %d %d %d", "%s",    "%f",
                                   "%n",                   "%ld",   "%*d",
                                   "%2$d",                 "%1000000000d%1000000000d"};
    for (const char* format : refused) {
        EXPECT_EQ(vKStringConverter::TimetToString(0, format), "") << format;
    }
    // A width of four digits is still accepted, and the result is padded to its full length.
    EXPECT_EQ(vKStringConverter::TimetToString(0, "%9999d").size(), 9999u);
    // A year beyond what the int of the stamp holds gives no text rather than an overflow.
    EXPECT_EQ(vKStringConverter::TimetToString(67768036191676799, nullptr), "");
}

TEST(StringConverter, TimeStampsThatCannotBeReadGiveMinusOne) {
    const TimeZone utc("UTC0");
    // Each entry stops before all six numbers can be read. The last one gives five and then
    // letters, which shows that a partly read stamp is not completed with zeros.
    const char* const unreadable[] = {"", "garbage", "2000-02-29", "2000-02-29 01:02",
                                      "2000-02-29 01:02:xx"};
    for (const char* text : unreadable) {
        EXPECT_EQ(vKStringConverter::TimetFromString(text), -1) << text;
    }
}

TEST(StringConverter, TrimsInPlace) {
    struct Case {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    };
    // The first two rows strip blanks, tabs, line breaks, \v and \f at the ends only; the blank
    // between x and y stays.
    const Case cases[] = {
        {" a ", "a ", " a", "a"}, {"\t\r\n x y \v\f", "x y \v\f", "\t\r\n x y", "x y"},
        {"   ", "", "", ""},      {"", "", "", ""},
        {"a", "a", "a", "a"},
    };
    for (const Case& c : cases) {
        // Each function changes its argument, so every call needs a copy of its own.
        std::string left = c.text;
        std::string right = c.text;
        std::string both = c.text;
        // The returned reference is the argument itself, not a trimmed copy.
        EXPECT_EQ(&vKStringConverter::LeftTrim(left), &left);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(vKStringConverter::RigthTrim(right), c.right);
        EXPECT_EQ(vKStringConverter::Trim(both), c.both);
    }
    struct CharCase {
        const char* text;
        char c;
        const char* expected;
    };
    // With a character given, only that one is stripped: " a " keeps its blanks, and "axbx" loses
    // the last x but not the inner one.
    const CharCase charCases[] = {
        {"xxaxx", 'x', "a"}, {"xxx", 'x', ""},    {"axbx", 'x', "axb"},
        {"", 'x', ""},       {" a ", 'x', " a "},
    };
    for (const CharCase& c : charCases) {
        std::string text = c.text;
        EXPECT_EQ(&vKStringConverter::Trim(text, c.c), &text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(StringConverter, SplitsBetweenRegularExpressionMatches) {
    struct Case {
        std::string text;
        std::string pattern;
        Fields expected;
    };
    // An empty field at the end is dropped, while empty ones at the start and in the middle are
    // kept, so "a,b,,c," gives four fields. Empty text still gives one empty field. For "abc" by
    // "." the gaps before a, b and c remain and the one after c is dropped.
    const Case cases[] = {
        {"a,b,,c,", ",", {"a", "b", "", "c"}},
        {",a", ",", {"", "a"}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {"abc", ".", {"", "", ""}},          // '.' matches every character
        {"a|b", "\\|", {"a", "b"}},          // an escaped metacharacter
        {"a, b,c", ", *", {"a", "b", "c"}},  // a real expression
        {"1  2\t3", "\\s+", {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vKStringConverter::Split(c.text, c.pattern), c.expected)
            << "'" << c.text << "' by '" << c.pattern << "'";
        // The char overload treats its character as an expression as well, so '.' must split the
        // same way as ".".
        if (c.pattern.size() == 1) {
            EXPECT_EQ(vKStringConverter::Split(c.text, c.pattern[0]), c.expected);
        }
    }
    // A lone opening bracket is an incomplete expression, so this overload throws instead of
    // splitting at the bracket.
    EXPECT_THROW(vKStringConverter::Split("a(b", '('), std::regex_error);
    // A long run between literal separators does not exhaust the stack.
    const std::string run(200000, 'a');
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(vKStringConverter::Split(run + "::b", "::"), (Fields{run, "b"}));
}

TEST(StringConverter, SubStringBetweenFirstOpenAndLastClose) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Without an opening character the result starts at the beginning, and without a closing one
    // after it the result runs to the end. In "a)b(c" the only closing bracket comes before the
    // opening one, so it does not count and "c" is left.
    const Case cases[] = {
        {"f(x)", "x"},   {"abc", "abc"},  {"a)b(c", "c"}, {"g(f(x))", "f(x)"}, {"()", ""},
        {"(abc", "abc"}, {"abc)", "abc"}, {"", ""},       {"a(b)c)d", "b)c"},  {"x(", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vKStringConverter::SubString(c.text, '(', ')'), c.expected) << c.text;
    }
}

}  // namespace
