// The math value types and their decompositions on hostile doubles (NaN, infinities, huge and
// tiny values): every call returns, and where the input is finite and well-conditioned the
// answers satisfy their identities (M times its inverse is I, the singular value and eigen
// decompositions reproduce the matrix, rotations keep lengths, reflections undo themselves).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "math/color.h"
#include "math/math_ex.h"
#include "math/matrix3.h"
#include "math/matrix4.h"
#include "math/plane.h"
#include "math/root_finder.h"
#include "math/vectors.h"
#include "math/xform.h"

namespace {

using Vec = vKVector3<double>;
using Pt = vKPoint3<double>;
using Unit = vKUnitVector3<double>;

// Prints the failing check's line and aborts, so that a broken identity ends the run as a crash
// the fuzzer can record. Being noreturn, it lets code after a failed check rely on the condition.
[[noreturn]] void Broken(int line) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
// An expression rather than a statement, so it can be the whole body of an unbraced if, and unlike
// assert it stays active under NDEBUG. __LINE__ expands where the macro is used, which makes the
// printed line that of the check.
#define Expect(condition) ((condition) ? (void)0 : Broken(__LINE__))

// Bounds the work for one input: long inputs stop after twelve steps even when bytes remain.
constexpr int kMaxSteps = 12;

// Doubles of a step: hostile (specials included) or finite in [-10, 10].
struct Reals {
    // Held by reference, so that draws made here and draws made directly on the input advance the
    // same stream. Adding, removing or moving a draw changes what all later values of a stored
    // input mean.
    vkfuzz::Input& in;
    bool hostile;
    double operator()() { return hostile ? in.Real(-10, 10) : in.Finite(-10, 10); }
};

// The comparison is written so that a NaN on either side gives false, and so do two equal
// infinities, whose difference is NaN. A check built on it therefore fails on such results instead
// of passing them.
bool Near(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}

// The three draws are separate initialisers because those run from left to right. As constructor
// arguments their order would be unspecified, and one input could give different vectors under
// different compilers.
Vec V(Reals& r) {
    const double x = r(), y = r(), z = r();
    return Vec(x, y, z);
}
Pt P(Reals& r) {
    const double x = r(), y = r(), z = r();
    return Pt(x, y, z);
}

// The largest absolute entry, used to scale tolerances: entries 3 and -7 give 7. A NaN entry is
// passed over, since std::max keeps n when the comparison with NaN is false.
double Norm(const vKMatrix3& m) {
    double n = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            n = std::max(n, std::fabs(m(r, c)));
    }
    return n;
}
// The same measure for 4x4. A determinant here grows with the fourth power of the entries, so
// callers scale by the fourth power of this value where the 3x3 checks use the cube.
double Norm(const vKMatrix4& m) {
    double n = 0.0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            n = std::max(n, std::fabs(m(r, c)));
    }
    return n;
}

// Compares entry by entry against an absolute tolerance, so the caller has to scale tol to the
// size of the matrices. A NaN entry makes the result false.
bool CloseTo(const vKMatrix3& a, const vKMatrix3& b, double tol) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!Near(a(r, c), b(r, c), tol))
                return false;
        }
    }
    return true;
}
bool CloseTo(const vKMatrix4& a, const vKMatrix4& b, double tol) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!Near(a(r, c), b(r, c), tol))
                return false;
        }
    }
    return true;
}

// Transpose works in place, hence the copy. The test is Q^T Q = I, which a reflection passes as
// well; where a proper rotation is meant, the caller has to check the determinant too.
bool Orthogonal(const vKMatrix3& q, double tol) {
    vKMatrix3 t = q;
    t.Transpose();
    return CloseTo(t * q, vKMatrix3::IDENTITY, tol);
}

