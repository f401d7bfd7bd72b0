// Bilinear patches, extrusions and revolutions checked on evaluated points: the patch through its
// corners with straight edges, the extrusion as C(v) + u d, surfaces of revolution on the cone and
// torus they sweep; and the refusals, with what they leave unchanged.
#include "nurbs/construct/simple_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "nurbs/construct/circles.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::CurveShape;
using vk::test::TestCurve;

// Builds each surface with one call, evaluates it at parameter pairs and compares the points with
// a closed form: linear interpolation, a translated curve, a cone or a torus. The fixture gives
// every test a fresh memory stack, an empty output record and a cleared error, and the helpers
// evaluate points and read the last recorded error. Refusal tests look at the status, the error
// code and routine name, and in several cases at the input curve and output record to see that
// neither was touched. A record that already has arrays is used at its given size, so loops reset
// the output before each new construction.
constexpr double kPi = 3.14159265358979323846;

// Returns a + s b. With s = -1 it gives the difference that distance() measures, and with a
// parameter as s it gives the expected points of the straight lines and extrusions.
PointRec add(const PointRec& a, double s, const PointRec& b) {
    return PointRec{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
double distance(const PointRec& a, const PointRec& b) {
    const PointRec d = add(a, -1.0, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// An evaluation error is reported with its parameters but does not stop the test. P starts at zero
// so that the comparison that follows still reads a defined value.
PointRec at(const SurfaceRec& s, double u, double v) {
    PointRec P{};
    EXPECT_EQ(N_surevn(&s, u, v, SPAN_RIGHT, SPAN_RIGHT, &P), 0) << u << " " << v;
    return P;
}
PointRec at(const CurveRec& c, double u) {
    PointRec P{};
    EXPECT_EQ(N_curevn(&c, u, SPAN_RIGHT, &P), 0) << u;
    return P;
}

// Checks the most recently recorded error, so it belongs directly after the failing call. The name
// is that of the routine that found the fault, which may lie below the one called, as with
// G_VECNIP and G_VECNOR.
void expectError(int32_t code, const char* name) {
    EXPECT_EQ(vk::nurbs::LastErrorCode(), code);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), name);
}

// A straight segment of degree 1 from A to B.
void segment(const PointRec& A, const PointRec& B, TestCurve* c) {
    c->points = {WeightedPointRec{A.x, A.y, A.z, NONRATIONAL_MARK},
                 WeightedPointRec{B.x, B.y, B.z, NONRATIONAL_MARK}};
    // Two points of degree 1 need 2 + 1 + 1 = 4 knots. Doubling 0 and 1 makes the segment start at
    // A for u = 0 and end at B for u = 1.
    c->knots = {0, 0, 1, 1};
    c->link(1);
}

// Owns the stack that the constructions allocate from and the output record most tests fill. SetUp
// clears the error as well, so a code left by an earlier test cannot satisfy expectError().
class SimpleSurfacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack_);
        U_inisur(&out_);
        E_clrerr();
    }
    void TearDown() override { N_enurbs(&stack_); }

    // The net stores the index of its last row, not the number of rows, hence the + 1. The knot
    // vector is stored the same way, so knotsU() also copies last + 1 values.
    int32_t rowsU() const { return out_.net->lastU + 1; }
    std::vector<double> knotsU() const {
        return std::vector<double>(out_.knotsU->knots, out_.knotsU->knots + out_.knotsU->last + 1);
    }

    MemStackRec stack_;
    SurfaceRec out_;
};

// ---- Bilinear patch.

