/* vKXform: the similarity transform p -> R (s p) + t.
 *
 * A 4x4 matrix holds the rotation (or reflection) block R and the translation t in its last
 * column; the uniform scale s is kept apart, as is a flag that records that the transform
 * reflects (information for callers: the matrix alone decides how points move). The identity
 * test of the block and element comparisons use 1e-8; a translation or vector counts as zero
 * when all its |components| are below 1.0000000116860974e-7; the scale counts as 1 only when it
 * is exactly 1 (except in IsIdentity and ==). */
#ifndef VK_MATH_XFORM_H
#define VK_MATH_XFORM_H

#include "math/matrix3.h"
#include "math/matrix4.h"
#include "math/vectors.h"
#include "platform/export.h"

class VK_API vKXform {
public:
    // Identity matrix, scaling 1, no reflection.
    static const vKXform IDENTITY;

    vKXform();
    // Block R, translation t, scaling s, no reflection.
    vKXform(const vKMatrix3& R, const vKVector3<double>& t, double s);
    // Matrix M as it stands, scaling := element (3, 3) of M, no reflection.
    explicit vKXform(vKMatrix4 M);
    // The frame matrix of vKMatrix4 (columns x, y, unit(x cross y), translation o), scaling 1.
    vKXform(const vKPoint3<double>& o, const vKUnitVector3<double>& x,
            const vKUnitVector3<double>& y);

    void SetIdentity();
    double GetScaling() const;
    void SetScaling(double s);
    bool IsReflection() const;
    void SetReflection(bool reflection);
    vKVector3<double> GetTranslation() const;
    void SetTranslation(const vKVector3<double>& t);
    // The 3x3 block, without the scale; SetRotation leaves translation, scale and flag alone.
    vKMatrix3 GetRotation() const;
    void SetRotation(const vKMatrix3& R);
    // Rows 0, 1, 2 of the block.
    void GetXAxis(vKVector3<double>& axis) const;
    void GetYAxis(vKVector3<double>& axis) const;
    void GetZAxis(vKVector3<double>& axis) const;
    // Columns 0, 1, 2 of the block.
    void GetInvXAxis(vKVector3<double>& axis) const;
    void GetInvYAxis(vKVector3<double>& axis) const;
    void GetInvZAxis(vKVector3<double>& axis) const;
    // The single 4x4 matrix that does what the transform does: the block times s.
    void GetMatrix(vKMatrix4& M) const;
    // That matrix into sixteen doubles or floats, row-major when rowMajor, else column-major.
    void GetMatrix(double* out, bool rowMajor) const;
    void GetMatrix(float* out, bool rowMajor) const;

    // All sixteen elements within 1e-8 of the identity and |s - 1| <= 1e-8; the flag is ignored.
    bool IsIdentity() const;
    // Some element of the block differs from the identity by more than 1e-8.
    bool IsRotate() const;
    // s > 1e-8 and the block's columns orthonormal within 1e-8 (a reflecting block passes).
    bool IsWellFormed() const;
    // Elements within 1e-8, scales within 1.0000000116860974e-7, equal flags.
    bool operator==(const vKXform& other) const;
    bool operator!=(const vKXform& other) const;

    // Identity block, translation v.
    static vKXform TranslateXform(const vKVector3<double>& v);
    // Identity matrix, scaling s.
    static vKXform ScaleXform(double s);
    // Block R, no translation.
    static vKXform RotateXform(const vKMatrix3& R);
    // The right-handed rotation by angle (radians) about axis, for column vectors; the axis is
    // used as given (not normalised). |angle| < 1e-8 gives the identity.
    static vKXform RotateAboutAxis(double angle, const vKVector3<double>& axis);
    // The rotation that turns the direction of from onto that of to (a half turn about a
    // perpendicular axis for opposite vectors; the identity for parallel ones or a zero vector).
    static vKXform RotateVector(const vKVector3<double>& from, const vKVector3<double>& to);
    // Moves p to q and turns the direction of v onto that of w.
    static vKXform PointVectorXform(const vKPoint3<double>& p, const vKVector3<double>& v,
                                    const vKPoint3<double>& q, const vKVector3<double>& w);
    // Reflections x -> -x, y -> -y, z -> -z; flag set.
    static vKXform XReflection();
    static vKXform YReflection();
    static vKXform ZReflection();
    // Reflection in the plane through q with unit normal n (used as given); flag set.
    static vKXform PlaneReflection(const vKPoint3<double>& q, const vKUnitVector3<double>& n);

    // this := this o B (B applied first); the flag of this is kept.
    vKXform& operator*=(vKXform B);
    vKXform operator*(const vKXform& B) const;
    // The inverse of a transform with an orthonormal block, in place; the flag is kept.
    void Inverse();
    vKXform GetInversed() const;
    // Gram-Schmidt on the block's columns, keeping its handedness; translation, scale and flag
    // stay.
    void MakeRotationWellFormed();

    // R (s p) + t, skipping the scale when s is exactly 1, the block when it is the identity
    // within 1e-8 and a translation whose components are all below 1.0000000116860974e-7.
    vKPoint3<double> operator*(const vKPoint3<double>& p) const;
    // R (s v); a vector whose components are all below 1.0000000116860974e-7 is returned as it
    // is.
    vKVector3<double> operator*(const vKVector3<double>& v) const;

private:
    struct Identity {};
    // Built at compile time, for IDENTITY.
    constexpr explicit vKXform(Identity)
        : m_matrix(vKMatrix4::Elements{}, 1, 1, 1, 1), m_scaling(1.0), m_reflection(false) {}

    vKMatrix4 m_matrix;
    double m_scaling;
    bool m_reflection;
};

#endif
