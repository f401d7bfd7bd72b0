// vKXform: factories against known images, composition and inversion, well-formedness.
#include "math/xform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Point = vKPoint3<double>;
using Vector = vKVector3<double>;
using Unit = vKUnitVector3<double>;
constexpr double kPi = 3.14159265358979323846;

// A general similarity: a rotation about a tilted axis, a scale and a translation.
vKXform General() {
    // The factory sets the rotation and the two setters then fill in scale and translation. The
    // axis (1, -2, 2) has length 3 and is normalised by Unit. Later tests compare against the
    // scale of 2.5 and this translation, so changing them here affects those tests.
    vKXform x = vKXform::RotateAboutAxis(0.8, Unit(1, -2, 2));
    x.SetScaling(2.5);
    x.SetTranslation(Vector(1, -3, 0.5));
    return x;
}

TEST(Xform, ConstructionAndAccess) {
    EXPECT_TRUE(vKXform().IsIdentity());
    EXPECT_TRUE(vKXform::IDENTITY.IsIdentity());
    EXPECT_FALSE(vKXform::IDENTITY.IsReflection());
    EXPECT_EQ(vKXform::IDENTITY.GetScaling(), 1.0);

    const vKMatrix3 R = vKMatrix3::s_GetRotationMatrix(0.3, Vector(0, 1, 1));
    const vKXform x(R, Vector(4, 5, 6), 3.0);
    EXPECT_TRUE(x.GetRotation() == R);
    EXPECT_TRUE(x.GetTranslation() == Vector(4, 5, 6));
    EXPECT_EQ(x.GetScaling(), 3.0);
    Vector axis;
    // Points are column vectors here, so column 0 of the block is the image of the X axis. The
    // plain getters return the rows and the Inv getters the columns; confusing them gives the axes
    // of the inverse rotation.
    x.GetXAxis(axis);
    EXPECT_TRUE(axis == R.GetRow(0));
    x.GetYAxis(axis);
    EXPECT_TRUE(axis == R.GetRow(1));
    x.GetZAxis(axis);
    EXPECT_TRUE(axis == R.GetRow(2));
    x.GetInvXAxis(axis);
    EXPECT_TRUE(axis == R.GetColumn(0));
    x.GetInvYAxis(axis);
    EXPECT_TRUE(axis == R.GetColumn(1));
    x.GetInvZAxis(axis);
    EXPECT_TRUE(axis == R.GetColumn(2));

    vKMatrix4 M;
    x.GetMatrix(M);
    // The scale is stored apart from the rotation block and is multiplied in only when the single
    // matrix is built. The translation in the last column is not scaled: its z stays 6.
    EXPECT_NEAR(M(1, 2), 3.0 * R(1, 2), 1e-15);
    EXPECT_EQ(M(2, 3), 6.0);
    EXPECT_EQ(M(3, 3), 1.0);
    // The single matrix does what the transform does.
    EXPECT_TRUE(M * Point(1, 2, 3) == x * Point(1, 2, 3));
    double rows[16], columns[16];
    float rowsFloat[16];
    // The flag selects row-major order when true and column-major when false. The z translation
    // M(2, 3), for example, lands at index 11 in rows and at index 14 in columns.
    x.GetMatrix(rows, true);
    x.GetMatrix(columns, false);
    x.GetMatrix(rowsFloat, true);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(rows[4 * r + c], M(r, c));
            EXPECT_EQ(columns[4 * c + r], M(r, c));
            EXPECT_EQ(rowsFloat[4 * r + c], static_cast<float>(M(r, c)));
        }
    }

    vKMatrix4 withScale(2.0, 2.0, 2.0, 4.0);
    const vKXform fromMatrix(withScale);
    // The scaling read back is the fourth constructor argument, 4, not the 2 given for the first
    // three.
    EXPECT_EQ(fromMatrix.GetScaling(), 4.0);
    // The arguments are an origin and the images of X and Y; the image of Z follows as their cross
    // product, (0, 0, 1). The point (1, 0, 0) becomes (1, 2, 3) + (0, 1, 0) = (1, 3, 3), while a
    // vector is not translated.
    const vKXform frame(Point(1, 2, 3), Unit(0, 1, 0), Unit(-1, 0, 0));
    EXPECT_EQ(frame.GetScaling(), 1.0);
    EXPECT_TRUE(frame * Point(1, 0, 0) == Point(1, 3, 3));
    EXPECT_TRUE(frame * Vector(0, 0, 1) == Vector(0, 0, 1));

    vKXform y = x;
    y.SetReflection(true);
    EXPECT_TRUE(y.IsReflection());
    // Only the flag has changed and the rotation block is the same, so the comparison takes the
    // reflection flag into account. SetIdentity below must therefore clear the flag as well for
    // its check to pass.
    EXPECT_TRUE(y != x);
    y.SetRotation(vKMatrix3::IDENTITY);
    EXPECT_TRUE(y.GetTranslation() == Vector(4, 5, 6));
    EXPECT_FALSE(y.IsRotate());
    EXPECT_TRUE(x.IsRotate());
    y.SetIdentity();
    EXPECT_TRUE(y == vKXform::IDENTITY);
}

