// vKMatrix3: construction, access, linear algebra, rotations and operators.
#include "math/matrix3.h"

#include <cmath>
#include <utility>

using vk::math::kPi;
using vk::math::kSingleTolerance;
using vk::math::kTolerance;

// Builds, combines and inverts 3x3 matrices of doubles, and converts between rotation matrices and
// axis-angle pairs. The compound assignments carry the arithmetic: the binary operators that yield
// a matrix copy one operand and apply the matching assignment to the copy, so a change to one form
// reaches the other. Inverse chains Det, Adjoint and a scaling, while GetRotationAxisAngle depends
// on the sign layout that s_GetRotationMatrix writes. The two constants serve resets and
// comparisons; their constexpr constructor makes them ready before dynamic initialisation of other
// objects begins.
const vKMatrix3 vKMatrix3::IDENTITY(Elements{}, 1, 0, 0, 0, 1, 0, 0, 0, 1);
const vKMatrix3 vKMatrix3::ZERO(Elements{}, 0, 0, 0, 0, 0, 0, 0, 0, 0);

vKMatrix3::vKMatrix3() : vKMatrix3(true) {}

vKMatrix3::vKMatrix3(bool identity) : m_data{} {
    if (identity) {
        m_data[0] = m_data[4] = m_data[8] = 1.0;
    }
}

vKMatrix3::vKMatrix3(double m00, double m01, double m02, double m10, double m11, double m12,
                     double m20, double m21, double m22)
    : m_data{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}

vKMatrix3::vKMatrix3(const double* p, bool rowMajor) : m_data{} {
    SetData(p, rowMajor);
}

vKMatrix3::vKMatrix3(const vKVector3<double>& a, const vKVector3<double>& b,
                     const vKVector3<double>& c, bool asColumns)
    : m_data{} {
    if (asColumns) {
        SetColumn(0, a);
        SetColumn(1, b);
        SetColumn(2, c);
    } else {
        SetRow(0, a);
        SetRow(1, b);
        SetRow(2, c);
    }
}

// v must point to at least three vectors; neither the pointer nor the count is checked.
vKMatrix3::vKMatrix3(const vKVector3<double>* v, bool asColumns)
    : vKMatrix3(v[0], v[1], v[2], asColumns) {}

vKMatrix3::vKMatrix3(double a, double b, double c) : m_data{} {
    SetDiagonal(a, b, c);
}

vKMatrix3::vKMatrix3(double angle) : m_data{} {
    SetFromAngle(angle);
    // SetFromAngle leaves the third row and column alone, so they rely on the zeros from m_data{}
    // and on this 1; without it the matrix would be singular.
    m_data[8] = 1.0;
}

void vKMatrix3::SetData(const double* p, bool rowMajor) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Element (0, 1) comes from p[1] in row-major order and from p[3] in column-major
            // order. With rowMajor false, p must not point at this matrix's own elements: (0, 1)
            // would be overwritten before (1, 0) reads it.
            m_data[3 * r + c] = rowMajor ? p[3 * r + c] : p[3 * c + r];
        }
    }
}

void vKMatrix3::SetDiagonal(double a, double b, double c) {
    SetZero();
    m_data[0] = a;
    m_data[4] = b;
    m_data[8] = c;
}

// Turns column vectors by +angle: at pi/2, M * (1, 0, 0) is (0, 1, 0). This is the transpose of
// what s_GetRotationMatrix gives for the z axis, so the two must not be mixed without transposing.
void vKMatrix3::SetFromAngle(double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    m_data[0] = c;
    m_data[1] = -s;
    m_data[3] = s;
    m_data[4] = c;
}

void vKMatrix3::SetIdentity() {
    *this = IDENTITY;
}

void vKMatrix3::SetZero() {
    *this = ZERO;
}

void vKMatrix3::Set(const double m[3][3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m_data[3 * r + c] = m[r][c];
        }
    }
}

void vKMatrix3::Get(double m[3][3]) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = m_data[3 * r + c];
        }
    }
}

