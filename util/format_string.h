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
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "platform/export.h"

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

// True when format is well formed and its conversions take, in order, at most count of the
// given arguments, each of a type its conversion reads. Accepted: "%%" and conversions made of
// flags "-+ #0'", a decimal width, a '.' and decimal precision (each of at most four digits), a length (hh h l ll q L j z t)
// and one of d i o u x X c (integers), f F e E g G a A (floating), s (C string), p (pointer).
// Refused: '*' widths, positional arguments, %n, wide characters and strings, unknown
// conversions and a lone '%' at the end.
bool FormatMatchesArguments(const char* format, const FormatArgument* arguments, size_t count);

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

// The instances the library itself uses: coordinate lines, single values, flags and time stamps.
extern template VK_API std::string FormatString<double>(const std::string&, double);
extern template VK_API std::string FormatString<double, double>(const std::string&, double, double);
extern template VK_API std::string FormatString<double, double, double>(const std::string&, double,
                                                                        double, double);
extern template VK_API std::string FormatString<int>(const std::string&, int);
extern template VK_API std::string FormatString<int, int, int, int, int, int>(const std::string&,
                                                                              int, int, int, int,
                                                                              int, int);

#endif