// All operations run first, on hostile values too, where they merely have to return. The
// identities come after the hostile exit because they hold only for finite input. The other test
// functions follow the same pattern.
void Vectors(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    Vec a = V(r), b = V(r);
    const Pt p = P(r), q = P(r);
    const double s = r();
    // Storing the sum in a volatile keeps the compiler from dropping calls whose results are not
    // checked. The index runs from -1 to 3, so operator[] is also asked for components on both
    // sides of the range 0 to 2.
    volatile double sink = (a + b).x + (a - b).y + (a * s).z + (a / s).x + a.Dot(b) + a.Cross(b).z +
                           a.Length() + p.DistanceTo(q) + (p - q).x + (p + a).y + a[in.Int(-1, 3)];
    (void)sink;
    const bool parallel = a.IsParallel(b);
    const bool perpendicular = a.IsPerpendicular(b);
    const double angle = a.AngleTo(b);
    Unit u(a);
    const Unit perp = u.Perpendicular();
    Vec n = a;
    // The return value is the length before normalising, which the check below compares with
    // a.Length(). Working on the copy n keeps a for that comparison.
    const double length = n.Normalize();
    if (hostile)
        return;
    Expect(angle >= 0.0 && angle <= vk::math::kPi);
    // Normalisation: unit length, or the zero vector at a length of at most the cut-off.
    if (length > 0.0) {
        Expect(Near(n.Length(), 1.0, 1e-15) && Near(length, a.Length(), 1e-15 * length));
    } else {
        Expect(a.Length() <= vk::math::kSingleTolerance && n.x == 0 && n.y == 0 && n.z == 0);
    }
    const double squared = a.SquaredLength();
    // The unit vector is judged by squared length: 1e-16 corresponds to a length of 1e-8. Below
    // that its components must be exactly zero, and perp is then left unchecked.
    if (squared >= 1e-16) {
        Expect(Near(u.Length(), 1.0, 1e-15));
        Expect(Near(perp.Length(), 1.0, 1e-15) && std::fabs(perp.Dot(u)) <= 1e-15);
    } else {
        Expect(u.x == 0 && u.y == 0 && u.z == 0);
    }
    // The cross product is perpendicular to both and its length is |a| |b| sin(angle).
    const Vec c = a.Cross(b);
    const double ab = a.Length() * b.Length();
    // The rounding error of this dot product grows with |a|^2 |b|, so the tolerance does too. The
    // added 1e-300 leaves room where the products underflow.
    Expect(std::fabs(c.Dot(a)) <= 1e-13 * ab * a.Length() + 1e-300);
    Expect(Near(c.Length(), ab * std::sin(angle), 1e-12 * ab + 1e-300));
    // Very short vectors are left out because the sine would be a quotient of tiny numbers.
    // Between the two limits below no verdict is demanded: a sine of 0.01 must not count as
    // parallel, while 1e-6 may go either way.
    if (a.Length() > 1e-3 && b.Length() > 1e-3) {
        const double sine = c.Length() / ab;
        if (sine > 1e-3)
            Expect(!parallel);
        if (sine < 1e-12)
            Expect(parallel);
        if (c.Length() > 1e-3 * ab)
            Expect(a.IsPerpendicular(c));
        if (std::fabs(a.Dot(b)) > 1e-3 * ab)
            Expect(!perpendicular);
        // The factor is negative, so opposite directions have to count as parallel.
        Expect(a.IsParallel(a * -2.5));
    }
    // A box grown by points holds them all.
    vKBox3<double> box;
    Expect(box.IsEmpty());
    const int count = in.Int(1, 6);
    std::vector<Pt> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(P(r));
        box.AddPoint(points.back());
    }
    for (const Pt& x : points) {
        Expect(x.x >= box.xmin && x.x <= box.xmax && x.y >= box.ymin && x.y <= box.ymax &&
               x.z >= box.zmin && x.z <= box.zmax);
    }
    // IsEmpty has to report a box as empty when all three extents are under 1e-8, even after
    // points were added. One point (1, 2, 3) gives extents of 0 and an empty box that still holds
    // the point; an extent of 5 in x alone makes it non-empty.
    const bool empty = box.IsEmpty();
    const bool flat =
        box.xmax - box.xmin < 1e-8 && box.ymax - box.ymin < 1e-8 && box.zmax - box.zmin < 1e-8;
    Expect(empty == flat);
}

vKMatrix3 Matrix3(Reals& r) {
    double e[9];
    for (double& x : e)
        x = r();
    return vKMatrix3(e, true);
}

