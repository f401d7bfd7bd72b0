// Classification of curves as lines or circular arcs: exact shapes in general position, shapes
// just beyond the tolerance, look-alikes of arcs, degenerate curves and refusals.
#include "nurbs/tools/curve_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "tests/support/random_nurbs.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory_internal.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::TestCurve;

constexpr double kPi = 3.14159265358979323846;
constexpr double kSentinel = 123456.75;
const PointRec kSentinelPoint{kSentinel, kSentinel, kSentinel};

PointRec add(const PointRec& a, const PointRec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
PointRec scale(double s, const PointRec& a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(const PointRec& a, const PointRec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
PointRec cross(const PointRec& a, const PointRec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const PointRec& a) {
    return std::sqrt(dot(a, a));
}
PointRec unit(const PointRec& a) {
    return scale(1.0 / norm(a), a);
}

// A plane in general position: origin C and orthonormal axes e1, e2 with normal n = e1 x e2.
struct Frame {
    PointRec C;
    PointRec e1;
    PointRec e2;
    PointRec n;
    PointRec at(double x, double y, double z = 0.0) const {
        return add(C, add(scale(x, e1), add(scale(y, e2), scale(z, n))));
    }
};

Frame generalFrame(const PointRec& C, const PointRec& normal) {
    const PointRec n = unit(normal);
    const PointRec e1 = unit(cross(n, PointRec{0.3, -0.5, 0.8}));
    return Frame{C, e1, cross(n, e1), n};
}

// Fills c with Euclidean points, weights (empty: non-rational), knots and the degree.
void makeCurve(TestCurve* c, int degree, const std::vector<PointRec>& points,
               const std::vector<double>& weights, std::vector<double> knots) {
    c->points.clear();
    for (size_t j = 0; j < points.size(); ++j) {
        const PointRec& e = points[j];
        if (weights.empty()) {
            c->points.push_back({e.x, e.y, e.z, NONRATIONAL_MARK});
        } else {
            const double w = weights[j];
            c->points.push_back({w * e.x, w * e.y, w * e.z, w});
        }
    }
    c->knots = std::move(knots);
    c->link(degree);
}

// A circular arc of the given angle (degrees) and radius about the frame's origin, counter-
// clockwise about n from the direction e1, as rational quadratic pieces of at most 90 degrees
// joined at double knots. interior holds the joins' parameters (one per join); empty: even. The
// middle weights may be scaled by bulge, and the first piece's middle point lifted off the plane.
void makeArc(TestCurve* c, const Frame& f, double radius, double degrees,
             std::vector<double> interior = {}, double bulge = 1.0, double lift = 0.0) {
    const int pieces = static_cast<int>(std::ceil(degrees / 90.0 - 1e-12));
    const double phi = degrees / pieces * kPi / 180.0;
    std::vector<PointRec> points;
    std::vector<double> weights;
    for (int k = 0; k < pieces; ++k) {
        const double a = k * phi;
        if (k == 0) {
            points.push_back(f.at(radius * std::cos(a), radius * std::sin(a)));
            weights.push_back(1.0);
        }
        const double r = radius / std::cos(phi / 2);
        points.push_back(
            f.at(r * std::cos(a + phi / 2), r * std::sin(a + phi / 2), k == 0 ? lift : 0.0));
        weights.push_back(std::cos(phi / 2) * bulge);
        points.push_back(f.at(radius * std::cos(a + phi), radius * std::sin(a + phi)));
        weights.push_back(1.0);
    }
    if (interior.empty()) {
        for (int k = 1; k < pieces; ++k) {
            interior.push_back(static_cast<double>(k) / pieces);
        }
    }
    std::vector<double> knots{0, 0, 0};
    for (double t : interior) {
        knots.push_back(t);
        knots.push_back(t);
    }
    knots.insert(knots.end(), {1, 1, 1});
    makeCurve(c, 2, points, weights, knots);
}

struct Result {
    int16_t status = -1;
    int16_t type = -1;
    PointRec A = kSentinelPoint;
    PointRec B = kSentinelPoint;
    PointRec X = kSentinelPoint;
    PointRec Y = kSentinelPoint;
    double radius = kSentinel;
    double angle = kSentinel;
};

Result classify(const CurveRec* curve, double tol) {
    Result r;
    r.status = N_curtyp(curve, tol, &r.A, &r.B, &r.X, &r.Y, &r.radius, &r.angle, &r.type);
    return r;
}

void expectNear(const PointRec& a, const PointRec& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectUntouched(const PointRec& p) {
    EXPECT_EQ(p.x, kSentinel);
    EXPECT_EQ(p.y, kSentinel);
    EXPECT_EQ(p.z, kSentinel);
}

// "Other" with nothing but the type written and the error record clear.
void expectOther(const Result& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.type, CURVE_TYPE_OTHER);
    expectUntouched(r.A);
    expectUntouched(r.B);
    expectUntouched(r.X);
    expectUntouched(r.Y);
    EXPECT_EQ(r.radius, kSentinel);
    EXPECT_EQ(r.angle, kSentinel);
    EXPECT_EQ(LastErrorCode(), ERR_NONE);
}

class CurveType : public ::testing::Test {
protected:
    void SetUp() override { E_clrerr(); }
    void TearDown() override { vk::nurbs::FailHeapRequest(0); }
};

// Straight control polygons of every degree up to 5 on uneven knots, with unevenly spaced and
// (some) rational control points: lines with the first point and the chord.
TEST_F(CurveType, StraightPolygonsAreLines) {
    const PointRec P0{0.5, -1.25, 2.0};
    const PointRec D{3.0, 1.5, -2.25};
    // Increasing positions along the chord keep the curve between its ends.
    const std::vector<double> positions{0.0, 0.05, 0.3, 0.35, 0.6, 0.9, 0.97, 1.0};
    for (int degree = 1; degree <= 5; ++degree) {
        for (bool rational : {false, true}) {
            const int count = degree + 3;
            std::vector<PointRec> points;
            std::vector<double> weights;
            for (int j = 0; j < count; ++j) {
                const double s = positions[j * (positions.size() - 1) / (count - 1)];
                points.push_back(add(P0, scale(s, D)));
                if (rational) {
                    weights.push_back(0.5 + 0.37 * j);
                }
            }
            // Two interior spans of unequal length, one knot double where the degree allows.
            std::vector<double> knots(degree + 1, -2.0);
            knots.push_back(-1.7);
            knots.push_back(degree > 1 ? -1.7 : 0.4);
            knots.insert(knots.end(), degree + 1, 1.0);
            TestCurve c;
            makeCurve(&c, degree, points, weights, knots);
            SCOPED_TRACE(testing::Message() << "degree " << degree << " rational " << rational);
            const Result r = classify(&c.curve, 1e-9);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.type, CURVE_TYPE_LINE);
            expectNear(r.A, P0, 1e-15);
            expectNear(r.B, D, 1e-14);
            expectUntouched(r.X);
            expectUntouched(r.Y);
            EXPECT_EQ(r.radius, kSentinel);
            EXPECT_EQ(r.angle, kSentinel);
        }
    }
}

// The cubic with its second control point lifted by h off the x axis strays 3t(1-t)^2 h from the
// chord, most, 4h/9, at t = 1/3, one of the samples: a line only for a tolerance above that.
TEST_F(CurveType, LineToleranceIsTheDistanceFromTheChord) {
    const double h = 1e-6;
    TestCurve c;
    makeCurve(&c, 3, {{0, 0, 0}, {1, h, 0}, {2, 0, 0}, {3, 0, 0}}, {}, {0, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_EQ(classify(&c.curve, 0.45 * h).type, CURVE_TYPE_LINE);
    expectOther(classify(&c.curve, 0.44 * h));
}

// Points on the chord's line, but the curve runs past its end (x = 3t - 2t^2 peaks at 9/8 > 1):
// not a line, and being straight it has no curvature for the arc test either.
TEST_F(CurveType, CurveRunningPastItsEndIsNoLine) {
    TestCurve c;
    makeCurve(&c, 2, {{0, 0, 0}, {1.5, 0, 0}, {1, 0, 0}}, {}, {0, 0, 0, 1, 1, 1});
    expectOther(classify(&c.curve, 1e-6));
}

// A quadratic whose points all lie on its chord, inside the segment, but which runs forward, back
// and forward again before ending at x = 1 is longer than its chord: not a line. Its straight
// points have no curvature, so the arc test does not take it either.
TEST_F(CurveType, CurveRunningBackAlongItsChordIsNoLine) {
    TestCurve c;
    makeCurve(&c, 2, {{0, 0, 0}, {0.95, 0, 0}, {0.05, 0, 0}, {0.95, 0, 0}, {1, 0, 0}}, {},
              {0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1});
    expectOther(classify(&c.curve, 1e-6));
}

// Rational quadratic arcs of several angles in general planes, some on uneven knots: centre,
// radius, normal, axes and angle are those of the circle they were built on.
TEST_F(CurveType, ExactArcsGiveTheirCircle) {
    const struct {
        double degrees;
        double radius;
        std::vector<double> interior;
    } cases[] = {{30, 1.0, {}},     {90, 2.0, {}},  {135, 0.5, {}},
                 {180, 3.0, {0.3}}, {270, 1.5, {}}, {270, 1.5, {0.2, 0.7}},
                 {300, 0.75, {}},   {360, 1.0, {}}, {360, 4.0, {0.1, 0.5, 0.55}}};
    const Frame frame = generalFrame({1.0, -2.0, 0.5}, {0.4, 1.0, -0.7});
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.degrees << " degrees, radius " << k.radius);
        TestCurve c;
        makeArc(&c, frame, k.radius, k.degrees, k.interior);
        const double tol = 1e-9 * 2.0 * k.radius;
        const Result r = classify(&c.curve, tol);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.type, CURVE_TYPE_ARC);
        const double close = 1e-12 * k.radius;
        expectNear(r.A, frame.C, close);
        expectNear(r.B, frame.n, 1e-12);
        expectNear(r.X, frame.e1, 1e-12);
        expectNear(r.Y, frame.e2, 1e-12);
        EXPECT_NEAR(r.radius, k.radius, close);
        // The angle comes from an arc cosine, whose slope is unbounded at a half turn: there one
        // rounding step of the cosine moves the angle by about sqrt(2 eps) radians.
        const double angleTolerance = k.degrees == 180 ? 2e-6 : 1e-9;
        EXPECT_NEAR(r.angle, k.degrees, angleTolerance);
    }
}

// Near-misses: a conic a little off the circle (its middle weight changed by 1e-6), and a half
// circle whose first quarter is tilted out of the plane by lifting its middle point by 1e-6 of
// the radius (each quarter, a conic, stays plane and nearly circular). Both are arcs only for a
// tolerance far above their deviation.
TEST_F(CurveType, ArcsBeyondTheToleranceAreNot) {
    const Frame frame = generalFrame({0.0, 0.0, 0.0}, {1.0, 1.0, 1.0});
    TestCurve conic;
    makeArc(&conic, frame, 1.0, 90, {}, 1.0 + 1e-6);
    TestCurve lifted;
    makeArc(&lifted, frame, 1.0, 180, {}, 1.0, 1e-6);
    for (const TestCurve* c : {&conic, &lifted}) {
        expectOther(classify(&c->curve, 2e-9));
        EXPECT_EQ(classify(&c->curve, 1e-3).type, CURVE_TYPE_ARC);
    }
}

// Curves of one radius of curvature in one plane that are no single arc: an S of two quarter
// circles about different centres, two quarter circles turning the same way that meet at a
// corner, and a quarter circle run forth and back again (closed, so it skips the line test).
// Taken for arcs, their lengths and centres would be wrong.
TEST_F(CurveType, ArcLookAlikesAreOther) {
    const double s = std::sqrt(0.5);
    const std::vector<double> weights{1, s, 1, s, 1};
    const std::vector<double> knots{0, 0, 0, 0.5, 0.5, 1, 1, 1};
    const std::vector<std::vector<PointRec>> polygons{
        {{0, -1, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}},
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}, {-1, 2, 0}},
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
    for (const auto& polygon : polygons) {
        TestCurve c;
        makeCurve(&c, 2, polygon, weights, knots);
        expectOther(classify(&c.curve, 1e-9));
    }
}

