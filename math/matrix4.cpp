// vKMatrix4: construction, access, linear algebra and operators.
#include "math/matrix4.h"

#include <cmath>
#include <utility>

using vk::math::kSingleTolerance;
using vk::math::kTolerance;

// Both constants go through the constexpr constructor, so they hold their values before any
// dynamic initialiser runs; a global matrix in another source file can therefore be built from
// them.
const vKMatrix4 vKMatrix4::IDENTITY(Elements{}, 1, 1, 1, 1);
const vKMatrix4 vKMatrix4::ZERO(Elements{}, 0, 0, 0, 0);

namespace {

// The minors of a matrix that both the determinant and the adjugate are built from: the 2x2
// determinants of rows 0-1 (upper) and rows 2-3 (lower) on the column pair (i, j).
struct Minors {
    double upper[4][4];
    double lower[4][4];

    // Both tables are antisymmetric with a zero diagonal, and the methods below read them with i <
    // j alone.
    explicit Minors(const vKMatrix4& m) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                upper[i][j] = m(0, i) * m(1, j) - m(0, j) * m(1, i);
                lower[i][j] = m(2, i) * m(3, j) - m(2, j) * m(3, i);
            }
        }
    }

    // The product for the pair (i, j) carries the sign (-1)^(i + j + 1). For diag(2, 3, 4, 5) just
    // the first product is non-zero: upper[0][1] = 6 times lower[2][3] = 20 gives 120.
    double Determinant() const {
        return upper[0][1] * lower[2][3] - upper[0][2] * lower[1][3] + upper[0][3] * lower[1][2] +
               upper[1][2] * lower[0][3] - upper[1][3] * lower[0][2] + upper[2][3] * lower[0][1];
    }

    // The cofactor of element (r, c): the 3x3 minor expanded along its one row that is not in
    // the pair of the 2x2 minors it uses.
    double Cofactor(const vKMatrix4& m, int r, int c) const {
        // The three columns other than c, in ascending order. The order matters, because swapping
        // two of them would flip the sign of the minor.
        int cols[3];
        for (int k = 0, n = 0; k < 4; ++k) {
            if (k != c) {
                cols[n++] = k;
            }
        }
        const int a = cols[0], b = cols[1], d = cols[2];
        double minor = 0.0;
        if (r < 2) {
            // The other row of the upper pair: 0 gives 1 and 1 gives 0. In the lower pair 5 - r
            // likewise turns 2 into 3 and 3 into 2. That row is the first or the last of the 3x3
            // minor, so its expansion has the signs +, -, + in both branches.
            const int row = 1 - r;
            minor = m(row, a) * lower[b][d] - m(row, b) * lower[a][d] + m(row, d) * lower[a][b];
        } else {
            const int row = 5 - r;
            minor = m(row, a) * upper[b][d] - m(row, b) * upper[a][d] + m(row, d) * upper[a][b];
        }
        // The checkerboard sign of the cofactor: (2, 1) has an odd sum and is negated.
        return (r + c) % 2 == 0 ? minor : -minor;
    }
};

}  // namespace

vKMatrix4::vKMatrix4() : vKMatrix4(true) {}

vKMatrix4::vKMatrix4(bool identity) : m_data{} {
    if (identity) {
        m_data[0] = m_data[5] = m_data[10] = m_data[15] = 1.0;
    }
}

vKMatrix4::vKMatrix4(double a, double b, double c, double d) : m_data{} {
    SetDiagonal(a, b, c, d);
}

vKMatrix4::vKMatrix4(double m00, double m01, double m02, double m03, double m10, double m11,
                     double m12, double m13, double m20, double m21, double m22, double m23,
                     double m30, double m31, double m32, double m33)
    : m_data{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33} {}

vKMatrix4::vKMatrix4(const double* p, bool rowMajor) : m_data{} {
    SetData(p, rowMajor);
}

vKMatrix4::vKMatrix4(const vKPoint3<double>& o, const vKUnitVector3<double>& x,
                     const vKUnitVector3<double>& y)
    : m_data{} {
    // The wrapping unit vector brings x cross y back to length 1 when x and y are not
    // perpendicular. The two inputs are not made orthogonal, so the frame is a rigid one just when
    // they already are.
    const vKUnitVector3<double> z(x.Cross(y));
    const vKVector3<double> columns[4] = {x, y, z, vKVector3<double>(o)};
    for (int c = 0; c < 4; ++c) {
        m_data[c] = columns[c].x;
        m_data[4 + c] = columns[c].y;
        m_data[8 + c] = columns[c].z;
    }
    // The loop fills rows 0 to 2, and the rest of the last row keeps the zeros from the
    // initialiser.
    m_data[15] = 1.0;
}

void vKMatrix4::SetData(const double* p, bool rowMajor) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // In column-major input, element (0, 3) comes from p[12]. With rowMajor false, p must
            // not point into this matrix, since (1, 0) would read p[1] after it was overwritten;
            // Transpose does that job in place.
            m_data[4 * r + c] = rowMajor ? p[4 * r + c] : p[4 * c + r];
        }
    }
}

