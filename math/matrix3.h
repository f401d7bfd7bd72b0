/* vKMatrix3: the 3x3 matrix of doubles.
 *
 * Row-major storage (element (r, c) is the (3r + c)-th double), acting on column vectors: M * v
 * takes the rows, v * M the columns. The axes of a matrix are its rows; the "inverse" axes its
 * columns. Element comparisons use 1e-8 (non-strict); Inverse calls a matrix singular when
 * |det| <= 1.0000000116860974e-7 (absolute). Row and column indices are not checked: callers
 * pass 0, 1 or 2. The singular value decomposition is in matrix3_svd.cpp. */
#ifndef VK_MATH_MATRIX3_H
#define VK_MATH_MATRIX3_H

#include "math/vectors.h"
#include "platform/export.h"

class VK_API vKMatrix3 {
public:
    static const vKMatrix3 IDENTITY;
    static const vKMatrix3 ZERO;

    // The identity.
    vKMatrix3();
    // true: the identity; false: all zeros.
    explicit vKMatrix3(bool identity);
    // The elements row by row.
    vKMatrix3(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
              double m21, double m22);
    // Nine doubles from p: row-major when rowMajor, else column-major (element (r, c) = p[3c + r]).
    vKMatrix3(const double* p, bool rowMajor);
    // a, b, c become columns 0, 1, 2 when asColumns, else rows 0, 1, 2.
    vKMatrix3(const vKVector3<double>& a, const vKVector3<double>& b, const vKVector3<double>& c,
              bool asColumns);
    // The same with v[0], v[1], v[2] as a, b, c.
    vKMatrix3(const vKVector3<double>* v, bool asColumns);
    // diag(a, b, c).
    vKMatrix3(double a, double b, double c);
    // The plane rotation by angle (radians) about z: rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1).
    explicit vKMatrix3(double angle);

    // See the constructor from a pointer.
    void SetData(const double* p, bool rowMajor);
    void SetDiagonal(double a, double b, double c);
    // Writes the 2x2 block of the plane rotation by angle; the other five elements stay.
    void SetFromAngle(double angle);
    void SetIdentity();
    void SetZero();
    // Nine doubles in or out, row-major.
    void Set(const double m[3][3]);
    void Get(double m[3][3]) const;

    // Pointer to the first element of row r.
    double* operator[](int r);
    const double* operator[](int r) const;
    // Element (r, c).
    double& operator()(int r, int c);
    double operator()(int r, int c) const;
    // Pointer to the first element.
    operator double*();
    operator const double*() const;

    void SetRow(int r, const vKVector3<double>& v);
    vKVector3<double> GetRow(int r) const;
    void SetColumn(int c, const vKVector3<double>& v);
    vKVector3<double> GetColumn(int c) const;
    // Rows 0, 1, 2.
    void GetXAxis(vKVector3<double>& axis) const;
    void GetYAxis(vKVector3<double>& axis) const;
    void GetZAxis(vKVector3<double>& axis) const;
    // Columns 0, 1, 2 (the rows of the inverse when the matrix is orthonormal).
    void GetInvXAxis(vKVector3<double>& axis) const;
    void GetInvYAxis(vKVector3<double>& axis) const;
    void GetInvZAxis(vKVector3<double>& axis) const;

    // this := this^T.
    vKMatrix3& Transpose();
    // this := this^T * m.
    vKMatrix3& TransMulti(const vKMatrix3& m);
    // this := this * m^T.
    vKMatrix3& MultiTrans(const vKMatrix3& m);
    // The determinant, expanded along row 0.
    double Det() const;
    // this := its adjugate (the transposed cofactor matrix).
    vKMatrix3& Adjoint();
    // this := its inverse and true; false, with the matrix unchanged, when
    // |det| <= 1.0000000116860974e-7.
    bool Inverse();
    // Every element within 1e-8 of IDENTITY.
    bool IsIdentity() const;

    // The rotation by angle about axis as it turns row vectors: applied as v * M it turns v by
    // +angle about the axis, as M * v by -angle. The axis is normalised; an axis whose components
    // are all below 1.0000000116860974e-7 in magnitude gives the identity.
    static vKMatrix3 s_GetRotationMatrix(double angle, const vKVector3<double>& axis);
    // The converse of s_GetRotationMatrix: the unit axis and the angle in [0, pi]. An angle below
    // 1e-8 gives UNIT_X and 0. At an angle of pi, false (axis UNIT_X) when M + I has no row of
    // length 1e-8 or more. A matrix with NaN elements gives false, UNIT_X and a NaN angle.
    bool GetRotationAxisAngle(vKUnitVector3<double>& axis, double& angle) const;

    // this = L * S * R with L and R orthogonal and S diagonal with non-negative entries, in the
    // order of the bidiagonal's diagonal (not sorted). When the iteration does not settle, S is
    // the zero matrix (a non-zero matrix with a zero S signals that failure).
    void SingularValueDecomposition(vKMatrix3& L, vKMatrix3& S, vKMatrix3& R) const;

    // Element-wise within 1e-8 (non-strict); != is the exact negation.
    bool operator==(const vKMatrix3& m) const;
    bool operator!=(const vKMatrix3& m) const;
    vKMatrix3& operator+=(const vKMatrix3& m);
    vKMatrix3& operator-=(const vKMatrix3& m);
    vKMatrix3 operator+(const vKMatrix3& m) const;
    vKMatrix3 operator-(const vKMatrix3& m) const;
    // this := this * m (a *= a is safe).
    vKMatrix3& operator*=(const vKMatrix3& m);
    vKMatrix3 operator*(const vKMatrix3& m) const;
    vKMatrix3& operator*=(double s);
    // Every element times 1/s; s = 0 is not checked.
    vKMatrix3& operator/=(double s);
    vKMatrix3 operator/(double s) const;
    // Every element with its sign flipped.
    vKMatrix3 operator-() const;
    // Integer power: n = 0 the identity, n >= 1 the n-th power, n < 0 the matrix unchanged.
    vKMatrix3& operator^=(int n);
    vKMatrix3 operator^(int n) const;

protected:
    // Makes A upper bidiagonal in place, with A_in = L * A_out * R.
    static void Bidiagonalize(vKMatrix3& A, vKMatrix3& L, vKMatrix3& R);
    // One shifted QR step on the bidiagonal A; L * A * R is unchanged.
    static void GolubKahanStep(vKMatrix3& A, vKMatrix3& L, vKMatrix3& R);

private:
    struct Elements {};
    // Built at compile time, for the constants.
    constexpr vKMatrix3(Elements, double m00, double m01, double m02, double m10, double m11,
                        double m12, double m20, double m21, double m22)
        : m_data{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}

    double m_data[9];
};

// Every element times s.
VK_API vKMatrix3 operator*(const vKMatrix3& m, double s);
VK_API vKMatrix3 operator*(double s, const vKMatrix3& m);
// Column-vector products M * v (row i . v).
VK_API vKPoint3<double> operator*(const vKMatrix3& m, const vKPoint3<double>& p);
VK_API vKVector3<double> operator*(const vKMatrix3& m, const vKVector3<double>& v);
// Row-vector products v * M (v . column j).
VK_API vKPoint3<double> operator*(const vKPoint3<double>& p, const vKMatrix3& m);
VK_API vKVector3<double> operator*(const vKVector3<double>& v, const vKMatrix3& m);

#endif
