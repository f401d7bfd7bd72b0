// vKXform: construction, tests, factories, composition, inversion and application.
#include "math/xform.h"

#include <cmath>

using vk::math::kPi;
using vk::math::kSingleTolerance;
using vk::math::kTolerance;

// Keeps a transform as a 4x4 matrix, with the rotation block in its upper left 3x3 and the
// translation in its last column, plus a separate uniform scale and a reflection flag. A point
// maps to R (s p) + t, and composition, inversion and GetMatrix all rest on that order. The
// factories start from a copy of this constant and overwrite the parts they need. The flag only
// records a mirroring: the block itself carries the negative direction, and mapping points does
// not consult the flag. This object is built through the Identity tag because the default
// constructor copies it.
const vKXform vKXform::IDENTITY(Identity{});

namespace {

// Tests each component, not the length, so (9e-8, 9e-8, 9e-8) passes although it is about 1.56e-7
// long. A NaN component gives false, so a NaN translation is still applied.
bool BelowSingleTolerance(const vKVector3<double>& v) {
    return std::fabs(v.x) < kSingleTolerance && std::fabs(v.y) < kSingleTolerance &&
           std::fabs(v.z) < kSingleTolerance;
}

// The 3x3 block of M is the identity within 1e-8 (the test of vKMatrix3::IsIdentity, read in
// place).
bool BlockIsIdentity(const vKMatrix4& M) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Negating "within" makes a NaN element count as a difference, so the caller
            // multiplies by the block and the NaN reaches the result.
            if (!(std::fabs(M(r, c) - (r == c ? 1.0 : 0.0)) <= kTolerance)) {
                return false;
            }
        }
    }
    return true;
}

// The block of M times v.
vKVector3<double> BlockTimes(const vKMatrix4& M, const vKVector3<double>& v) {
    return vKVector3<double>(M(0, 0) * v.x + M(0, 1) * v.y + M(0, 2) * v.z,
                             M(1, 0) * v.x + M(1, 1) * v.y + M(1, 2) * v.z,
                             M(2, 0) * v.x + M(2, 1) * v.y + M(2, 2) * v.z);
}

}  // namespace

vKXform::vKXform() : vKXform(IDENTITY) {}

vKXform::vKXform(const vKMatrix3& R, const vKVector3<double>& t, double s)
    : m_matrix(), m_scaling(s), m_reflection(false) {
    SetRotation(R);
    SetTranslation(t);
}

// The scale is read from M(3, 3) while the block is kept as given: with M(3, 3) = 2, points are
// doubled before the block is applied.
vKXform::vKXform(vKMatrix4 M) : m_matrix(M), m_scaling(M(3, 3)), m_reflection(false) {}

// The scale is read from the finished m_matrix, so m_matrix has to be declared before m_scaling in
// the class.
vKXform::vKXform(const vKPoint3<double>& o, const vKUnitVector3<double>& x,
                 const vKUnitVector3<double>& y)
    : m_matrix(o, x, y), m_scaling(m_matrix(3, 3)), m_reflection(false) {}

void vKXform::SetIdentity() {
    *this = IDENTITY;
}

double vKXform::GetScaling() const {
    return m_scaling;
}

// Changes the separate factor only; the block and m_matrix(3, 3) keep their values.
void vKXform::SetScaling(double s) {
    m_scaling = s;
}

bool vKXform::IsReflection() const {
    return m_reflection;
}

void vKXform::SetReflection(bool reflection) {
    m_reflection = reflection;
}

vKVector3<double> vKXform::GetTranslation() const {
    return vKVector3<double>(m_matrix(0, 3), m_matrix(1, 3), m_matrix(2, 3));
}

void vKXform::SetTranslation(const vKVector3<double>& t) {
    m_matrix(0, 3) = t.x;
    m_matrix(1, 3) = t.y;
    m_matrix(2, 3) = t.z;
}

vKMatrix3 vKXform::GetRotation() const {
    return vKMatrix3(m_matrix(0, 0), m_matrix(0, 1), m_matrix(0, 2), m_matrix(1, 0), m_matrix(1, 1),
                     m_matrix(1, 2), m_matrix(2, 0), m_matrix(2, 1), m_matrix(2, 2));
}