TEST(Xform, TranslationAndScale) {
    const vKXform t = vKXform::TranslateXform(Vector(1, 2, 3));
    EXPECT_TRUE(t * Point(0, 0, 0) == Point(1, 2, 3));
    EXPECT_TRUE(t * Vector(1, 0, 0) == Vector(1, 0, 0));
    const vKXform s = vKXform::ScaleXform(2);
    const Vector tiny(1e-8, 0, 0);
    const Vector scaled = s * tiny;
    // Compared exactly by component because the whole effect is 1e-8: had the scale been applied,
    // x would be 2e-8.
    EXPECT_EQ(scaled.x, 1e-8);  // below the zero test: unchanged
    EXPECT_TRUE(s * Vector(1, 0, 0) == Vector(2, 0, 0));
    EXPECT_TRUE(s * Point(1, 2, 3) == Point(2, 4, 6));
    EXPECT_FALSE(s.IsIdentity());
    // A translation below the zero test is not applied.
    const vKXform almost = vKXform::TranslateXform(Vector(1e-8, 0, 0));
    EXPECT_EQ((almost * Point(0.5, 0, 0)).x, 0.5);
}

TEST(Xform, RotationsMapKnownPoints) {
    EXPECT_TRUE(vKXform::RotateAboutAxis(kPi / 2, Vector(0, 0, 1)) * Point(1, 0, 0) ==
                Point(0, 1, 0));
    EXPECT_TRUE(vKXform::RotateAboutAxis(1e-9, Vector(0, 0, 1)).IsIdentity());
    // 120 degrees about unit(1, 1, 1) cycles X -> Y -> Z.
    const vKXform cycle = vKXform::RotateAboutAxis(2 * kPi / 3, Unit(1, 1, 1));
    EXPECT_TRUE(cycle * AXIS_X == AXIS_Y);
    EXPECT_TRUE(cycle * AXIS_Y == AXIS_Z);
    EXPECT_TRUE(cycle * Point(0, 0, 1) == Point(1, 0, 0));
    // The transpose of the row-vector matrix of vKMatrix3.
    vKMatrix3 rowForm = vKMatrix3::s_GetRotationMatrix(0.7, Unit(1, 2, 3));
    // Without this transposition the block would describe a turn by -0.7, because the transpose of
    // a rotation matrix is its inverse.
    rowForm.Transpose();
    EXPECT_TRUE(vKXform::RotateAboutAxis(0.7, Unit(1, 2, 3)).GetRotation() == rowForm);
    EXPECT_TRUE(vKXform::RotateXform(rowForm).GetRotation() == rowForm);
}

TEST(Xform, RotateVector) {
    EXPECT_TRUE(vKXform::RotateVector(Vector(1, 0, 0), Vector(0, 1, 0)) ==
                vKXform::RotateAboutAxis(kPi / 2, Vector(0, 0, 1)));
    // The vectors differ in length but not in direction. The result depends on direction alone, so
    // no scale of 2 appears.
    EXPECT_TRUE(vKXform::RotateVector(Vector(1, 0, 0), Vector(2, 0, 0)).IsIdentity());
    const vKXform opposite = vKXform::RotateVector(Vector(1, 0, 0), Vector(-1, 0, 0));
    // For opposite vectors the axis is not determined: a half turn about any perpendicular maps
    // one onto the other. The choice still matters for everything else that is transformed, since
    // a half turn about Y keeps Y and negates Z, while one about Z does the reverse. The test
    // therefore fixes the axis.
    EXPECT_TRUE(opposite == vKXform::RotateAboutAxis(kPi, Vector(0, -1, 0)));
    EXPECT_TRUE(opposite * Vector(1, 0, 0) == Vector(-1, 0, 0));
    const vKXform yz = vKXform::RotateVector(Vector(0, 1, -1), Vector(0, -1, 1));
    EXPECT_TRUE(yz == vKXform::RotateAboutAxis(kPi, Unit(0, -1, -1)));
    EXPECT_TRUE(yz * Vector(0, 1, -1) == Vector(0, -1, 1));
    // A zero vector has nothing to turn: the identity, not the point reflection.
    EXPECT_TRUE(vKXform::RotateVector(Vector(0, 0, 0), Vector(0, 0, -1)).IsIdentity());

    // General directions: from is turned onto the direction of to, lengths kept.
    const Vector from(1, 2, -0.5);
    const Vector to(-3, 0.25, 4);
    const Vector turned = vKXform::RotateVector(from, to) * from;
    // The two lengths are about 2.29 and 5.01, so this check would notice if the length of the
    // target leaked into the result.
    EXPECT_NEAR(turned.Length(), from.Length(), 1e-14);
    EXPECT_TRUE(turned.Normalized() == to.Normalized());
}

