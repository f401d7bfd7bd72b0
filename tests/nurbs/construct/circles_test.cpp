// Circles and arcs in the quadratic, quartic and quintic forms, checked by the geometry: every
// sample at the radius and in the plane, the ends at their angles, the angle running monotonic
// through the sweep; and the weights, knots and stored points that the forms fix.
#include "nurbs/construct/circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr int kSamples = 1000;

PointRec add(const PointRec& a, double s, const PointRec& b) {
    return PointRec{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
double dot(const PointRec& a, const PointRec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
PointRec unit(const PointRec& v) {
    const double l = std::sqrt(dot(v, v));
    return PointRec{v.x / l, v.y / l, v.z / l};
}
double distance(const PointRec& a, const PointRec& b) {
    const PointRec d = add(a, -1.0, b);
    return std::sqrt(dot(d, d));
}

// A circle in a tilted plane, with axes of other lengths than 1 (the routines normalise them).
struct Frame {
    PointRec C{1.0, -2.0, 0.5};
    PointRec X{2.0, 2.0, 0.0};
    PointRec Y{-1.0, 1.0, 1.5};
    double r = 2.5;

    PointRec x() const { return unit(X); }
    PointRec y() const { return unit(Y); }
    PointRec at(double degrees) const {
        return add(add(C, r * std::cos(degrees * kDeg), x()), r * std::sin(degrees * kDeg), y());
    }
    // Angle of P about the centre, in [0, 360).
    double angleOf(const PointRec& P) const {
        const PointRec d = add(P, -1.0, C);
        double a = std::atan2(dot(d, y()), dot(d, x())) / kDeg;
        return a < 0.0 ? a + 360.0 : a;
    }
};

PointRec at(const CurveRec& c, double u) {
    PointRec P{};
    EXPECT_EQ(N_curevn(&c, u, SPAN_RIGHT, &P), 0);
    return P;
}

// Every sample at the radius within 1e-12 and in the plane; the angle from the start grows
// monotonic from 0 to the sweep; the ends lie at their angles (a quintic arc's within the 1e-7 of
// the point inversion that finds them).
void expectArc(const CurveRec& c, const Frame& f, double a, double sweep,
               double endTolerance = 1e-12) {
    const PointRec normal =
        unit(PointRec{f.X.y * f.Y.z - f.X.z * f.Y.y, f.X.z * f.Y.x - f.X.x * f.Y.z,
                      f.X.x * f.Y.y - f.X.y * f.Y.x});
    double previous = 0.0;
    for (int k = 0; k <= kSamples; ++k) {
        const double u = static_cast<double>(k) / kSamples;
        const PointRec P = at(c, u);
        ASSERT_NEAR(distance(P, f.C), f.r, 1e-12) << "u " << u;
        ASSERT_NEAR(dot(add(P, -1.0, f.C), normal), 0.0, 1e-12) << "u " << u;
        double swept = std::fmod(f.angleOf(P) - std::fmod(a, 360.0) + 720.0, 360.0);
        if (k == kSamples) {
            swept = sweep;
        } else if (k > 0 && swept < 1e-9) {
            swept = 360.0;  // a full circle back at its start
        }
        ASSERT_GE(swept, previous - 1e-9) << "u " << u;
        previous = swept;
    }
    EXPECT_LT(distance(at(c, 0.0), f.at(a)), endTolerance);
    EXPECT_LT(distance(at(c, 1.0), f.at(a + sweep)), endTolerance);
}

class CirclesTest : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack_);
        U_inicur(&out_);
        E_clrerr();
    }
    void TearDown() override { N_enurbs(&stack_); }

    int16_t make(int16_t form, double a, double b) {
        return N_concir(&frame_.C, &frame_.X, &frame_.Y, frame_.r, a, b, form, &out_, &stack_);
    }
    int32_t lastPoint() const { return out_.polygon->last; }
    std::vector<double> knots() const {
        return std::vector<double>(out_.knots->knots, out_.knots->knots + out_.knots->last + 1);
    }
    double weight(int i) const { return out_.polygon->points[i].w; }

    MemStackRec stack_;
    CurveRec out_;
    Frame frame_;
};

