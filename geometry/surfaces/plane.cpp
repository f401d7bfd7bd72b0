// The plane, and the mirror image of a frame in a plane.
#include "geometry/surfaces/plane.h"

#include <algorithm>
#include <cmath>

#include "geometry/unit_vector_internal.h"
#include "util/string_builder.h"

// Represents an unbounded plane wholly by one frame, whose X and Y carry the parameters u and v
// and whose Z is the normal. The constructors turn points, directions or equation coefficients
// into that frame, and the queries read it back through Origin, DirX, DirY and Direction.
// Distances are dot products with the normal, while ProjectPoint and Evaluate convert between
// space and parameters. Mirroring a surface goes through the frame's GetMirrored, which in turn
// calls the MirrorPoint and MirrorVector of the mirror plane. Copies and derived surfaces are new
// objects handed out in owning wrappers.
template class vKPtrWrapper<vKgmPlane*>;

using vk::geometry::Unit;

namespace {

constexpr double kOnPlane = 1e-8;
constexpr double kUnbounded = 1.7e308;

// Within 1e-8 of 0, bounds included.
bool IsOnPlane(double signedDistance) {
    // The distance keeps its sign, so both sides have to be bounded.
    return -kOnPlane <= signedDistance && signedDistance <= kOnPlane;
}

vKgmFrame ThroughPoints(const vKPoint3<double>& p1, const vKPoint3<double>& p2,
                        const vKPoint3<double>& p3) {
    // X runs from p1 to p2 and the normal follows the turning sense of the points: (0,0,0),
    // (1,0,0), (1,1,0) give +Z, and swapping two points flips it. The points must not lie on one
    // line, because the cross product is then zero and has no direction.
    const vKUnitVector3<double> x = Unit(p2 - p1);
    const vKUnitVector3<double> n = Unit((p2 - p1).Cross(p3 - p2));
    return vKgmFrame(p1, x, Unit(n.Cross(x)), true);
}

// The origin lies where the plane crosses a coordinate axis and X in the coordinate plane of the
// two coefficients that are not the smallest, so that neither divides by a vanishing one.
vKgmFrame FromCoefficients(double a, double b, double c, double d) {
    // The plane is a x + b y + c z + d = 0, and at least one of a, b, c must be nonzero. The raw
    // coefficients are used for the origin, so d needs no rescaling: (0, 0, 2, -6) gives origin
    // (0, 0, 3) and X along (2, 0, 0).
    const vKUnitVector3<double> n(a, b, c);
    const double fa = std::fabs(a);
    const double fb = std::fabs(b);
    const double fc = std::fabs(c);
    vKPoint3<double> origin;
    vKVector3<double> x;
    // b is smallest or tied, so the origin goes on the axis of the larger of a and c. X is built
    // from those two swapped with one sign changed, which makes it perpendicular to the normal:
    // (-c, 0, a) gives -ca + ac = 0.
    if (fb <= fa && fb <= fc) {
        if (fa > fc) {
            origin = vKPoint3<double>(-d / a, 0, 0);
            x = vKVector3<double>(-c, 0, a);
        } else {
            origin = vKPoint3<double>(0, 0, -d / c);
            x = vKVector3<double>(c, 0, -a);
        }
    } else if (fa <= fb && fa <= fc) {
        if (fb > fc) {
            origin = vKPoint3<double>(0, -d / b, 0);
            x = vKVector3<double>(0, -c, b);
        } else {
            origin = vKPoint3<double>(0, 0, -d / c);
            x = vKVector3<double>(0, c, -b);
        }
    } else if (fa > fb) {
        // Ties were taken by the branches above, so |c| is smaller than both others here and X
        // lies in the XY plane.
        origin = vKPoint3<double>(-d / a, 0, 0);
        x = vKVector3<double>(-b, a, 0);
    } else {
        origin = vKPoint3<double>(0, -d / b, 0);
        x = vKVector3<double>(b, -a, 0);
    }
    return vKgmFrame(vKgmAxis(origin, n), Unit(x), true);
}

}  // namespace

vKgmPlane::vKgmPlane() = default;