void Matrices3(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    const vKMatrix3 m = Matrix3(r);
    const vKMatrix3 other = Matrix3(r);
    const double det = m.Det();
    vKMatrix3 inverse = m;
    // Inverse, Adjoint, Transpose, TransMulti and MultiTrans change the object they are called on,
    // so each gets a copy and m stays available for the identities below.
    const bool inverted = inverse.Inverse();
    vKMatrix3 adjoint = m;
    adjoint.Adjoint();
    vKMatrix3 L, S, R;
    m.SingularValueDecomposition(L, S, R);
    vKMatrix3 power = m ^ in.Int(-2, 5);
    vKMatrix3 t = m;
    t.Transpose();
    vKMatrix3 tm = m;
    tm.TransMulti(other);
    vKMatrix3 mt = m;
    mt.MultiTrans(other);
    vKUnitVector3<double> axis;
    double angle = 0.0;
    const bool hasAxis = m.GetRotationAxisAngle(axis, angle);
    const double turn = r();
    // The axis goes in as drawn, not normalised and possibly zero. The check further down still
    // demands an orthogonal matrix of determinant 1 for it.
    const vKMatrix3 rotation = vKMatrix3::s_GetRotationMatrix(turn, V(r));
    volatile double sink = det + power(0, 0) + (m * other)(1, 1) + (m * V(r)).x + (V(r) * m).y +
                           (m * P(r)).z + (m + other - m)(2, 2) + rotation(0, 1);
    (void)sink;
    if (hostile)
        return;
    const double norm = Norm(m);
    // The inverse: refused exactly at a small determinant, else M * M^-1 = I. Checked when the
    // matrix is well-conditioned (its determinant not small against the cube of its size).
    if (std::fabs(det) > 2e-7)
        Expect(inverted);
    // Determinants from 5e-8 to 2e-7 are left open, so that rounding near the cut-off cannot fail
    // the test. On refusal the matrix has to keep its exact bytes, a stricter demand than equal
    // values, since memcmp tells 0.0 from -0.0.
    if (std::fabs(det) < 5e-8)
        Expect(!inverted && std::memcmp(&inverse, &m, sizeof m) == 0);
    // With a largest entry of 10 the determinant must reach 1e-3 * 1000 = 1 before the product is
    // checked. Nearly singular matrices would lose too many digits for the 1e-9 limit.
    if (inverted && std::fabs(det) >= 1e-3 * norm * norm * norm) {
        Expect(CloseTo(m * inverse, vKMatrix3::IDENTITY, 1e-9));
    }
    // The adjugate: M * adj(M) = det(M) I.
    vKMatrix3 scaled = vKMatrix3::IDENTITY;
    scaled *= det;
    // Unlike the inverse, the adjugate needs no condition on the determinant, so singular matrices
    // are checked as well. The + 1.0 keeps the tolerance from vanishing for tiny entries.
    Expect(CloseTo(m * adjoint, scaled, 1e-12 * (norm * norm * norm + 1.0)));
    // Transposes.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            Expect(t(i, j) == m(j, i));
    }
    // Fixes the order of the factors: TransMulti leaves m^T * other in the object, and MultiTrans
    // below leaves m * other^T.
    Expect(CloseTo(tm, t * other, 1e-12 * (norm * Norm(other) + 1.0)));
    vKMatrix3 ot = other;
    ot.Transpose();
    Expect(CloseTo(mt, m * ot, 1e-12 * (norm * Norm(other) + 1.0)));
    // The singular value decomposition reproduces the matrix, unless it reports failure with a
    // zero S.
    const bool failed = S(0, 0) == 0 && S(1, 1) == 0 && S(2, 2) == 0 && norm > 0.0;
    // A zero matrix has a zero S without having failed; the norm > 0 term keeps it in the checks,
    // so L and R must be orthogonal for it too.
    if (!failed) {
        Expect(Orthogonal(L, 1e-10) && Orthogonal(R, 1e-10));
        for (int i = 0; i < 3; ++i) {
            Expect(S(i, i) >= 0.0);
            for (int j = 0; j < 3; ++j) {
                if (i != j)
                    Expect(S(i, j) == 0.0);
            }
        }
        // R enters the product as it stands, so it is already the transposed right factor of the
        // textbook form U S V^T. Code that transposes it again would not get m back.
        Expect(CloseTo(L * S * R, m, 1e-10 * (norm + 1e-300)));
    }
    // A rotation is orthogonal with determinant 1, and its axis and angle give it back.
    Expect(Orthogonal(rotation, 1e-12) && Near(rotation.Det(), 1.0, 1e-12));
    vKUnitVector3<double> found;
    double foundAngle = -1.0;
    if (rotation.GetRotationAxisAngle(found, foundAngle)) {
        Expect(foundAngle >= 0.0 && foundAngle <= vk::math::kPi + 1e-12);
        // The rebuilt matrix is compared rather than the axis and angle, because different pairs
        // can describe one rotation: half a turn about an axis equals half a turn about its
        // opposite.
        const vKMatrix3 again = vKMatrix3::s_GetRotationMatrix(foundAngle, found);
        Expect(CloseTo(again, rotation, 1e-6));
    }
    // m is an arbitrary matrix, not a rotation, so if an axis is reported the angle's range is all
    // that can be demanded.
    if (hasAxis)
        Expect(angle >= 0.0 && angle <= vk::math::kPi + 1e-12);
}

vKMatrix4 Matrix4(Reals& r) {
    double e[16];
    for (double& x : e)
        x = r();
    return vKMatrix4(e, true);
}