void vKMatrix4::SetIdentity() {
    *this = IDENTITY;
}

void vKMatrix4::SetZero() {
    *this = ZERO;
}

void vKMatrix4::SetDiagonal(double a, double b, double c, double d) {
    // Clears the off-diagonal elements, which the four assignments below do not touch.
    SetZero();
    m_data[0] = a;
    m_data[5] = b;
    m_data[10] = c;
    m_data[15] = d;
}

void vKMatrix4::SetTranslation(const double* t) {
    m_data[3] = t[0];
    m_data[7] = t[1];
    m_data[11] = t[2];
}

// Sets the scale rather than multiplying by it, so repeating the call with the same s changes
// nothing beyond rounding. A negative s falls under the first test too. Column 3, the translation,
// keeps its values.
void vKMatrix4::SetScaling(double s) {
    if (s < 1e-6) {
        return;
    }
    for (int r = 0; r < 3; ++r) {
        double* row = m_data + 4 * r;
        const double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (length > 0.0) {
            // Row (0, 3, 4) has length 5; with s = 10 the factor is 2 and the row becomes (0, 6,
            // 8).
            const double factor = s / length;
            row[0] *= factor;
            row[1] *= factor;
            row[2] *= factor;
        }
    }
}

double* vKMatrix4::operator[](int r) {
    return m_data + 4 * r;
}
const double* vKMatrix4::operator[](int r) const {
    return m_data + 4 * r;
}
double& vKMatrix4::operator()(int r, int c) {
    return m_data[4 * r + c];
}
double vKMatrix4::operator()(int r, int c) const {
    return m_data[4 * r + c];
}
// The pointer leads into this object: writing through it changes the matrix, and it is valid as
// long as the matrix lives.
vKMatrix4::operator double*() {
    return m_data;
}
vKMatrix4::operator const double*() const {
    return m_data;
}

void vKMatrix4::GetData(double* out) const {
    for (int i = 0; i < 16; ++i) {
        out[i] = m_data[i];
    }
}

void vKMatrix4::GetData(float* out) const {
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<float>(m_data[i]);
    }
}

vKMatrix4& vKMatrix4::Transpose() {
    for (int r = 0; r < 4; ++r) {
        // Starting at r + 1 swaps each off-diagonal pair once; starting at 0 would swap it twice
        // and restore the original.
        for (int c = r + 1; c < 4; ++c) {
            std::swap(m_data[4 * r + c], m_data[4 * c + r]);
        }
    }
    return *this;
}

vKMatrix4& vKMatrix4::TransMulti(const vKMatrix4& m) {
    // Transposes a copy and assigns at the end, so m may be this same matrix: a.TransMulti(a)
    // gives a^T * a.
    vKMatrix4 transposed(*this);
    transposed.Transpose();
    *this = transposed * m;
    return *this;
}

vKMatrix4& vKMatrix4::MultiTrans(const vKMatrix4& m) {
    vKMatrix4 transposed(m);
    transposed.Transpose();
    *this *= transposed;
    return *this;
}

double vKMatrix4::Det() const {
    return Minors(*this).Determinant();
}

vKMatrix4& vKMatrix4::Adjoint() {
    const Minors minors(*this);
    // Cofactor still reads this matrix, so the result is collected separately and assigned after
    // the last element.
    vKMatrix4 adjugate(false);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The swapped indices do the transposing: the cofactor of (r, c) lands in (c, r).
            adjugate.m_data[4 * c + r] = minors.Cofactor(*this, r, c);
        }
    }
    *this = adjugate;
    return *this;
}

bool vKMatrix4::Inverse() {
    // Not (|det| > tolerance), so that a NaN determinant also counts as singular.
    const double det = Det();
    // The limit is absolute, so scale counts: diag(0.01, 0.01, 0.01, 0.01) has determinant 1e-8
    // and is refused, while diag(0.01, 0.01, 0.01, 1) with 1e-6 is inverted.
    if (!(std::fabs(det) > kSingleTolerance)) {
        return false;
    }
    const double inverse = 1.0 / det;
    // The determinant has to be taken before this call, which overwrites the elements. For diag(2,
    // 3, 4, 5) the adjugate is diag(60, 40, 30, 24), and dividing by 120 gives the reciprocals of
    // the diagonal.
    Adjoint();
    *this *= inverse;
    return true;
}

vKMatrix4 vKMatrix4::GetInversed() const {
    vKMatrix4 copy(*this);
    copy.Inverse();
    return copy;
}

bool vKMatrix4::IsZero() const {
    for (double element : m_data) {
        if (!(std::fabs(element) <= kTolerance)) {
            return false;
        }
    }
    return true;
}

bool vKMatrix4::IsIdentity() const {
    return *this == IDENTITY;
}

bool vKMatrix4::operator==(const vKMatrix4& m) const {
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= so that a NaN element makes the matrices unequal, even a matrix
        // and itself. Equality within a tolerance is not transitive, so it does not suit keys or
        // sorting.
        if (!(std::fabs(m_data[i] - m.m_data[i]) <= kTolerance)) {
            return false;
        }
    }
    return true;
}