TEST_F(SimpleSurfacesTest, BilinearPatchThroughItsCornersWithStraightEdges) {
    // The corner order is that of the arguments: (u, v) = (0, 0), (1, 0), (0, 1), (1, 1). Swapping
    // the middle two would exchange the u and v edges.
    const PointRec corners[][4] = {
        {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {2, 3, 0}},   // a plane rectangle
        {{1, 1, 1}, {3, 0, 2}, {0, 4, 1}, {5, 5, -3}},  // a twisted quadrilateral
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}},   // a saddle
    };
    for (const auto& c : corners) {
        // Empties the record so that the next patch gets arrays of its own. The earlier ones stay
        // on stack_ until TearDown.
        U_inisur(&out_);
        ASSERT_EQ(N_cmsbil(&c[0], &c[1], &c[2], &c[3], &out_, &stack_), 0);
        EXPECT_EQ(out_.degreeU, 1);
        EXPECT_EQ(out_.degreeV, 1);
        EXPECT_EQ(out_.net->rows[0][0].w, NONRATIONAL_MARK);
        EXPECT_EQ(knotsU(), (std::vector<double>{0, 0, 1, 1}));
        EXPECT_EQ(out_.knotsV->knots[1], 0.0);
        EXPECT_EQ(out_.knotsV->knots[2], 1.0);
        // Exact equality is meant: with doubled end knots a corner of the patch is a control
        // point, and evaluation there has only factors 0 and 1 to apply.
        EXPECT_EQ(distance(at(out_, 0, 0), c[0]), 0.0);
        EXPECT_EQ(distance(at(out_, 1, 0), c[1]), 0.0);
        EXPECT_EQ(distance(at(out_, 0, 1), c[2]), 0.0);
        EXPECT_EQ(distance(at(out_, 1, 1), c[3]), 0.0);
        for (int k = 0; k <= 10; ++k) {
            const double t = k / 10.0;
            const auto lerp = [t](const PointRec& a, const PointRec& b) {
                return add(add(PointRec{0, 0, 0}, 1.0 - t, a), t, b);
            };
            // For coordinates between 4 and 8 neighbouring doubles are about 9e-16 apart, so 1e-15
            // leaves room for roughly one rounding step on the largest corners.
            EXPECT_LT(distance(at(out_, t, 0), lerp(c[0], c[1])), 1e-15);
            EXPECT_LT(distance(at(out_, t, 1), lerp(c[2], c[3])), 1e-15);
            EXPECT_LT(distance(at(out_, 0, t), lerp(c[0], c[2])), 1e-15);
            EXPECT_LT(distance(at(out_, 1, t), lerp(c[1], c[3])), 1e-15);
        }
    }
    // A record set up with fewer knots has no room.
    SurfaceRec small;
    U_inisur(&small);
    // The arguments are last row and column, the two degrees, then the last knot indices. A
    // bilinear patch needs last knot 1 + 1 + 1 = 3 in both directions, and u gets only 2 here.
    ASSERT_EQ(U_getsur(&small, 1, 1, 1, 1, 2, 3, &stack_), 0);
    EXPECT_EQ(
        N_cmsbil(&corners[0][0], &corners[0][1], &corners[0][2], &corners[0][3], &small, &stack_),
        1);
    expectError(ERR_STORAGE, "N_CMSBIL");
}

// ---- Extrusion.

struct ExtrusionCase {
    // One extrusion: the curve's degree and kind, the direction of the surface that carries the
    // sweep, and a signed distance. A negative distance moves the curve against the direction
    // vector.
    int degree;
    bool rational;
    bool planar;
    int16_t type;
    double distance;
};

TEST_F(SimpleSurfacesTest, ExtrusionIsTheCurveMovedAlongTheDirection) {
    const ExtrusionCase cases[] = {
        {3, false, false, EXTRUDE_SWEEP_IN_U, 2.5},  {2, true, false, EXTRUDE_SWEEP_IN_U, 1.0},
        {4, true, true, EXTRUDE_SWEEP_IN_U, -3.0},   {1, false, true, EXTRUDE_SWEEP_IN_V, 0.75},
        {5, true, false, EXTRUDE_SWEEP_IN_V, -1.25},
    };
    // The length is deliberately not 1. The distance is measured along the unit vector, so 2.5
    // moves the curve by 2.5 in total and not by 7.5.
    const PointRec direction{1.0, -2.0, 2.0};  // length 3
    const PointRec unitDirection{1.0 / 3.0, -2.0 / 3.0, 2.0 / 3.0};
    std::mt19937 rng(11);
    for (const ExtrusionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "degree " << c.degree << " type " << c.type);
        TestCurve curve;
        vk::test::randomCurve(rng, CurveShape{c.degree, c.degree + 4, c.rational, c.planar},
                              &curve);
        // The copy is taken before the call because the call may rewrite the z values of a planar
        // curve in place.
        const std::vector<WeightedPointRec> original = curve.points;
        U_inisur(&out_);
        ASSERT_EQ(N_cmsgcl(&curve.curve, &direction, c.distance, c.type, &out_, &stack_), 0);
        // A planar curve comes back 3-D in the caller's record; nothing else changes.
        for (size_t j = 0; j < original.size(); ++j) {
            EXPECT_EQ(curve.points[j].z, c.planar ? 0.0 : original[j].z);
        }
        const bool inU = c.type == EXTRUDE_SWEEP_IN_U;
        EXPECT_EQ(inU ? out_.degreeU : out_.degreeV, 1);
        EXPECT_EQ(inU ? out_.degreeV : out_.degreeU, c.degree);
        for (size_t j = 0; j < original.size(); ++j) {
            // Rows run in u and columns in v. Sweeping in u puts the curve into rows 0 and 1,
            // while sweeping in v puts it into columns 0 and 1, so the indices change places.
            const WeightedPointRec& first = inU ? out_.net->rows[0][j] : out_.net->rows[j][0];
            const WeightedPointRec& second = inU ? out_.net->rows[1][j] : out_.net->rows[j][1];
            // The unmoved copy must match the curve bit for bit, including the mark in w when it
            // is nonrational. The moved copy keeps the same w, since a translation does not alter
            // weights.
            EXPECT_EQ(std::memcmp(&first, &curve.points[j], sizeof first), 0);
            EXPECT_EQ(second.w, curve.points[j].w);
        }
        for (int k = 0; k <= 20; ++k) {
            const double t = k / 20.0;
            const PointRec C = at(curve.curve, t);
            for (const double s : {0.0, 0.3, 1.0}) {
                const PointRec S = inU ? at(out_, s, t) : at(out_, t, s);
                // The sweep is linear in s. With distance -3 and s = 0.3 the expected shift is
                // -0.9 along the unit vector, which is (-0.3, 0.6, -0.6).
                EXPECT_LT(distance(S, add(C, s * c.distance, unitDirection)), 1e-12);
            }
        }
    }
}

