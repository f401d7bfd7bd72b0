// The text builder: pieces joined in order, line pieces, repeatable joins.
#include "util/string_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringBuilder, NewBuilderJoinsToEmptyText) {
    const vKStringBuilder<char> builder;
    EXPECT_EQ(builder.ToString(), "");
}

// Only AppendLine adds a line break, after its text: "B Cur", "" and "ve" run together, the empty
// line piece ends that line, and "end" stays without a break.
TEST(StringBuilder, PiecesJoinInOrderWithoutSeparatorAndJoinAgainAlike) {
    vKStringBuilder<char> builder;
    builder.Append("B Cur");
    builder.Append("");
    builder.Append("ve");
    builder.AppendLine("").AppendLine("O (1, 2, 3)");
    builder.Append("end");
    const std::string first = builder.ToString();
    EXPECT_EQ(first, "B Curve\nO (1, 2, 3)\nend");
    // Joining leaves the pieces in place, so a second call gives the same text.
    EXPECT_EQ(builder.ToString(), first);
}

TEST(StringBuilder, AppendLineOfEmptyTextIsOneLineBreak) {
    vKStringBuilder<char> builder;
    vKStringBuilder<char>& same = builder.AppendLine("");
    EXPECT_EQ(&same, &builder);
    EXPECT_EQ(builder.ToString(), "\n");
}

TEST(StringBuilder, KeepsEmbeddedZeroBytesAndLongPieces) {
    vKStringBuilder<char> builder;
    // The length is given because a plain literal would end at the zero byte and leave only "a".
    const std::string withZero("a\0b", 3);
    const std::string longPiece(100000, 'x');
    builder.Append(withZero);
    builder.Append(longPiece);
    const std::string joined = builder.ToString();
    // The size is checked first: 3 + 100000 bytes, with the zero byte counted.
    EXPECT_EQ(joined.size(), 3u + longPiece.size());
    EXPECT_EQ(joined, withZero + longPiece);
}

}  // namespace
