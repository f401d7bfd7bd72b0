// Surface parameter boxes: construction, emptiness, containment, corners, set operations and
// the dump.
#include "geometry/box_uv.h"

#include <gtest/gtest.h>

namespace {

void ExpectBox(const vKgmBoxUV& box, double u0, double u1, double v0, double v1,
               double tolerance = 1e-8) {
    // The bounds are compared exactly, so the inputs must be values the box stores unrounded. The
    // default tolerance of 1e-8 is what boxes built without one carry.
    EXPECT_EQ(box.IntervalU().Start(), u0);
    EXPECT_EQ(box.IntervalU().End(), u1);
    EXPECT_EQ(box.IntervalV().Start(), v0);
    EXPECT_EQ(box.IntervalV().End(), v1);
    EXPECT_EQ(box.IntervalU().Tolerance(), tolerance);
    EXPECT_EQ(box.IntervalV().Tolerance(), tolerance);
}

TEST(BoxUV, Construction) {
    ExpectBox(vKgmBoxUV(), 0, 0, 0, 0);
    // Plain numbers are sorted in each direction: u given as 1, 0 becomes 0 to 1, and v given as
    // 3, 2 becomes 2 to 3.
    ExpectBox(vKgmBoxUV(1, 0, 3, 2), 0, 1, 2, 3);
    ExpectBox(vKgmBoxUV(vKgmParamUV(1, 0), vKgmParamUV(0, 1)), 0, 1, 0, 1);
    ExpectBox(vKgmBoxUV(vKgmParamUV(2, 5)), 2, 2, 5, 5);
    // Intervals are taken as given: not sorted, tolerances kept.
    ExpectBox(vKgmBoxUV(vKgmInterval(3, 1, 0.5), vKgmInterval(2, 0, 0.5)), 3, 1, 2, 0, 0.5);

    vKgmBoxUV box;
    box.SetIntervalU(vKgmInterval(-1, 1, 0.25));
    box.SetIntervalV(vKgmInterval(4, 5, 0.25));
    ExpectBox(box, -1, 1, 4, 5, 0.25);
    // The argument may refer to the box's own interval, so setting it from itself must change
    // nothing.
    box.SetIntervalU(box.IntervalU());
    ExpectBox(box, -1, 1, 4, 5, 0.25);
    box = box;
    ExpectBox(vKgmBoxUV(box), -1, 1, 4, 5, 0.25);
}

TEST(BoxUV, EmptinessContainmentAndPoints) {
    EXPECT_TRUE(vKgmBoxUV().IsEmpty());
    EXPECT_TRUE(vKgmBoxUV(vKgmParamUV(1, 2)).IsEmpty());
    // One thin direction is enough to make a box empty. The limit lies between 2e-8, still empty,
    // and 3e-8, which is twice the tolerance or a little more.
    EXPECT_TRUE(vKgmBoxUV(0, 2e-8, 0, 1).IsEmpty());
    EXPECT_FALSE(vKgmBoxUV(0, 3e-8, 0, 1).IsEmpty());
    EXPECT_TRUE(vKgmBoxUV(0, 1, 5, 5).IsEmpty());

    const vKgmBoxUV box(0, 1, 2, 4);
    // The tolerance widens the box on both sides: 1e-8 outside still counts as inside, 1.1e-8 does
    // not.
    EXPECT_TRUE(box.Contains(vKgmParamUV(1 + 1e-8, 2)));
    EXPECT_TRUE(box.Contains(vKgmParamUV(0.5, 2 - 1e-8)));
    EXPECT_FALSE(box.Contains(vKgmParamUV(1 + 1.1e-8, 3)));
    EXPECT_FALSE(box.Contains(vKgmParamUV(0.5, 4 + 1.1e-8)));

    EXPECT_TRUE(box.Center() == vKgmParamUV(0.5, 3));
    // Fractions are not clamped: in v, 2 + 1.5 * (4 - 2) = 5 lies beyond the end at 4.
    EXPECT_TRUE(box.Proportion(0.25, 1.5) == vKgmParamUV(0.25, 5));
    vKgmParamUV c[4];
    box.GetCorners(c);
    // The corners run around the box from the two starts, u changing first, so neighbours in the
    // array share an edge.
    EXPECT_TRUE(c[0] == vKgmParamUV(0, 2));
    EXPECT_TRUE(c[1] == vKgmParamUV(1, 2));
    EXPECT_TRUE(c[2] == vKgmParamUV(1, 4));
    EXPECT_TRUE(c[3] == vKgmParamUV(0, 4));
    vKgmParamUV d0, d1, d2, d3;
    box.GetCorners(d0, d1, d2, d3);
    EXPECT_TRUE(d2 == c[2]);
}

TEST(BoxUV, UniteAndIntersect) {
    const vKgmBoxUV unit(0, 1, 0, 1);
    ExpectBox(vKgmBoxUV::Unite(vKgmBoxUV(), unit), 0, 1, 0, 1);
    // An empty box is ignored rather than enclosed; otherwise the point (5, 5) would stretch the
    // result to 0 to 5.
    ExpectBox(vKgmBoxUV::Unite(unit, vKgmBoxUV(vKgmParamUV(5, 5))), 0, 1, 0, 1);
    // Each direction takes the smaller start and the larger end, and the result carries the larger
    // tolerance, 0.1.
    ExpectBox(
        vKgmBoxUV::Unite(unit, vKgmBoxUV(vKgmInterval(2, 3, 0.1), vKgmInterval(-1, 0.5, 0.1))), 0,
        3, -1, 1, 0.1);

    ExpectBox(vKgmBoxUV::Intersect(unit, vKgmBoxUV(2, 3, 2, 3)), 0, 0, 0, 0);
    ExpectBox(vKgmBoxUV::Intersect(vKgmBoxUV(0, 2, 0, 2), vKgmBoxUV(1, 3, 1, 3)), 1, 2, 1, 2);
    // Overlap in u alone is not enough: v has 0 to 2 against 3 to 4, so both directions fall back
    // to the default box, not just v.
    ExpectBox(vKgmBoxUV::Intersect(vKgmBoxUV(0, 2, 0, 2), vKgmBoxUV(1, 3, 3, 4)), 0, 0, 0, 0);
    ExpectBox(vKgmBoxUV::Intersect(vKgmBoxUV(), unit), 0, 0, 0, 0);
    // Touching boxes meet along their common edge.
    ExpectBox(vKgmBoxUV::Intersect(unit, vKgmBoxUV(1, 2, 0, 1)), 1, 1, 0, 1);
}

TEST(BoxUV, EqualityAndDump) {
    // Ends may differ by about the sum of both tolerances, 2e-8: 1.9e-8 passes and 2.1e-8 fails.
    EXPECT_TRUE(vKgmBoxUV(0, 1, 0, 1) == vKgmBoxUV(0, 1 + 1.9e-8, 0, 1));
    EXPECT_FALSE(vKgmBoxUV(0, 1, 0, 1) == vKgmBoxUV(0, 1 + 2.1e-8, 0, 1));
    EXPECT_TRUE(vKgmBoxUV(0, 1, 0, 1) != vKgmBoxUV(0, 1, 0, 1.5));
    EXPECT_EQ(vKgmBoxUV(0, 1, 2, 3).Dump(),
              "U (0.00000000, 1.00000000)\nV (2.00000000, 3.00000000)");
}

}  // namespace