TEST_F(SimpleSurfacesTest, ExtrusionRefusals) {
    std::mt19937 rng(3);
    TestCurve curve;
    vk::test::randomCurve(rng, CurveShape{2, 5, false, true}, &curve);
    const PointRec direction{0, 0, 1};
    // 3 is neither of the two sweep types. The curve is planar on purpose: its z still holding
    // PLANAR_MARK shows that the option was rejected before the conversion to 3-D.
    EXPECT_EQ(N_cmsgcl(&curve.curve, &direction, 1.0, 3, &out_, &stack_), 1);
    expectError(ERR_OPTION, "N_CMSGCL");
    EXPECT_EQ(curve.points[0].z, PLANAR_MARK);
    EXPECT_EQ(U_issurn(&out_), 1);

    const PointRec zero{0, 0, 0};
    EXPECT_EQ(N_cmsgcl(&curve.curve, &zero, 1.0, EXTRUDE_SWEEP_IN_U, &out_, &stack_), 1);
    expectError(ERR_DEGENERATE, "G_VECNIP");

    CurveRec empty;
    U_inicur(&empty);
    U_inisur(&out_);
    EXPECT_EQ(N_cmsgcl(&empty, &direction, 1.0, EXTRUDE_SWEEP_IN_U, &out_, &stack_), 1);
    expectError(ERR_INPUT, "N_CMSGCL");

    SurfaceRec small;
    U_inisur(&small);
    // Room for 4 columns and 7 knots in v, which is fewer than the curve brings. The two rows
    // needed in u would fit, so only the curve's direction is short.
    ASSERT_EQ(U_getsur(&small, 1, 3, 1, 2, 3, 6, &stack_), 0);
    EXPECT_EQ(N_cmsgcl(&curve.curve, &direction, 1.0, EXTRUDE_SWEEP_IN_U, &small, &stack_), 1);
    expectError(ERR_STORAGE, "N_CMSGCL");
}

// ---- Revolution.