void Matrices4(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    vKMatrix4 m = Matrix4(r);
    if (in.Byte() % 2) {
        // Symmetric.
        for (int i = 0; i < 4; ++i) {
            // Copies the upper triangle onto the lower one, for about half of the inputs. The
            // others stay unsymmetric, which tests that the eigenvalue methods read just the
            // diagonal and the upper triangle.
            for (int j = 0; j < i; ++j)
                m(i, j) = m(j, i);
        }
    }
    const double det = m.Det();
    vKMatrix4 inverse = m;
    const bool inverted = inverse.Inverse();
    const vKMatrix4 copy = m.GetInversed();
    vKMatrix4 adjoint = m;
    adjoint.Adjoint();
    double d[4];
    double v[4][4];
    const bool converged = m.JacobiEigenv(d, v);
    std::vector<std::pair<double, Vec>> pairs;
    const bool decomposed = m.EigenDecomposition3D(pairs);
    // Starts as a copy of m so that the later check can tell which entries LookAt leaves alone:
    // the bottom row and the last column must still be those of m.
    vKMatrix4 view = m;
    const Vec eye = V(r), target = V(r), up = V(r);
    view.LookAt(eye, target, up);
    vKMatrix4 projection;
    // The six bounds are independent draws, so left may exceed or equal right, and near may equal
    // far. The resulting projections are not checked; the calls just have to return.
    const double l = r(), rr = r(), t = r(), b = r(), n = r(), f = r();
    projection.MakePerspective(l, rr, t, b, n, f);
    projection.MakeOrthographic(l, rr, t, b, n, f);
    vKMatrix4 scaled = m;
    scaled.SetScaling(r());
    float floats[16];
    m.GetData(floats);
    volatile double sink = det + (m ^ in.Int(-1, 4))(3, 3) + (m * vKPoint4<double>(1, 2, 3, 1)).w +
                           (m * P(r)).x + (P(r) * m).y + (m * V(r)).z + floats[5];
    (void)sink;
    if (hostile)
        return;
    // A camera looking along a direction not close to up: orthonormal columns, the last one
    // pointing from the target to the eye.
    // The frame matrix: columns x, y, the unit vector of x cross y, and the origin.
    const Pt origin = P(r);
    // The two axes are drawn independently and need not be perpendicular. The constructor has to
    // keep both as given, and parallel axes lead to a zero third column.
    const Unit fx(V(r)), fy(V(r));
    const vKMatrix4 frame(origin, fx, fy);
    const Unit fz(fx.Cross(fy));
    for (int i = 0; i < 3; ++i) {
        Expect(frame(i, 0) == fx[i] && frame(i, 1) == fy[i] && frame(i, 3) == origin[i]);
        Expect(Near(frame(i, 2), fz[i], 1e-15));
        Expect(frame(3, i) == 0.0);
    }
    Expect(frame(3, 3) == 1.0);
    const Vec back = eye - target;
    // The last condition asks for a sine above 1e-3 between up and the viewing direction. Written
    // as a product, it needs no division by the lengths.
    if (back.Length() > 1e-3 && up.Length() > 1e-3 &&
        up.Cross(back).Length() > 1e-3 * up.Length() * back.Length()) {
        vKMatrix3 block;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                block(i, j) = view(i, j);
        }
        Expect(Orthogonal(block, 1e-12));
        const Vec f = back.Normalized();
        Expect(Near(block(0, 2), f.x, 1e-12) && Near(block(1, 2), f.y, 1e-12) &&
               Near(block(2, 2), f.z, 1e-12));
        for (int i = 0; i < 4; ++i)
            Expect(view(3, i) == m(3, i) && (i == 3 || view(i, 3) == m(i, 3)));
    }
    const double norm = Norm(m);
    if (std::fabs(det) > 2e-7)
        Expect(inverted);
    if (std::fabs(det) < 5e-8)
        Expect(!inverted);
    // Both ways of inverting must agree to the last bit, also where the inverse is refused.
    Expect(std::memcmp(&copy, &inverse, sizeof copy) == 0);
    if (inverted && std::fabs(det) >= 1e-3 * std::pow(norm, 4)) {
        Expect(CloseTo(m * inverse, vKMatrix4::IDENTITY, 1e-9));
    }
    vKMatrix4 detI = vKMatrix4::IDENTITY;
    detI *= det;
    Expect(CloseTo(m * adjoint, detI, 1e-11 * (std::pow(norm, 4) + 1.0)));
    // Eigenpairs of the symmetric matrix (the diagonal and upper triangle): M v = d v.
    if (converged) {
        for (int k = 0; k < 4; ++k) {
            double length = 0.0;
            for (int i = 0; i < 4; ++i) {
                // s gathers row i of M v - d v, with eigenvector k in column k of v. For j < i the
                // entry is taken from the upper triangle: i = 2, j = 0 reads m(0, 2).
                double s = -d[k] * v[i][k];
                for (int j = 0; j < 4; ++j)
                    s += (j >= i ? m(i, j) : m(j, i)) * v[j][k];
                Expect(std::fabs(s) <= 1e-6 * (norm + 1.0));
                length += v[i][k] * v[i][k];
            }
            // Needed beside the residual, because a zero vector would satisfy M v = d v for any d.
            Expect(Near(length, 1.0, 1e-9));
        }
    }
    if (decomposed) {
        // The 3D decomposition covers the upper left 3x3 block. Its pairs come sorted by ascending
        // eigenvalue, equal ones allowed, and on failure the list has to be empty.
        Expect(pairs.size() == 3);
        for (size_t k = 0; k < pairs.size(); ++k) {
            if (k > 0)
                Expect(pairs[k - 1].first <= pairs[k].first);
            const Vec& e = pairs[k].second;
            Expect(Near(e.Length(), 1.0, 1e-9));
            for (int i = 0; i < 3; ++i) {
                double s = -pairs[k].first * e[i];
                for (int j = 0; j < 3; ++j)
                    s += (j >= i ? m(i, j) : m(j, i)) * e[j];
                Expect(std::fabs(s) <= 1e-6 * (norm + 1.0));
            }
        }
    } else {
        Expect(pairs.empty());
    }
}

