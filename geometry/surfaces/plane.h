/* vKgmPlane: the unbounded plane P(u, v) = O + u X + v Y on its frame, with the frame's Z as its
 * normal N. It is also the mirror of the whole model: every Mirror takes a vKgmPlane, and
 * vKgmFrame::GetMirrored is built here on the plane's reflections.
 *
 * The plane holds nothing beyond its frame, which it uses as it is (never re-orthonormalised).
 * Its surface operations never fail and ignore UVBounds. */
#ifndef VK_GEOMETRY_SURFACES_PLANE_H
#define VK_GEOMETRY_SURFACES_PLANE_H

#include <string>

#include "geometry/axis.h"
#include "geometry/frame.h"
#include "geometry/surfaces/algebraic_surface.h"
#include "platform/export.h"

class VK_API vKgmPlane : public vKgmAlgebraicSurface, public vKgmHasFrame, public vKgmHasAxis {
public:
    // The plane z = 0 on the world frame, normal +Z.
    vKgmPlane();
    explicit vKgmPlane(const vKgmFrame& frame);
    // Through p with normal n (X chosen perpendicular to n).
    vKgmPlane(const vKPoint3<double>& p, const vKUnitVector3<double>& n);
    // Through p along x and y (made perpendicular by the frame), right-handed.
    vKgmPlane(const vKPoint3<double>& p, const vKUnitVector3<double>& x,
              const vKUnitVector3<double>& y);
    // Through three points: origin p1, X towards p2, normal (p2 - p1) x (p3 - p2). Collinear
    // points give a zero normal and Y.
    vKgmPlane(const vKPoint3<double>& p1, const vKPoint3<double>& p2, const vKPoint3<double>& p3);
    // The plane a x + b y + c z + d = 0, its origin where it crosses a coordinate axis.
    vKgmPlane(double a, double b, double c, double d);
    // The frame through the source's Frame(); tag starts at 0.
    vKgmPlane(const vKgmPlane& other);
    vKgmPlane& operator=(const vKgmPlane& other);
    ~vKgmPlane() override;

    // Equal (same object or same origin, normal and X), NotComparable (not a plane), Different
    // (normals not parallel, or apart by more than 1e-8), Equivalent (normals of the same sense)
    // or Opposite.
    ComparisonType CompareTo(const vKgmGeometry* other) const override;
    // "Plane", then the frame's dump.
    std::string Dump() const override;
    vKgmSurfaceType_e GetType() const override;
    // Plane, AlgebraicSurface or Surface.
    bool IsKindOf(vKgmSurfaceType_e type) const override;
    bool IsAnalytic() const override;
    // Not periodic, not closed: period left alone.
    bool IsUPeriodic(double* period) const override;
    bool IsUClosed() const override;
    bool IsVPeriodic(double* period) const override;
    bool IsVClosed() const override;
    // [-1.7e308, 1.7e308] in both directions.
    vKgmBoxUV UVBounds() const override;
    vKPtrWrapper<vKgmSurface*> Clone() const override;
    // On the transformed frame.
    vKPtrWrapper<vKgmSurface*> CreateTransformedCopy(const vKXform& xf) const override;
    // On the mirrored frame.
    vKPtrWrapper<vKgmSurface*> Mirror(const vKgmPlane& plane) const override;
    // Moved by distance along N, on a right-handed frame with the same X and Y (so the normal of
    // a left-handed plane's offset turns over).
    vKPtrWrapper<vKgmSurface*> CreateOffsetSurface(double distance) const override;
    // u = (p - O) . X, v = (p - O) . Y.
    vKgmError ProjectPoint(const vKPoint3<double>& p, vKgmParamUV& uv) const override;
    vKgmError Evaluate(const vKgmParamUV& uv, vKPoint3<double>& p) const override;
    // N, whatever (u, v).
    vKgmError Normal(const vKgmParamUV& uv, vKUnitVector3<double>& n) const override;
    // _globalDefaultHalfExtent for an empty box; otherwise the largest |u| or |v| of the box's
    // corners projected onto the plane, times _paddingFactor.
    double HalfExtendDistanceForSheet(const vKBox3<double>& box) const override;

    vKgmFrame Frame() const override;
    // (O, N).
    vKgmAxis Axis() const override;

    static vKgmSurfaceType_e ClassType();

    const vKPoint3<double>& Origin() const;
    void SetOrigin(const vKPoint3<double>& origin);
    // Origin, X, Y and hand as given, not normalised.
    void SetFrame(const vKgmFrame& frame);
    const vKUnitVector3<double>& DirX() const;
    const vKUnitVector3<double>& DirY() const;
    // The normal N.
    vKUnitVector3<double> Direction() const;

    // The same pointer (both null too), or parallel normals and origins within 1e-8 of a's
    // plane; false when one is null.
    static bool Coincident(const vKgmPlane* a, const vKgmPlane* b);
    // (a, b, c) = N, d = -N . O.
    void Coefficients(double& a, double& b, double& c, double& d) const;
    double DistanceToPoint(const vKPoint3<double>& p) const;
    double SquareDistanceToPoint(const vKPoint3<double>& p) const;
    // Within 1e-8 of the plane.
    bool Contains(const vKPoint3<double>& p) const;
    bool ContainsPoint(const vKPoint3<double>& p) const;
    // The axis lies in the plane: its origin within 1e-8, its direction perpendicular to N.
    bool Contains(const vKgmAxis& axis) const;
    // The distance of a line parallel to the plane (of a parallel plane); 0 for one that meets
    // it.
    double DistanceToLine(const vKgmAxis& axis) const;
    double SquareDistanceLine(const vKgmAxis& axis) const;
    double DistanceToPlane(const vKgmPlane& plane) const;
    double SquareDistanceToPlane(const vKgmPlane& plane) const;
    // The reflections in the plane: 2 Q - p with Q the foot of p, and v - 2 (v . N) N.
    vKPoint3<double> MirrorPoint(const vKPoint3<double>& p) const;
    vKVector3<double> MirrorVector(const vKVector3<double>& v) const;

private:
    vKgmFrame m_frame;
};

extern template class vKPtrWrapper<vKgmPlane*>;

#endif