bool vKMatrix4::operator!=(const vKMatrix4& m) const {
    return !(*this == m);
}

vKMatrix4& vKMatrix4::operator+=(const vKMatrix4& m) {
    for (int i = 0; i < 16; ++i) {
        m_data[i] += m.m_data[i];
    }
    return *this;
}

vKMatrix4& vKMatrix4::operator-=(const vKMatrix4& m) {
    for (int i = 0; i < 16; ++i) {
        m_data[i] -= m.m_data[i];
    }
    return *this;
}

vKMatrix4 vKMatrix4::operator+(const vKMatrix4& m) const {
    return vKMatrix4(*this) += m;
}

vKMatrix4 vKMatrix4::operator-(const vKMatrix4& m) const {
    return vKMatrix4(*this) -= m;
}

vKMatrix4& vKMatrix4::operator*=(const vKMatrix4& m) {
    // Into a separate product, so that a *= a reads the old elements throughout.
    double product[16];
    for (int r = 0; r < 4; ++r) {
        const double* row = m_data + 4 * r;
        for (int c = 0; c < 4; ++c) {
            product[4 * r + c] = row[0] * m.m_data[c] + row[1] * m.m_data[4 + c] +
                                 row[2] * m.m_data[8 + c] + row[3] * m.m_data[12 + c];
        }
    }
    for (int i = 0; i < 16; ++i) {
        m_data[i] = product[i];
    }
    return *this;
}

vKMatrix4 vKMatrix4::operator*(const vKMatrix4& m) const {
    return vKMatrix4(*this) *= m;
}

// The factor is passed by value, so m *= m(0, 0) scales by the old element throughout.
vKMatrix4& vKMatrix4::operator*=(double s) {
    for (double& element : m_data) {
        element *= s;
    }
    return *this;
}

vKMatrix4& vKMatrix4::operator/=(double s) {
    // One division and sixteen multiplications; the last bit can differ from dividing element by
    // element.
    return *this *= 1.0 / s;
}

vKMatrix4 vKMatrix4::operator/(double s) const {
    return vKMatrix4(*this) /= s;
}

vKMatrix4 vKMatrix4::operator-() const {
    vKMatrix4 negated(*this);
    for (double& element : negated.m_data) {
        element = -element;
    }
    return negated;
}

vKMatrix4& vKMatrix4::operator^=(int n) {
    if (n == 0) {
        SetIdentity();
    } else if (n > 1) {
        // The factor has to be a copy, as the product overwrites this matrix. With n = 3 the loop
        // runs twice and gives base * base * base; n = 1 and negative n reach neither branch.
        const vKMatrix4 base(*this);
        for (int i = 1; i < n; ++i) {
            *this *= base;
        }
    }
    return *this;
}

vKMatrix4 vKMatrix4::operator^(int n) const {
    return vKMatrix4(*this) ^= n;
}

vKMatrix4 operator*(double s, const vKMatrix4& m) {
    return vKMatrix4(m) *= s;
}

vKMatrix4 operator*(const vKMatrix4& m, double s) {
    return s * m;
}

vKPoint4<double> operator*(const vKMatrix4& m, const vKPoint4<double>& p) {
    double out[4];
    for (int i = 0; i < 4; ++i) {
        out[i] = m(i, 0) * p.x + m(i, 1) * p.y + m(i, 2) * p.z + m(i, 3) * p.w;
    }
    return vKPoint4<double>(out[0], out[1], out[2], out[3]);
}

vKPoint4<double> operator*(const vKPoint4<double>& p, const vKMatrix4& m) {
    double out[4];
    for (int j = 0; j < 4; ++j) {
        // Runs down column j where the column form runs along row i, so p * m equals m^T * p.
        out[j] = p.x * m(0, j) + p.y * m(1, j) + p.z * m(2, j) + p.w * m(3, j);
    }
    return vKPoint4<double>(out[0], out[1], out[2], out[3]);
}

namespace {

// The Euclidean point of a homogeneous one; w = 0 exactly leaves x, y, z undivided (a NaN w
// divides, like any other non-zero value).
vKPoint3<double> Projected(const vKPoint4<double>& h) {
    if (h.w == 0.0) {
        return vKPoint3<double>(h.x, h.y, h.z);
    }
    // For example (2, 4, 6, 2) becomes (1, 2, 3).
    const double inverse = 1.0 / h.w;
    return vKPoint3<double>(h.x * inverse, h.y * inverse, h.z * inverse);
}

}  // namespace

vKPoint3<double> operator*(const vKMatrix4& m, const vKPoint3<double>& p) {
    // With an affine matrix w' comes out as 1 and the division changes nothing; it takes effect
    // with a perspective matrix.
    return Projected(m * vKPoint4<double>(p));
}

vKPoint3<double> operator*(const vKPoint3<double>& p, const vKMatrix4& m) {
    return Projected(vKPoint4<double>(p) * m);
}

// The argument type selects the behaviour: a point passed as a vKVector3 would lose the
// translation and the division by w'.
vKVector3<double> operator*(const vKMatrix4& m, const vKVector3<double>& v) {
    return vKVector3<double>(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                             m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                             m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}
