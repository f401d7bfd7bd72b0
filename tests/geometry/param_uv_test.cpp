// Surface parameter pairs and their double equality.
#include "geometry/param_uv.h"

#include <gtest/gtest.h>

namespace {

TEST(ParamUV, AccessAndEquality) {
    vKgmParamUV p;
    EXPECT_EQ(p.U(), 0);
    EXPECT_EQ(p.V(), 0);
    p.Set(1.5, -2);
    EXPECT_EQ(p.U(), 1.5);
    EXPECT_EQ(p.V(), -2);
    p.SetU(3);
    p.SetV(4);
    // The fields are public and hold what the accessors return, so either route sees the same
    // values.
    EXPECT_EQ(p.u, 3);
    EXPECT_EQ(p.v, 4);
    const vKgmParamUV q = p;
    EXPECT_TRUE(q == vKgmParamUV(3, 4));

    EXPECT_TRUE(vKgmParamUV(1e-14, 0) == vKgmParamUV(0, 0));
    // Equality allows about 1e-13 at this size, so 1e-12 in either coordinate is enough to make
    // the pairs differ. The earlier gap of 1e-14 fits.
    EXPECT_FALSE(vKgmParamUV(1, 1) == vKgmParamUV(1 + 1e-12, 1));
    EXPECT_TRUE(vKgmParamUV(1, 1) != vKgmParamUV(1 + 1e-12, 1));
    EXPECT_TRUE(vKgmParamUV(1e6, 0) == vKgmParamUV(1e6 + 0.9e-7, 0));  // relative part
    EXPECT_FALSE(vKgmParamUV(0, 1) == vKgmParamUV(0, 1 + 1e-12));
}

}  // namespace
