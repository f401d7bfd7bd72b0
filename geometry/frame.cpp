// Frames: construction from directions, queries, comparison, derived frames and dump. The mirror
// image of a frame is built with the plane (geometry/surfaces/plane.cpp), whose reflections
// define it.
#include "geometry/frame.h"

#include <cmath>

#include "geometry/geo_accuracy.h"
#include "geometry/unit_vector_internal.h"
#include "math/tolerances.h"
#include "util/format_string.h"
#include "util/string_builder.h"

using vk::geometry::Unit;

namespace {

// Stores an origin, X, Y and a hand flag, and works out Z afresh whenever it is needed, so the
// axis, the coplanarity tests and the comparison follow a change to any of X, Y or the flag. The
// constructors from directions build their axes with cross products passed through Unit, which
// turns a vanishing product into a zero vector that IsValid can detect. The in-place changes write
// the members directly and do not make X and Y perpendicular again.
constexpr double kPlaneDistance = 1e-8;

// Every component below 1.0000000116860974e-7 in magnitude.
bool IsZeroDirection(const vKVector3<double>& v) {
    return std::fabs(v.x) < vk::math::kSingleTolerance &&
           std::fabs(v.y) < vk::math::kSingleTolerance &&
           std::fabs(v.z) < vk::math::kSingleTolerance;
}

}  // namespace

vKgmFrame::vKgmFrame() : m_origin(0, 0, 0), m_x(1, 0, 0), m_y(0, 1, 0), m_rightHand(true) {}

vKgmFrame::vKgmFrame(const vKgmFrame& other) = default;

vKgmFrame::vKgmFrame(const vKPoint3<double>& origin, const vKUnitVector3<double>& normal,
                     bool rightHanded)
    : m_origin(origin), m_x(normal.Perpendicular()), m_rightHand(rightHanded) {
    // The factors swap with the hand so that DirZ gives back the normal either way. For normal (0,
    // 0, 1) and X (1, 0, 0), Y is (0, 1, 0) when right-handed and (0, -1, 0) when left-handed.
    m_y = rightHanded ? Unit(normal.Cross(m_x)) : Unit(m_x.Cross(normal));
}

vKgmFrame::vKgmFrame(const vKPoint3<double>& origin, const vKUnitVector3<double>& x,
                     const vKUnitVector3<double>& y, bool rightHanded)
    : m_origin(origin), m_x(x), m_y(y), m_rightHand(rightHanded) {
    // A perpendicular pair is kept exactly as given, with no rounding from another normalisation.
    if (x.IsPerpendicular(y)) {
        return;
    }
    // The normal of the plane of x and y, taken in this order whatever the hand, so that Y
    // keeps the side of X it was given on.
    const vKVector3<double> normal = x.Cross(y);
    // The double cross product points along the given X, with the squared sine of the angle
    // between x and y as its length. At 1e-4 rad that is 1e-8, the limit of Unit, so closer
    // directions give a zero X and then a zero Y. For x (1, 0, 0) and y (0.6, 0.8, 0) the product
    // is (0.64, 0, 0), so X stays and Y becomes (0, 1, 0).
    m_x = Unit(normal.Cross(x.Cross(normal)));
    m_y = Unit(normal.Cross(m_x));
}

vKgmFrame::vKgmFrame(const vKgmAxis& axis, const vKUnitVector3<double>& reference, bool rightHanded)
    : m_origin(axis.Origin()), m_rightHand(rightHanded) {
    const vKUnitVector3<double>& a = axis.Direction();
    // This leaves the reference minus its part along the axis: for axis (0, 0, 1) and reference
    // (0.6, 0, 0.8) it is (0.6, 0, 0), hence X (1, 0, 0). A zero X makes Y zero on the next line.
    m_x = Unit(a.Cross(reference.Cross(a)));
    m_y = rightHanded ? Unit(a.Cross(m_x)) : Unit(m_x.Cross(a));
}

vKgmFrame& vKgmFrame::operator=(const vKgmFrame& other) = default;

const vKPoint3<double>& vKgmFrame::Origin() const {
    return m_origin;
}

const vKUnitVector3<double>& vKgmFrame::DirX() const {
    return m_x;
}

const vKUnitVector3<double>& vKgmFrame::DirY() const {
    return m_y;
}

vKUnitVector3<double> vKgmFrame::DirZ() const {
    return m_rightHand ? Unit(m_x.Cross(m_y)) : Unit(m_y.Cross(m_x));
}

bool vKgmFrame::RightHand() const {
    return m_rightHand;
}

bool vKgmFrame::IsValid() const {
    // Only vanished directions are detected; X and Y that are not perpendicular still pass.
    return !IsZeroDirection(m_x) && !IsZeroDirection(m_y);
}