struct ArcCase {
    int16_t form;
    double a;
    double b;
    double sweep;  // after normalisation
    int32_t points;
    double endTolerance = 1e-12;
};

// Sweeps at and around the piece limits, full circles by every road, ends taken a turn on or
// back, many turns, a tiny sweep.
const ArcCase kArcCases[] = {
    {2, 0.0, 90.0, 90.0, 3},        {2, 0.0, 90.001, 90.001, 5},
    {2, 30.0, 250.0, 220.0, 7},     {2, -45.0, 225.0, 270.0, 7},
    {2, 10.0, 300.0, 290.0, 9},     {2, 0.0, 0.0, 360.0, 9},
    {2, 15.0, 375.00005, 360.0, 9}, {2, 20.0, 10.0, 350.0, 9},
    {2, 400.0, 445.0, 45.0, 3},     {2, 10.0, 10.0 + 7 * 360.0 + 45.0, 45.0, 3},
    {2, 100.0, 100.001, 0.001, 3},  {4, 0.0, 90.0, 90.0, 5},
    {4, 0.0, 120.0, 120.0, 5},      {4, 5.0, 245.0, 240.0, 9},
    {4, -30.0, 215.5, 245.5, 13},   {4, 0.0, 0.0, 360.0, 13},
    {4, 200.0, 190.0, 350.0, 13},   {4, 100.0, 100.001, 0.001, 5},
    {5, 0.0, 360.0, 360.0, 6},      {5, 33.0, 33.0, 360.0, 6},
};

TEST_F(CirclesTest, ArcsStayOnTheirCircleThroughTheirSweep) {
    for (const ArcCase& c : kArcCases) {
        SCOPED_TRACE(::testing::Message() << "form " << c.form << " " << c.a << " to " << c.b);
        U_inicur(&out_);
        ASSERT_EQ(make(c.form, c.a, c.b), 0);
        ASSERT_EQ(lastPoint() + 1, c.points);
        EXPECT_EQ(out_.degree, c.form);
        expectArc(out_, frame_, c.a, c.sweep, c.endTolerance);
        if (c.sweep == 360.0) {
            EXPECT_EQ(std::memcmp(&out_.polygon->points[0], &out_.polygon->points[lastPoint()],
                                  sizeof(WeightedPointRec)),
                      0);
        }
    }
}

TEST_F(CirclesTest, QuadraticWeightsAndKnots) {
    ASSERT_EQ(make(CIRCLE_FORM_QUADRATIC, 0.0, 90.0), 0);
    ASSERT_EQ(lastPoint(), 2);
    EXPECT_EQ(weight(0), 1.0);
    EXPECT_NEAR(weight(1), std::sqrt(0.5), 1e-15);
    EXPECT_EQ(weight(2), 1.0);
    EXPECT_EQ(knots(), (std::vector<double>{0, 0, 0, 1, 1, 1}));

    U_inicur(&out_);
    ASSERT_EQ(make(CIRCLE_FORM_QUADRATIC, 30.0, 250.0), 0);
    ASSERT_EQ(lastPoint(), 6);
    EXPECT_EQ(knots(),
              (std::vector<double>{0, 0, 0, 1.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1, 1, 1}));
    for (int i = 0; i <= 6; ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(weight(i), 1.0) << i;
        } else {
            EXPECT_NEAR(weight(i), 0.8021231928, 1e-10) << i;
        }
    }
    // The joints sit at the piece angles, stored homogeneous with weight 1.
    for (int i = 0; i <= 3; ++i) {
        const WeightedPointRec& q = out_.polygon->points[2 * i];
        const PointRec expected = frame_.at(30.0 + i * 220.0 / 3.0);
        EXPECT_LT(distance(PointRec{q.x, q.y, q.z}, expected), 1e-13) << i;
    }

    U_inicur(&out_);
    ASSERT_EQ(make(CIRCLE_FORM_QUADRATIC, 0.0, 360.0), 0);
    EXPECT_EQ(knots(), (std::vector<double>{0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1}));
}

