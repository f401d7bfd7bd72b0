// Axes: line and direction tests, comparison and the dump.
#include "geometry/axis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Point = vKPoint3<double>;
using Unit = vKUnitVector3<double>;
const double kPi = 3.14159265358979323846;

TEST(Axis, DefaultAccessAndDump) {
    vKgmAxis axis;
    EXPECT_TRUE(axis.Origin() == Point(0, 0, 0));
    // A default axis lies along x through the origin; ZeroDirectionIsParallelToNothing relies on
    // this for its second axis.
    EXPECT_TRUE(axis.Direction() == Unit(1, 0, 0));
    EXPECT_EQ(axis.Dump(),
              "O (0.00000000, 0.00000000, 0.00000000)\nN (1.00000000, 0.00000000, 0.00000000)");
    axis.SetOrigin(Point(1.5, -2, 1.0 / 3));
    axis.SetDirection(Unit(0, 3, 4));
    // The direction (0, 3, 4) has length 5 and is stored as (0, 0.6, 0.8), while the origin is
    // kept as given and only rounded to eight decimals in the text.
    EXPECT_EQ(axis.Dump(),
              "O (1.50000000, -2.00000000, 0.33333333)\nN (0.00000000, 0.60000000, 0.80000000)");
    const vKgmAxis copy(axis);
    EXPECT_EQ(copy.Dump(), axis.Dump());
}

TEST(Axis, LineAndDirectionRelations) {
    const vKgmAxis axis(Point(1, 2, 3), Unit(1, 1, 0));
    const Unit d = axis.Direction();

    // The origin slides 5 units along the axis itself, so the line is the same but the data
    // differ: Equivalent, not Equal.
    const vKgmAxis along(Point(1, 2, 3) + d * 5.0, d);
    EXPECT_TRUE(axis.IsCoaxial(along));
    EXPECT_FALSE(axis.IsOpposite(along));
    EXPECT_EQ(axis.CompareTo(along), vKgmGeometry::Equivalent);

    vKgmAxis reversed = along;
    // Only the direction flips; the origin stays 5 units away, which does not keep the two from
    // being opposite.
    reversed.ReverseDirection();
    EXPECT_TRUE(axis.IsOpposite(reversed));
    EXPECT_FALSE(axis.IsCoaxial(reversed));
    EXPECT_TRUE(axis.IsDirectionOpposite(reversed));
    EXPECT_TRUE(axis.IsDirectionParallel(reversed));
    EXPECT_EQ(axis.CompareTo(reversed), vKgmGeometry::Opposite);
    EXPECT_NEAR(axis.AngleWith(reversed), kPi, 1e-15);

    // A shift of 1e-6 across the line is already too much for a common line, though the directions
    // still agree exactly.
    const vKgmAxis sideways(Point(1, 2, 3) + vKVector3<double>(0, 0, 1e-6), d);
    EXPECT_FALSE(axis.IsCoaxial(sideways));
    EXPECT_TRUE(axis.IsDirectionParallel(sideways));
    EXPECT_EQ(axis.CompareTo(sideways), vKgmGeometry::Different);

    // Directions about 1e-6 rad apart on one line: parallel by the cosine test, and not
    // component-wise equal, so the comparison calls them opposite.
    const vKgmAxis turned(Point(1, 2, 3), Unit(1, 1, 1.4142135623730951e-6));
    // The z component divided by the length sqrt(2) gives an angle of 1e-6, whose cosine falls
    // short of 1 by only about 5e-13.
    EXPECT_FALSE(axis.IsCoaxial(turned));
    EXPECT_TRUE(axis.IsDirectionParallel(turned));
    EXPECT_EQ(axis.CompareTo(turned), vKgmGeometry::Opposite);

    const vKgmAxis across(Point(0, 0, 0), Unit(1, -1, 0));
    EXPECT_TRUE(axis.IsDirectionPerpendicular(across));
    EXPECT_FALSE(axis.IsDirectionParallel(across));
    EXPECT_FALSE(axis.IsDirectionOpposite(across));
    EXPECT_EQ(axis.CompareTo(across), vKgmGeometry::Different);
    EXPECT_NEAR(axis.AngleWith(across), kPi / 2, 1e-15);

    EXPECT_EQ(axis.CompareTo(axis), vKgmGeometry::Equal);
    EXPECT_EQ(axis.CompareTo(vKgmAxis(axis)), vKgmGeometry::Equal);
}

TEST(Axis, ZeroDirectionIsParallelToNothing) {
    // Unit() has length zero, so its dot product with x is 0: that passes the perpendicular test
    // and fails the parallel and opposite ones.
    vKgmAxis zero(Point(0, 0, 0), Unit());
    const vKgmAxis x;
    EXPECT_FALSE(zero.IsDirectionParallel(x));
    EXPECT_TRUE(zero.IsDirectionPerpendicular(x));
    EXPECT_FALSE(zero.IsDirectionOpposite(x));
    EXPECT_EQ(zero.CompareTo(x), vKgmGeometry::Different);
    zero.ReverseDirection();
    EXPECT_EQ(zero.Direction().SquaredLength(), 0);
}

}  // namespace
