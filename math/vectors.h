/* Points, free vectors, unit vectors, homogeneous points and axis-aligned boxes.
 *
 * Plain value templates, instantiated and exported for double. The arithmetic between them
 * (sums and differences, scaling, dot and cross products, lengths) is exact component
 * arithmetic; only normalisation, the parallel and perpendicular tests, the angle, the tolerant
 * equalities, the perpendicular of a unit vector and the box's growth and emptiness carry
 * decisions, with the fixed tolerances of math/tolerances.h. Also the process-wide constant
 * points and axes (ORIGIN, ZERO_VECTOR, AXIS_*, UNIT_*), all initialised at compile time. */
#ifndef VK_MATH_VECTORS_H
#define VK_MATH_VECTORS_H

#include <cmath>

#include "math/tolerances.h"
#include "platform/export.h"

template <typename T>
class vKPoint3;

namespace vk::math::detail {

// The scale of the unit-vector constructors: 0 below a squared length of 1e-16, else
// 1/sqrt(s). A vector of exactly unit squared length keeps its components (1/sqrt(1) is 1),
// which also lets the constant axes be built at compile time.
template <typename T>
constexpr T UnitFactor(T x, T y, T z) {
    const T s = x * x + y * y + z * z;
    if (s < T(kUnitSquaredCutoff)) {
        return T(0);
    }
    return s == T(1) ? T(1) : T(1) / std::sqrt(s);
}

// Widens [low, high] to value: one test per axis, the minimum first.
template <typename T>
void Grow(T& low, T& high, T value) {
    if (value < low) {
        low = value;
    } else if (value > high) {
        high = value;
    }
}

// 0 when the bounds are equal within 1e-8, 1 when low is the greater, -1 otherwise.
template <typename T>
int CompareBounds(T low, T high) {
    if (std::fabs(low - high) < kTolerance) {
        return 0;
    }
    return low > high ? 1 : -1;
}

}  // namespace vk::math::detail

// A free vector (x, y, z); default (0, 0, 0).
template <typename T>
class VK_API vKVector3 {
public:
    using Scalar = T;

    T x, y, z;

    constexpr vKVector3() : x(0), y(0), z(0) {}
    constexpr vKVector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // The position vector of p (p minus the origin).
    constexpr explicit vKVector3(const vKPoint3<T>& p) : x(p.x), y(p.y), z(p.z) {}

