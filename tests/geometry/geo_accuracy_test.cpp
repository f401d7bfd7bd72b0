// The geometry model's tolerance constants and predicates: absolute parts strict, relative parts
// inclusive against |a + b|, and NaN failing every comparison.
#include "geometry/geo_accuracy.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using A = vKgmGeoAccuracy;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(GeoAccuracy, Constants) {
    EXPECT_EQ(A::DoubleAccuracy, 1e-13);
    EXPECT_EQ(A::DoubleAccuracySquared, 1e-26);
    EXPECT_EQ(A::LengthAccuracy, 1e-8);
    EXPECT_EQ(A::LengthAccuracySquared, 1e-8 * 1e-8);
    // The product rounds to the double just above the literal 1e-16. Boundary checks on squared
    // lengths must use this value, since 1e-16 itself lies below the limit.
    EXPECT_EQ(A::LengthAccuracySquared, 1.0000000000000001e-16);
    EXPECT_EQ(A::AngleAccuracy, 1e-6);
    EXPECT_EQ(A::AngularThreshold, 0.016);
    EXPECT_EQ(A::AngularPerpendicularityThresholdCos, 0.999872003);
    // The constant is the cosine rounded to nine decimals: cos(0.016) is about 0.9998720027, some
    // 3e-10 away.
    EXPECT_NEAR(std::cos(A::AngularThreshold), A::AngularPerpendicularityThresholdCos, 5e-10);
    EXPECT_EQ(A::TangentDotTolerance, 0.99965);
    EXPECT_EQ(A::FitTolerance, 1e-5);
    EXPECT_EQ(A::MaximumDouble, 1e13);
    // The quiet NaN: sign 0, all exponent bits and only the top fraction bit.
    uint64_t bits = 0;
    // The bits are copied out because a NaN compares unequal even to itself, so EXPECT_EQ on the
    // doubles could not pass.
    std::memcpy(&bits, &A::NaN, sizeof bits);
    EXPECT_EQ(bits, 0x7ff8000000000000ull);
}

TEST(GeoAccuracy, Equalities) {
    EXPECT_TRUE(A::EqualLengths(1.0, 1.0 + 0.99e-8));
    EXPECT_FALSE(A::EqualLengths(1.0, 1.0 + 1.01e-8));
    EXPECT_TRUE(A::EqualDoubles(1e6, 1e6 + 0.9e-7));  // through the relative part
    // The relative part allows 2e6 * 5e-14 = 1e-7. Doubles near 1e6 are about 1.16e-10 apart, and
    // 1e6 + 1e-7 rounds to a gap slightly above that allowance.
    EXPECT_FALSE(A::EqualDoubles(1e6, 1e6 + 1e-7));
    EXPECT_FALSE(A::EqualDoubles(0, 1e-13));  // absolute part strict
    EXPECT_TRUE(A::EqualDoubles(0, 0.99e-13));
    EXPECT_TRUE(A::EqualAngles(3.0, 3.0 + 0.9e-6));
    EXPECT_FALSE(A::EqualAngles(3.0, 3.0 + 1.1e-6));
    // The relative part is measured against |a + b|: a and -a are never close by it.
    EXPECT_FALSE(A::EqualLengths(1e9, -1e9));
    // With a relative tolerance of 0 the default absolute part still applies, and it admits
    // 0.9e-8.
    EXPECT_TRUE(A::WithinTolerance(1.0, 1.0 + 0.9e-8, 0));
    EXPECT_TRUE(A::WithinTolerance(100, 101, 0.01));  // |a - b| <= 201 * 0.005
    // The allowance is 202 * 0.005 = 1.01, less than the gap of 2.
    EXPECT_FALSE(A::WithinTolerance(100, 102, 0.01));
    // The fourth argument replaces the absolute part and is strict: a gap of 0.4 passes and 0.5
    // does not.
    EXPECT_TRUE(A::WithinTolerance(1, 1.4, 0, 0.5));
    EXPECT_FALSE(A::WithinTolerance(1, 1.5, 0, 0.5));
    for (auto equal : {&A::EqualDoubles, &A::EqualLengths, &A::EqualAngles}) {
        EXPECT_FALSE(equal(kNaN, kNaN));
        EXPECT_FALSE(equal(kNaN, 0));
    }
}