void Transforms(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    const Vec axis = V(r);
    const double angle = r();
    const vKXform rotation = vKXform::RotateAboutAxis(angle, axis);
    const Vec from = V(r), to = V(r);
    const vKXform turn = vKXform::RotateVector(from, to);
    const Pt p = P(r), q = P(r);
    const vKXform pv = vKXform::PointVectorXform(p, from, q, to);
    const Unit normal(V(r));
    const vKXform mirror = vKXform::PlaneReflection(p, normal);
    // An arbitrary block, so general is usually no rotation; formed is the copy whose block is
    // orthonormalised and checked at the end.
    vKXform general(Matrix3(r), V(r), r());
    vKXform formed = general;
    formed.MakeRotationWellFormed();
    const vKXform inverse = general.GetInversed();
    const vKXform product = rotation * general * turn;
    vKMatrix4 M;
    product.GetMatrix(M);
    double out[16];
    product.GetMatrix(out, in.Byte() % 2);
    const vKXform fromMatrix(M);
    const Pt x = P(r);
    volatile double sink = (general * x).x + (inverse * V(r)).y + (mirror * x).z + out[3] +
                           (fromMatrix * x).x + (vKXform::ScaleXform(r()) * x).y +
                           (vKXform::TranslateXform(V(r)) * x).z;
    (void)sink;
    // These take nothing from the input, so they are checked in hostile steps too.
    Expect(vKXform::XReflection().IsReflection() && vKXform::ZReflection().IsReflection());
    if (hostile)
        return;
    // A unit vector has length 1, or 0 when its source was too short, so a limit of 0.5 tells the
    // two cases apart. The same test guards the reflection below.
    const Unit unitAxis(axis);
    // A rotation about a unit axis is well formed, keeps distances and fixes the axis.
    if (unitAxis.Length() > 0.5) {
        const vKXform about = vKXform::RotateAboutAxis(angle, unitAxis);
        Expect(about.IsWellFormed());
        const Pt image = about * x;
        // Coordinates reach 10 in size, so a point lies up to about 17.3 from the origin; the
        // factor 30 scales the tolerance to cover that.
        Expect(Near(Vec(image).Length(), Vec(x).Length(), 1e-12 * 30));
        const Pt onAxis(unitAxis.x * 3, unitAxis.y * 3, unitAxis.z * 3);
        const Pt fixed = about * onAxis;
        Expect(fixed == onAxis);
        // Its inverse undoes it.
        const Pt back = about.GetInversed() * image;
        Expect(Near(back.x, x.x, 1e-11) && Near(back.y, x.y, 1e-11) && Near(back.z, x.z, 1e-11));
    }
    // RotateVector turns the direction of from onto that of to.
    // (Checked away from parallel directions, where angles below 1e-8 give the identity, and
    // opposite ones, where the turning axis is ill-determined.)
    const double sine = from.Cross(to).Length() / (from.Length() * to.Length());
    // A zero from or to makes sine 0/0, which is NaN; the comparisons then fail and the block is
    // skipped.
    if (from.Length() > 1e-3 && to.Length() > 1e-3 && sine > 1e-4) {
        const Vec image = turn * from.Normalized();
        const Vec target = to.Normalized();
        Expect(Near(image.x, target.x, 1e-9) && Near(image.y, target.y, 1e-9) &&
               Near(image.z, target.z, 1e-9));
        const Pt moved = pv * p;
        Expect(Near(moved.x, q.x, 1e-9 * 30) && Near(moved.y, q.y, 1e-9 * 30) &&
               Near(moved.z, q.z, 1e-9 * 30));
    }
    // A reflection applied twice gives every point back.
    if (normal.Length() > 0.5) {
        const Pt twice = mirror * (mirror * x);
        Expect(Near(twice.x, x.x, 1e-11 * 30) && Near(twice.y, x.y, 1e-11 * 30) &&
               Near(twice.z, x.z, 1e-11 * 30));
        Expect(mirror.IsReflection());
    }
    // Gram-Schmidt makes a well-conditioned block well formed (the scale aside).
    const vKMatrix3 block = general.GetRotation();
    const double norm = Norm(block);
    // With a largest entry of 10 the determinant has to exceed 1e-2 * 1000 = 10. Flatter blocks
    // have nearly dependent columns, for which orthonormalising is not held to a result.
    if (general.GetScaling() > 1e-3 && std::fabs(block.Det()) > 1e-2 * norm * norm * norm) {
        Expect(formed.IsWellFormed());
    }
}

