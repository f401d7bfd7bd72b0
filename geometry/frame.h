/* vKgmFrame: the local coordinate system on which analytic curves and surfaces are placed: an
 * origin, unit directions X and Y and a hand flag, with Z derived on request (X x Y when
 * right-handed, Y x X otherwise); and vKgmHasFrame, the interface through which placed objects
 * hand out a copy of their frame.
 *
 * The constructors from directions leave X and Y perpendicular unit vectors, or zero vectors
 * for degenerate input (IsValid is then false); copies, Transform, Reverse and SetOrigin keep
 * what they are given. */
#ifndef VK_GEOMETRY_FRAME_H
#define VK_GEOMETRY_FRAME_H

#include <string>

#include "geometry/axis.h"
#include "geometry/geometry.h"
#include "math/vectors.h"
#include "math/xform.h"
#include "platform/export.h"

class vKgmPlane;

class VK_API vKgmFrame {
public:
    // Origin (0, 0, 0), X (1, 0, 0), Y (0, 1, 0), right-handed.
    vKgmFrame();
    vKgmFrame(const vKgmFrame& other);
    // A frame whose Z is normal: X = normal.Perpendicular(), Y completes the hand.
    vKgmFrame(const vKPoint3<double>& origin, const vKUnitVector3<double>& normal,
              bool rightHanded);
    // X and Y as given when they are perpendicular; otherwise Y is turned into X's plane with
    // Y, perpendicular to X. Directions within about 1e-4 rad of parallel give zero vectors.
    vKgmFrame(const vKPoint3<double>& origin, const vKUnitVector3<double>& x,
              const vKUnitVector3<double>& y, bool rightHanded);
    // A frame on axis, Z along the axis direction, X the reference direction without its
    // component along the axis (zero when the reference lies along the axis).
    vKgmFrame(const vKgmAxis& axis, const vKUnitVector3<double>& reference, bool rightHanded);
    vKgmFrame& operator=(const vKgmFrame& other);

    const vKPoint3<double>& Origin() const;
    const vKUnitVector3<double>& DirX() const;
    const vKUnitVector3<double>& DirY() const;
    // unit(X x Y) when right-handed, unit(Y x X) otherwise.
    vKUnitVector3<double> DirZ() const;
    bool RightHand() const;
    // False when X or Y has every component below 1.0000000116860974e-7 in magnitude.
    bool IsValid() const;
    // Origins strictly within 1.0000000116860974e-7 per coordinate, X and Y within it
    // inclusively, equal flags.
    bool operator==(const vKgmFrame& other) const;
    bool operator!=(const vKgmFrame& other) const;
    // The axis (origin, Z).
    vKgmAxis Axis() const;
    // The same XY plane: origin within 1e-8 of it and Z parallel to other's Z.
    bool IsCoplanar(const vKgmFrame& other) const;
    // The axis lies in the XY plane: origin within 1e-8 of it, direction perpendicular to Z.
    bool IsCoplanar(const vKgmAxis& axis) const;
    // Different (Z not parallel, or the XY planes apart by 1e-8 or more), Opposite (Z not
    // component-wise equal), Equal (same X and origin) or Equivalent. Y and the hand flag are
    // not compared.
    vKgmGeometry::ComparisonType CompareTo(const vKgmFrame& other) const;

    // (origin, X, -Y), right-handed: Z turns over for a right-handed frame and stays for a
    // left-handed one.
    vKgmFrame GetReversed() const;
    // (origin, Y, X), right-handed.
    vKgmFrame GetFlipped() const;
    // Origin, X and Y through xf (directions normalised), the flag kept.
    vKgmFrame GetTransformed(const vKXform& xf) const;
    // The mirror image in plane: the origin reflected, X reflected, Y the reflection of -Y, so
    // that Z is the reflection of the old Z; the flag kept. Defined with the plane.
    vKgmFrame GetMirrored(const vKgmPlane& plane) const;

    void SetOrigin(vKPoint3<double> origin);
    // X and Y stay, so Z turns over.
    void SetRightHand(bool rightHanded);
    // Y := unit(-Y), the flag kept: Z turns over.
    void Reverse();
    // In place, as GetTransformed but without making X and Y perpendicular again.
    void Transform(const vKXform& xf);

    // Four lines: "O (...)", "X (...)", "Y (...)" with eight decimals and "RightHand (1|0)";
    // no final line break.
    virtual std::string Dump() const;

private:
    vKPoint3<double> m_origin;
    vKUnitVector3<double> m_x;
    vKUnitVector3<double> m_y;
    bool m_rightHand;
};

// What an object placed on a frame offers. Nothing is deleted through this interface.
class VK_API vKgmHasFrame {
public:
    virtual vKgmFrame Frame() const = 0;

protected:
    vKgmHasFrame();
    vKgmHasFrame(const vKgmHasFrame& other);
    vKgmHasFrame(vKgmHasFrame&& other);
    vKgmHasFrame& operator=(const vKgmHasFrame& other);
    vKgmHasFrame& operator=(vKgmHasFrame&& other);
    ~vKgmHasFrame();
};

#endif
