// Frames: construction from directions, the derived Z, comparison, coplanarity, derived and
// transformed frames and the dump.
#include "geometry/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/vector_expect.h"

namespace {

using vk::test::ExpectNear;

using Point = vKPoint3<double>;
using Vector = vKVector3<double>;
using Unit = vKUnitVector3<double>;

// Checks the stored X and Y only: unit length and a zero dot product. Z is derived from them and
// the hand, so callers that care about it compare DirZ() themselves.
void ExpectOrthonormal(const vKgmFrame& f, double tolerance = 1e-14) {
    EXPECT_NEAR(f.DirX().Length(), 1, tolerance);
    EXPECT_NEAR(f.DirY().Length(), 1, tolerance);
    EXPECT_NEAR(f.DirX().Dot(f.DirY()), 0, tolerance);
}

TEST(Frame, DefaultAndDump) {
    const vKgmFrame f;
    // The dump prints eight decimals for each coordinate and the hand as 1 or 0, with no newline
    // after the last line.
    EXPECT_EQ(f.Dump(),
              "O (0.00000000, 0.00000000, 0.00000000)\n"
              "X (1.00000000, 0.00000000, 0.00000000)\n"
              "Y (0.00000000, 1.00000000, 0.00000000)\n"
              "RightHand (1)");
    EXPECT_TRUE(f.DirZ() == Unit(0, 0, 1));
    EXPECT_TRUE(f.IsValid());
    // Z is X × Y for a right-handed frame and its negative for a left-handed one. X × Y is (0, 0,
    // 1) here, so the left frame reports (0, 0, -1) though its X and Y match the default ones.
    const vKgmFrame left(Point(1, -2, 0.125), Unit(1, 0, 0), Unit(0, 1, 0), false);
    EXPECT_TRUE(left.DirZ() == Unit(0, 0, -1));
    EXPECT_EQ(left.Dump(),
              "O (1.00000000, -2.00000000, 0.12500000)\n"
              "X (1.00000000, 0.00000000, 0.00000000)\n"
              "Y (0.00000000, 1.00000000, 0.00000000)\n"
              "RightHand (0)");
}

TEST(Frame, FromTwoDirections) {
    // X is kept and Y gives way: taking the X part out of (0.707, 0.707, 0) leaves (0, 0.707, 0),
    // which normalises to (0, 1, 0).
    const vKgmFrame skew(Point(), Unit(1, 0, 0), Unit(1, 1, 0), true);
    EXPECT_TRUE(skew.DirX() == Unit(1, 0, 0));
    ExpectNear(skew.DirY(), Vector(0, 1, 0));
    // Y keeps the side of X it was given on, whatever the hand.
    const vKgmFrame skewLeft(Point(), Unit(1, 0, 0), Unit(1, -1, 0), false);
    ExpectNear(skewLeft.DirY(), Vector(0, -1, 0));
    // X × Y is (0, 0, -1) here, and the left hand turns it to (0, 0, 1).
    EXPECT_TRUE(skewLeft.DirZ() == Unit(0, 0, 1));

    // Near-parallel input counts as parallel too: the third Y is only about 1e-5 radians off X.
    // Construction then zeroes both directions, and IsValid() is how a caller learns of it.
    for (const Unit& y : {Unit(1, 0, 0), Unit(-1, 0, 0), Unit(1, 1e-5, 0)}) {
        const vKgmFrame parallel(Point(), Unit(1, 0, 0), y, true);
        EXPECT_FALSE(parallel.IsValid());
        EXPECT_EQ(parallel.DirX().SquaredLength(), 0);
        EXPECT_EQ(parallel.DirY().SquaredLength(), 0);
    }
    // Perpendicular directions are stored as given.
    const Unit x(2, 3, 6);
    // The dot product is 2 * 3 - 3 * 2 + 6 * 0 = 0. The exact comparisons below would notice a Y
    // that had been projected and normalised again with rounding.
    const Unit y(3, -2, 0);
    const vKgmFrame kept(Point(1, 1, 1), x, y, true);
    EXPECT_EQ(kept.DirX().x, x.x);
    EXPECT_EQ(kept.DirY().y, y.y);
}

TEST(Frame, FromNormalHasThatZ) {
    const vKgmFrame z(Point(), Unit(0, 0, 1), true);
    EXPECT_TRUE(z.DirX() == Unit(1, 0, 0));
    EXPECT_TRUE(z.DirY() == Unit(0, 1, 0));
    // With the normal on X, the frame takes the next axes in cyclic order: (0, 1, 0) × (0, 0, 1) =
    // (1, 0, 0).
    const vKgmFrame x(Point(), Unit(1, 0, 0), true);
    EXPECT_TRUE(x.DirX() == Unit(0, 1, 0));
    EXPECT_TRUE(x.DirY() == Unit(0, 0, 1));

    std::mt19937 random(7);
    std::normal_distribution<double> gauss;
    for (int trial = 0; trial < 500; ++trial) {
        // Three independent normal variates, once normalised, give directions spread evenly over
        // the sphere, so no axis is favoured. The fixed seed repeats the same sequence on each
        // run.
        const Unit n(gauss(random), gauss(random), gauss(random));
        for (bool right : {true, false}) {
            const vKgmFrame f(Point(1, 2, 3), n, right);
            ExpectOrthonormal(f);
            // The requested normal is Z for both hands, so a left-handed frame needs X × Y = -n.
            ExpectNear(f.DirZ(), n, 1e-14);
            EXPECT_NEAR(f.DirX().Dot(n), 0, 1e-14);
            EXPECT_EQ(f.RightHand(), right);
        }
    }
    EXPECT_FALSE(vKgmFrame(Point(), Unit(), true).IsValid());
}

TEST(Frame, OnAnAxis) {
    const vKgmAxis axis(Point(1, 0, 0), Unit(0, 0, 1));
    // The second argument only hints at X. Its part along the axis is removed, so (1, 1, 1)
    // becomes (1, 1, 0) normalised, and the axis supplies the origin and Z.
    const vKgmFrame f(axis, Unit(1, 1, 1), true);
    EXPECT_TRUE(f.Origin() == Point(1, 0, 0));
    ExpectNear(f.DirX(), Unit(1, 1, 0));
    ExpectNear(f.DirZ(), Vector(0, 0, 1));
    const vKgmFrame left(axis, Unit(1, 1, 1), false);
    ExpectNear(left.DirZ(), Vector(0, 0, 1));
    // The axis fixes Z and the hint fixes X, which leaves Y to absorb the hand: (-1, 1, 0) / √2
    // for right and (1, -1, 0) / √2 for left.
    ExpectNear(left.DirY(), -f.DirY());
    // A hint along the axis, in either sense, has no perpendicular part from which to make X.
    EXPECT_FALSE(vKgmFrame(axis, Unit(0, 0, -1), true).IsValid());
    const vKgmAxis back = f.Axis();
    EXPECT_TRUE(back.Origin() == f.Origin());
    EXPECT_TRUE(back.Direction() == f.DirZ());
}

TEST(Frame, DerivedFrames) {
    const vKgmFrame f;
    // Reversing keeps X and negates Y, which turns Z over without changing the hand of a
    // right-handed frame.
    const vKgmFrame reversed = f.GetReversed();
    EXPECT_TRUE(reversed.DirX() == Unit(1, 0, 0));
    EXPECT_TRUE(reversed.DirY() == Unit(0, -1, 0));
    EXPECT_TRUE(reversed.DirZ() == Unit(0, 0, -1));
    // Flipping swaps X and Y, and (0, 1, 0) × (1, 0, 0) = (0, 0, -1).
    const vKgmFrame flipped = f.GetFlipped();
    EXPECT_TRUE(flipped.DirX() == Unit(0, 1, 0));
    EXPECT_TRUE(flipped.DirY() == Unit(1, 0, 0));
    EXPECT_TRUE(flipped.DirZ() == Unit(0, 0, -1));

    // Both derivations return a right-handed frame even from a left-handed one. X × Y is (1, 0,
    // 0), so this left Z is (-1, 0, 0). Reversing turns Y and the hand together, and the two sign
    // changes cancel in Z.
    const vKgmFrame left(Point(1, 2, 3), Unit(0, 1, 0), Unit(0, 0, 1), false);
    const vKgmFrame leftReversed = left.GetReversed();
    EXPECT_TRUE(leftReversed.RightHand());
    EXPECT_TRUE(leftReversed.DirZ() == left.DirZ());
    EXPECT_TRUE(left.GetFlipped().RightHand());

    vKgmFrame g = f;
    g.Reverse();
    EXPECT_TRUE(g.DirZ() == Unit(0, 0, -1));
    EXPECT_TRUE(g.RightHand());
    // Changing the flag alone turns Z over, because Z is computed from it and not stored apart.
    g.SetRightHand(false);
    EXPECT_TRUE(g.DirZ() == Unit(0, 0, 1));
    g.SetOrigin(Point(4, 5, 6));
    EXPECT_TRUE(g.Origin() == Point(4, 5, 6));
}

TEST(Frame, TransformedFramesFollowTheTransform) {
    // The product applies right to left: scale, then rotate, then translate. The axis (1, 2, 2) /
    // 3 has length 1, as the square root of 1 + 4 + 4 is 3.
    const vKXform xf = vKXform::TranslateXform(Vector(1, -2, 3)) *
                       vKXform::RotateAboutAxis(0.7, Vector(1, 2, 2) / 3.0) *
                       vKXform::ScaleXform(2.5);
    // The dot product of these directions is -1 + 1 + 0 = 0, so both are stored without
    // projection.
    const vKgmFrame f(Point(0.5, 1, -1), Unit(1, 1, 0), Unit(-1, 1, 1), false);
    const vKgmFrame t = f.GetTransformed(xf);
    EXPECT_TRUE(t.Origin() == xf * f.Origin());
    // The scale of 2.5 stretches transformed directions, so the expected ones are normalised again
    // before comparing.
    ExpectNear(t.DirX(), Unit(xf * f.DirX()), 1e-14);
    ExpectNear(t.DirY(), Unit(xf * f.DirY()), 1e-14);
    // The derived Z can follow the transform because nothing here mirrors. Under a reflection with
    // the hand flag kept, X × Y would come out opposite to the reflected Z.
    ExpectNear(t.DirZ(), Unit(xf * f.DirZ()), 1e-14);
    EXPECT_FALSE(t.RightHand());
    ExpectOrthonormal(t);
    vKgmFrame inPlace = f;
    inPlace.Transform(xf);
    EXPECT_TRUE(inPlace == t);
    // The reflection flag of the transform plays no part: the hand flag is kept.
    EXPECT_FALSE(f.GetTransformed(vKXform::ZReflection()).RightHand());
}

TEST(Frame, ComparisonAndEquality) {
    const vKgmFrame f(Point(1, 2, 3), Unit(1, 0, 0), Unit(0, 1, 0), true);
    struct Case {
        vKgmFrame other;
        vKgmGeometry::ComparisonType expected;
    };
    // The planes decide first: Z must be parallel and the origin must lie in the other plane.
    // Opposite Z gives Opposite; a shared plane with another origin or X gives Equivalent. The X
    // of (1, 0, 1) tilts Z to (-1, 0, 1), hence Different. Offsets of 2e-8 and 0.5e-8 along Z fall
    // on either side of the length tolerance.
    const Case cases[] = {
        {vKgmFrame(Point(1, 2, 4), Unit(1, 0, 0), Unit(0, 1, 0), true), vKgmGeometry::Different},
        {vKgmFrame(Point(1, 2, 3 + 2e-8), Unit(1, 0, 0), Unit(0, 1, 0), true),
         vKgmGeometry::Different},
        {vKgmFrame(Point(5, -2, 3), Unit(1, 0, 0), Unit(0, 1, 0), true), vKgmGeometry::Equivalent},
        {vKgmFrame(Point(1, 2, 3), Unit(1, 1, 0), Unit(-1, 1, 0), true), vKgmGeometry::Equivalent},
        {vKgmFrame(Point(1, 2, 3), Unit(1, 0, 0), Unit(0, -1, 0), true), vKgmGeometry::Opposite},
        {vKgmFrame(Point(1, 2, 3), Unit(1, 0, 1), Unit(0, 1, 0), true), vKgmGeometry::Different},
        // Y and the hand are not compared.
        {vKgmFrame(Point(1, 2, 3), Unit(1, 0, 0), Unit(0, -1, 0), false), vKgmGeometry::Equal},
        {vKgmFrame(Point(1, 2, 3 + 0.5e-8), Unit(1, 0, 0), Unit(0, 1, 0), true),
         vKgmGeometry::Equal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.CompareTo(c.other), c.expected) << c.other.Dump();
    }
    EXPECT_EQ(f.CompareTo(f), vKgmGeometry::Equal);
    EXPECT_EQ(f.CompareTo(f.GetReversed()), vKgmGeometry::Opposite);

    EXPECT_TRUE(f == vKgmFrame(f));
    // Unlike CompareTo, == does look at the hand flag.
    EXPECT_FALSE(f == vKgmFrame(Point(1, 2, 3), Unit(1, 0, 0), Unit(0, 1, 0), false));
    // The float value has few enough bits that 1 + step is exact in double. The difference of
    // origins is then exactly the step, which puts the next check right on the strict limit.
    const double step = static_cast<double>(1e-7f);
    // Origins strictly within the step, directions inclusively.
    EXPECT_FALSE(f == vKgmFrame(Point(1 + step, 2, 3), Unit(1, 0, 0), Unit(0, 1, 0), true));
    EXPECT_TRUE(f != vKgmFrame(Point(1 + step, 2, 3), Unit(1, 0, 0), Unit(0, 1, 0), true));
    EXPECT_TRUE(f == vKgmFrame(Point(1 + step / 2, 2, 3), Unit(1, 0, 0), Unit(0, 1, 0), true));
}

TEST(Frame, Coplanarity) {
    const vKgmFrame f(Point(0, 0, 1), Unit(1, 0, 0), Unit(0, 1, 0), true);
    EXPECT_TRUE(f.IsCoplanar(vKgmAxis(Point(3, 4, 1), Unit(1, 0, 0))));
    EXPECT_FALSE(f.IsCoplanar(vKgmAxis(Point(3, 4, 1), Unit(0, 0, 1))));
    // In double, (1 + 1e-8) - 1 comes out slightly under 1e-8, so this height passes without
    // showing whether the limit itself is included.
    EXPECT_TRUE(f.IsCoplanar(vKgmAxis(Point(3, 4, 1 + 1e-8), Unit(1, 1, 0))));
    EXPECT_FALSE(f.IsCoplanar(vKgmAxis(Point(3, 4, 1 + 2e-8), Unit(1, 1, 0))));

    EXPECT_TRUE(f.IsCoplanar(f.GetReversed()));
    // X × Y is (0, 0, -1) here: opposite normals still count as coplanar, and the distance between
    // origins within the plane does not matter.
    EXPECT_TRUE(f.IsCoplanar(vKgmFrame(Point(9, 9, 1), Unit(0, 1, 0), Unit(1, 0, 0), true)));
    EXPECT_FALSE(f.IsCoplanar(vKgmFrame(Point(9, 9, 1.1), Unit(0, 1, 0), Unit(1, 0, 0), true)));
    // The origins coincide, but this Z is (0, -1, 0), so the planes cross.
    EXPECT_FALSE(f.IsCoplanar(vKgmFrame(Point(0, 0, 1), Unit(1, 0, 0), Unit(0, 0, 1), true)));
}

TEST(Frame, ValidityNeedsBothDirections) {
    EXPECT_FALSE(vKgmFrame(Point(), Unit(1, 0, 0), Unit(), true).IsValid());
    EXPECT_FALSE(vKgmFrame(Point(), Unit(), Unit(0, 1, 0), true).IsValid());
}

}  // namespace