void Planes(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    const Pt p0 = P(r), p1 = P(r), p2 = P(r);
    const vKMathPlane through(p0, p1, p2);
    const Vec n = V(r);
    const vKMathPlane placed(p0, n);
    const vKMathPlane coefficients(r(), r(), r(), r());
    // One of three constructions is picked by pointer, so the address can later tell whether the
    // plane came from the three points. The second pick, for the parallel test, may be the same
    // plane.
    const vKMathPlane* planes[3] = {&through, &placed, &coefficients};
    const vKMathPlane& plane = *planes[in.Int(0, 2)];
    const Pt a = P(r), b = P(r);
    vKMathPlane::Side side = plane.WhichSide(a);
    const bool same = plane.IsLieInSameSide(a, b);
    const bool parallel = plane.IsParallelWithPlane(*planes[in.Int(0, 2)]);
    Pt mirrored;
    const bool didMirror = plane.MirrorPoint(a, mirrored);
    Pt crossing;
    const bool crossed = plane.IntersectWithLine(a, b, crossing);
    const Pt arbitrary = plane.CalculateOneArbitraryPoint(false);
    double coef[4];
    plane.GetCoefArray(coef);
    (void)side;
    (void)same;
    (void)parallel;
    if (hostile)
        return;
    // The plane equation at x. Its value is the signed distance times the length of the normal,
    // which is why the tolerances below carry scale.
    auto f = [&](const Pt& x) { return coef[0] * x.x + coef[1] * x.y + coef[2] * x.z + coef[3]; };
    const double scale = std::sqrt(coef[0] * coef[0] + coef[1] * coef[1] + coef[2] * coef[2]);
    // The cross product is twice the triangle's area; nearly collinear points fix no plane and are
    // skipped.
    if (&plane == &through && (p1 - p0).Cross(p2 - p1).Length() > 1e-3) {
        Expect(plane.WhichSide(p0) == vKMathPlane::OnPlane &&
               plane.WhichSide(p1) == vKMathPlane::OnPlane &&
               plane.WhichSide(p2) == vKMathPlane::OnPlane);
    }
    if (scale > 1e-3) {
        Expect(std::fabs(f(arbitrary)) <= 1e-12 * (scale * 30 + std::fabs(coef[3])));
        if (didMirror) {
            // The mirror image is as far on the other side.
            Expect(Near(f(mirrored), -f(a), 1e-11 * (scale * 30 + std::fabs(coef[3]))));
        }
        if (crossed) {
            Expect(std::fabs(f(crossing)) <= 1e-6 * (scale * 30 + std::fabs(coef[3])));
            // The crossing must lie between a and b, so IntersectWithLine is held to the segment,
            // not to the endless line.
            Expect(crossing.x >= std::min(a.x, b.x) - 1e-12 &&
                   crossing.x <= std::max(a.x, b.x) + 1e-12);
        }
        const double fa = f(a), fb = f(b);
        // Opposite signs at the ends mean the segment passes through the plane, so a crossing is
        // required unless an end lies almost on it.
        if (fa * fb < 0.0 && std::fabs(fa) > 1e-6 && std::fabs(fb) > 1e-6)
            Expect(crossed);
    }
}

