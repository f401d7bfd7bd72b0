// The process-wide error record: the last error wins, the name pointer is kept, clearing
// restores code 0 and a single blank.
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"

#include <gtest/gtest.h>

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;

TEST(ErrorRecordTest, KeepsTheLastCodeAndTheNamePointerUntilCleared) {
    static const char kFirst[] = "N_FIRST";
    static const char kSecond[] = "N_SECOND";
    E_seterr(ERR_PARAM, kFirst);
    EXPECT_EQ(LastErrorCode(), ERR_PARAM);
    EXPECT_EQ(LastErrorName(), kFirst);  // the pointer itself, not a copy
    E_seterr(ERR_MEMORY, kSecond);
    EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
    EXPECT_EQ(LastErrorName(), kSecond);

    E_clrerr();
    EXPECT_EQ(LastErrorCode(), ERR_NONE);
    EXPECT_STREQ(LastErrorName(), " ");
    E_clrerr();
    EXPECT_EQ(LastErrorCode(), ERR_NONE);
    EXPECT_STREQ(LastErrorName(), " ");
}

}  // namespace
