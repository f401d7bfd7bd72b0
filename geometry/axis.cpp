// Axes: line and direction tests, comparison and dump.
#include "geometry/axis.h"

#include <cmath>

#include "geometry/unit_vector_internal.h"
#include "math/tolerances.h"
#include "util/format_string.h"
#include "util/string_builder.h"

namespace {

// Distances are perpendicular offsets from a line, angles are in radians.
constexpr double kDistance = 1e-8;
constexpr double kSameSense = 1e-8;
constexpr double kOppositeSense = 3.141592643589793;  // pi - 1e-8
// Far looser than kOppositeSense: a cosine of -0.99999999 is reached about 1.4e-4 radians away
// from exactly opposite, against 1e-8 there.
constexpr double kOppositeDot = -0.99999999;

// Some coordinate of delta is 1.0000000116860974e-7 or more in magnitude.
bool IsOffset(const vKVector3<double>& delta) {
    // The test is per coordinate, not on the length: (0.9e-7, 0.9e-7, 0.9e-7) is no offset
    // although it is about 1.56e-7 long.
    return std::fabs(delta.x) >= vk::math::kSingleTolerance ||
           std::fabs(delta.y) >= vk::math::kSingleTolerance ||
           std::fabs(delta.z) >= vk::math::kSingleTolerance;
}

}  // namespace

vKgmAxis::vKgmAxis() : m_origin(0, 0, 0), m_direction(1, 0, 0) {}

vKgmAxis::vKgmAxis(const vKgmAxis& other) = default;

vKgmAxis::vKgmAxis(const vKPoint3<double>& origin, const vKUnitVector3<double>& direction)
    : m_origin(origin), m_direction(direction) {}

vKgmAxis& vKgmAxis::operator=(const vKgmAxis& other) = default;

vKgmAxis::~vKgmAxis() = default;

const vKPoint3<double>& vKgmAxis::Origin() const {
    return m_origin;
}

const vKUnitVector3<double>& vKgmAxis::Direction() const {
    return m_direction;
}

void vKgmAxis::SetOrigin(const vKPoint3<double>& origin) {
    m_origin = origin;
}

void vKgmAxis::SetDirection(const vKUnitVector3<double>& direction) {
    m_direction = direction;
}

void vKgmAxis::ReverseDirection() {
    // Negation yields a plain vector, which Unit turns back into the type of the member.
    m_direction = vk::geometry::Unit(-m_direction);
}

bool vKgmAxis::IsCoaxial(const vKgmAxis& other) const {
    const vKVector3<double> delta = m_origin - other.m_origin;
    // The cross product of a unit direction with delta has the length of the perpendicular
    // distance between origin and line, so sliding along the axis costs nothing. For direction (1,
    // 0, 0), delta (5, 0, 0) gives 0 and passes, while (5, 1e-7, 0) gives 1e-7 and fails. Both
    // directions are tried, as they may differ slightly.
    return AngleWith(other) <= kSameSense && other.m_direction.Cross(delta).Length() <= kDistance &&
           m_direction.Cross(delta).Length() <= kDistance;
}

bool vKgmAxis::IsOpposite(const vKgmAxis& other) const {
    const vKVector3<double> delta = m_origin - other.m_origin;
    return AngleWith(other) >= kOppositeSense &&
           other.m_direction.Cross(delta).Length() <= kDistance &&
           m_direction.Cross(delta).Length() <= kDistance;
}

bool vKgmAxis::IsDirectionPerpendicular(const vKgmAxis& other) const {
    return m_direction.IsPerpendicular(other.m_direction);
}

bool vKgmAxis::IsDirectionParallel(const vKgmAxis& other) const {
    return m_direction.IsParallel(other.m_direction);
}

bool vKgmAxis::IsDirectionOpposite(const vKgmAxis& other) const {
    // Both operands are normalised so that the dot product is a cosine; the origins play no part,
    // unlike in IsOpposite.
    return m_direction.Normalized().Dot(other.m_direction.Normalized()) < kOppositeDot;
}

double vKgmAxis::AngleWith(const vKgmAxis& other) const {
    return m_direction.AngleTo(other.m_direction);
}

vKgmGeometry::ComparisonType vKgmAxis::CompareTo(const vKgmAxis& other) const {
    if (&other == this) {
        return vKgmGeometry::Equal;
    }
    if (!m_direction.IsParallel(other.m_direction)) {
        return vKgmGeometry::Different;
    }
    const vKVector3<double> delta = m_origin - other.m_origin;
    // The offset test must come first: a delta close to zero has no usable direction to normalise,
    // and such origins count as lying on the same line.
    if (IsOffset(delta) && !vKUnitVector3<double>(delta).IsParallel(m_direction)) {
        return vKgmGeometry::Different;
    }
    if (m_direction != other.m_direction) {
        return vKgmGeometry::Opposite;
    }
    // Reached only for one line with one direction: origins (0, 0, 0) and (3, 0, 0) along x give
    // Equivalent, matching origins give Equal.
    return m_origin == other.m_origin ? vKgmGeometry::Equal : vKgmGeometry::Equivalent;
}

// Eight decimals hide differences below about 5e-9, so axes that compare as unequal can print
// alike. The second line ends without a line break.
std::string vKgmAxis::Dump() const {
    vKStringBuilder<char> text;
    text.AppendLine(FormatString("O (%0.8lf, %0.8lf, %0.8lf)", m_origin.x, m_origin.y, m_origin.z));
    text.Append(
        FormatString("N (%0.8lf, %0.8lf, %0.8lf)", m_direction.x, m_direction.y, m_direction.z));
    return text.ToString();
}

vKgmHasAxis::vKgmHasAxis() = default;

vKgmHasAxis::vKgmHasAxis(const vKgmHasAxis&) = default;

vKgmHasAxis::vKgmHasAxis(vKgmHasAxis&&) = default;

vKgmHasAxis& vKgmHasAxis::operator=(const vKgmHasAxis&) = default;

vKgmHasAxis& vKgmHasAxis::operator=(vKgmHasAxis&&) = default;

vKgmHasAxis::~vKgmHasAxis() = default;