// Each quartic piece reaches a quarter, half and three quarters of its angle at its parameters
// 1/4, 1/2 and 3/4; its inner weights lie below 1, the outer two equal.
TEST_F(CirclesTest, QuarticPiecesRunAtNearlyUniformSpeed) {
    for (const double sweep : {90.0, 120.0, 200.0, 300.0}) {
        SCOPED_TRACE(sweep);
        U_inicur(&out_);
        const double a = 12.0;
        ASSERT_EQ(make(CIRCLE_FORM_QUARTIC, a, a + sweep), 0);
        const int pieces = (lastPoint()) / 4;
        const double step = sweep / pieces;
        for (int j = 0; j < pieces; ++j) {
            EXPECT_EQ(weight(4 * j), 1.0);
            EXPECT_LT(weight(4 * j + 1), 1.0);
            EXPECT_LT(weight(4 * j + 2), 1.0);
            EXPECT_NEAR(weight(4 * j + 1), weight(4 * j + 3), 1e-15);
            for (const double t : {0.25, 0.5, 0.75}) {
                const double u = (j + t) / pieces;
                EXPECT_LT(distance(at(out_, u), frame_.at(a + (j + t) * step)), 1e-12) << u;
            }
        }
        EXPECT_EQ(weight(lastPoint()), 1.0);
    }
}