void vKXform::SetRotation(const vKMatrix3& R) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m_matrix(r, c) = R(r, c);
        }
    }
}

void vKXform::GetXAxis(vKVector3<double>& axis) const {
    GetRotation().GetXAxis(axis);
}
void vKXform::GetYAxis(vKVector3<double>& axis) const {
    GetRotation().GetYAxis(axis);
}
void vKXform::GetZAxis(vKVector3<double>& axis) const {
    GetRotation().GetZAxis(axis);
}
void vKXform::GetInvXAxis(vKVector3<double>& axis) const {
    GetRotation().GetInvXAxis(axis);
}
void vKXform::GetInvYAxis(vKVector3<double>& axis) const {
    GetRotation().GetInvYAxis(axis);
}
void vKXform::GetInvZAxis(vKVector3<double>& axis) const {
    GetRotation().GetInvZAxis(axis);
}

void vKXform::GetMatrix(vKMatrix4& M) const {
    M = m_matrix;
    // The scale goes into the block but not into the last column, because s acts before the
    // rotation and t is added afterwards.
    if (m_scaling != 1.0) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                M(r, c) *= m_scaling;
            }
        }
    }
}

void vKXform::GetMatrix(double* out, bool rowMajor) const {
    vKMatrix4 M;
    GetMatrix(M);
    // M is a local copy, so transposing it for column-major output leaves the transform untouched.
    if (!rowMajor) {
        M.Transpose();
    }
    M.GetData(out);
}

void vKXform::GetMatrix(float* out, bool rowMajor) const {
    vKMatrix4 M;
    GetMatrix(M);
    if (!rowMajor) {
        M.Transpose();
    }
    M.GetData(out);
}

bool vKXform::IsIdentity() const {
    return m_matrix.IsIdentity() && std::fabs(m_scaling - 1.0) <= kTolerance;
}

// True for any block that is not the identity, a mirroring one included.
bool vKXform::IsRotate() const {
    return !GetRotation().IsIdentity();
}

bool vKXform::IsWellFormed() const {
    // Rejects zero, negative and NaN scales; Inverse divides by this value.
    if (!(m_scaling > kTolerance)) {
        return false;
    }
    const vKMatrix3 R = GetRotation();
    const vKVector3<double> c0 = R.GetColumn(0), c1 = R.GetColumn(1), c2 = R.GetColumn(2);
    // Written as "not within", so that NaN elements fail every test.
    const auto within = [](double value, double target) {
        return std::fabs(value - target) <= kTolerance;
    };
    if (!within(c0.Length(), 1.0) || !within(c1.Length(), 1.0) || !within(c2.Length(), 1.0)) {
        return false;
    }
    if (!within(c0.Dot(c1), 0.0) || !within(c1.Dot(c2), 0.0) || !within(c0.Dot(c2), 0.0)) {
        return false;
    }
    // Only the length of the cross product is tested, not its side relative to c2, so a mirrored
    // block also counts as well formed.
    return within(c0.Cross(c1).Length(), 1.0);
}

bool vKXform::operator==(const vKXform& other) const {
    return m_matrix == other.m_matrix &&
           std::fabs(m_scaling - other.m_scaling) <= kSingleTolerance &&
           m_reflection == other.m_reflection;
}

bool vKXform::operator!=(const vKXform& other) const {
    return !(*this == other);
}

vKXform vKXform::TranslateXform(const vKVector3<double>& v) {
    vKXform x;
    x.SetTranslation(v);
    return x;
}

vKXform vKXform::ScaleXform(double s) {
    vKXform x;
    x.m_scaling = s;
    return x;
}

vKXform vKXform::RotateXform(const vKMatrix3& R) {
    vKXform x;
    x.SetRotation(R);
    return x;
}

// Builds the axis-angle matrix c I + (1 - c) a a^T + s [a]x. The axis must already have unit
// length, since it is not normalised here. A quarter turn about (0, 0, 1) has c = 0, s = 1 and r =
// 1, which sends (1, 0, 0) to (0, 1, 0).
vKXform vKXform::RotateAboutAxis(double angle, const vKVector3<double>& axis) {
    vKXform result;
    if (std::fabs(angle) < kTolerance) {
        return result;
    }
    const double x = axis.x, y = axis.y, z = axis.z;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double r = 1.0 - c;
    result.SetRotation(vKMatrix3(r * x * x + c, r * x * y - s * z, r * x * z + s * y,  //
                                 r * x * y + s * z, r * y * y + c, r * y * z - s * x,  //
                                 r * x * z - s * y, r * y * z + s * x, r * z * z + c));
    return result;
}