vKgmPlane::vKgmPlane(const vKgmFrame& frame) : m_frame(frame) {}

// Only a point and a normal are given, so the frame's constructor settles the X and Y that define
// u and v.
vKgmPlane::vKgmPlane(const vKPoint3<double>& p, const vKUnitVector3<double>& n)
    : m_frame(p, n, true) {}

vKgmPlane::vKgmPlane(const vKPoint3<double>& p, const vKUnitVector3<double>& x,
                     const vKUnitVector3<double>& y)
    : m_frame(p, x, y, true) {}

vKgmPlane::vKgmPlane(const vKPoint3<double>& p1, const vKPoint3<double>& p2,
                     const vKPoint3<double>& p3)
    : m_frame(ThroughPoints(p1, p2, p3)) {}

vKgmPlane::vKgmPlane(double a, double b, double c, double d)
    : m_frame(FromCoefficients(a, b, c, d)) {}

// The bases are default-built, and the frame carries over the whole placement.
vKgmPlane::vKgmPlane(const vKgmPlane& other)
    : vKgmAlgebraicSurface(), vKgmHasFrame(), vKgmHasAxis(), m_frame(other.Frame()) {}

vKgmPlane& vKgmPlane::operator=(const vKgmPlane& other) {
    vKgmAlgebraicSurface::operator=(other);
    m_frame = other.m_frame;
    return *this;
}

vKgmPlane::~vKgmPlane() = default;

vKgmGeometry::ComparisonType vKgmPlane::CompareTo(const vKgmGeometry* other) const {
    if (other == this) {
        return Equal;
    }
    // The cast also yields null for a null argument, so that too is NotComparable.
    const vKgmPlane* const plane = dynamic_cast<const vKgmPlane*>(other);
    if (plane == nullptr) {
        return NotComparable;
    }
    const vKUnitVector3<double> n = Direction();
    const vKUnitVector3<double> otherN = plane->Direction();
    // Equal requires the same parameterisation too, hence the test on X; planes that differ just
    // in this go on to the coincidence tests below.
    if (Origin() == plane->Origin() && n == otherN && DirX() == plane->DirX()) {
        return Equal;
    }
    if (!n.IsParallel(otherN)) {
        return Different;
    }
    // Only the offset along the normal separates parallel planes. For the plane z = 0, moving the
    // origin to (5, 0, 0) gives dot product 0 and so Equivalent.
    if (!IsOnPlane((Origin() - plane->Origin()).Dot(n))) {
        return Different;
    }
    // The normals are parallel at this point, so the sign of their dot product tells the same
    // sense from the opposite one.
    return n.Dot(otherN) > 0 ? Equivalent : Opposite;
}

std::string vKgmPlane::Dump() const {
    vKStringBuilder<char> text;
    text.AppendLine("Plane");
    text.Append(m_frame.Dump());
    return text.ToString();
}

vKgmSurfaceType_e vKgmPlane::GetType() const {
    return Plane;
}

bool vKgmPlane::IsKindOf(vKgmSurfaceType_e type) const {
    return type == Plane || vKgmAlgebraicSurface::IsKindOf(type);
}

bool vKgmPlane::IsAnalytic() const {
    return true;
}

bool vKgmPlane::IsUPeriodic(double*) const {
    return false;
}

bool vKgmPlane::IsUClosed() const {
    return false;
}

bool vKgmPlane::IsVPeriodic(double*) const {
    return false;
}

bool vKgmPlane::IsVClosed() const {
    return false;
}

vKgmBoxUV vKgmPlane::UVBounds() const {
    // Both directions are unbounded. The ends are finite, but their Span overflows to infinity, so
    // code must not derive a midpoint or step from it.
    return vKgmBoxUV(vKgmInterval(-kUnbounded, kUnbounded, 1e-8),
                     vKgmInterval(-kUnbounded, kUnbounded, 1e-8));
}

vKPtrWrapper<vKgmSurface*> vKgmPlane::Clone() const {
    return vKPtrWrapper<vKgmSurface*>(new vKgmPlane(*this));
}