TEST(Xform, PointVectorAlignment) {
    const Point p(1, 2, 3), q(-4, 0, 2);
    const Vector v(0, 0, 1), w(1, 1, 0);
    const vKXform x = vKXform::PointVectorXform(p, v, q, w);
    EXPECT_TRUE(x * p == q);
    EXPECT_TRUE((x * v).Normalized() == w.Normalized());
    // The direction is matched but the length is kept. Since v has length 1, the tip p + v lands
    // one unit from q along w, not at q + w, which is about 1.41 away.
    EXPECT_TRUE(x * (p + v) == q + Unit(w));
}

TEST(Xform, Reflections) {
    const Point p(1, -2, 3);
    EXPECT_TRUE(vKXform::XReflection() * p == Point(-1, -2, 3));
    EXPECT_TRUE(vKXform::YReflection() * p == Point(1, 2, 3));
    EXPECT_TRUE(vKXform::ZReflection() * p == Point(1, -2, -3));
    EXPECT_TRUE(vKXform::ZReflection().IsReflection());
    const vKXform plane = vKXform::PlaneReflection(Point(0, 0, 1), Unit(0, 0, 1));
    // The plane is z = 1, so a point 2 above it at z = 3 goes to 2 below it, z = -1.
    EXPECT_TRUE(plane * Point(0, 0, 3) == Point(0, 0, -1));
    EXPECT_TRUE(plane.IsReflection());
    // A tilted plane: points on it stay, and reflecting twice is the identity.
    const vKXform tilted = vKXform::PlaneReflection(Point(1, 1, 1), Unit(1, 2, 2));
    EXPECT_TRUE(tilted * Point(1, 1, 1) == Point(1, 1, 1));
    EXPECT_TRUE(tilted * Point(3, 0, 1) == Point(3, 0, 1));  // (2, -1, 0) is in the plane
    // The offset of this point from (1, 1, 1) is (1, 2, 2), which is 3 along the normal, so its
    // image is (0, -1, -1). The next line sends it back.
    const Point image = tilted * Point(2, 3, 3);
    EXPECT_TRUE(tilted * image == Point(2, 3, 3));
    EXPECT_NEAR(tilted.GetRotation().Det(), -1.0, 1e-15);

    const vKXform twice = vKXform::XReflection() * vKXform::XReflection();
    vKMatrix4 M;
    twice.GetMatrix(M);
    EXPECT_TRUE(M.IsIdentity());
    // The matrix is the identity and yet the flag is set. After composing transforms, IsReflection
    // does not tell the handedness; the determinant of the rotation block does.
    EXPECT_TRUE(twice.IsReflection());  // the left operand's flag
}

TEST(Xform, CompositionAppliesTheRightOperandFirst) {
    const vKXform a = General();
    vKXform b = vKXform::RotateAboutAxis(-1.1, Unit(0, 1, 0.3));
    b.SetScaling(0.5);
    b.SetTranslation(Vector(0, 2, -1));
    const Point p(0.3, -0.7, 2);
    EXPECT_TRUE((a * b) * p == a * (b * p));
    EXPECT_TRUE((b * a) * p == b * (a * p));
    EXPECT_TRUE((a * b) * Vector(1, 2, 3) == a * (b * Vector(1, 2, 3)));
    vKXform c = a;
    // The in-place product puts b on the right, so b acts first and the old c second.
    c *= b;
    EXPECT_TRUE(c == a * b);
    // With an identity block on either side.
    const vKXform t = vKXform::TranslateXform(Vector(5, 0, 0));
    EXPECT_TRUE((t * a) * p == t * (a * p));
    // In a * t the shift of 5 is turned by a and scaled by 2.5 to a length of 12.5 before a's own
    // translation is added, whereas in t * a it is added unchanged. Testing both orders shows that
    // the identity block does not skip this work.
    EXPECT_TRUE((a * t) * p == a * (t * p));
}

