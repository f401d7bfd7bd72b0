/* FormatString: printf-style formatting into a new string, checked against its arguments.
 *
 * The format is checked before anything is formatted: every conversion must take, in order, one
 * of the arguments passed, of a type that conversion reads, so that no format (a caller's
 * included) can read an argument that was not passed, read one as the wrong type or write
 * through %n. A format that fails the check gives the empty string. */
#ifndef VK_UTIL_FORMAT_STRING_H
#define VK_UTIL_FORMAT_STRING_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace vk::util {

// What a formatting argument is once it has passed through a variadic call.
enum class FormatArgument : unsigned char {
    Int,           // int and everything promoted to it (bool, char, short)
    UnsignedInt,   // unsigned int
    Long,          // long (also ssize_t, ptrdiff_t, intmax_t on this platform)
    UnsignedLong,  // unsigned long (also size_t)
    LongLong,
    UnsignedLongLong,
    Double,  // double and float
    LongDouble,
    String,  // const char* or char*
    Pointer  // any other object pointer
};

template <typename T>
constexpr FormatArgument FormatArgumentOf() {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, double> || std::is_same_v<U, float>) {
        return FormatArgument::Double;
    } else if constexpr (std::is_same_v<U, long double>) {
        return FormatArgument::LongDouble;
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return FormatArgument::String;
    } else if constexpr (std::is_pointer_v<U>) {
        return FormatArgument::Pointer;
    } else if constexpr (std::is_enum_v<U>) {
        return FormatArgumentOf<std::underlying_type_t<U>>();
    } else if constexpr (std::is_integral_v<U> && sizeof(U) < sizeof(int)) {
        return FormatArgument::Int;
    } else if constexpr (std::is_same_v<U, int>) {
        return FormatArgument::Int;
    } else if constexpr (std::is_same_v<U, unsigned int>) {
        return FormatArgument::UnsignedInt;
    } else if constexpr (std::is_same_v<U, long>) {
        return FormatArgument::Long;
    } else if constexpr (std::is_same_v<U, unsigned long>) {
        return FormatArgument::UnsignedLong;
    } else if constexpr (std::is_same_v<U, long long>) {
        return FormatArgument::LongLong;
    } else if constexpr (std::is_same_v<U, unsigned long long>) {
        return FormatArgument::UnsignedLongLong;
    } else {
        static_assert(std::is_arithmetic_v<U>, "FormatString takes numbers and C strings only");
        return FormatArgument::Int;
    }
}

// The pieces of the check. They are defined here, inline, so that every instance of FormatString a
// caller makes links without the library exporting any of them.
namespace format_detail {

enum class Length { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff };

enum class Conversion { Integer, Floating, String, Pointer };

struct Spec {
    Length length;
    Conversion conversion;
};

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline constexpr ptrdiff_t kMaxFieldDigits = 4;

// Reads one conversion after its '%'; advances position past it. False when it is not one
// of the accepted forms.
inline bool ReadSpec(const char*& position, Spec& spec) {
    const char* p = position;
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
    position = p + 1;
    return true;
}

// The argument class an integer length modifier reads; int and unsigned int, long and
// unsigned long and so on are interchangeable for the values printf reads.
inline FormatArgument Unsigned(FormatArgument argument) {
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

inline bool SpecReads(const Spec& spec, FormatArgument argument) {
    switch (spec.conversion) {
        case Conversion::Floating:
            if (spec.length == Length::LongDouble) {
                return argument == FormatArgument::LongDouble;
            }
            return argument == FormatArgument::Double &&
                   (spec.length == Length::None || spec.length == Length::Long);
        case Conversion::String:
            return argument == FormatArgument::String && spec.length == Length::None;
        case Conversion::Pointer:
            return (argument == FormatArgument::Pointer || argument == FormatArgument::String) &&
                   spec.length == Length::None;
        case Conversion::Integer:
            break;
    }
    const FormatArgument width = Unsigned(argument);
    switch (spec.length) {
        case Length::None:
        case Length::Char:
        case Length::Short:
            return width == FormatArgument::UnsignedInt;
        case Length::Long:
        case Length::IntMax:
        case Length::Size:
        case Length::PtrDiff:
            return width == FormatArgument::UnsignedLong;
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
        if (*p == '%') {
            ++p;
            continue;
        }
        Spec spec;
        if (!ReadSpec(p, spec) || !onSpec(spec)) {
            return false;
        }
    }
    return true;
}

}  // namespace format_detail

// True when format is well formed and its conversions take, in order, at most count of the
// given arguments, each of a type its conversion reads. Accepted: "%%" and conversions made of
// flags "-+ #0'", a decimal width, a '.' and decimal precision (each of at most four digits), a length (hh h l ll q L j z t)
// and one of d i o u x X c (integers), f F e E g G a A (floating), s (C string), p (pointer).
// Refused: '*' widths, positional arguments, %n, wide characters and strings, unknown
// conversions and a lone '%' at the end.
inline bool FormatMatchesArguments(const char* format, const FormatArgument* arguments,
                                   size_t count) {
    size_t next = 0;
    return format_detail::WalkFormat(format, [&](const format_detail::Spec& spec) {
        if (next >= count || !format_detail::SpecReads(spec, arguments[next])) {
            return false;
        }
        ++next;
        return true;
    });
}

}  // namespace vk::util

// The arguments formatted by format as snprintf does it; the empty string when the format does
// not match the arguments (see above), when formatting fails or when memory runs out.
template <typename... Args>
std::string FormatString(const std::string& format, Args... args) {
    constexpr size_t count = sizeof...(Args);
    constexpr vk::util::FormatArgument kinds[count + 1] = {vk::util::FormatArgumentOf<Args>()...,
                                                           vk::util::FormatArgument::Int};
    if (!vk::util::FormatMatchesArguments(format.c_str(), kinds, count)) {
        return std::string();
    }
    const int length = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (length <= 0) {
        return std::string();
    }
    const size_t size = static_cast<size_t>(length) + 1;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (buffer == nullptr) {
        return std::string();
    }
    std::snprintf(buffer.get(), size, format.c_str(), args...);
    return std::string(buffer.get(), static_cast<size_t>(length));
}

#endif