vKPtrWrapper<vKgmSurface*> vKgmPlane::CreateTransformedCopy(const vKXform& xf) const {
    return vKPtrWrapper<vKgmSurface*>(new vKgmPlane(m_frame.GetTransformed(xf)));
}

vKPtrWrapper<vKgmSurface*> vKgmPlane::Mirror(const vKgmPlane& plane) const {
    return vKPtrWrapper<vKgmSurface*>(new vKgmPlane(m_frame.GetMirrored(plane)));
}

vKPtrWrapper<vKgmSurface*> vKgmPlane::CreateOffsetSurface(double distance) const {
    // A negative distance moves to the side opposite the normal. X and Y are kept, so the same (u,
    // v) on both surfaces names points that face each other along the normal.
    const vKPoint3<double> origin = Origin() + Direction() * distance;
    return vKPtrWrapper<vKgmSurface*>(new vKgmPlane(vKgmFrame(origin, DirX(), DirY(), true)));
}

vKgmError vKgmPlane::ProjectPoint(const vKPoint3<double>& p, vKgmParamUV& uv) const {
    // The part of the offset along the normal drops out, so this gives the foot of the
    // perpendicular. With origin (0, 0, 3) and axes along world X and Y, (4, 5, 9) gives (4, 5).
    const vKVector3<double> offset = p - Origin();
    uv = vKgmParamUV(offset.Dot(DirX()), offset.Dot(DirY()));
    return Ok;
}

vKgmError vKgmPlane::Evaluate(const vKgmParamUV& uv, vKPoint3<double>& p) const {
    // Reverses ProjectPoint for points on the plane; for other points the two together yield the
    // foot.
    p = Origin() + DirX() * uv.u + DirY() * uv.v;
    return Ok;
}

vKgmError vKgmPlane::Normal(const vKgmParamUV&, vKUnitVector3<double>& n) const {
    n = Direction();
    return Ok;
}

double vKgmPlane::HalfExtendDistanceForSheet(const vKBox3<double>& box) const {
    // An empty box has no meaningful corners to measure, so a fixed default is used.
    if (box.IsEmpty()) {
        return _globalDefaultHalfExtent;
    }
    // u and v are linear in position, so their extremes over the box occur at corners. The largest
    // size of either is half the side of a square centred on the plane's origin that covers the
    // projected box.
    double extent = 0;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner pick the maximum or minimum on x, y and z: corner 5 is xmax,
        // ymin, zmax.
        const vKPoint3<double> p((corner & 1) ? box.xmax : box.xmin,
                                 (corner & 2) ? box.ymax : box.ymin,
                                 (corner & 4) ? box.zmax : box.zmin);
        vKgmParamUV uv;
        ProjectPoint(p, uv);
        extent = std::max(extent, std::max(std::fabs(uv.u), std::fabs(uv.v)));
    }
    // The padding is a factor, so it adds nothing when all corners project onto the origin.
    return extent * _paddingFactor;
}

vKgmFrame vKgmPlane::Frame() const {
    return m_frame;
}

vKgmAxis vKgmPlane::Axis() const {
    return vKgmAxis(Origin(), Direction());
}

vKgmSurfaceType_e vKgmPlane::ClassType() {
    return Plane;
}

const vKPoint3<double>& vKgmPlane::Origin() const {
    return m_frame.Origin();
}

void vKgmPlane::SetOrigin(const vKPoint3<double>& origin) {
    m_frame.SetOrigin(origin);
}

void vKgmPlane::SetFrame(const vKgmFrame& frame) {
    m_frame = frame;
}

const vKUnitVector3<double>& vKgmPlane::DirX() const {
    return m_frame.DirX();
}

const vKUnitVector3<double>& vKgmPlane::DirY() const {
    return m_frame.DirY();
}

vKUnitVector3<double> vKgmPlane::Direction() const {
    return m_frame.DirZ();
}