vKXform vKXform::RotateVector(const vKVector3<double>& from, const vKVector3<double>& to) {
    const vKVector3<double> cross = from.Cross(to);
    const double dot = from.Dot(to);
    const double crossLength = cross.Length();
    // atan2 needs only the ratio of |from x to| to the dot product, so the lengths cancel in the
    // angle. For unit vectors the cut-off is a sine of about 1e-7, below which the cross product
    // is too short to give a reliable axis.
    if (crossLength >= kSingleTolerance) {
        return RotateAboutAxis(std::atan2(crossLength, dot), cross.Normalized());
    }
    if (dot > 0.0) {
        return vKXform();
    }
    // Opposite directions: a half turn about an axis perpendicular to from, built from its two
    // larger components.
    const double ax = std::fabs(from.x), ay = std::fabs(from.y), az = std::fabs(from.z);
    vKVector3<double> axis;
    // Leaves out a small component so that the axis cannot vanish for a nonzero from. For from =
    // (0, 0, 1) the second branch gives (1, 0, 0), and a half turn about it yields (0, 0, -1).
    if (ay > ax && ax < az) {
        axis = vKVector3<double>(0.0, from.z, -from.y);
    } else if (ay < az) {
        axis = vKVector3<double>(from.z, 0.0, -from.x);
    } else {
        axis = vKVector3<double>(from.y, -from.x, 0.0);
    }
    if (axis.Normalize() == 0.0) {
        // A zero from has no perpendicular, and a half turn about the zero axis would be the
        // point reflection -I: there is nothing to turn.
        return vKXform();
    }
    return RotateAboutAxis(kPi, axis);
}

vKXform vKXform::PointVectorXform(const vKPoint3<double>& p, const vKVector3<double>& v,
                                  const vKPoint3<double>& q, const vKVector3<double>& w) {
    // The rightmost factor acts first: p moves to the origin, v is turned onto w there, then the
    // origin moves to q. Hence p lands exactly on q whatever the rotation is.
    return TranslateXform(q - ORIGIN) * RotateVector(v, w) * TranslateXform(ORIGIN - p);
}

vKXform vKXform::XReflection() {
    // The block is diag(-1, 1, 1), which reads the same by rows or by columns.
    vKXform x = RotateXform(vKMatrix3(-AXIS_X, AXIS_Y, AXIS_Z, true));
    x.m_reflection = true;
    return x;
}

vKXform vKXform::YReflection() {
    vKXform x = RotateXform(vKMatrix3(AXIS_X, -AXIS_Y, AXIS_Z, true));
    x.m_reflection = true;
    return x;
}

vKXform vKXform::ZReflection() {
    vKXform x = RotateXform(vKMatrix3(AXIS_X, AXIS_Y, -AXIS_Z, true));
    x.m_reflection = true;
    return x;
}

// Uses the block I - 2 n n^T and the translation 2 (n . q) n; the sign of n does not matter. With
// n = (0, 0, 1) and q = (0, 0, 3) the translation is (0, 0, 6), so z = 1 goes to -1 + 6 = 5, as
// far above the plane as it was below.
vKXform vKXform::PlaneReflection(const vKPoint3<double>& q, const vKUnitVector3<double>& n) {
    vKXform x;
    x.SetRotation(vKMatrix3(1 - 2 * n.x * n.x, -2 * n.x * n.y, -2 * n.x * n.z,  //
                            -2 * n.y * n.x, 1 - 2 * n.y * n.y, -2 * n.y * n.z,  //
                            -2 * n.z * n.x, -2 * n.z * n.y, 1 - 2 * n.z * n.z));
    x.SetTranslation(n * (2.0 * n.Dot(vKVector3<double>(q))));
    x.m_reflection = true;
    return x;
}