// A two-point polygon is a line without looking at the curve; a closed loop, a single point, a
// curve of zero length and a polygon of degree 0 are neither line nor arc.
TEST_F(CurveType, DegenerateCurves) {
    TestCurve twoPoints;
    makeCurve(&twoPoints, 1, {{1, 2, 3}, {4, 6, 3}}, {}, {0, 0, 1, 1});
    const Result line = classify(&twoPoints.curve, 1e-9);
    EXPECT_EQ(line.type, CURVE_TYPE_LINE);
    expectNear(line.A, {1, 2, 3}, 0.0);
    expectNear(line.B, {3, 4, 0}, 0.0);

    TestCurve loop;
    makeCurve(&loop, 3, {{1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 0, 0}}, {},
              {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1});
    TestCurve point;
    makeCurve(&point, 0, {{1, 2, 3}}, {}, {0, 1});
    TestCurve zeroLength;
    makeCurve(&zeroLength, 3, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {},
              {0, 0, 0, 0, 1, 1, 1, 1});
    TestCurve steps;
    makeCurve(&steps, 0, {{0, 0, 0}, {5, 0, 0}, {1, 0, 0}}, {}, {0, 0.4, 0.6, 1});
    for (const TestCurve* c : {&loop, &point, &zeroLength, &steps}) {
        expectOther(classify(&c->curve, 1e-9));
    }
}

