/* vKMatrix4: the 4x4 matrix of doubles.
 *
 * Row-major storage (element (r, c) is the (4r + c)-th double), acting on column vectors; an
 * affine matrix has its translation in the last column and (0, 0, 0, 1) as its last row.
 * Element comparisons use 1e-8 (non-strict); Inverse calls a matrix singular when
 * |det| <= 1.0000000116860974e-7 (absolute). Indices are not checked: callers pass 0 to 3.
 * The symmetric eigen-solver and the view matrices are in matrix4_eigen.cpp. */
#ifndef VK_MATH_MATRIX4_H
#define VK_MATH_MATRIX4_H

#include <utility>
#include <vector>

#include "math/vectors.h"
#include "platform/export.h"

class VK_API vKMatrix4 {
public:
    static const vKMatrix4 IDENTITY;
    static const vKMatrix4 ZERO;

    // The identity.
    vKMatrix4();
    // true: the identity; false: all zeros.
    explicit vKMatrix4(bool identity);
    // diag(a, b, c, d).
    vKMatrix4(double a, double b, double c, double d);
    // The elements row by row.
    vKMatrix4(double m00, double m01, double m02, double m03, double m10, double m11, double m12,
              double m13, double m20, double m21, double m22, double m23, double m30, double m31,
              double m32, double m33);
    // Sixteen doubles from p: row-major when rowMajor, else column-major (element (r, c) =
    // p[4c + r]).
    vKMatrix4(const double* p, bool rowMajor);
    // The frame at o: columns x, y (as given), the unit vector of x cross y (zero when x and y
    // are parallel) and (o, 1); last row (0, 0, 0, 1).
    vKMatrix4(const vKPoint3<double>& o, const vKUnitVector3<double>& x,
              const vKUnitVector3<double>& y);

    // See the constructor from a pointer.
    void SetData(const double* p, bool rowMajor);
    void SetIdentity();
    void SetZero();
    // The zero matrix with diagonal (a, b, c, d).
    void SetDiagonal(double a, double b, double c, double d);
    // Elements (0, 3), (1, 3), (2, 3) := t[0], t[1], t[2]; nothing else changes.
    void SetTranslation(const double* t);
    // Rescales each of the rows 0 to 2 of the upper-left 3x3 block to length s. Nothing happens
    // when s < 1e-6; a row of zero length stays zero.
    void SetScaling(double s);

    // Pointer to the first element of row r.
    double* operator[](int r);
    const double* operator[](int r) const;
    // Element (r, c).
    double& operator()(int r, int c);
    double operator()(int r, int c) const;
    // Pointer to the first element.
    operator double*();
    operator const double*() const;
    // The elements row-major, as doubles or converted to floats.
    void GetData(double* out) const;
    void GetData(float* out) const;

    // this := this^T.
    vKMatrix4& Transpose();
    // this := this^T * m.
    vKMatrix4& TransMulti(const vKMatrix4& m);
    // this := this * m^T.
    vKMatrix4& MultiTrans(const vKMatrix4& m);
    // The determinant by the Laplace expansion over the 2x2 minors of rows 0-1 and rows 2-3.
    double Det() const;
    // this := its adjugate (the transposed cofactor matrix).
    vKMatrix4& Adjoint();
    // this := its inverse and true; false, with the matrix unchanged, when
    // |det| <= 1.0000000116860974e-7.
    bool Inverse();
    // An inverted copy; a singular matrix comes back unchanged, without indication.
    vKMatrix4 GetInversed() const;
    // Every |element| <= 1e-8.
    bool IsZero() const;
    // Every element within 1e-8 of IDENTITY.
    bool IsIdentity() const;

    // Cyclic Jacobi on the symmetric matrix given by the diagonal and upper triangle (the matrix
    // itself is not changed): eigenvalues into d, eigenvector k into column k of v. False when the
    // off-diagonal sum is still 1.0000000116860974e-7 or more after 50 sweeps (d and v then hold
    // the last values). The eigenvalues are not sorted.
    bool JacobiEigenv(double d[4], double v[4][4]) const;
    // The eigenpairs of the symmetric 3x3 upper-left block, ascending by eigenvalue; false, with
    // the vector empty, when the Jacobi iteration does not converge.
    bool EigenDecomposition3D(std::vector<std::pair<double, vKVector3<double>>>& pairs) const;
    // Writes the upper-left block as the columns s, u, f of a camera at eye looking at target
    // (f points from target to eye); translation and last row stay.
    void LookAt(const vKVector3<double>& eye, const vKVector3<double>& target,
                const vKVector3<double>& up);
    // The clip-space perspective and orthographic projections; all sixteen elements are written,
    // and equal opposite planes divide by zero (not checked).
    void MakePerspective(double left, double right, double top, double bottom, double nearPlane,
                         double farPlane);
    void MakeOrthographic(double left, double right, double top, double bottom, double nearPlane,
                          double farPlane);

    // Element-wise within 1e-8 (non-strict); != is the exact negation.
    bool operator==(const vKMatrix4& m) const;
    bool operator!=(const vKMatrix4& m) const;
    vKMatrix4& operator+=(const vKMatrix4& m);
    vKMatrix4& operator-=(const vKMatrix4& m);
    vKMatrix4 operator+(const vKMatrix4& m) const;
    vKMatrix4 operator-(const vKMatrix4& m) const;
    // this := this * m (a *= a is safe).
    vKMatrix4& operator*=(const vKMatrix4& m);
    vKMatrix4 operator*(const vKMatrix4& m) const;
    vKMatrix4& operator*=(double s);
    // Every element times 1/s; s = 0 is not checked.
    vKMatrix4& operator/=(double s);
    vKMatrix4 operator/(double s) const;
    // Every element with its sign flipped.
    vKMatrix4 operator-() const;
    // Integer power: n = 0 the identity, n >= 1 the n-th power, n < 0 the matrix unchanged.
    vKMatrix4& operator^=(int n);
    vKMatrix4 operator^(int n) const;

private:
    friend class vKXform;
    struct Elements {};
    // Built at compile time, for the constants.
    constexpr vKMatrix4(Elements, double m00, double m11, double m22, double m33)
        : m_data{m00, 0, 0, 0, 0, m11, 0, 0, 0, 0, m22, 0, 0, 0, 0, m33} {}

    double m_data[16];
};

// Every element times s.
VK_API vKMatrix4 operator*(double s, const vKMatrix4& m);
VK_API vKMatrix4 operator*(const vKMatrix4& m, double s);
// Column form M * (x, y, z, w) and row form (x, y, z, w) * M.
VK_API vKPoint4<double> operator*(const vKMatrix4& m, const vKPoint4<double>& p);
VK_API vKPoint4<double> operator*(const vKPoint4<double>& p, const vKMatrix4& m);
// M * (x, y, z, 1), then x', y', z' divided by w' unless w' is exactly 0; the row form alike.
VK_API vKPoint3<double> operator*(const vKMatrix4& m, const vKPoint3<double>& p);
VK_API vKPoint3<double> operator*(const vKPoint3<double>& p, const vKMatrix4& m);
// The upper-left 3x3 block times v: a free vector is not translated, and nothing is divided.
VK_API vKVector3<double> operator*(const vKMatrix4& m, const vKVector3<double>& v);

#endif