// Makes this transform apply B first and then its former self. B is taken by value so that x *= x
// still reads the old parts after m_scaling has been overwritten.
vKXform& vKXform::operator*=(vKXform B) {
    const vKMatrix3 R1 = GetRotation();
    const vKMatrix3 R2 = B.GetRotation();
    const vKVector3<double> t1 = GetTranslation();
    const vKVector3<double> t2 = B.GetTranslation();
    const double s1 = m_scaling;
    m_scaling = s1 * B.m_scaling;
    if (R1.IsIdentity()) {
        SetRotation(R2);
        // B's translation passes through this transform's scale too: with s1 = 2, t1 = (1, 0, 0)
        // and t2 = (3, 0, 0) the sum is (7, 0, 0).
        SetTranslation(t2 * s1 + t1);
    } else {
        if (!R2.IsIdentity()) {
            SetRotation(R1 * R2);
        }
        SetTranslation(R1 * (t2 * s1) + t1);
    }
    return *this;
}

vKXform vKXform::operator*(const vKXform& B) const {
    return vKXform(*this) *= B;
}

// The transpose stands in for the inverse of the block, which holds only while its columns are
// orthonormal; MakeRotationWellFormed restores that. With s = 2, t = (4, 0, 0) and no rotation,
// the result has scale 0.5 and translation (-2, 0, 0), which takes 6 back to 1.
void vKXform::Inverse() {
    vKMatrix3 R = GetRotation();
    vKVector3<double> t = GetTranslation();
    const bool rotated = !R.IsIdentity();
    const bool translated = !BelowSingleTolerance(t);
    const bool scaled = m_scaling != 1.0;
    if (!rotated && !translated && !scaled) {
        return;
    }
    const double u = scaled ? 1.0 / m_scaling : 1.0;
    if (rotated) {
        R.Transpose();
        SetRotation(R);
    }
    if (translated) {
        // p = R (s q) + t inverts to q = R^T (p / s) - R^T t / s.
        t = -t;
        if (rotated) {
            // R was transposed in place above, so this is already the inverse rotation; the
            // translation step has to follow it.
            t = R * t;
        }
        if (scaled) {
            t *= u;
        }
        SetTranslation(t);
    }
    m_scaling = u;
}

vKXform vKXform::GetInversed() const {
    vKXform copy(*this);
    copy.Inverse();
    return copy;
}

// Gram-Schmidt on the columns: the first keeps its direction, the second loses its part along the
// first, and the third is their cross product. Columns (2, 0, 0) and (1, 1, 0) become (1, 0, 0)
// and (0, 1, 0). The first two must be nonzero and not parallel, otherwise a zero column results.
// Scale and translation stay as they are.
void vKXform::MakeRotationWellFormed() {
    const vKMatrix3 R = GetRotation();
    const vKVector3<double> c0 = R.GetColumn(0), c1 = R.GetColumn(1), c2 = R.GetColumn(2);
    const vKUnitVector3<double> x(c0);
    const vKUnitVector3<double> y(c1 - x * c1.Dot(x));
    vKVector3<double> z = x.Cross(y);
    // Keeps the third axis on the side of the old one, so a mirrored block stays mirrored.
    if (z.Dot(c2) < 0.0) {
        z = -z;
    }
    SetRotation(vKMatrix3(x, y, z, true));
}

vKPoint3<double> vKXform::operator*(const vKPoint3<double>& p) const {
    vKVector3<double> result(p);
    if (m_scaling != 1.0) {
        result *= m_scaling;
    }
    // A block within 1e-8 of the identity is skipped, so such points keep their scaled coordinates
    // without rounding from the product.
    if (!BlockIsIdentity(m_matrix)) {
        result = BlockTimes(m_matrix, result);
    }
    const vKVector3<double> t = GetTranslation();
    if (!BelowSingleTolerance(t)) {
        result += t;
    }
    return vKPoint3<double>(result);
}

// Vectors take the scale and the block but no translation, since a difference of two points does
// not depend on t. One with all components below the tolerance comes back unchanged, not even
// scaled.
vKVector3<double> vKXform::operator*(const vKVector3<double>& v) const {
    if (BelowSingleTolerance(v)) {
        return v;
    }
    vKVector3<double> result(v);
    if (m_scaling != 1.0) {
        result *= m_scaling;
    }
    if (!BlockIsIdentity(m_matrix)) {
        result = BlockTimes(m_matrix, result);
    }
    return result;
}