void Scalars(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    const double x = hostile ? in.Real(-1e6, 1e6) : in.Finite(-1e6, 1e6);
    const double small = r();
    const int digits = in.Int(-40, 400);
    const double acos = vKMathEx::ACos(small);
    const double asin = vKMathEx::ASin(small);
    // Checked before the hostile exit: arguments such as 10 or NaN, outside the domain of the
    // functions, must still give an angle in range.
    Expect(acos >= 0.0 && acos <= vk::math::kPi);
    Expect(asin >= -vk::math::kPi / 2 && asin <= vk::math::kPi / 2);
    const int rounded = vKMathEx::Round(x);
    const double decimals = vKMathEx::Round(x, digits);
    const double figures = vKMathEx::SigFig(x, digits);
    const double spacing = vKMathEx::Epsilon(x);
    volatile double sink =
        vKMathEx::FastInvSqrt(x) + vKMathEx::InvSqrt(x) + vKMathEx::FastSin0(small) +
        vKMathEx::FastSin1(small) + vKMathEx::FastCos0(small) + vKMathEx::FastCos1(small) +
        vKMathEx::FastTan0(small) + vKMathEx::FastTan1(small) + vKMathEx::FastACos0(small) +
        vKMathEx::FastASin0(small) + vKMathEx::FastACos1(small) + vKMathEx::FastASin1(small) +
        vKMathEx::FastATan0(small) + vKMathEx::FastATan1(small) + vKMathEx::Sign(x) +
        vKMathEx::CompareLength(x, small) + decimals + figures + spacing +
        vKMathEx::Abs(in.Int(-1000, 1000)) + vKMathEx::Sign(in.Int(-3, 3));
    (void)sink;
    const double random = vKMathEx::UnitRandom(static_cast<unsigned>(in.Int(0, 1000)));
    Expect(random >= 0.0 && random <= 1.0);
    const double symmetric = vKMathEx::SymmetricRandom(static_cast<unsigned>(in.Int(0, 1000)));
    Expect(symmetric >= -1.0 && symmetric <= 1.0);
    unsigned exponent = 0, rest = 0;
    // The largest product, 65535 * 65535 = 4294836225, still fits in 32 unsigned bits, so a does
    // not wrap.
    const unsigned a =
        static_cast<unsigned>(in.Int(0, 65535)) * static_cast<unsigned>(in.Int(1, 65535));
    const bool two = vKMathEx::IsTwoPower(a, exponent, rest);
    if (a >= 2) {
        // a is split into its highest power of two and a remainder: 12 gives exponent 3 and rest
        // 4, while 16 gives 4 and 0 and counts as a power. The exponent is tested first because a
        // shift by 32 or more is undefined.
        Expect(exponent < 32 && (1u << exponent) <= a && a - (1u << exponent) == rest &&
               (two == (rest == 0)));
    } else {
        // 1 is not reported as a power of two here: it gives exponent 0, rest 1 and false.
        Expect(exponent == 0 && rest == a && !two);
    }
    Expect(vKMathEx::EqualLength(x, small) == (vKMathEx::CompareLength(x, small) == 0));
    if (hostile)
        return;
    Expect(std::fabs(rounded - x) <= 0.5);
    // The spacing must be large enough that adding it to |x| gives a different double.
    Expect(spacing > 0.0 && std::fabs(x) + spacing != std::fabs(x));
    if (digits > 0 && digits < 12 && x != 0.0) {
        // The error may reach one unit of the last kept figure, relative to x: for x = 1234 and 3
        // digits that is 1234 * 0.01 = 12.34, and 1230 is off by 4.
        Expect(std::fabs(figures - x) <= std::fabs(x) * std::pow(10.0, 1 - digits));
    }
    if (digits >= 0 && digits < 9)
        Expect(std::fabs(decimals - x) <= 0.5 * std::pow(10.0, -digits) + 1e-9);
}

void Colours(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    const double red = hostile ? in.Real(0, 255) : in.Finite(0, 255);
    const double green = hostile ? in.Real(0, 255) : in.Finite(0, 255);
    const double blue = hostile ? in.Real(0, 255) : in.Finite(0, 255);
    // -1 lies outside every valid range, so an output that is not written fails the checks below.
    double h = -1, s = -1, l = -1, r2 = -1, g2 = -1, b2 = -1;
    vKColor3f::RGBtoHSL(red, green, blue, &h, &s, &l);
    vKColor3f::HSLtoRGB(h, s, l, &r2, &g2, &b2);
    double rh = 0, gh = 0, bh = 0;
    // The factor 30 stretches the draws to about -300 to 300, beyond the 0 to 240 that RGBtoHSL is
    // held to.
    vKColor3f::HSLtoRGB(r() * 30, r() * 30, r() * 30, &rh, &gh, &bh);
    volatile double sink = vKColor3f::HueToRGB(r(), r(), r()) + rh + gh + bh;
    (void)sink;
    vKColor3f colour(static_cast<float>(r()), static_cast<float>(r()), static_cast<float>(r()));
    vKColor3f other(static_cast<unsigned>(in.Int(0, 300)), static_cast<unsigned>(in.Int(0, 300)),
                    static_cast<unsigned>(in.Int(0, 300)));
    // The two operators must be exact opposites, also when a component is NaN.
    Expect((colour == other) != (colour != other));
    if (hostile)
        return;
    // The round trip gives the colour back.
    Expect(h >= 0.0 && h <= 240.0 && s >= 0.0 && s <= 240.0 && l >= 0.0 && l <= 240.0);
    Expect(Near(r2, red, 1e-9) && Near(g2, green, 1e-9) && Near(b2, blue, 1e-9));
}

