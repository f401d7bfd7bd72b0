// The format check behind FormatString and its exported instances.
#include "util/format_string.h"

#include <cstring>

namespace vk::util {

namespace {

// Decides whether a printf format fits a list of argument types, and instantiates FormatString for
// a few double and int signatures. FormatMatchesArguments gives WalkFormat a callback; WalkFormat
// finds each '%', ReadSpec parses what follows into a Spec and moves the position on, and the
// callback asks SpecReads whether the next argument suits it. The first conversion that is
// malformed, unsuited or left without an argument ends the walk with false.
enum class Length { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff };

enum class Conversion { Integer, Floating, String, Pointer };

// Flags, width and precision are not kept, because they do not change which argument type a
// conversion reads.
struct Spec {
    Length length;
    Conversion conversion;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Limits the number of digits, not the value: "%9999d" passes and "%10000d" does not. Zeros
// leading a width are consumed as flags, but in a precision they count, so "%.00005f" is refused.
constexpr ptrdiff_t kMaxFieldDigits = 4;

// Reads one conversion after its '%'; advances position past it. False when it is not one
// of the accepted forms.
bool ReadSpec(const char*& position, Spec& spec) {
    // Parsing runs on a copy, so position is unchanged when the conversion is refused.
    const char* p = position;
    // strchr also finds the terminating null of its set, so without the first test the loop would
    // run past the end of format.
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) {
        ++p;
    }
    // Widths and precisions of at most four digits: a caller's format must not make one call
    // allocate and fill gigabytes.
    const char* digits = p;
    while (IsDigit(*p)) {
        ++p;
    }
    if (p - digits > kMaxFieldDigits) {
        return false;
    }
    // Digits after the '.' are optional; printf reads a bare '.' as precision zero.
    if (*p == '.') {
        ++p;
        digits = p;
        while (IsDigit(*p)) {
            ++p;
        }
        if (p - digits > kMaxFieldDigits) {
            return false;
        }
    }
    spec.length = Length::None;
    switch (*p) {
        case 'h':
            ++p;
            spec.length = Length::Short;
            if (*p == 'h') {
                ++p;
                spec.length = Length::Char;
            }
            break;
        case 'l':
            ++p;
            spec.length = Length::Long;
            if (*p == 'l') {
                ++p;
                spec.length = Length::LongLong;
            }
            break;
        case 'q':
            ++p;
            spec.length = Length::LongLong;
            break;
        case 'L':
            ++p;
            spec.length = Length::LongDouble;
            break;
        case 'j':
            ++p;
            spec.length = Length::IntMax;
            break;
        case 'z':
            ++p;
            spec.length = Length::Size;
            break;
        case 't':
            ++p;
            spec.length = Length::PtrDiff;
            break;
        default:
            break;
    }
    const char c = *p;
    // Must precede the strchr calls: they would match the null too, taking a lone '%' at the end
    // for an integer conversion and moving position beyond the string.
    if (c == '\0') {
        return false;
    }
    if (std::strchr("dioxXuc", c) != nullptr) {
        spec.conversion = Conversion::Integer;
        if (c == 'c' && spec.length != Length::None) {
            return false;  // %lc reads a wide character
        }
    } else if (std::strchr("fFeEgGaA", c) != nullptr) {
        spec.conversion = Conversion::Floating;
    } else if (c == 's') {
        spec.conversion = Conversion::String;
    } else if (c == 'p') {
        spec.conversion = Conversion::Pointer;
    } else {
        return false;  // %n, '*', '$', wide and unknown conversions
    }
    // For "%-8.3lld" the steps take '-', 8, ".3" and "ll", then 'd' gives LongLong with Integer,
    // and position lands just after the 'd'.
    position = p + 1;
    return true;
}

// The argument class an integer length modifier reads; int and unsigned int, long and
// unsigned long and so on are interchangeable for the values printf reads.
FormatArgument Unsigned(FormatArgument argument) {
    switch (argument) {
        case FormatArgument::Int:
            return FormatArgument::UnsignedInt;
        case FormatArgument::Long:
            return FormatArgument::UnsignedLong;
        case FormatArgument::LongLong:
            return FormatArgument::UnsignedLongLong;
        default:
            return argument;
    }
}

bool SpecReads(const Spec& spec, FormatArgument argument) {
    switch (spec.conversion) {
        case Conversion::Floating:
            if (spec.length == Length::LongDouble) {
                return argument == FormatArgument::LongDouble;
            }
            // An 'l' changes nothing for a double, so "%lf" passes like "%f"; "%hf" is refused.
            return argument == FormatArgument::Double &&
                   (spec.length == Length::None || spec.length == Length::Long);
        case Conversion::String:
            return argument == FormatArgument::String && spec.length == Length::None;
        case Conversion::Pointer:
            // A C string may be printed as an address, but the reverse is refused above, since %s
            // would read characters through any pointer it got.
            return (argument == FormatArgument::Pointer || argument == FormatArgument::String) &&
                   spec.length == Length::None;
        case Conversion::Integer:
            break;
    }
    // Folding signed into unsigned lets one comparison serve both; floating, string and pointer
    // arguments come back unchanged and so match no integer length.
    const FormatArgument width = Unsigned(argument);
    switch (spec.length) {
        case Length::None:
        // Variadic calls promote char and short to int, so "%hhd" and "%hd" take an Int argument.
        case Length::Char:
        case Length::Short:
            return width == FormatArgument::UnsignedInt;
        case Length::Long:
        case Length::IntMax:
        case Length::Size:
        case Length::PtrDiff:
            return width == FormatArgument::UnsignedLong;
        // Types are compared, not sizes: a long passed to "%lld" is refused even where both have
        // 64 bits.
        case Length::LongLong:
            return width == FormatArgument::UnsignedLongLong;
        case Length::LongDouble:
            return false;
    }
    return false;
}

// Walks format; calls onSpec for each conversion, stops with false on a malformed one.
template <typename OnSpec>
bool WalkFormat(const char* format, OnSpec onSpec) {
    if (format == nullptr) {
        return false;
    }
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            ++p;
            continue;
        }
        ++p;
        // Only an adjacent "%%" is a literal percent sign; "%5%" goes to ReadSpec and is refused.
        if (*p == '%') {
            ++p;
            continue;
        }
        Spec spec;
        // The order matters: ReadSpec fills spec before onSpec looks at it.
        if (!ReadSpec(p, spec) || !onSpec(spec)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool FormatMatchesArguments(const char* format, const FormatArgument* arguments, size_t count) {
    size_t next = 0;
    return WalkFormat(format, [&](const Spec& spec) {
        // The bound is tested before arguments is indexed. Arguments left over are accepted: "%d"
        // with two ints ends with next at 1 and passes.
        if (next >= count || !SpecReads(spec, arguments[next])) {
            return false;
        }
        ++next;
        return true;
    });
}

}  // namespace vk::util

template VK_API std::string FormatString<double>(const std::string&, double);
template VK_API std::string FormatString<double, double>(const std::string&, double, double);
template VK_API std::string FormatString<double, double, double>(const std::string&, double, double,
                                                                 double);
template VK_API std::string FormatString<int>(const std::string&, int);
template VK_API std::string FormatString<int, int, int, int, int, int>(const std::string&, int, int,
                                                                       int, int, int, int);