// Returns a pointer into the matrix, so m[r][c] works by plain pointer indexing and the pointer is
// valid only as long as the matrix lives.
double* vKMatrix3::operator[](int r) {
    return m_data + 3 * r;
}
const double* vKMatrix3::operator[](int r) const {
    return m_data + 3 * r;
}
double& vKMatrix3::operator()(int r, int c) {
    return m_data[3 * r + c];
}
double vKMatrix3::operator()(int r, int c) const {
    return m_data[3 * r + c];
}
vKMatrix3::operator double*() {
    return m_data;
}
vKMatrix3::operator const double*() const {
    return m_data;
}

void vKMatrix3::SetRow(int r, const vKVector3<double>& v) {
    m_data[3 * r] = v.x;
    m_data[3 * r + 1] = v.y;
    m_data[3 * r + 2] = v.z;
}

vKVector3<double> vKMatrix3::GetRow(int r) const {
    return vKVector3<double>(m_data[3 * r], m_data[3 * r + 1], m_data[3 * r + 2]);
}

// A column's elements lie three doubles apart in the row-major storage, hence the offsets 0, 3 and
// 6.
void vKMatrix3::SetColumn(int c, const vKVector3<double>& v) {
    m_data[c] = v.x;
    m_data[3 + c] = v.y;
    m_data[6 + c] = v.z;
}

vKVector3<double> vKMatrix3::GetColumn(int c) const {
    return vKVector3<double>(m_data[c], m_data[3 + c], m_data[6 + c]);
}

// Row 0 is the image of (1, 0, 0) under v * M, which is why the axes are read from rows.
void vKMatrix3::GetXAxis(vKVector3<double>& axis) const {
    axis = GetRow(0);
}
void vKMatrix3::GetYAxis(vKVector3<double>& axis) const {
    axis = GetRow(1);
}
void vKMatrix3::GetZAxis(vKVector3<double>& axis) const {
    axis = GetRow(2);
}
void vKMatrix3::GetInvXAxis(vKVector3<double>& axis) const {
    axis = GetColumn(0);
}
void vKMatrix3::GetInvYAxis(vKVector3<double>& axis) const {
    axis = GetColumn(1);
}
void vKMatrix3::GetInvZAxis(vKVector3<double>& axis) const {
    axis = GetColumn(2);
}

vKMatrix3& vKMatrix3::Transpose() {
    std::swap(m_data[1], m_data[3]);
    std::swap(m_data[2], m_data[6]);
    std::swap(m_data[5], m_data[7]);
    return *this;
}

// The product is complete before it is assigned, so m may be this same matrix: a.TransMulti(a)
// gives a^T * a.
vKMatrix3& vKMatrix3::TransMulti(const vKMatrix3& m) {
    vKMatrix3 transposed(*this);
    transposed.Transpose();
    *this = transposed * m;
    return *this;
}

vKMatrix3& vKMatrix3::MultiTrans(const vKMatrix3& m) {
    vKMatrix3 transposed(m);
    transposed.Transpose();
    *this *= transposed;
    return *this;
}