// f(x) = k (x - root) + c (x - root)^3, or functions that fail, give NaN or jump.
class Function : public vKMathFunctionWithDerivative {
public:
    double root = 0.0, k = 1.0, c = 0.0;
    int kind = 0;
    // Counts evaluations through any of the three entry points, since the other two forward to the
    // combined one. Roots checks this total against the iteration limit.
    int calls = 0;
    bool ComputeValue(double x, double& f) override {
        double d;
        return ComputeValueAndDerivative(x, f, d);
    }
    bool ComputeDerivative(double x, double& df) override {
        double f;
        return ComputeValueAndDerivative(x, f, df);
    }
    bool ComputeValueAndDerivative(double x, double& f, double& df) override {
        ++calls;
        const double t = x - root;
        switch (kind) {
            case 0:
                f = k * t + c * t * t * t;
                df = k + 3 * c * t * t;
                return true;
            case 1:
                return calls < 4;  // fails after a few evaluations
            case 2:
                f = t > 0 ? std::numeric_limits<double>::quiet_NaN() : t;
                df = 1.0;
                return true;
            case 3:
                // With a derivative of 0 a Newton step is undefined, so the finder has to get
                // along by bisection.
                f = t < 0 ? -1.0 : 1.0;  // a jump, derivative 0
                df = 0.0;
                return true;
            default:
                f = std::sin(k * x);
                df = k * std::cos(k * x);
                return true;
        }
    }
};

void Roots(vkfuzz::Input& in, bool hostile) {
    Reals r{in, hostile};
    Function f;
    f.root = r();
    f.k = in.Byte() % 2 ? in.Finite(0.1, 10) : -in.Finite(0.1, 10);
    // c is zero or has the sign of k, so the derivative k + 3 c t^2 does not vanish and the cubic
    // has root as its single real zero. The accuracy check at the end relies on this.
    f.c = in.Byte() % 2 ? 0.0 : f.k * in.Finite(0, 2);
    f.kind = in.Byte() % 8 < 4 ? 0 : in.Int(1, 4);
    // The ends come in any order and need not enclose the root, so NotBracketed is an expected
    // outcome.
    const double a = r(), b = r();
    const double tol = hostile ? in.Real(-1, 1) : in.Finite(1e-12, 1e-3);
    const int iterations = in.Int(-2, 120);
    vKBisectionNewton finder(tol);
    finder.Perform(f, a, b, iterations);
    // Allows two evaluations per iteration and eight more for set-up; a negative limit counts as
    // zero. A limit of 120 permits 248 calls, one of -2 permits 8.
    Expect(f.calls <= 2 * (std::max(iterations, 0) + 4));
    const int status = finder.StatusCode();
    Expect(status == vKBisectionNewton::Converged ||
           status == vKBisectionNewton::MaxIterationsReached ||
           status == vKBisectionNewton::EvaluationFailed ||
           status == vKBisectionNewton::NotBracketed);
    Expect(finder.IsSuccess() == (status == vKBisectionNewton::Converged));
    vKBisectionNewton copy(finder);
    // NaN differs from itself, so a NaN root is exempt from the comparison of the copy.
    Expect(copy.Root() == finder.Root() || std::isnan(finder.Root()));
    if (hostile || f.kind != 0 || !finder.IsSuccess())
        return;
    // A simple root inside the bracket is found to the tolerance.
    if (std::min(a, b) < f.root && f.root < std::max(a, b)) {
        // The tolerance is given a factor of 10, and 1e-12 is added for rounding when tol itself
        // is near its lower limit.
        Expect(Near(finder.Root(), f.root, 10 * tol + 1e-12));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    int steps = 0;
    // Each step spends one byte on the kind of values and one on the test, then whatever the test
    // draws, so one input can chain several tests.
    while (!in.Empty() && steps++ < kMaxSteps) {
        const bool hostile = in.Byte() % 4 == 0;
        switch (in.Byte() % 8) {
            case 0:
                Vectors(in, hostile);
                break;
            case 1:
                Matrices3(in, hostile);
                break;
            case 2:
                Matrices4(in, hostile);
                break;
            case 3:
                Transforms(in, hostile);
                break;
            case 4:
                Planes(in, hostile);
                break;
            case 5:
                Scalars(in, hostile);
                break;
            case 6:
                Colours(in, hostile);
                break;
            default:
                Roots(in, hostile);
                break;
        }
    }
    return 0;
}
