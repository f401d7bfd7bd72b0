// Parameter boxes of surfaces.
#include "geometry/box_uv.h"

#include <algorithm>

#include "util/string_builder.h"

namespace {

// Keeps a rectangle of surface parameters as two independent intervals and answers by asking each
// interval separately, then joining the two results. Ends given as numbers or points are sorted
// and get the tolerance below, while intervals passed in whole are stored untouched. The static
// Unite and Intersect settle empty operands first and leave both operands unchanged.
constexpr double kBoxTolerance = 1e-8;

// Ordered(5, 2) gives [2, 5], so callers may pass the ends in either order.
vKgmInterval Ordered(double a, double b) {
    return vKgmInterval(std::min(a, b), std::max(a, b), kBoxTolerance);
}

}  // namespace

vKgmBoxUV::vKgmBoxUV() : m_u(0, 0, kBoxTolerance), m_v(0, 0, kBoxTolerance) {}

vKgmBoxUV::vKgmBoxUV(double a, double b, double c, double d)
    : m_u(Ordered(a, b)), m_v(Ordered(c, d)) {}

// Both widths are zero, so a box made from one point counts as empty in IsEmpty, Unite and
// Intersect.
vKgmBoxUV::vKgmBoxUV(const vKgmParamUV& p)
    : m_u(p.u, p.u, kBoxTolerance), m_v(p.v, p.v, kBoxTolerance) {}

vKgmBoxUV::vKgmBoxUV(const vKgmParamUV& p, const vKgmParamUV& q)
    : m_u(Ordered(p.u, q.u)), m_v(Ordered(p.v, q.v)) {}

vKgmBoxUV::vKgmBoxUV(const vKgmInterval& u, const vKgmInterval& v) : m_u(u), m_v(v) {}

vKgmBoxUV::vKgmBoxUV(const vKgmBoxUV& other) = default;

vKgmBoxUV& vKgmBoxUV::operator=(const vKgmBoxUV& other) = default;

const vKgmInterval& vKgmBoxUV::IntervalU() const {
    return m_u;
}

const vKgmInterval& vKgmBoxUV::IntervalV() const {
    return m_v;
}

void vKgmBoxUV::SetIntervalU(const vKgmInterval& u) {
    m_u = u;
}

void vKgmBoxUV::SetIntervalV(const vKgmInterval& v) {
    m_v = v;
}

bool vKgmBoxUV::IsEmpty() const {
    return m_u.IsEmpty() || m_v.IsEmpty();
}

vKgmParamUV vKgmBoxUV::Center() const {
    // Half the signed width is added to the start, so swapped ends give the same middle: 2 to 6
    // and 6 to 2 both give 4.
    return vKgmParamUV(m_u.Start() + (m_u.End() - m_u.Start()) * 0.5,
                       m_v.Start() + (m_v.End() - m_v.Start()) * 0.5);
}

bool vKgmBoxUV::Contains(const vKgmParamUV& p) const {
    return m_u.Contains(p.u) && m_v.Contains(p.v);
}

vKgmParamUV vKgmBoxUV::Proportion(double a, double b) const {
    return vKgmParamUV(m_u.Proportion(a), m_v.Proportion(b));
}

void vKgmBoxUV::GetCorners(vKgmParamUV& c0, vKgmParamUV& c1, vKgmParamUV& c2,
                           vKgmParamUV& c3) const {
    // The corners run round the rectangle: each differs from the one before in a single
    // coordinate, so joining them in order draws the outline without crossing it.
    c0 = vKgmParamUV(m_u.Start(), m_v.Start());
    c1 = vKgmParamUV(m_u.End(), m_v.Start());
    c2 = vKgmParamUV(m_u.End(), m_v.End());
    c3 = vKgmParamUV(m_u.Start(), m_v.End());
}

void vKgmBoxUV::GetCorners(vKgmParamUV corners[4]) const {
    GetCorners(corners[0], corners[1], corners[2], corners[3]);
}

vKgmBoxUV vKgmBoxUV::Unite(const vKgmBoxUV& a, const vKgmBoxUV& b) {
    if (a.IsEmpty()) {
        return b;
    }
    if (b.IsEmpty()) {
        return a;
    }
    return vKgmBoxUV(vKgmInterval::Unite(a.m_u, b.m_u), vKgmInterval::Unite(a.m_v, b.m_v));
}

vKgmBoxUV vKgmBoxUV::Intersect(const vKgmBoxUV& a, const vKgmBoxUV& b) {
    if (a.IsEmpty() || b.IsEmpty()) {
        return vKgmBoxUV();
    }
    const vKgmInterval u = vKgmInterval::Intersect(a.m_u, b.m_u);
    const vKgmInterval v = vKgmInterval::Intersect(a.m_v, b.m_v);
    // A negative span in either direction means the operands do not meet there. A zero span
    // passes, and the resulting box then reports itself empty.
    if (u.Span() < 0 || v.Span() < 0) {
        return vKgmBoxUV();
    }
    return vKgmBoxUV(u, v);
}

std::string vKgmBoxUV::Dump() const {
    vKStringBuilder<char> text;
    text.Append("U ");
    text.AppendLine(m_u.Dump());
    text.Append("V ");
    text.Append(m_v.Dump());
    return text.ToString();
}

// Tolerant equality is not transitive: with tolerances of 1e-8, starts at 0, 1.5e-8 and 3e-8 match
// pairwise in sequence, but the first and last differ.
bool operator==(const vKgmBoxUV& a, const vKgmBoxUV& b) {
    return a.IntervalU() == b.IntervalU() && a.IntervalV() == b.IntervalV();
}

bool operator!=(const vKgmBoxUV& a, const vKgmBoxUV& b) {
    return !(a == b);
}
