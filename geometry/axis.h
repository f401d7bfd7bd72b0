/* vKgmAxis: an oriented line given by a point and a unit direction, with its line and direction
 * tests, its comparison and its text dump; and vKgmHasAxis, the interface through which placed
 * objects hand out their axis. */
#ifndef VK_GEOMETRY_AXIS_H
#define VK_GEOMETRY_AXIS_H

#include <string>

#include "geometry/geometry.h"
#include "math/vectors.h"
#include "platform/export.h"

class VK_API vKgmAxis {
public:
    // Origin (0, 0, 0), direction (1, 0, 0).
    vKgmAxis();
    vKgmAxis(const vKgmAxis& other);
    // Both stored as given: the direction is not normalised again.
    vKgmAxis(const vKPoint3<double>& origin, const vKUnitVector3<double>& direction);
    vKgmAxis& operator=(const vKgmAxis& other);
    virtual ~vKgmAxis();

    const vKPoint3<double>& Origin() const;
    const vKUnitVector3<double>& Direction() const;
    void SetOrigin(const vKPoint3<double>& origin);
    void SetDirection(const vKUnitVector3<double>& direction);
    // direction := unit(-direction); a zero direction stays zero.
    void ReverseDirection();

    // The same line with the same sense (angle at most 1e-8), or the opposite sense (angle at
    // least pi - 1e-8); each origin within 1e-8 of the other's line.
    bool IsCoaxial(const vKgmAxis& other) const;
    bool IsOpposite(const vKgmAxis& other) const;
    // The direction tests of vKVector3 (cosine within 1e-8 of 0, or of +-1).
    bool IsDirectionPerpendicular(const vKgmAxis& other) const;
    bool IsDirectionParallel(const vKgmAxis& other) const;
    // The normalised directions have a dot product below -0.99999999.
    bool IsDirectionOpposite(const vKgmAxis& other) const;
    // The angle between the directions in radians, in [0, pi].
    double AngleWith(const vKgmAxis& other) const;
    // Equal (same object, or equal origins and directions), Equivalent (same line and sense,
    // other origin), Opposite (same line, directions that are not component-wise equal) or
    // Different.
    vKgmGeometry::ComparisonType CompareTo(const vKgmAxis& other) const;

    // "O (x, y, z)" and "N (x, y, z)" on two lines, eight decimals, no final line break.
    virtual std::string Dump() const;

private:
    vKPoint3<double> m_origin;
    vKUnitVector3<double> m_direction;
};

// What an object placed on an axis offers. Nothing is deleted through this interface.
class VK_API vKgmHasAxis {
public:
    virtual vKgmAxis Axis() const = 0;

protected:
    vKgmHasAxis();
    vKgmHasAxis(const vKgmHasAxis& other);
    vKgmHasAxis(vKgmHasAxis&& other);
    vKgmHasAxis& operator=(const vKgmHasAxis& other);
    vKgmHasAxis& operator=(vKgmHasAxis&& other);
    ~vKgmHasAxis();
};

#endif