double vKMatrix3::Det() const {
    const double* m = m_data;
    // The minus sign of the middle cofactor is folded into its swapped difference, so the three
    // terms are simply added. For diag(2, 3, 4) only the first term remains: 2 * 12 = 24.
    return m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

vKMatrix3& vKMatrix3::Adjoint() {
    const double* m = m_data;
    // Built in full before the assignment, because m points at the elements being replaced. For
    // diag(2, 3, 4) the result is diag(12, 8, 6).
    const vKMatrix3 adjugate(
        m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
    *this = adjugate;
    return *this;
}

bool vKMatrix3::Inverse() {
    // Not (|det| > tolerance), so that a NaN determinant also counts as singular.
    const double det = Det();
    // The bound is absolute, not relative to the size of the elements: 0.001 times the identity
    // has determinant 1e-9 and is refused.
    if (!(std::fabs(det) > kSingleTolerance)) {
        return false;
    }
    // The determinant has to be taken before Adjoint overwrites the elements. For diag(2, 3, 4),
    // diag(12, 8, 6) / 24 gives diag(1/2, 1/3, 1/4).
    const double inverse = 1.0 / det;
    Adjoint();
    *this *= inverse;
    return true;
}

bool vKMatrix3::IsIdentity() const {
    return *this == IDENTITY;
}

vKMatrix3 vKMatrix3::s_GetRotationMatrix(double angle, const vKVector3<double>& axis) {
    if (std::fabs(axis.x) < kSingleTolerance && std::fabs(axis.y) < kSingleTolerance &&
        std::fabs(axis.z) < kSingleTolerance) {
        return IDENTITY;
    }
    vKVector3<double> u(axis);
    u.Normalize();
    const double x = u.x, y = u.y, z = u.z;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    // Rodrigues' formula with the sine terms signed for row vectors. About z at pi/2 the rows are
    // (0, 1, 0), (-1, 0, 0), (0, 0, 1), so (1, 0, 0) * M is (0, 1, 0).
    return vKMatrix3(t * x * x + c, t * x * y + z * s, t * x * z - y * s,  //
                     t * x * y - z * s, t * y * y + c, t * y * z + x * s,  //
                     t * x * z + y * s, t * y * z - x * s, t * z * z + c);
}

bool vKMatrix3::GetRotationAxisAngle(vKUnitVector3<double>& axis, double& angle) const {
    const double* m = m_data;
    // The trace of a rotation is 1 + 2 cos(angle), so this recovers the cosine.
    double a = (m[0] + m[4] + m[8] - 1.0) / 2.0;
    // Rounding can push the cosine just outside [-1, 1], where acos would give NaN. A NaN fails
    // both comparisons and passes through to the isnan test.
    a = a < -1.0 ? -1.0 : (a > 1.0 ? 1.0 : a);
    angle = std::acos(a);
    if (std::isnan(angle)) {
        // A matrix with NaN elements has no axis; not reported as found.
        axis = UNIT_X;
        return false;
    }
    // Near zero the sine and the off-diagonal differences both vanish, so the general formula
    // below would divide by almost nothing; the axis is arbitrary here.
    if (std::fabs(angle) < kTolerance) {
        axis = UNIT_X;
        angle = 0.0;
        return true;
    }
    if (std::fabs(angle - kPi) < kTolerance) {
        // At a half turn M + I = 2 u u^T: its longest row is a multiple of the axis.
        vKMatrix3 sum(*this);
        sum += IDENTITY;
        int longest = 0;
        double longestLength = sum.GetRow(0).Length();
        for (int r = 1; r < 3; ++r) {
            const double length = sum.GetRow(r).Length();
            if (length > longestLength) {
                longest = r;
                longestLength = length;
            }
        }
        if (longestLength < kTolerance) {
            axis = UNIT_X;
            return false;
        }
        axis = vKUnitVector3<double>(sum.GetRow(longest));
        return true;
    }
    const double scale = 2.0 * std::sin(angle);
    // Subtracting mirrored elements cancels the symmetric terms and leaves 2 sin(angle) times each
    // axis component. The sine is positive here, so a rotation built with -pi/2 about z comes back
    // as pi/2 about -z.
    vKVector3<double> direction((m[5] - m[7]) / scale, (m[6] - m[2]) / scale,
                                (m[1] - m[3]) / scale);
    direction.Normalize();
    axis.x = direction.x;
    axis.y = direction.y;
    axis.z = direction.z;
    return true;
}

bool vKMatrix3::operator==(const vKMatrix3& m) const {
    for (int i = 0; i < 9; ++i) {
        // Written as a negated <= so that a NaN difference counts as unequal; a matrix holding NaN
        // therefore differs even from itself. Closeness within a tolerance is not transitive, so
        // this does not suit hashing or ordering.
        if (!(std::fabs(m_data[i] - m.m_data[i]) <= kTolerance)) {
            return false;
        }
    }
    return true;
}

bool vKMatrix3::operator!=(const vKMatrix3& m) const {
    return !(*this == m);
}

vKMatrix3& vKMatrix3::operator+=(const vKMatrix3& m) {
    for (int i = 0; i < 9; ++i) {
        m_data[i] += m.m_data[i];
    }
    return *this;
}

vKMatrix3& vKMatrix3::operator-=(const vKMatrix3& m) {
    for (int i = 0; i < 9; ++i) {
        m_data[i] -= m.m_data[i];
    }
    return *this;
}

vKMatrix3 vKMatrix3::operator+(const vKMatrix3& m) const {
    return vKMatrix3(*this) += m;
}

vKMatrix3 vKMatrix3::operator-(const vKMatrix3& m) const {
    return vKMatrix3(*this) -= m;
}

vKMatrix3& vKMatrix3::operator*=(const vKMatrix3& m) {
    // Into a separate product, so that a *= a reads the old elements throughout.
    double product[9];
    for (int r = 0; r < 3; ++r) {
        const double* row = m_data + 3 * r;
        for (int c = 0; c < 3; ++c) {
            product[3 * r + c] =
                row[0] * m.m_data[c] + row[1] * m.m_data[3 + c] + row[2] * m.m_data[6 + c];
        }
    }
    for (int i = 0; i < 9; ++i) {
        m_data[i] = product[i];
    }
    return *this;
}

vKMatrix3 vKMatrix3::operator*(const vKMatrix3& m) const {
    return vKMatrix3(*this) *= m;
}

// s is passed by value, so scaling by one of the matrix's own elements uses its old value
// throughout.
vKMatrix3& vKMatrix3::operator*=(double s) {
    for (double& element : m_data) {
        element *= s;
    }
    return *this;
}

vKMatrix3& vKMatrix3::operator/=(double s) {
    // One division and nine products; results can differ in the last bit from dividing each
    // element. With s = 0 the factor is infinite, and zero elements become NaN.
    return *this *= 1.0 / s;
}

vKMatrix3 vKMatrix3::operator/(double s) const {
    return vKMatrix3(*this) /= s;
}

vKMatrix3 vKMatrix3::operator-() const {
    vKMatrix3 negated(*this);
    for (double& element : negated.m_data) {
        element = -element;
    }
    return negated;
}

vKMatrix3& vKMatrix3::operator^=(int n) {
    if (n == 0) {
        SetIdentity();
    } else if (n > 1) {
        // The copy keeps the original factor while *this accumulates n - 1 products: n = 3
        // multiplies twice. n = 1 and negative n skip both branches.
        const vKMatrix3 base(*this);
        for (int i = 1; i < n; ++i) {
            *this *= base;
        }
    }
    return *this;
}

vKMatrix3 vKMatrix3::operator^(int n) const {
    return vKMatrix3(*this) ^= n;
}

vKMatrix3 operator*(const vKMatrix3& m, double s) {
    return vKMatrix3(m) *= s;
}

vKMatrix3 operator*(double s, const vKMatrix3& m) {
    return vKMatrix3(m) *= s;
}

vKPoint3<double> operator*(const vKMatrix3& m, const vKPoint3<double>& p) {
    // Only the linear map is applied; a 3x3 matrix carries no translation, so the origin stays in
    // place.
    return vKPoint3<double>(m * vKVector3<double>(p));
}

vKVector3<double> operator*(const vKMatrix3& m, const vKVector3<double>& v) {
    return vKVector3<double>(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                             m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                             m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

vKPoint3<double> operator*(const vKPoint3<double>& p, const vKMatrix3& m) {
    return vKPoint3<double>(vKVector3<double>(p) * m);
}

// Equals M^T * v, so for an orthonormal matrix it undoes M * v. This is the product under which
// s_GetRotationMatrix turns by +angle.
vKVector3<double> operator*(const vKVector3<double>& v, const vKMatrix3& m) {
    return vKVector3<double>(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0),
                             v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
                             v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2));
}