    // Component i (0 x, 1 y, 2 z); i is not checked, any other value gives z.
    T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    T operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr vKVector3 operator+(const vKVector3& v) const {
        return vKVector3(x + v.x, y + v.y, z + v.z);
    }
    constexpr vKVector3 operator-(const vKVector3& v) const {
        return vKVector3(x - v.x, y - v.y, z - v.z);
    }
    // Component-wise negation (0 becomes -0).
    constexpr vKVector3 operator-() const { return vKVector3(-x, -y, -z); }
    constexpr vKVector3 operator*(T s) const { return vKVector3(x * s, y * s, z * s); }
    // Division by s, as a product with 1/s; s = 0 is not checked.
    constexpr vKVector3 operator/(T s) const { return *this * (T(1) / s); }
    vKVector3& operator+=(const vKVector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    vKVector3& operator-=(const vKVector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    vKVector3& operator*=(T s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    vKVector3& operator/=(T s) { return *this *= T(1) / s; }

    // True when every |component difference| <= 1.0000000116860974e-7.
    bool operator==(const vKVector3& v) const {
        return std::fabs(x - v.x) <= vk::math::kSingleTolerance &&
               std::fabs(y - v.y) <= vk::math::kSingleTolerance &&
               std::fabs(z - v.z) <= vk::math::kSingleTolerance;
    }
    bool operator!=(const vKVector3& v) const { return !(*this == v); }

    constexpr T Dot(const vKVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr vKVector3 Cross(const vKVector3& v) const {
        return vKVector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    constexpr T SquaredLength() const { return x * x + y * y + z * z; }
    T Length() const { return std::sqrt(SquaredLength()); }

    // Makes this vector unit length in place and returns its former length L; when L is at most
    // 1.0000000116860974e-7 the vector becomes (0, 0, 0) and 0 is returned.
    T Normalize() {
        const T length = Length();
        if (length > vk::math::kSingleTolerance) {
            const T inverse = T(1) / length;
            x *= inverse;
            y *= inverse;
            z *= inverse;
            return length;
        }
        x = y = z = T(0);
        return T(0);
    }
    // A normalised copy by the Normalize rule.
    vKVector3 Normalized() const {
        vKVector3 copy(*this);
        copy.Normalize();
        return copy;
    }

    // Same or opposite direction: the normalised copies have ||dot| - 1| < 1e-8. A vector of
    // length at most 1.0000000116860974e-7 is parallel to nothing.
    bool IsParallel(const vKVector3& other) const {
        const vKVector3 a = Normalized();
        const vKVector3 b = other.Normalized();
        return std::fabs(std::fabs(a.Dot(b)) - T(1)) < vk::math::kTolerance;
    }
    // The normalised copies have |dot| < 1e-8; a vector of length at most 1.0000000116860974e-7
    // is perpendicular to everything.
    bool IsPerpendicular(const vKVector3& other) const {
        const vKVector3 a = Normalized();
        const vKVector3 b = other.Normalized();
        return std::fabs(a.Dot(b)) < vk::math::kTolerance;
    }
    // The angle to other in radians, in [0, pi], from atan2(|a x b|, a . b); 0 for a zero operand.
    T AngleTo(const vKVector3& other) const {
        return std::atan2(Cross(other).Length(), Dot(other));
    }
};

// A position (x, y, z); default (0, 0, 0).
template <typename T>
class VK_API vKPoint3 {
public:
    using Scalar = T;

    T x, y, z;

    constexpr vKPoint3() : x(0), y(0), z(0) {}
    constexpr vKPoint3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    // The point at the origin plus v.
    constexpr explicit vKPoint3(const vKVector3<T>& v) : x(v.x), y(v.y), z(v.z) {}

    // Coordinate i (0 x, 1 y, 2 z); i is not checked, any other value gives z.
    T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    T operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr vKPoint3 operator+(const vKVector3<T>& v) const {
        return vKPoint3(x + v.x, y + v.y, z + v.z);
    }
    constexpr vKPoint3 operator-(const vKVector3<T>& v) const {
        return vKPoint3(x - v.x, y - v.y, z - v.z);
    }
    // The vector from p to this point.
    constexpr vKVector3<T> operator-(const vKPoint3& p) const {
        return vKVector3<T>(x - p.x, y - p.y, z - p.z);
    }
    // Coordinate-wise sum and scaling, for affine combinations such as (p + q) * 0.5.
    constexpr vKPoint3 operator+(const vKPoint3& p) const {
        return vKPoint3(x + p.x, y + p.y, z + p.z);
    }
    constexpr vKPoint3 operator*(T s) const { return vKPoint3(x * s, y * s, z * s); }
    constexpr vKPoint3 operator/(T s) const { return *this * (T(1) / s); }
    constexpr vKPoint3 operator-() const { return vKPoint3(-x, -y, -z); }
    vKPoint3& operator+=(const vKVector3<T>& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    vKPoint3& operator-=(const vKVector3<T>& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    vKPoint3& operator*=(T s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // True when every |coordinate difference| < 1.0000000116860974e-7 (strict).
    bool operator==(const vKPoint3& p) const {
        return std::fabs(x - p.x) < vk::math::kSingleTolerance &&
               std::fabs(y - p.y) < vk::math::kSingleTolerance &&
               std::fabs(z - p.z) < vk::math::kSingleTolerance;
    }
    bool operator!=(const vKPoint3& p) const { return !(*this == p); }

    constexpr T SquaredDistanceTo(const vKPoint3& p) const { return (*this - p).SquaredLength(); }
    T DistanceTo(const vKPoint3& p) const { return (*this - p).Length(); }
};

// A unit vector: its constructors normalise, and give the zero vector when the squared length
// is below 1e-16. It adds no data, so it binds to a const vKVector3<T>& without a copy.
// The default is the zero vector.
template <typename T>
class VK_API vKUnitVector3 : public vKVector3<T> {
public:
    constexpr vKUnitVector3() : vKVector3<T>() {}
    // (x, y, z) times 1/sqrt(x^2 + y^2 + z^2), or zero when that sum is below 1e-16.
    constexpr vKUnitVector3(T x_, T y_, T z_) : vKVector3<T>() {
        const T factor = vk::math::detail::UnitFactor(x_, y_, z_);
        this->x = x_ * factor;
        this->y = y_ * factor;
        this->z = z_ * factor;
    }
    // The same rule applied to v.
    constexpr explicit vKUnitVector3(const vKVector3<T>& v) : vKUnitVector3(v.x, v.y, v.z) {}

    using vKVector3<T>::operator-;
    using vKVector3<T>::operator==;
    using vKVector3<T>::operator!=;

    // The opposite direction, still a unit vector.
    constexpr vKUnitVector3 operator-() const {
        vKUnitVector3 opposite;
        opposite.x = -this->x;
        opposite.y = -this->y;
        opposite.z = -this->z;
        return opposite;
    }

    // True when every |component difference| <= 1.0000000116860974e-7 (non-strict).
    bool operator==(const vKUnitVector3& u) const { return vKVector3<T>::operator==(u); }
    bool operator!=(const vKUnitVector3& u) const { return !(*this == u); }

    // A unit vector perpendicular to this one: zero for a vector whose components are all below
    // 1.0000000116860974e-7 in magnitude; else the unit vector of (-y, x, 0) when |z| < 0.6, of
    // (z, 0, -x) when |y| < 0.6, otherwise of (0, -z, y).
    vKUnitVector3 Perpendicular() const {
        const T ax = std::fabs(this->x);
        const T ay = std::fabs(this->y);
        const T az = std::fabs(this->z);
        if (ax < vk::math::kSingleTolerance && ay < vk::math::kSingleTolerance &&
            az < vk::math::kSingleTolerance) {
            return vKUnitVector3();
        }
        if (az < T(0.6)) {
            return vKUnitVector3(-this->y, this->x, T(0));
        }
        if (ay < T(0.6)) {
            return vKUnitVector3(this->z, T(0), -this->x);
        }
        return vKUnitVector3(T(0), -this->z, this->y);
    }
};

// A homogeneous point (x, y, z, w); default (0, 0, 0, 1).
template <typename T>
class VK_API vKPoint4 {
public:
    using Scalar = T;

    T x, y, z, w;

    constexpr vKPoint4() : x(0), y(0), z(0), w(1) {}
    constexpr vKPoint4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    // (p.x, p.y, p.z, 1).
    constexpr explicit vKPoint4(const vKPoint3<T>& p) : x(p.x), y(p.y), z(p.z), w(1) {}
};

// An axis-aligned box: bounds in the order xmin, xmax, ymin, ymax, zmin, zmax, and an empty
// flag. The default box has all bounds 0 and is empty.
template <typename T>
class VK_API vKBox3 {
public:
    using Scalar = T;

    T xmin, xmax, ymin, ymax, zmin, zmax;
    bool empty;

    constexpr vKBox3() : xmin(0), xmax(0), ymin(0), ymax(0), zmin(0), zmax(0), empty(true) {}
    // The given bounds, flag cleared.
    constexpr vKBox3(T xmin_, T xmax_, T ymin_, T ymax_, T zmin_, T zmax_)
        : xmin(xmin_),
          xmax(xmax_),
          ymin(ymin_),
          ymax(ymax_),
          zmin(zmin_),
          zmax(zmax_),
          empty(false) {}

    // Grows the box to contain p; an empty box becomes the single point p. Clears the flag.
    void AddPoint(const vKPoint3<T>& p) {
        if (empty) {
            xmin = xmax = p.x;
            ymin = ymax = p.y;
            zmin = zmax = p.z;
        } else {
            vk::math::detail::Grow(xmin, xmax, p.x);
            vk::math::detail::Grow(ymin, ymax, p.y);
            vk::math::detail::Grow(zmin, zmax, p.z);
        }
        empty = false;
    }

    // Empty when the flag is set, when some minimum exceeds its maximum by at least 1e-8, or
    // when all three extents are below 1e-8 (a single point). A box flat in one or two axes is
    // not empty.
    bool IsEmpty() const {
        if (empty) {
            return true;
        }
        const int cx = vk::math::detail::CompareBounds(xmin, xmax);
        const int cy = vk::math::detail::CompareBounds(ymin, ymax);
        const int cz = vk::math::detail::CompareBounds(zmin, zmax);
        if (cx > 0 || cy > 0 || cz > 0) {
            return true;
        }
        return cx == 0 && cy == 0 && cz == 0;
    }
};

// Scaling with the scalar first.
template <typename T>
VK_API constexpr vKVector3<T> operator*(typename vKVector3<T>::Scalar s, const vKVector3<T>& v) {
    return v * s;
}
template <typename T>
VK_API constexpr vKPoint3<T> operator*(typename vKPoint3<T>::Scalar s, const vKPoint3<T>& p) {
    return p * s;
}

extern template class vKVector3<double>;
extern template class vKPoint3<double>;
extern template class vKUnitVector3<double>;
extern template class vKPoint4<double>;
extern template class vKBox3<double>;

// Process-wide constants; not exported. The file with the explicit instantiations leaves them
// out: a constructor evaluated at compile time before its explicit instantiation would not be
// emitted there.
#ifndef VK_MATH_VECTORS_INSTANTIATION
inline constexpr vKPoint3<double> ORIGIN(0.0, 0.0, 0.0);
inline constexpr vKVector3<double> ZERO_VECTOR(0.0, 0.0, 0.0);
inline constexpr vKVector3<double> AXIS_X(1.0, 0.0, 0.0);
inline constexpr vKVector3<double> AXIS_Y(0.0, 1.0, 0.0);
inline constexpr vKVector3<double> AXIS_Z(0.0, 0.0, 1.0);
inline constexpr vKUnitVector3<double> UNIT_X(1.0, 0.0, 0.0);
inline constexpr vKUnitVector3<double> UNIT_Y(0.0, 1.0, 0.0);
inline constexpr vKUnitVector3<double> UNIT_Z(0.0, 0.0, 1.0);
#endif

#endif