// The segment (2,0,0)-(3,0,4) about z sweeps the cone r = 2 + z/4.
TEST_F(SimpleSurfacesTest, RevolvedSegmentLiesOnItsCone) {
    // The requested angle, the expected number of rows and the angle actually covered. The last
    // differs from the first only for 725, which is cut to one full turn.
    struct Case {
        double angle;
        int16_t type;
        int32_t rows;
        double swept;
    };
    // A quadratic arc spans at most 90 degrees and n arcs share end points, giving 2n + 1 rows: 90
    // needs 3, a hair more needs 5, and 270.5 needs four arcs and 9 rows. The quintic form has 6
    // rows at every angle listed.
    const Case cases[] = {
        {90.0, CIRCLE_FORM_QUADRATIC, 3, 90.0},
        {90.0000001, CIRCLE_FORM_QUADRATIC, 5, 90.0000001},
        {180.0, CIRCLE_FORM_QUADRATIC, 5, 180.0},
        {270.5, CIRCLE_FORM_QUADRATIC, 9, 270.5},
        {360.0, CIRCLE_FORM_QUADRATIC, 9, 360.0},
        {725.0, CIRCLE_FORM_QUADRATIC, 9, 360.0},
        {360.0, CIRCLE_FORM_QUINTIC, 6, 360.0},
        {90.0, CIRCLE_FORM_QUINTIC, 6, 90.0},
        {200.0, CIRCLE_FORM_QUINTIC, 6, 200.0},
        {1e-4, CIRCLE_FORM_QUADRATIC, 3, 1e-4},
    };
    const PointRec origin{0, 0, 0};
    const PointRec z{0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << " type " << c.type);
        TestCurve curve;
        segment(PointRec{2, 0, 0}, PointRec{3, 0, 4}, &curve);
        U_inisur(&out_);
        ASSERT_EQ(N_cmsrev(&curve.curve, &origin, &z, c.angle, c.type, &out_, &stack_), 0);
        ASSERT_EQ(rowsU(), c.rows);
        EXPECT_EQ(out_.net->lastV, 1);
        EXPECT_EQ(out_.degreeU, c.type);
        EXPECT_EQ(out_.degreeV, 1);
        // The last knot index is rows + degree: 6 + 5 = 11 for the quintic, and 9 + 2 = 11 for a
        // full quadratic turn.
        EXPECT_EQ(out_.knotsU->last, c.type == CIRCLE_FORM_QUINTIC ? 11 : c.rows + 2);
        for (int i = 0; i <= 50; ++i) {
            for (int j = 0; j <= 10; ++j) {
                const PointRec P = at(out_, i / 50.0, j / 10.0);
                // At v = 0.5 the height is 2 and the radius must be 2.5 at every u. The point's
                // place around the axis is free here, so only the end check below ties the angle
                // down.
                EXPECT_NEAR(std::hypot(P.x, P.y), 2.0 + P.z / 4.0, 1e-12);
                EXPECT_NEAR(P.z, 4.0 * j / 10.0, 1e-12);
            }
        }
        // The right-hand rule about +z: the start on the x axis, the end at the swept angle.
        const PointRec end = at(out_, 1.0, 0.0);
        const double radians = c.swept * kPi / 180.0;
        // A quintic arc's end is found by point inversion within 1e-7.
        const double endTolerance = c.type == CIRCLE_FORM_QUINTIC && c.swept < 360.0 ? 1e-7 : 1e-12;
        // The start radius is 2, so a sweep of 90 must end at (0, 2, 0). A sweep in the opposite
        // sense would pass the cone test above but end at (0, -2, 0).
        EXPECT_LT(distance(end, PointRec{2 * std::cos(radians), 2 * std::sin(radians), 0}),
                  endTolerance);
    }
}

// A circle of radius 1 about (3, 0, 0) in the xz-plane, a rational curve itself, sweeps the torus
// (sqrt(x^2 + y^2) - 3)^2 + z^2 = 1: the weights of the section and of the arcs multiply.
TEST_F(SimpleSurfacesTest, RevolvedCircleLiesOnItsTorus) {
    const PointRec centre{3, 0, 0};
    const PointRec X{1, 0, 0};
    const PointRec Z{0, 0, 1};
    for (const int16_t sectionForm : {CIRCLE_FORM_QUADRATIC, CIRCLE_FORM_QUARTIC}) {
        for (const int16_t type : {CIRCLE_FORM_QUADRATIC, CIRCLE_FORM_QUINTIC}) {
            SCOPED_TRACE(::testing::Message() << sectionForm << " " << type);
            CurveRec section;
            U_inicur(&section);
            ASSERT_EQ(N_concir(&centre, &X, &Z, 1.0, 0.0, 360.0, sectionForm, &section, &stack_),
                      0);
            // Neither the place of the point along the axis nor the length of the axis vector may
            // matter: this describes the z axis just as the origin and (0, 0, 1) would.
            const PointRec axisPoint{0, 0, -7};
            const PointRec axis{0, 0, 2};
            U_inisur(&out_);
            ASSERT_EQ(N_cmsrev(&section, &axisPoint, &axis, 360.0, type, &out_, &stack_), 0);
            for (int i = 0; i <= 40; ++i) {
                for (int j = 0; j <= 40; ++j) {
                    const PointRec P = at(out_, i / 40.0, j / 40.0);
                    // Distance from the ring of radius 3 that the section's centre travels. The
                    // outermost point (4, 0, 0) gives ring = 1 and z = 0, so the sum of squares is
                    // 1.
                    const double ring = std::hypot(P.x, P.y) - 3.0;
                    EXPECT_NEAR(ring * ring + P.z * P.z, 1.0, 1e-12);
                }
            }
        }
    }
}