// The quintic full circle starts at its start angle, with the stored points that make it a
// circle, and passes the opposite point at the middle of its parameter range.
TEST_F(CirclesTest, QuinticFullCircleHasItsFixedPoints) {
    const double a = 40.0;
    ASSERT_EQ(make(CIRCLE_FORM_QUINTIC, a, a), 0);
    ASSERT_EQ(lastPoint(), 5);
    EXPECT_EQ(knots(), (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    const double r = frame_.r;
    const PointRec M = frame_.at(a);
    const PointRec T = add(add(PointRec{0, 0, 0}, -std::sin(a * kDeg), frame_.x()),
                           std::cos(a * kDeg), frame_.y());
    const PointRec N = unit(add(frame_.C, -1.0, M));
    const PointRec opposite = add(frame_.C, 3.0 * r, N);
    const PointRec expected[6] = {
        M, add(M, 4 * r, T), add(opposite, 2 * r, T), add(opposite, -2 * r, T), add(M, -4 * r, T),
        M};
    const double weights[6] = {5, 1, 1, 1, 1, 5};
    for (int i = 0; i <= 5; ++i) {
        const WeightedPointRec& q = out_.polygon->points[i];
        EXPECT_EQ(q.w, weights[i]) << i;
        EXPECT_LT(distance(PointRec{q.x / q.w, q.y / q.w, q.z / q.w}, expected[i]), 1e-13) << i;
    }
    EXPECT_LT(distance(at(out_, 0.5), frame_.at(a + 180.0)), 1e-12);
}

// A quintic arc is the single segment of the circle between its ends, on [0, 1].
TEST_F(CirclesTest, QuinticArcIsOneSegment) {
    ASSERT_EQ(make(CIRCLE_FORM_QUINTIC, 30.0, 250.0), 0);
    ASSERT_EQ(lastPoint(), 5);
    EXPECT_EQ(knots(), (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    for (int i = 0; i <= 5; ++i) {
        EXPECT_GT(weight(i), 0.0) << i;
    }
    // The middle of the arc sits at the middle of the quintic, opposite its seam.
    EXPECT_LT(distance(at(out_, 0.5), frame_.at(140.0)), 1e-9);
}

TEST_F(CirclesTest, UnitArcWeights) {
    double w[CIRCLE_QUARTIC_MAX_POINTS];
    int32_t last = -1;
    ASSERT_EQ(N_conciw(0.0, 180.0, CIRCLE_FORM_QUADRATIC, w, &last), 0);
    ASSERT_EQ(last, 4);
    const double h = std::sqrt(0.5);
    const double expected[5] = {1, h, 1, h, 1};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_NEAR(w[i], expected[i], 1e-15) << i;
    }
    ASSERT_EQ(N_conciw(0.0, 360.0, CIRCLE_FORM_QUARTIC, w, &last), 0);
    EXPECT_EQ(last, CIRCLE_QUARTIC_MAX_POINTS - 1);
    ASSERT_EQ(N_conciw(0.0, 360.0, CIRCLE_FORM_QUINTIC, w, &last), 0);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(w[0], 5.0);
    EXPECT_EQ(w[5], 5.0);
    ASSERT_EQ(N_conciw(0.0, 90.0, CIRCLE_FORM_QUINTIC, w, &last), 0);
    EXPECT_EQ(last, 5);

    // Nothing is written on failure.
    for (double& v : w) {
        v = -7.0;
    }
    last = -3;
    EXPECT_EQ(N_conciw(0.0, 90.0, 3, w, &last), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_OPTION);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_CONCIR");
    EXPECT_EQ(last, -3);
    EXPECT_EQ(w[0], -7.0);
}

struct FailureCase {
    const char* what;
    int16_t form;
    PointRec X;
    PointRec Y;
    double a;
    double b;
    int32_t code;
    const char* name;
};

TEST_F(CirclesTest, FailuresRecordTheirCodeAndLeaveTheOutputEmpty) {
    const PointRec X{1, 0, 0};
    const PointRec Y{0, 1, 0};
    const PointRec zero{0, 0, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const FailureCase cases[] = {
        {"form 3", 3, X, Y, 0, 90, ERR_OPTION, "N_CONCIR"},
        {"zero X", 2, zero, Y, 0, 90, ERR_DEGENERATE, "G_VECNIP"},
        {"zero Y", 4, X, zero, 0, 90, ERR_DEGENERATE, "G_VECNIP"},
        {"zero X, quintic", 5, zero, Y, 0, 360, ERR_DEGENERATE, "G_VECNIP"},
        // Parallel axes: every tangent line is parallel, and the ends of a quarter coincide.
        {"X = Y, quadratic", 2, X, X, 0, 90, ERR_INPUT, "N_CONCI2"},
        {"X = Y, quartic", 4, X, X, 0, 90, ERR_INPUT, "N_CONCI4"},
        {"NaN start", 2, X, Y, nan, 90, ERR_INPUT, "N_CONCI2"},
        {"infinite end", 4, X, Y, 0, inf, ERR_INPUT, "N_CONCI4"},
        {"infinite start", 5, X, Y, -inf, 0, ERR_INPUT, "N_CONCI5"},
        {"no room between the ends", 2, X, Y, 1e300, 0, ERR_INPUT, "N_CONCI2"},
        // 2^63: a turn added to the end below it is lost in rounding, so the end never moves.
        {"a turn below resolution", 4, X, Y, 9223372036854775808.0, 9223372036854775808.0 - 1024.0,
         ERR_INPUT, "N_CONCI4"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        N_enurbs(&stack_);
        U_inicur(&out_);
        E_clrerr();
        EXPECT_EQ(N_concir(&frame_.C, &c.X, &c.Y, 1.0, c.a, c.b, c.form, &out_, &stack_), 1);
        EXPECT_EQ(vk::nurbs::LastErrorCode(), c.code);
        EXPECT_STREQ(vk::nurbs::LastErrorName(), c.name);
    }
}

TEST_F(CirclesTest, OutputRecordsAreCheckedForRoom) {
    // A record set up for a quarter has no room for a half circle.
    ASSERT_EQ(make(CIRCLE_FORM_QUADRATIC, 0.0, 90.0), 0);
    EXPECT_EQ(make(CIRCLE_FORM_QUADRATIC, 0.0, 180.0), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_STORAGE);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_CONCI2");
    EXPECT_EQ(lastPoint(), 2);

    // A larger record is reused and takes the smaller sizes.
    U_inicur(&out_);
    ASSERT_EQ(make(CIRCLE_FORM_QUARTIC, 0.0, 360.0), 0);
    WeightedPointRec* storage = out_.polygon->points;
    ASSERT_EQ(make(CIRCLE_FORM_QUARTIC, 0.0, 100.0), 0);
    EXPECT_EQ(out_.polygon->points, storage);
    EXPECT_EQ(lastPoint(), 4);
    EXPECT_EQ(out_.knots->last, 9);
    expectArc(out_, frame_, 0.0, 100.0);

    // A quintic needs 6 points.
    U_inicur(&out_);
    ASSERT_EQ(make(CIRCLE_FORM_QUADRATIC, 0.0, 90.0), 0);
    EXPECT_EQ(make(CIRCLE_FORM_QUINTIC, 0.0, 360.0), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_STORAGE);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_CONCI5");
}

}  // namespace