// The symmetric S has zero curvature at its middle, t = 1/2, one of the arc test's samples; with
// a tolerance wide enough to get there, the failed curvature still leaves the record clear.
TEST_F(CurveType, InflectionOnASampleIsOther) {
    TestCurve c;
    makeCurve(&c, 3, {{0, 0, 0}, {-2, 1, 0}, {3, -1, 0}, {1, 0, 0}}, {}, {0, 0, 0, 0, 1, 1, 1, 1});
    expectOther(classify(&c.curve, 1e6));
}

TEST_F(CurveType, UnreadableRecordsAreRefused) {
    TestCurve good;
    makeCurve(&good, 1, {{0, 0, 0}, {1, 0, 0}}, {}, {0, 0, 1, 1});
    PolygonRec noPoints{1, nullptr};
    PolygonRec empty{-1, good.points.data()};
    KnotVectorRec noKnotArray{3, nullptr};
    const CurveRec cases[] = {
        {nullptr, 1, &good.knotRecord},   {&noPoints, 1, &good.knotRecord},
        {&empty, 1, &good.knotRecord},    {&good.polygon, 1, nullptr},
        {&good.polygon, 1, &noKnotArray}, {&good.polygon, -1, &good.knotRecord}};
    for (const CurveRec& curve : cases) {
        E_clrerr();
        const Result r = classify(&curve, 1e-9);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.type, CURVE_TYPE_OTHER);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
        EXPECT_STREQ(LastErrorName(), "N_CURTYP");
        expectUntouched(r.A);
    }
    const Result r = classify(nullptr, 1e-9);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
}

// Every heap request of the arc test refused in turn: status 1 with the allocator's error and
// nothing written but the type (the sanitizer run shows that nothing leaks).
TEST_F(CurveType, RefusedScratchMemoryFails) {
    TestCurve c;
    makeArc(&c, generalFrame({0, 0, 0}, {0, 0, 1}), 1.0, 90);
    int refused = 0;
    for (int k = 1;; ++k) {
        E_clrerr();
        vk::nurbs::FailHeapRequest(k);
        const Result r = classify(&c.curve, 1e-9);
        vk::nurbs::FailHeapRequest(0);
        if (r.status == 0) {
            EXPECT_EQ(r.type, CURVE_TYPE_ARC);
            break;
        }
        ++refused;
        EXPECT_EQ(r.type, CURVE_TYPE_OTHER);
        EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
        expectUntouched(r.A);
        ASSERT_LT(k, 100);
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