bool vKgmFrame::operator==(const vKgmFrame& other) const {
    return m_origin == other.m_origin && m_x == other.m_x && m_y == other.m_y &&
           m_rightHand == other.m_rightHand;
}

bool vKgmFrame::operator!=(const vKgmFrame& other) const {
    return !(*this == other);
}

vKgmAxis vKgmFrame::Axis() const {
    return vKgmAxis(m_origin, DirZ());
}

bool vKgmFrame::IsCoplanar(const vKgmFrame& other) const {
    const vKUnitVector3<double> z = DirZ();
    // Parallel covers both senses, so a frame facing the other way in the same plane is coplanar.
    // The origins may lie any distance apart within the plane.
    return std::fabs((other.m_origin - m_origin).Dot(z)) <= kPlaneDistance &&
           z.IsParallel(other.DirZ());
}

bool vKgmFrame::IsCoplanar(const vKgmAxis& axis) const {
    const vKUnitVector3<double> z = DirZ();
    return std::fabs((axis.Origin() - m_origin).Dot(z)) <= kPlaneDistance &&
           axis.Direction().IsPerpendicular(z);
}

vKgmGeometry::ComparisonType vKgmFrame::CompareTo(const vKgmFrame& other) const {
    if (&other == this) {
        return vKgmGeometry::Equal;
    }
    const vKUnitVector3<double> z = DirZ();
    const vKUnitVector3<double> otherZ = other.DirZ();
    if (!z.IsParallel(otherZ)) {
        return vKgmGeometry::Different;
    }
    // The offset along Z measures the gap between the planes only once they are known to be
    // parallel, so this follows the direction test.
    if (!vKgmGeoAccuracy::EqualLengths((m_origin - other.m_origin).Dot(z), 0)) {
        return vKgmGeometry::Different;
    }
    if (z != otherZ) {
        return vKgmGeometry::Opposite;
    }
    // Same plane and same sense: a frame turned about Z or shifted within the plane is Equivalent.
    return m_x == other.m_x && m_origin == other.m_origin ? vKgmGeometry::Equal
                                                          : vKgmGeometry::Equivalent;
}

vKgmFrame vKgmFrame::GetReversed() const {
    // The result is right-handed whatever this frame is, unlike Reverse, which keeps the flag and
    // so turns Z over for either hand.
    return vKgmFrame(m_origin, m_x, Unit(-m_y), true);
}

vKgmFrame vKgmFrame::GetFlipped() const {
    return vKgmFrame(m_origin, m_y, m_x, true);
}

vKgmFrame vKgmFrame::GetTransformed(const vKXform& xf) const {
    // Going through the constructor straightens Y if xf has skewed the pair, while X keeps its
    // transformed direction. Z is derived from the new X and Y and is never itself passed through
    // xf.
    return vKgmFrame(xf * m_origin, Unit(xf * m_x), Unit(xf * m_y), m_rightHand);
}

void vKgmFrame::SetOrigin(vKPoint3<double> origin) {
    m_origin = origin;
}

void vKgmFrame::SetRightHand(bool rightHanded) {
    m_rightHand = rightHanded;
}

void vKgmFrame::Reverse() {
    m_y = Unit(-m_y);
}

void vKgmFrame::Transform(const vKXform& xf) {
    m_origin = xf * m_origin;
    // Normalising removes any scale in xf from the directions; only the origin takes it up.
    m_x = Unit(xf * m_x);
    m_y = Unit(xf * m_y);
}

std::string vKgmFrame::Dump() const {
    vKStringBuilder<char> text;
    text.AppendLine(FormatString("O (%0.8lf, %0.8lf, %0.8lf)", m_origin.x, m_origin.y, m_origin.z));
    text.AppendLine(FormatString("X (%0.8lf, %0.8lf, %0.8lf)", m_x.x, m_x.y, m_x.z));
    text.AppendLine(FormatString("Y (%0.8lf, %0.8lf, %0.8lf)", m_y.x, m_y.y, m_y.z));
    text.Append(FormatString("RightHand (%d)", m_rightHand ? 1 : 0));
    return text.ToString();
}

vKgmHasFrame::vKgmHasFrame() = default;

vKgmHasFrame::vKgmHasFrame(const vKgmHasFrame&) = default;

vKgmHasFrame::vKgmHasFrame(vKgmHasFrame&&) = default;

vKgmHasFrame& vKgmHasFrame::operator=(const vKgmHasFrame&) = default;

vKgmHasFrame& vKgmHasFrame::operator=(vKgmHasFrame&&) = default;

// Protected in the class, so a placed object has to be deleted through its own type.
vKgmHasFrame::~vKgmHasFrame() = default;
