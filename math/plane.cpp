// vKMathPlane: construction, the two forms, side tests, mirroring, projection and the
// intersection with a segment.
#include "math/plane.h"

#include <cmath>
#include <ctime>

#include "platform/random_internal.h"

using vk::math::kSingleTolerance;
using vk::math::kTolerance;

namespace {

// Halvings of the segment before the bisection gives up shrinking it: enough to close in from
// the largest doubles down to the smallest.
constexpr int kMaxHalvings = 2200;
// |f(x)| at which the bisection stops.
constexpr double kCrossingTolerance = 1e-16;

vKVector3<double> Normalised(const vKVector3<double>& v) {
    return v.Normalized();
}

// Halves before adding, so that ends of large magnitude do not overflow.
vKPoint3<double> Midpoint(const vKPoint3<double>& a, const vKPoint3<double>& b) {
    return a * 0.5 + b * 0.5;
}

}  // namespace

vKMathPlane::vKMathPlane()
    : m_origin(), m_normal(0, 0, 1), m_xAxis(), m_a(0), m_b(0), m_c(1), m_d(0) {}

vKMathPlane::vKMathPlane(const vKPoint3<double>& o, const vKVector3<double>& n)
    : m_origin(o), m_normal(Normalised(n)), m_xAxis() {
    // An n along the x-axis would give a zero cross product, so the y-axis stands in for it. For n
    // = (0, 0, 1) the in-plane axis becomes (0, 1, 0).
    const vKVector3<double> e = n.IsParallel(AXIS_X) ? AXIS_Y : AXIS_X;
    m_xAxis = Normalised(n.Cross(e));
    CalculateCoefs();
}

vKMathPlane::vKMathPlane(const vKPoint3<double>& o, const vKVector3<double>& n,
                         const vKVector3<double>& x)
    : m_origin(o), m_normal(Normalised(n)), m_xAxis(x) {
    // Needs the origin and the normal to be set already. The x-axis is stored as given, whereas
    // SetXAxis normalises it.
    CalculateCoefs();
}

// The coefficients are kept as passed, without normalising, so Evaluate gives the distance times
// |(a, b, c)|. The origin is not derived from them.
vKMathPlane::vKMathPlane(double a, double b, double c, double d)
    : m_origin(),
      m_normal(Normalised(vKVector3<double>(a, b, c))),
      m_xAxis(),
      m_a(a),
      m_b(b),
      m_c(c),
      m_d(d) {}

vKMathPlane::vKMathPlane(const double* coefficients)
    : vKMathPlane(coefficients[0], coefficients[1], coefficients[2], coefficients[3]) {}

// The normal follows the right-hand rule: seen from its tip, p0, p1, p2 run counter-clockwise.
// Points (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1). The x-axis keeps the length of p1 - p0.
vKMathPlane::vKMathPlane(const vKPoint3<double>& p0, const vKPoint3<double>& p1,
                         const vKPoint3<double>& p2)
    : m_origin(p0), m_normal(Normalised((p1 - p0).Cross(p2 - p1))), m_xAxis(p1 - p0) {
    CalculateCoefs();
}

vKPoint3<double> vKMathPlane::GetOrigin() const {
    return m_origin;
}

void vKMathPlane::SetOrigin(const vKPoint3<double>& o) {
    m_origin = o;
}

vKVector3<double> vKMathPlane::GetNormal() const {
    return m_normal;
}

// Changes the normal alone; Evaluate and the methods built on it use the coefficients, which
// follow when CalculateCoefs runs.
void vKMathPlane::SetNormal(const vKVector3<double>& n) {
    m_normal = Normalised(n);
}

vKVector3<double> vKMathPlane::GetXAxis() const {
    return m_xAxis;
}

void vKMathPlane::SetXAxis(const vKVector3<double>& x) {
    m_xAxis = Normalised(x);
}

void vKMathPlane::CalculateCoefs() {
    // SetCoefArray can leave a normal of another length, so it is normalised again before it is
    // copied into the coefficients.
    m_normal.Normalize();
    m_a = m_normal.x;
    m_b = m_normal.y;
    m_c = m_normal.z;
    // Makes Evaluate zero at the origin: origin (0, 0, 2) with normal (0, 0, 1) gives d = -2.
    m_d = -m_normal.Dot(vKVector3<double>(m_origin));
}

void vKMathPlane::GetCoefArray(double* out) const {
    out[0] = m_a;
    out[1] = m_b;
    out[2] = m_c;
    out[3] = m_d;
}

