// Formatting into strings, and the check that keeps a format to the arguments it was given.
#include "util/format_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatString, FormatsTheLibrarysOwnLines) {
    EXPECT_EQ(FormatString("%0.8lf", 1.0), "1.00000000");
    EXPECT_EQ(FormatString("R (%0.8lf)", -0.5), "R (-0.50000000)");
    EXPECT_EQ(FormatString("(%0.8lf, %0.8lf)", 0.25, 2.0), "(0.25000000, 2.00000000)");
    EXPECT_EQ(FormatString("O (%0.8lf, %0.8lf, %0.8lf)", 1.0, 2.0, 3.0),
              "O (1.00000000, 2.00000000, 3.00000000)");
    EXPECT_EQ(FormatString("RightHand (%d)", 1), "RightHand (1)");
    EXPECT_EQ(FormatString("Aligned (%d)", false), "Aligned (0)");
    EXPECT_EQ(FormatString("%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", 2024, 2, 29, 7, 5, 9),
              "2024-02-29 07:05:09");
}

TEST(FormatString, EmptyResultsAndLongResults) {
    EXPECT_EQ(FormatString("", 1.0), "");
    EXPECT_EQ(FormatString("%s", ""), "");
    EXPECT_EQ(FormatString("100%% (%d)", 7), "100% (7)");
    const std::string wide = FormatString("%600.1f", 1.0);
    ASSERT_EQ(wide.size(), 600u);
    EXPECT_EQ(wide.substr(597), "1.0");
    EXPECT_EQ(
        FormatString("%s|%zu|%p", "ab", sizeof(int), static_cast<void*>(nullptr)).substr(0, 5),
        "ab|4|");
}

TEST(FormatString, FormatsThatDoNotMatchTheArgumentsGiveEmptyText) {
    // Each of these would read an argument that is not there, read one as another type or
    // write through the argument list.
    const char* const refused[] = {
        "%f %f",  // more conversions than arguments
        "%d",     // integer conversion of a double
        "%s",     // string conversion of a double
        "%n",     // writes through a pointer
        "%*f",    // width from an argument
        "%.*f",   // precision from an argument
        "%1$f",   // positional argument
        "%Lf",    // long double
        "%lc",    // wide character
        "%",      // cut conversion
        "%y",     // unknown conversion
        "%ls",    // wide string
    };
    for (const char* format : refused) {
        EXPECT_EQ(FormatString(format, 1.5), "") << format;
    }
    EXPECT_EQ(FormatString("%ld", 3), "");
    EXPECT_EQ(FormatString("%d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6), "");
    EXPECT_EQ(FormatString("%f", 1), "");
}

TEST(FormatString, ChecksConversionsAgainstArgumentKinds) {
    using vk::util::FormatArgument;
    using vk::util::FormatMatchesArguments;
    const FormatArgument ints[] = {FormatArgument::Int, FormatArgument::UnsignedInt};
    EXPECT_TRUE(FormatMatchesArguments("%x-%05u", ints, 2));
    EXPECT_TRUE(FormatMatchesArguments("%hhd %hu", ints, 2));
    EXPECT_TRUE(FormatMatchesArguments("%c", ints, 2));
    EXPECT_TRUE(FormatMatchesArguments("no conversion", ints, 0));
    EXPECT_FALSE(FormatMatchesArguments("%lx", ints, 2));
    EXPECT_FALSE(FormatMatchesArguments(nullptr, ints, 2));
    const FormatArgument wide[] = {FormatArgument::Long, FormatArgument::UnsignedLongLong,
                                   FormatArgument::LongDouble, FormatArgument::Pointer};
    EXPECT_TRUE(FormatMatchesArguments("%ld %llu %Lg %p", wide, 4));
    EXPECT_TRUE(FormatMatchesArguments("%zd %qx %La %p", wide, 4));
    EXPECT_FALSE(FormatMatchesArguments("%d %llu %Lg %p", wide, 4));
    EXPECT_FALSE(FormatMatchesArguments("%ld %lu %Lg %p", wide, 4));
    EXPECT_FALSE(FormatMatchesArguments("%ld %llu %g %p", wide, 4));
    EXPECT_FALSE(FormatMatchesArguments("%ld %llu %Lg %s", wide, 4));
}

}  // namespace