TEST(GeoAccuracy, Comparisons) {
    EXPECT_EQ(A::CompareLength(1e3, 1e3 + 5e-6), 0);  // relative part 2e3 * 5e-9
    // Lengths that compare as 0 need not be equal by EqualLengths, which has no relative part to
    // admit 5e-6. Angles differ in the same way below, so the two kinds of test cannot be swapped
    // freely.
    EXPECT_FALSE(A::EqualLengths(1e3, 1e3 + 5e-6));
    EXPECT_EQ(A::CompareLength(1, 2), -1);
    EXPECT_EQ(A::CompareLength(2, 1), 1);
    EXPECT_EQ(A::CompareDoubles(1, 1 + 1e-14), 0);
    EXPECT_EQ(A::CompareDoubles(1, 1 + 1e-12), -1);
    EXPECT_EQ(A::CompareAngle(10, 10 + 5e-6), 0);  // relative part 20 * 5e-7
    EXPECT_EQ(A::CompareAngle(10, 10 + 2e-5), -1);
    EXPECT_FALSE(A::EqualAngles(10, 10 + 5e-6));
    EXPECT_EQ(A::CompareWithTolerance(10, 10.5, 0.1, 0), 0);  // 20.5 * 0.05 >= 0.5
    EXPECT_EQ(A::CompareWithTolerance(10, 12, 0.1, 0), -1);
    EXPECT_EQ(A::CompareWithTolerance(3, 2, 0, 0.5), 1);
    // A NaN on either side, or on both, yields -1. That result therefore does not prove that the
    // first value is smaller, and swapping the operands does not negate it.
    EXPECT_EQ(A::CompareDoubles(kNaN, 0), -1);
    EXPECT_EQ(A::CompareLength(0, kNaN), -1);
    EXPECT_EQ(A::CompareAngle(kNaN, kNaN), -1);
}

TEST(GeoAccuracy, ZeroAndSignTests) {
    // Only the magnitude of the tolerance counts, so -1e-8 works like 1e-8. Zero includes the
    // limit while positive and negative exclude it, so a number falls into exactly one of the
    // three.
    EXPECT_TRUE(A::LengthIsZero(1e-8, 1e-8));
    EXPECT_TRUE(A::LengthIsZero(-1e-8, -1e-8));
    EXPECT_FALSE(A::LengthIsZero(1.1e-8, 1e-8));
    EXPECT_FALSE(A::LengthIsPositive(1e-8, 1e-8));
    EXPECT_TRUE(A::LengthIsPositive(1.1e-8, -1e-8));
    EXPECT_FALSE(A::LengthIsNegative(-1e-8, 1e-8));
    EXPECT_TRUE(A::LengthIsNegative(-1.1e-8, 1e-8));
    // The limit of 1e8 is included and applies to the magnitude.
    EXPECT_TRUE(A::LengthIsVeryLarge(1e8));
    EXPECT_FALSE(A::LengthIsVeryLarge(9.9e7));
    EXPECT_TRUE(A::LengthIsVeryLarge(-1e9));
    // Squared lengths are strict on both sides, so a value exactly at the limit is neither zero
    // nor positive.
    EXPECT_FALSE(A::LengthSquaredIsZero(1.0000000000000001e-16));
    EXPECT_TRUE(A::LengthSquaredIsZero(-0.9e-16));
    EXPECT_FALSE(A::LengthSquaredIsPositive(1.0000000000000001e-16));
    EXPECT_TRUE(A::LengthSquaredIsPositive(1.1e-16));
    EXPECT_TRUE(A::LengthSquaredIsNegative(-1.1e-16));
    EXPECT_FALSE(A::DoubleIsPositive(1e-13));
    EXPECT_TRUE(A::DoubleIsPositive(1.1e-13));
    // Angles put the limit on the other side from lengths: exactly 1e-6 is already positive and no
    // longer zero.
    EXPECT_TRUE(A::AngleIsPositive(1e-6));
    EXPECT_FALSE(A::AngleIsZero(1e-6));
    EXPECT_TRUE(A::AngleIsZero(-0.9e-6));
    EXPECT_TRUE(A::AngleIsNegative(-1e-6));
    EXPECT_FALSE(A::AngleIsNegative(-0.9e-6));
    EXPECT_TRUE(A::BelowAngularThreshold(-0.0159));
    EXPECT_FALSE(A::BelowAngularThreshold(0.016));
    // NaN fails these tests one and all, so a false answer from one of them does not imply that
    // another holds. Code that negates such a test lets NaN through.
    for (auto test :
         {&A::LengthSquaredIsZero, &A::LengthSquaredIsPositive, &A::LengthSquaredIsNegative,
          &A::DoubleIsPositive, &A::AngleIsZero, &A::AngleIsPositive, &A::AngleIsNegative,
          &A::BelowAngularThreshold, &A::LengthIsVeryLarge}) {
        EXPECT_FALSE(test(kNaN));
    }
    EXPECT_FALSE(A::LengthIsZero(kNaN, 1));
    EXPECT_FALSE(A::LengthIsPositive(kNaN, 1));
    EXPECT_FALSE(A::LengthIsNegative(kNaN, 1));
}

TEST(GeoAccuracy, SpecialValues) {
    struct Case {
        double x;
        bool nan, infinity, valid;
    };
    // DBL_MAX of either sign is classed with the infinities, while 1.7e308 is still an ordinary
    // value. Valid means neither NaN nor infinite in this wider sense.
    const Case cases[] = {
        {kNaN, true, false, false},     {kInf, false, true, false},
        {-kInf, false, true, false},    {DBL_MAX, false, true, false},
        {-DBL_MAX, false, true, false}, {1.7e308, false, false, true},
        {-1.7e308, false, false, true}, {0, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(A::IsNaN(c.x), c.nan) << c.x;
        EXPECT_EQ(A::IsInfinity(c.x), c.infinity) << c.x;
        EXPECT_EQ(A::IsValidDoubleValue(c.x), c.valid) << c.x;
    }
    EXPECT_TRUE(A::IsNaN(A::NaN));
}

}  // namespace
