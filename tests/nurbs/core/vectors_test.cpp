// Geometric records, vector operations and distances.
#include "nurbs/core/vectors.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/float_guard.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;

// Checks record makers, vector operations and distances on small hand-computed inputs, many chosen
// so that the results are exact in double and can be compared with ==. Operations that exist under
// several names are run side by side and must agree. The tests build their own data, but they
// share the last recorded error and the degeneracy guard, so the error is cleared before a failure
// and the guard is switched back on after use.
constexpr double P_ = PLANAR_MARK;
constexpr double N_ = NONRATIONAL_MARK;

// Exact comparison: 0.0 and -0.0 count as equal and a NaN equals nothing, so signs of zero and
// NaNs are tested separately.
bool Equal(const PointRec& a, const PointRec& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(GeometricRecords, MakersAndBreakersRoundTrip) {
    BoxRec box;
    G_boxdef(&box, -1, 1, -2, 2, -3, 3);
    double v[6];
    G_boxbre(&box, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_TRUE(v[0] == -1 && v[1] == 1 && v[2] == -2 && v[3] == 2 && v[4] == -3 && v[5] == 3);

    RectangleRec rect;
    G_makrct(&rect, 0, 1, 2, 3);
    G_rctbre(&rect, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_TRUE(v[0] == 0 && v[1] == 1 && v[2] == 2 && v[3] == 3);
    // The same breaker reads a control point raw, markers included.
    const WeightedPointRec cp = {4, 5, P_, N_};
    A_extcpc(&cp, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_TRUE(v[0] == 4 && v[1] == 5 && v[2] == P_ && v[3] == N_);
    // Works because the breaker hands back four stored values in order, whichever of the two
    // records holds them.
    G_rctbre(&cp, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_TRUE(v[0] == 4 && v[1] == 5 && v[2] == P_ && v[3] == N_);

    IntervalRec itv;
    G_makitv(&itv, -0.5, 2.5);
    G_itvbre(&itv, &v[0], &v[1]);
    EXPECT_TRUE(v[0] == -0.5 && v[1] == 2.5);

    LineRec line;
    G_makln2(&line, {1, 2, 3}, {4, 5, 6}, 1);
    PointRec point, direction;
    int16_t bounded = 0;
    G_linbre(line, &point, &direction, &bounded);
    EXPECT_TRUE(Equal(point, {1, 2, 3}) && Equal(direction, {4, 5, 6}) && bounded == 1);

    PlaneRec plane;
    // The normal has length 2 and must come back as given: neither the maker nor the breaker
    // normalises it.
    G_makpln(&plane, {7, 8, 9}, {0, 0, 2});
    PointRec normal;
    G_plnbre(plane, &point, &normal);
    EXPECT_TRUE(Equal(point, {7, 8, 9}) && Equal(normal, {0, 0, 2}));

    // One accessor serves both records: a line's direction, a plane's normal.
    PointRec second;
    G_plnnor(&line, &second);
    EXPECT_TRUE(Equal(second, {4, 5, 6}));
    G_lindir(&plane, &second);
    EXPECT_TRUE(Equal(second, {0, 0, 2}));
    G_lindir(&line, &second);
    EXPECT_TRUE(Equal(second, {4, 5, 6}));

    PointRec points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    PointListRec list;
    // The 2 is the index of the last point, so the list covers three points. The pointer check
    // below shows that the record refers to the caller's array instead of copying it.
    G_makppl(&list, 2, points);
    int32_t last = -1;
    PointRec* array = nullptr;
    G_pplbre(&list, &last, &array);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(array, points);

    // The two rows overlap in points[1], which keeps both rows of two points inside the array of
    // three.
    PointRec* rows[2] = {points, points + 1};
    PointNetRec net;
    G_makntl(&net, 1, 1, rows);
    int32_t n = -1, m = -1;
    PointRec** gotRows = nullptr;
    G_ntlbre(&net, &n, &m, &gotRows);
    EXPECT_TRUE(n == 1 && m == 1 && gotRows == rows);
}

// Every vector operation under each of its names, on one pair of vectors.
TEST(Vectors, OperationsUnderAllTheirNames) {
    const PointRec a = {1, -2, 3};
    const PointRec b = {4, 0.5, -1};
    PointRec out;
    PointRec other;

    G_vecmak(1, 2, 3, &out);
    A_getpoi(1, 2, 3, &other);
    EXPECT_TRUE(Equal(out, {1, 2, 3}) && Equal(other, out));
    G_veccop(a, &out);
    A_initpo(a, &other);
    EXPECT_TRUE(Equal(out, a) && Equal(other, a));
    G_vecsum(a, b, &out);
    A_sumpoi(a, b, &other);
    EXPECT_TRUE(Equal(out, {5, -1.5, 2}) && Equal(other, out));
    G_vecdif(a, b, &out);
    A_difpoi(a, b, &other);
    EXPECT_TRUE(Equal(out, {-3, -2.5, 4}) && Equal(other, out));
    G_vecdir(a, b, &other);  // from a towards b: the opposite of a - b
    EXPECT_TRUE(Equal(other, {3, 2.5, -4}));
    G_vecrev({1, 0, -2}, &out);
    // Reversal flips the sign bit, so 0 becomes -0.0; subtracting from zero would give +0.0, and
    // Equal cannot tell the two apart.
    EXPECT_TRUE(Equal(out, {-1, 0, 2}) && std::signbit(out.y));
    G_vecscp(a, 2, &out);
    G_vecsca(a, 2, &other);
    EXPECT_TRUE(Equal(out, {2, -4, 6}) && Equal(other, out));
    G_vecpfv(a, 0.5, b, &out);
    // Adds a multiple of the second vector to the first: 1 + 0.5 * 4 = 3 in x.
    EXPECT_TRUE(Equal(out, {3, -1.75, 2.5}));
    G_veccmb(2, a, -1, b, &out);
    A_compoi(2, a, -1, b, &other);
    EXPECT_TRUE(Equal(out, {-2, -4.5, 7}) && Equal(other, out));

    double d1, d2, d3;
    G_vecdot(a, b, &d1);
    A_dotpoi(a, b, &d2);
    G_vecdop(a, b, &d3);
    EXPECT_TRUE(d1 == 0.0 && d2 == 0.0 && d3 == 0.0);  // 4 - 1 - 3

    G_veccrp(a, b, &out);
    G_veccro(a, b, &other);
    // For example x = (-2)(-1) - 3 * 0.5 = 0.5 and y = 3 * 4 - 1 * (-1) = 13. The zero dot
    // products below confirm that the result is perpendicular to both inputs.
    EXPECT_TRUE(Equal(out, {0.5, 13, 8.5}) && Equal(other, out));
    double dot;
    G_vecdot(out, a, &dot);
    EXPECT_EQ(dot, 0.0);
    G_vecdot(out, b, &dot);
    EXPECT_EQ(dot, 0.0);

    double len1, len2, len3;
    // The length is delivered twice, as the return value and through the pointer, and both are
    // checked.
    EXPECT_EQ(G_vecmag({3, 0, 4}, &len1), 5.0);
    EXPECT_EQ(A_magpoi({3, 0, 4}, &len2), 5.0);
    const PointRec v = {0, -12, 5};
    EXPECT_EQ(G_vecmap(&v, &len3), 13.0);
    EXPECT_TRUE(len1 == 5.0 && len2 == 5.0 && len3 == 13.0);

    // Element-wise operations may write over an input.
    PointRec over = a;
    // Possible because an output component depends on the same component of the inputs alone: x =
    // 2 * 1 - 4 = -2.
    G_veccmb(2, over, -1, b, &over);
    EXPECT_TRUE(Equal(over, {-2, -4.5, 7}));
}

TEST(Vectors, NormalisationAndItsFailure) {
    PointRec unit;
    double len = -1;
    EXPECT_EQ(G_vecnor({3, 0, 4}, &unit, &len), 0);
    // A multiplication by the reciprocal, not three divisions.
    EXPECT_TRUE(Equal(unit, {0.2 * 3, 0, 0.2 * 4}));
    // In double 0.2 * 3 lands one step above 0.6, so the exact check above tells the two ways of
    // computing apart while this one bounds the difference.
    EXPECT_NEAR(unit.x, 0.6, 2e-16);
    EXPECT_EQ(len, 5.0);

    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(-1e3, 1e3);
    for (int k = 0; k < 100; ++k) {
        PointRec v = {uniform(random), uniform(random), uniform(random)};
        ASSERT_EQ(G_vecnor(v, &unit, &len), 0);
        double unitLength;
        EXPECT_NEAR(G_vecmag(unit, &unitLength), 1.0, 1e-15);
        const PointRec original = v;
        ASSERT_EQ(G_vecnip(&v), 0);
        // The in-place variant must give the same bits as the one with a separate output.
        EXPECT_TRUE(Equal(v, unit));
        EXPECT_NEAR(unit.x * len, original.x, 1e-12);
    }

    struct Case {
        PointRec v;
    };
    // The square of 1e-310 underflows to 0, so this vector has no usable length although it is not
    // zero.
    const Case degenerate[] = {{{0, 0, 0}}, {{1e-310, 0, 0}}, {{0, -0.0, 0}}};
    for (const Case& c : degenerate) {
        E_clrerr();
        // Filled with values that cannot be the result, to prove that a failing G_vecnor writes
        // zeros. G_vecnip, by contrast, leaves its vector as it was.
        unit = {9, 9, 9};
        len = 9;
        EXPECT_EQ(G_vecnor(c.v, &unit, &len), 1);
        EXPECT_TRUE(Equal(unit, {0, 0, 0}));
        EXPECT_EQ(len, 0.0);
        EXPECT_EQ(LastErrorCode(), ERR_DEGENERATE);
        EXPECT_STREQ(LastErrorName(), "G_VECNOR");
        E_clrerr();
        PointRec v = c.v;
        EXPECT_EQ(G_vecnip(&v), 1);
        EXPECT_TRUE(Equal(v, c.v));
        EXPECT_EQ(LastErrorCode(), ERR_DEGENERATE);
        EXPECT_STREQ(LastErrorName(), "G_VECNIP");
    }

    // With the guard off the division is carried out as IEEE arithmetic does.
    M_NoErrChk(1);
    EXPECT_EQ(G_vecnor({0, 0, 0}, &unit, &len), 0);
    // The reciprocal of a zero length is infinite, and 0 times infinity is NaN.
    EXPECT_TRUE(std::isnan(unit.x));
    PointRec zero = {0, 0, 0};
    EXPECT_EQ(G_vecnip(&zero), 0);
    double degrees;
    EXPECT_EQ(G_vecang({0, 0, 0}, {1, 0, 0}, &degrees), 0);
    // The switch outlasts this test, and the failures expected of G_vecang elsewhere need the
    // guard on again.
    M_NoErrChk(0);
}

TEST(Vectors, Angles) {
    struct Case {
        PointRec a;
        PointRec b;
        double degrees;
    };
    const Case cases[] = {
        {{1, 2, 3}, {2, 4, 6}, 0},
        {{1, 2, 3}, {-2, -4, -6}, 180},
        {{1, 0, 0}, {0, 5, 0}, 90},
        {{1, 1, 0}, {1, 0, 0}, 45},
        {{1, 0, 0}, {-1, 1.7320508075688772, 0}, 120},
        // cosines that round past 1 in magnitude are clamped
        {{0.1, 0.1, 0.3}, {0.1, 0.1, 0.3}, 0},
        {{0.1, 0.1, 0.3}, {-0.1, -0.1, -0.3}, 180},
    };
    for (const Case& c : cases) {
        double degrees = -1;
        ASSERT_EQ(G_vecang(c.a, c.b, &degrees), 0);
        EXPECT_FALSE(std::isnan(degrees));
        // The arccosine is very steep near 0 and 180 degrees: a cosine of 1 - 1.1e-16 already
        // means about 8.5e-7 degrees. Parallel vectors therefore meet this tolerance only if the
        // cosine ends up at exactly 1 or -1.
        EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.a.x << " " << c.b.x;
    }
    for (const PointRec& zero : {PointRec{0, 0, 0}}) {
        E_clrerr();
        double degrees = -1;
        EXPECT_EQ(G_vecang(zero, {1, 0, 0}, &degrees), 1);
        // On failure the output keeps its previous value.
        EXPECT_EQ(degrees, -1.0);
        EXPECT_EQ(LastErrorCode(), ERR_DEGENERATE);
        EXPECT_STREQ(LastErrorName(), "G_VECANG");
        EXPECT_EQ(G_vecang({0, 2, 0}, zero, &degrees), 1);
    }
}

TEST(Distances, PointsAndControlPoints) {
    double d = -1;
    EXPECT_EQ(G_dispop({1, 2, 3}, {4, 6, 3}, &d), 5.0);
    EXPECT_EQ(d, 5.0);
    G_disqpp({1, 2, 3}, {4, 6, 3}, &d);
    EXPECT_EQ(d, 25.0);

    struct Case {
        WeightedPointRec a;
        WeightedPointRec b;
        double euclidean;
        double stored;
    };
    const Case cases[] = {
        // the same Euclidean point, stored differently
        {{2, 4, 6, 2}, {1, 2, 3, N_}, 0.0, std::sqrt(14.0)},
        {{2, 4, 6, 2}, {1, 2, 3, 1}, 0.0, std::sqrt(15.0)},
        // planar points: their plane distance, z ignored when either is planar
        {{0, 0, P_, N_}, {3, 4, P_, N_}, 5.0, 5.0},
        {{0, 0, P_, N_}, {3, 4, 12, N_}, 13.0, 5.0},
        {{0, 0, 0, 1}, {6, 8, 0, 2}, 5.0, std::sqrt(101.0)},
    };
    // G_discpp divides by the weights first: (6, 8, 0) with weight 2 is (3, 4, 0), at distance 5
    // from the origin. G_discpo compares the stored values, weight included: 36 + 64 + 1 = 101. It
    // leaves out the weight when one point is non-rational and z when one is planar, so the pair
    // with z = 12 gives 13 by the first and 5 by the second.
    for (const Case& c : cases) {
        double e = -1, s = -1;
        EXPECT_NEAR(G_discpp(c.a, c.b, &e), c.euclidean, 1e-15);
        EXPECT_NEAR(e, c.euclidean, 1e-15);
        EXPECT_NEAR(G_discpo(c.a, c.b, &s), c.stored, 1e-15);
        EXPECT_NEAR(s, c.stored, 1e-15);
    }
}

TEST(Distances, PolylinesAndControlPolygons) {
    // The first corner is repeated at the end because the length routines do not close the polygon
    // themselves.
    const PointRec square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    // The same square as control points of three kinds.
    const WeightedPointRec polygon[] = {
        {0, 0, 0, 1}, {2, 0, 0, 2}, {1, 1, P_, N_}, {0, 0.5, 0, 0.5}, {0, 0, 0, N_}};
    struct Case {
        int32_t n;
        double length;
    };
    // n is the index of the last point and so the number of segments: 4 gives the full perimeter,
    // while 0 (one point) and -1 (no points) give length 0.
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {4, 4}};
    for (const Case& c : cases) {
        double len = -1;
        G_dispol(square, c.n, &len);
        EXPECT_EQ(len, c.length) << c.n;
        len = -1;
        G_discpl(polygon, c.n, &len);
        EXPECT_NEAR(len, c.length, 1e-15) << c.n;
    }
}

}  // namespace