TEST(Xform, ComposedWithItsInverseIsTheIdentity) {
    const vKXform cases[] = {General(), vKXform::ScaleXform(3),
                             vKXform::TranslateXform(Vector(1, 2, 3)),
                             vKXform::RotateAboutAxis(2.0, Unit(3, -1, 2)),
                             vKXform::PlaneReflection(Point(1, 0, 2), Unit(0, 1, 1))};
    for (const vKXform& x : cases) {
        const vKXform inverse = x.GetInversed();
        // Both orders are tested because an inverse with a wrongly turned or scaled translation
        // can still have the right rotation and scale. The plane reflection is included so that a
        // block with determinant -1 is inverted too.
        EXPECT_TRUE((x * inverse).IsIdentity());
        EXPECT_TRUE((inverse * x).IsIdentity());
        const Point p(0.25, -4, 1.5);
        EXPECT_TRUE(inverse * (x * p) == p);
    }
    vKXform simple(vKMatrix3::IDENTITY, Vector(1, 0, 0), 2.0);
    // The transform maps p to 2p + (1, 0, 0), so its inverse maps p to 0.5p - (0.5, 0, 0). The
    // translation must be scaled as well as negated. Inverse changes the object itself, while
    // GetInversed above works on a const transform and returns a new one.
    simple.Inverse();
    EXPECT_EQ(simple.GetScaling(), 0.5);
    EXPECT_TRUE(simple.GetTranslation() == Vector(-0.5, 0, 0));
    vKXform identity;
    identity.Inverse();
    EXPECT_TRUE(identity == vKXform::IDENTITY);
}

TEST(Xform, WellFormedness) {
    // A scale this close to 0 would collapse everything onto a point and leave nothing to invert,
    // so the transform is rejected although its rotation block is fine.
    EXPECT_FALSE(vKXform::ScaleXform(1e-9).IsWellFormed());
    EXPECT_TRUE(vKXform::XReflection().IsWellFormed());
    EXPECT_TRUE(General().IsWellFormed());
    vKXform skewed = General();
    vKMatrix3 block = skewed.GetRotation();
    block(0, 1) += 1e-3;
    block(2, 2) *= 1.01;
    // The two edits spoil both the right angles and the unit lengths of the block. SetRotation
    // stores it as given, so a caller with an inexact block has to call MakeRotationWellFormed
    // afterwards. That repair must leave the scale and translation alone, as the checks below
    // confirm.
    skewed.SetRotation(block);
    EXPECT_FALSE(skewed.IsWellFormed());
    skewed.MakeRotationWellFormed();
    EXPECT_TRUE(skewed.IsWellFormed());
    EXPECT_NEAR(skewed.GetRotation().Det(), 1.0, 1e-14);
    EXPECT_TRUE(skewed.GetTranslation() == General().GetTranslation());
    EXPECT_EQ(skewed.GetScaling(), 2.5);
    // A reflecting block keeps its handedness.
    vKXform mirror = vKXform::PlaneReflection(Point(0, 0, 0), Unit(1, 1, 0));
    block = mirror.GetRotation();
    block(1, 0) += 1e-4;
    mirror.SetRotation(block);
    mirror.MakeRotationWellFormed();
    EXPECT_TRUE(mirror.IsWellFormed());
    // The determinant must stay -1. A repair that always built a right-handed block would silently
    // turn the mirror into a rotation.
    EXPECT_NEAR(mirror.GetRotation().Det(), -1.0, 1e-14);
    vKXform broken = General();
    vKMatrix3 nan = broken.GetRotation();
    nan(1, 1) = std::nan("");
    broken.SetRotation(nan);
    // Comparisons with NaN are false, so the check has to demand that each deviation is within its
    // limit; asking whether one exceeds it would let NaN through.
    EXPECT_FALSE(broken.IsWellFormed());
}

TEST(Xform, EqualityTolerances) {
    vKXform a = General();
    vKXform b = a;
    // The tolerance on the scale lies between 1e-7 and 2e-7 here, measured as a difference from
    // 2.5.
    b.SetScaling(a.GetScaling() + 1e-7);
    EXPECT_TRUE(a == b);
    b.SetScaling(a.GetScaling() + 2e-7);
    EXPECT_FALSE(a == b);
    // Copying a again restores the scale, so the next comparison depends on the translation alone.
    // A shift of 2e-8 already counts as different, a tighter limit than the one for the scale.
    b = a;
    b.SetTranslation(a.GetTranslation() + Vector(0, 2e-8, 0));
    EXPECT_TRUE(a != b);
    vKXform nearly = vKXform::ScaleXform(1 + 1e-9);
    EXPECT_TRUE(nearly.IsIdentity());
}

}  // namespace