bool vKgmPlane::Coincident(const vKgmPlane* a, const vKgmPlane* b) {
    // Two null pointers count as coincident, while a single null does not.
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    const vKUnitVector3<double> n = a->Direction();
    if (!n.IsParallel(b->Direction())) {
        return false;
    }
    // The sense of the normals is ignored, so planes that CompareTo calls Opposite are coincident
    // here.
    return IsOnPlane((a->Origin() - b->Origin()).Dot(n));
}

void vKgmPlane::Coefficients(double& a, double& b, double& c, double& d) const {
    const vKUnitVector3<double> n = Direction();
    a = n.x;
    b = n.y;
    c = n.z;
    // With this d, a x + b y + c z + d is the signed distance of (x, y, z). The plane through (0,
    // 0, 3) with normal +Z gives (0, 0, 1, -3), and a point at z = 9 evaluates to 6.
    d = -n.Dot(vKVector3<double>(Origin()));
}

double vKgmPlane::DistanceToPoint(const vKPoint3<double>& p) const {
    // The normal has unit length, so the dot product is the distance without any division.
    return std::fabs(Direction().Dot(p - Origin()));
}

double vKgmPlane::SquareDistanceToPoint(const vKPoint3<double>& p) const {
    const double distance = DistanceToPoint(p);
    return distance * distance;
}

bool vKgmPlane::Contains(const vKPoint3<double>& p) const {
    return DistanceToPoint(p) <= kOnPlane;
}

bool vKgmPlane::ContainsPoint(const vKPoint3<double>& p) const {
    return IsOnPlane(Direction().Dot(p - Origin()));
}

bool vKgmPlane::Contains(const vKgmAxis& axis) const {
    // One point on the plane is enough once the direction is perpendicular to the normal; without
    // that check a line crossing at its origin would pass.
    return DistanceToPoint(axis.Origin()) <= kOnPlane &&
           axis.Direction().IsPerpendicular(Direction());
}

// A line or plane that meets this one is at distance 0; a parallel one keeps the distance of
// any of its points.
double vKgmPlane::DistanceToLine(const vKgmAxis& axis) const {
    // A line parallel to the plane is one perpendicular to its normal.
    return axis.Direction().IsPerpendicular(Direction()) ? DistanceToPoint(axis.Origin()) : 0.0;
}

double vKgmPlane::SquareDistanceLine(const vKgmAxis& axis) const {
    const double distance = DistanceToLine(axis);
    return distance * distance;
}

double vKgmPlane::DistanceToPlane(const vKgmPlane& plane) const {
    return plane.Direction().IsParallel(Direction()) ? DistanceToPoint(plane.Origin()) : 0.0;
}

double vKgmPlane::SquareDistanceToPlane(const vKgmPlane& plane) const {
    const double distance = DistanceToPlane(plane);
    return distance * distance;
}

vKPoint3<double> vKgmPlane::MirrorPoint(const vKPoint3<double>& p) const {
    vKgmParamUV uv;
    ProjectPoint(p, uv);
    vKPoint3<double> foot;
    Evaluate(uv, foot);
    // The image lies as far beyond the foot as p lies before it: in the plane z = 3, (4, 5, 9) has
    // foot (4, 5, 3) and image (4, 5, -3).
    return foot * 2.0 - vKVector3<double>(p);
}

vKVector3<double> vKgmPlane::MirrorVector(const vKVector3<double>& v) const {
    const vKUnitVector3<double> n = Direction();
    // A vector has no position, so the plane's origin plays no part and just the component along
    // the normal is reversed: with normal +Z, (1, 0, 2) becomes (1, 0, -2).
    return v - n * (2 * v.Dot(n));
}

// Negating the reflected Y keeps the hand flag meaningful: a reflection reverses orientation, so
// with X and -Y reflected the new Z is the reflection of the old Z.
vKgmFrame vKgmFrame::GetMirrored(const vKgmPlane& plane) const {
    // For the world frame mirrored in z = 0, X stays and Y becomes -Y, so X cross Y is now -Z, the
    // reflection of the old Z.
    return vKgmFrame(plane.MirrorPoint(m_origin), Unit(plane.MirrorVector(m_x)),
                     Unit(plane.MirrorVector(Unit(-m_y))), m_rightHand);
}