TEST_F(SimpleSurfacesTest, RevolutionMakesTheCurveRationalKeepingItsPoints) {
    std::mt19937 rng(8);
    TestCurve curve;
    vk::test::randomCurve(rng, CurveShape{3, 7, false, true}, &curve);
    // Away from the axis x = y = 0 through (0, 0, z).
    for (WeightedPointRec& q : curve.points) {
        // The curve is nonrational, so its stored x is the coordinate itself and can be shifted
        // directly. With weights the shift would have to be 5 w.
        q.x += 5.0;
    }
    std::vector<PointRec> before;
    for (int k = 0; k <= 20; ++k) {
        // Sampled before the call, which replaces the marks in the control points of this same
        // curve.
        before.push_back(at(curve.curve, k / 20.0));
    }
    const PointRec origin{0, 0, 0};
    const PointRec axis{0, 1, 0};
    ASSERT_EQ(N_cmsrev(&curve.curve, &origin, &axis, 150.0, CIRCLE_FORM_QUADRATIC, &out_, &stack_),
              0);
    for (const WeightedPointRec& q : curve.points) {
        EXPECT_EQ(q.w, 1.0);
        EXPECT_EQ(q.z, 0.0);
    }
    for (int k = 0; k <= 20; ++k) {
        // Setting every weight to 1 leaves the points as they were up to rounding, hence 1e-15.
        // The surface row has also passed through the rotation, so it gets the wider 1e-12.
        EXPECT_LT(distance(at(curve.curve, k / 20.0), before[k]), 1e-15);
        // The first row is the curve itself.
        EXPECT_LT(distance(at(out_, 0.0, k / 20.0), before[k]), 1e-12);
    }
}

// A control point on the axis gives a column of its foot, weighted like the arc.
TEST_F(SimpleSurfacesTest, PointOnTheAxisGivesACollapsedColumn) {
    TestCurve curve;
    // Coordinates are stored multiplied by the weight: the points are (0, 0, 1), (4, 0, 2) and (3,
    // 0, 3). Only the first lies on the z axis.
    curve.points = {WeightedPointRec{0, 0, 2, 2.0}, WeightedPointRec{8, 0, 4, 2.0},
                    WeightedPointRec{3, 0, 3, 1.0}};
    curve.knots = {0, 0, 0, 1, 1, 1};
    curve.link(2);
    const PointRec origin{0, 0, 0};
    const PointRec z{0, 0, 1};
    ASSERT_EQ(N_cmsrev(&curve.curve, &origin, &z, 200.0, CIRCLE_FORM_QUADRATIC, &out_, &stack_), 0);
    double w[CIRCLE_QUADRATIC_MAX_POINTS];
    int32_t last = 0;
    // Fetches the weights of the bare 200 degree arc. Each surface weight should be the section's
    // weight times one of these, so column 0 carries 2 w[k] and column 2, of weight 1, carries
    // w[k].
    ASSERT_EQ(N_conciw(0.0, 200.0, CIRCLE_FORM_QUADRATIC, w, &last), 0);
    ASSERT_EQ(out_.net->lastU, last);
    for (int k = 0; k <= last; ++k) {
        const WeightedPointRec& q = out_.net->rows[k][0];
        EXPECT_DOUBLE_EQ(q.w, 2.0 * w[k]);
        EXPECT_NEAR(q.x / q.w, 0.0, 1e-15);
        EXPECT_NEAR(q.y / q.w, 0.0, 1e-15);
        EXPECT_NEAR(q.z / q.w, 1.0, 1e-15);
        EXPECT_DOUBLE_EQ(out_.net->rows[k][2].w, w[k]);
    }
}