void vKMathPlane::SetCoefArray(const double* in) {
    m_a = in[0];
    m_b = in[1];
    m_c = in[2];
    m_d = in[3];
    // The origin stays where it was, so a later CalculateCoefs would replace d by the value for
    // that origin.
    m_normal = vKVector3<double>(m_a, m_b, m_c);
}

double vKMathPlane::Evaluate(const vKPoint3<double>& p) const {
    return m_a * p.x + m_b * p.y + m_c * p.z + m_d;
}

vKMathPlane::Side vKMathPlane::WhichSide(const vKPoint3<double>& p) const {
    const double f = Evaluate(p);
    // The band applies to the value of Evaluate, which is a distance when (a, b, c) has length 1.
    if (f >= -kSingleTolerance && f <= kSingleTolerance) {
        return OnPlane;
    }
    return f > kSingleTolerance ? Positive : Negative;
}

bool vKMathPlane::IsLieInSameSide(const vKPoint3<double>& p, const vKPoint3<double>& q) const {
    const Side side = WhichSide(p);
    // Two points that both lie on the plane do not count as being on the same side.
    return side != OnPlane && side == WhichSide(q);
}

bool vKMathPlane::IsParallelWithPlane(const vKMathPlane& other) const {
    return m_normal.IsParallel(other.m_normal);
}

bool vKMathPlane::MirrorPoint(const vKPoint3<double>& p, vKPoint3<double>& m) const {
    const double g = Evaluate(p);
    const double squaredNormal = m_a * m_a + m_b * m_b + m_c * m_c;
    // The negated comparisons also send NaN here. The limit is smaller than the one in WhichSide,
    // so a point reported as OnPlane can still be mirrored.
    if (!(std::fabs(g) >= kTolerance) || !(squaredNormal > 0.0)) {
        m = p;
        return false;
    }
    // g / |(a, b, c)| is the signed distance, so the step along (a, b, c) is divided by its
    // squared length: the coefficients need not be normalised.
    m = p - vKVector3<double>(m_a, m_b, m_c) * (2.0 * g / squaredNormal);
    return true;
}

vKPoint3<double> vKMathPlane::CalculateOneArbitraryPoint(bool random) const {
    vKPoint3<double> start;
    if (random) {
        vk::platform::SeedRandom(static_cast<unsigned>(std::time(nullptr)));
        // The draws go to z, y, x in this order; changing it would give another point for the same
        // seed.
        start.z = vk::platform::NextRandom();
        start.y = vk::platform::NextRandom();
        start.x = vk::platform::NextRandom();
    }
    const double squaredNormal = m_a * m_a + m_b * m_b + m_c * m_c;
    if (!(squaredNormal > 0.0)) {
        return start;
    }
    // Drops the start perpendicularly onto the plane. With coefficients (0, 0, 2, -4) and a start
    // at z = 5, Evaluate gives 6, the factor is 6 / 4 = 1.5 and z becomes 5 - 3 = 2.
    return start - vKVector3<double>(m_a, m_b, m_c) * (Evaluate(start) / squaredNormal);
}

bool vKMathPlane::IntersectWithLine(const vKPoint3<double>& p1, const vKPoint3<double>& p2,
                                    vKPoint3<double>& x) const {
    double f1 = Evaluate(p1);
    const double f2 = Evaluate(p2);
    // Ends strictly on the same side have a positive product and no crossing between them. An end
    // on the plane gives zero and goes on to the search. On this return x is left untouched.
    if (std::isnan(f1) || std::isnan(f2) || f1 * f2 > 0.0) {
        return false;
    }
    // Copies, so x may be the same object as p1 or p2.
    vKPoint3<double> a = p1;
    vKPoint3<double> b = p2;
    x = Midpoint(a, b);
    for (int halving = 0; halving < kMaxHalvings; ++halving) {
        const double fx = Evaluate(x);
        if (std::isnan(fx)) {
            return false;
        }
        if (std::fabs(fx) <= kCrossingTolerance) {
            return true;
        }
        // Keeps the crossing between a and b: the midpoint replaces the end on its own side. From
        // z = 3 to z = -1 against the plane z = 0, the midpoint 1 replaces a, and the next
        // midpoint is 0. If p1 itself lies on the plane the product is zero, so b closes in on it.
        if (f1 * fx > 0.0) {
            a = x;
            f1 = fx;
        } else {
            b = x;
        }
        const vKPoint3<double> next = Midpoint(a, b);
        if (next.x == x.x && next.y == x.y && next.z == x.z) {
            // The ends are neighbouring doubles: the midpoint cannot come any closer.
            return true;
        }
        x = next;
    }
    return true;
}