TEST_F(SimpleSurfacesTest, RevolutionRefusals) {
    const PointRec origin{0, 0, 0};
    const PointRec z{0, 0, 1};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Angles below 1e-4 would be taken a turn further by the arc routines, past the rows the
    // surface was sized for: refused before the curve or the output is touched, also into a
    // record set up for the arcs counted from the small angle.
    for (const double angle : {0.0, -5.0, 9.99e-5, -720.0, nan}) {
        for (const int16_t type : {CIRCLE_FORM_QUADRATIC, CIRCLE_FORM_QUINTIC}) {
            SCOPED_TRACE(::testing::Message() << angle << " type " << type);
            TestCurve curve;
            segment(PointRec{2, 0, 0}, PointRec{3, 0, 4}, &curve);
            const std::vector<WeightedPointRec> original = curve.points;
            SurfaceRec small;
            U_inisur(&small);
            // Sized for one quadratic arc and a two-point curve: 3 rows, 2 columns, 6 and 4 knots.
            // The sentinel in the first cell reveals any write into it.
            ASSERT_EQ(U_getsur(&small, 2, 1, 2, 1, 5, 3, &stack_), 0);
            const WeightedPointRec sentinel{-1, -2, -3, -4};
            small.net->rows[0][0] = sentinel;
            // Each pass expects the same error, so the one from the pass before has to go first or
            // it could stand in for a missing one.
            E_clrerr();
            EXPECT_EQ(N_cmsrev(&curve.curve, &origin, &z, angle, type, &small, &stack_), 1);
            expectError(ERR_INPUT, "N_CMSREV");
            EXPECT_EQ(std::memcmp(curve.points.data(), original.data(),
                                  original.size() * sizeof(WeightedPointRec)),
                      0);
            EXPECT_EQ(small.net->lastU, 2);
            EXPECT_EQ(std::memcmp(&small.net->rows[0][0], &sentinel, sizeof sentinel), 0);
            U_inisur(&out_);
            EXPECT_EQ(N_cmsrev(&curve.curve, &origin, &z, angle, type, &out_, &stack_), 1);
            EXPECT_EQ(U_issurn(&out_), 1);
        }
    }

    TestCurve curve;
    segment(PointRec{2, 0, 0}, PointRec{3, 0, 4}, &curve);
    // The quartic form serves for a circular section in the torus test, but as a form of
    // revolution it is refused. The mark still in w shows the curve had not been made rational
    // yet.
    EXPECT_EQ(N_cmsrev(&curve.curve, &origin, &z, 90.0, CIRCLE_FORM_QUARTIC, &out_, &stack_), 1);
    expectError(ERR_OPTION, "N_CMSREV");
    EXPECT_EQ(curve.points[0].w, NONRATIONAL_MARK);
    EXPECT_EQ(U_issurn(&out_), 1);

    const PointRec zero{0, 0, 0};
    EXPECT_EQ(N_cmsrev(&curve.curve, &origin, &zero, 90.0, CIRCLE_FORM_QUADRATIC, &out_, &stack_),
              1);
    expectError(ERR_DEGENERATE, "G_VECNOR");

    // Every control point is on the axis, so there is nothing to sweep. A single such point is
    // fine and only collapses its column.
    TestCurve onAxis;
    segment(PointRec{0, 0, 1}, PointRec{0, 0, 5}, &onAxis);
    U_inisur(&out_);
    EXPECT_EQ(N_cmsrev(&onAxis.curve, &origin, &z, 90.0, CIRCLE_FORM_QUADRATIC, &out_, &stack_), 1);
    expectError(ERR_OPTION, "N_CMSREV");

    TestCurve none;
    segment(PointRec{2, 0, 0}, PointRec{3, 0, 4}, &none);
    // No control points at all. This reports ERR_OPTION, as the curve on the axis does, whereas a
    // record that was never filled reports ERR_INPUT below.
    none.polygon.last = -1;
    EXPECT_EQ(N_cmsrev(&none.curve, &origin, &z, 90.0, CIRCLE_FORM_QUADRATIC, &out_, &stack_), 1);
    expectError(ERR_OPTION, "N_CMSREV");

    CurveRec empty;
    U_inicur(&empty);
    EXPECT_EQ(N_cmsrev(&empty, &origin, &z, 90.0, CIRCLE_FORM_QUADRATIC, &out_, &stack_), 1);
    expectError(ERR_INPUT, "N_CMSREV");

    SurfaceRec small;
    U_inisur(&small);
    ASSERT_EQ(U_getsur(&small, 2, 1, 2, 1, 5, 3, &stack_), 0);
    // One degree past a right angle takes a second arc and 5 rows, while the record has 3.
    EXPECT_EQ(N_cmsrev(&curve.curve, &origin, &z, 91.0, CIRCLE_FORM_QUADRATIC, &small, &stack_), 1);
    expectError(ERR_STORAGE, "N_CMSREV");
}

}  // namespace
