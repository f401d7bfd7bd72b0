// Parameters of point sequences and nets, and the knot vectors of interpolation: known values,
// the Schoenberg-Whitney condition that makes the interpolation systems regular, and refused
// arguments that leave everything unwritten.
#include "nurbs/construct/fit_parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;

constexpr double kSentinel = -7.0;

void ExpectError(int32_t code, const char* name) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_STREQ(LastErrorName(), name);
}

std::vector<PointRec> Line(std::initializer_list<double> xs) {
    std::vector<PointRec> points;
    for (const double x : xs) {
        points.push_back(PointRec{x, 0.0, 0.0});
    }
    return points;
}

TEST(FitParameters, SequenceMethodsGiveTheirKnownValues) {
    const std::vector<PointRec> five = Line({0, 1, 5, 6, 20});
    std::vector<double> t(5, kSentinel);
    ASSERT_EQ(N_fitcpa(five.data(), 4, FIT_UNIFORM, FIT_UNIFORM, t.data()), 0);
    EXPECT_EQ(t, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));

    const std::vector<PointRec> three = Line({0, 1, 3});
    struct Case {
        int16_t method;
        double middle;
    };
    for (const Case c :
         {Case{FIT_CHORD_LENGTH, 1.0 / 3.0}, Case{FIT_CENTRIPETAL, 1.0 / (1.0 + std::sqrt(2.0))}}) {
        SCOPED_TRACE(c.method);
        std::vector<double> u(3, kSentinel);
        ASSERT_EQ(N_fitcpa(three.data(), 2, FIT_POINTS, c.method, u.data()), 0);
        EXPECT_EQ(u[0], 0.0);
        EXPECT_NEAR(u[1], c.middle, 1e-15);
        EXPECT_EQ(u[2], 1.0);
        // The same points as non-rational planar control points measure the same: the markers
        // keep z and w out of the distance.
        std::vector<WeightedPointRec> weighted;
        for (const PointRec& q : three) {
            weighted.push_back(WeightedPointRec{q.x, q.y, PLANAR_MARK, NONRATIONAL_MARK});
        }
        std::vector<double> v(3, kSentinel);
        ASSERT_EQ(N_fitcpa(weighted.data(), 2, FIT_CONTROL_POINTS, c.method, v.data()), 0);
        EXPECT_EQ(u, v);
    }
}

TEST(FitParameters, WeightedPointsAreMeasuredInTheirStoredCoordinates) {
    // Equal Euclidean steps, (0,0,0), (1,0,0), (2,0,0), and homogeneous ones of lengths
    // sqrt(5) and 1, the weights taking part.
    const std::vector<WeightedPointRec> q = {{0, 0, 0, 1}, {2, 0, 0, 2}, {2, 0, 0, 1}};
    std::vector<double> t(3);
    ASSERT_EQ(N_fitcpa(q.data(), 2, FIT_CONTROL_POINTS, FIT_CHORD_LENGTH, t.data()), 0);
    EXPECT_NEAR(t[1], std::sqrt(5.0) / (std::sqrt(5.0) + 1.0), 1e-15);
}

TEST(FitParameters, CoincidentPointsKeepTheirInteriorEntries) {
    const std::vector<PointRec> same(4, PointRec{1.0, 2.0, 3.0});
    std::vector<double> t(4, kSentinel);
    ASSERT_EQ(N_fitcpa(same.data(), 3, FIT_POINTS, FIT_CHORD_LENGTH, t.data()), 0);
    EXPECT_EQ(t, (std::vector<double>{0.0, kSentinel, kSentinel, 1.0}));
}

TEST(FitParameters, SequenceRefusals) {
    const std::vector<PointRec> three = Line({0, 1, 3});
    // A selector outside the lists is found after the end entries are written.
    for (const auto& [kind, method] : {std::pair<int16_t, int16_t>{FIT_POINTS, 4},
                                       std::pair<int16_t, int16_t>{3, FIT_CHORD_LENGTH},
                                       std::pair<int16_t, int16_t>{FIT_POINTS, 0}}) {
        std::vector<double> t(3, kSentinel);
        E_clrerr();
        EXPECT_EQ(N_fitcpa(three.data(), 2, kind, method, t.data()), 1);
        ExpectError(ERR_OPTION, "N_FITCPA");
        EXPECT_EQ(t, (std::vector<double>{0.0, kSentinel, 1.0}));
    }
    // A last index below 0 writes nothing, before or in the array.
    for (const int32_t n : {-1, -2}) {
        std::vector<double> guard(6, kSentinel);
        E_clrerr();
        EXPECT_EQ(N_fitcpa(three.data(), n, FIT_POINTS, FIT_UNIFORM, guard.data() + 3), 1);
        ExpectError(ERR_INPUT, "N_FITCPA");
        EXPECT_EQ(guard, std::vector<double>(6, kSentinel));
    }
}

// A net of 3 rows and 4 columns; row i, column j.
struct Net {
    std::vector<std::vector<PointRec>> points;
    std::vector<const PointRec*> rows;
    void link() {
        rows.clear();
        for (const auto& row : points) {
            rows.push_back(row.data());
        }
    }
};

TEST(FitParameters, NetAveragesTheColumnsAndRowsThatHaveLength) {
    Net net;
    // Column 0 collapses to one point and is left out of u; the others step 1 then 3 across the
    // rows (u = 1/4) ... except column 3, which steps 1 then 1 (u = 1/2).
    net.points = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
        {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}},
        {{0, 0, 0}, {1, 4, 0}, {2, 4, 0}, {3, 2, 0}},
    };
    net.link();
    std::vector<double> u(3, kSentinel);
    std::vector<double> v(4, kSentinel);
    ASSERT_EQ(N_fitspa(net.rows.data(), 2, 3, FIT_POINTS, FIT_CHORD_LENGTH, u.data(), v.data()), 0);
    EXPECT_EQ(u[0], 0.0);
    EXPECT_NEAR(u[1], (0.25 + 0.25 + 0.5) / 3.0, 1e-15);
    EXPECT_EQ(u[2], 1.0);
    // Along the rows: row 0 steps 1, 1, 1; row 1 sqrt(2), 1, 1; row 2 sqrt(17), 1, sqrt(5).
    const double a = std::sqrt(2.0);
    const double b = std::sqrt(17.0);
    const double c = std::sqrt(5.0);
    EXPECT_NEAR(v[1], (1.0 / 3.0 + a / (a + 2.0) + b / (b + 1.0 + c)) / 3.0, 1e-15);
    EXPECT_NEAR(v[2], (2.0 / 3.0 + (a + 1.0) / (a + 2.0) + (b + 1.0) / (b + 1.0 + c)) / 3.0, 1e-15);
    EXPECT_EQ(v[3], 1.0);

    ASSERT_EQ(N_fitspa(net.rows.data(), 2, 3, FIT_POINTS, FIT_UNIFORM, u.data(), v.data()), 0);
    EXPECT_EQ(u, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_NEAR(v[1], 1.0 / 3.0, 1e-16);
    EXPECT_NEAR(v[2], 2.0 / 3.0, 1e-16);
}

TEST(FitParameters, NetRefusals) {
    Net net;
    // Every column is one point repeated: no column counts, u fails before v is looked at.
    net.points = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
    };
    net.link();
    std::vector<double> u(2, kSentinel);
    std::vector<double> v(3, kSentinel);
    E_clrerr();
    EXPECT_EQ(N_fitspa(net.rows.data(), 1, 2, FIT_POINTS, FIT_CENTRIPETAL, u.data(), v.data()), 1);
    ExpectError(ERR_INPUT, "N_FITSPA");
    EXPECT_EQ(v, (std::vector<double>{0.0, kSentinel, 1.0}));

    // Every row one point: u is final when v fails.
    net.points = {{{0, 0, 0}, {0, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 3, 0}, {0, 3, 0}}};
    net.link();
    u.assign(3, kSentinel);
    v.assign(2, kSentinel);
    E_clrerr();
    EXPECT_EQ(N_fitspa(net.rows.data(), 2, 1, FIT_POINTS, FIT_CHORD_LENGTH, u.data(), v.data()), 1);
    ExpectError(ERR_INPUT, "N_FITSPA");
    EXPECT_NEAR(u[1], 1.0 / 3.0, 1e-15);

    struct Case {
        int32_t r;
        int32_t c;
        int16_t kind;
        int16_t method;
        int32_t code;
    };
    for (const Case k :
         {Case{2, 1, FIT_POINTS, 4, ERR_OPTION}, Case{2, 1, 0, FIT_UNIFORM, ERR_OPTION},
          Case{-1, 1, FIT_POINTS, FIT_UNIFORM, ERR_INPUT},
          Case{2, -1, FIT_POINTS, FIT_CHORD_LENGTH, ERR_INPUT}}) {
        std::vector<double> gu(8, kSentinel);
        std::vector<double> gv(8, kSentinel);
        E_clrerr();
        EXPECT_EQ(
            N_fitspa(net.rows.data(), k.r, k.c, k.kind, k.method, gu.data() + 4, gv.data() + 4), 1);
        ExpectError(k.code, "N_FITSPA");
        EXPECT_EQ(gu, std::vector<double>(8, kSentinel));
        EXPECT_EQ(gv, std::vector<double>(8, kSentinel));
    }
}

// A knot record over a vector of the given size, filled with the sentinel.
struct Knots {
    std::vector<double> array;
    KnotVectorRec record{};
    explicit Knots(size_t size) : array(size, kSentinel) {
        record.last = -1;
        record.knots = array.data();
    }
};

TEST(FitParameters, KnotVectorsOfKnownParameters) {
    const std::vector<double> t = {0.0, 0.25, 0.5, 0.75, 1.0};
    Knots plain(9);
    ASSERT_EQ(N_fitkni(t.data(), 4, 3, &plain.record), 0);
    EXPECT_EQ(plain.record.last, 8);
    EXPECT_EQ(plain.array, (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));

    const std::vector<double> two = {0.2, 1.0};
    Knots linear(6);
    ASSERT_EQ(N_fitknd(two.data(), 1, 1, &linear.record), 0);
    EXPECT_EQ(linear.record.last, 5);
    EXPECT_EQ(linear.array,
              (std::vector<double>{0.2, 0.2, 0.75 * 0.2 + 0.25, 0.25 * 0.2 + 0.75, 1.0, 1.0}));

    // Degree 1 with both derivatives: the half steps at the ends, the parameters between.
    Knots both(9);
    ASSERT_EQ(N_fitknd(t.data(), 4, 1, &both.record), 0);
    EXPECT_EQ(both.array, (std::vector<double>{0, 0, 0.125, 0.25, 0.5, 0.75, 0.875, 1, 1}));

    // One end derivative at degree n + 1: a single Bezier span.
    Knots bezier(12);
    ASSERT_EQ(N_fitknt(t.data(), 4, 5, FIT_AT_END, &bezier.record), 0);
    EXPECT_EQ(bezier.record.last, 11);
    EXPECT_EQ(bezier.array, (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    // Degree 1 with one derivative: a half step at that end.
    Knots start(8);
    ASSERT_EQ(N_fitknt(t.data(), 4, 1, FIT_AT_START, &start.record), 0);
    EXPECT_EQ(start.array, (std::vector<double>{0, 0, 0.125, 0.25, 0.5, 0.75, 1, 1}));
    Knots end(8);
    ASSERT_EQ(N_fitknt(t.data(), 4, 1, FIT_AT_END, &end.record), 0);
    EXPECT_EQ(end.array, (std::vector<double>{0, 0, 0.25, 0.5, 0.75, 0.875, 1, 1}));

    // Several orders: n = 1, p = 3, one derivative at each end is one cubic Bezier span.
    Knots hermite(8);
    ASSERT_EQ(N_fitknh(two.data(), 1, 3, 1, 1, &hermite.record), 0);
    EXPECT_EQ(hermite.record.last, 7);
    EXPECT_EQ(hermite.array, (std::vector<double>{0.2, 0.2, 0.2, 0.2, 1, 1, 1, 1}));
}

// Increasing random parameters from 0 to 1.
std::vector<double> RandomParameters(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> step(0.05, 1.0);
    std::vector<double> t(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        t[i] = t[i - 1] + step(rng);
    }
    for (double& x : t) {
        x /= t[n];
    }
    t[n] = 1.0;
    return t;
}

// Knots clamped at t[0] and t[n], non-decreasing, and every data parameter strictly inside the
// support of its own basis function (U[j] < t < U[j+p+1], or at a clamped end): the
// Schoenberg-Whitney condition, under which interpolation has a unique solution.
void ExpectSchoenbergWhitney(const std::vector<double>& U, int p, const std::vector<double>& t,
                             const std::vector<int>& functionOfPoint) {
    const int m = static_cast<int>(U.size()) - 1;
    EXPECT_TRUE(std::is_sorted(U.begin(), U.end()));
    for (int i = 0; i <= p; ++i) {
        EXPECT_EQ(U[i], t.front());
        EXPECT_EQ(U[m - i], t.back());
    }
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        const int j = functionOfPoint[i];
        EXPECT_LT(U[j], t[i]) << "point " << i;
        EXPECT_LT(t[i], U[j + p + 1]) << "point " << i;
    }
}

TEST(FitParameters, AveragedKnotsMeetSchoenbergWhitney) {
    std::mt19937 rng(11);
    for (int p = 1; p <= 5; ++p) {
        for (int n = p + 1; n <= p + 8; ++n) {
            SCOPED_TRACE("p " + std::to_string(p) + " n " + std::to_string(n));
            const std::vector<double> t = RandomParameters(rng, n);
            std::vector<int> same(n + 1);
            for (int i = 0; i <= n; ++i) {
                same[i] = i;
            }
            Knots plain(n + p + 2);
            ASSERT_EQ(N_fitkni(t.data(), n, static_cast<int16_t>(p), &plain.record), 0);
            ExpectSchoenbergWhitney(plain.array, p, t, same);
            // Data point i is row i + 1 when a derivative row precedes it.
            std::vector<int> shifted(n + 1);
            for (int i = 0; i <= n; ++i) {
                shifted[i] = i + 1;
            }
            if (p >= 2) {
                Knots both(n + p + 4);
                ASSERT_EQ(N_fitknd(t.data(), n, static_cast<int16_t>(p), &both.record), 0);
                ExpectSchoenbergWhitney(both.array, p, t, shifted);
                Knots atStart(n + p + 3);
                ASSERT_EQ(
                    N_fitknt(t.data(), n, static_cast<int16_t>(p), FIT_AT_START, &atStart.record),
                    0);
                ExpectSchoenbergWhitney(atStart.array, p, t, shifted);
                Knots atEnd(n + p + 3);
                ASSERT_EQ(N_fitknt(t.data(), n, static_cast<int16_t>(p), FIT_AT_END, &atEnd.record),
                          0);
                ExpectSchoenbergWhitney(atEnd.array, p, t, same);
            }
            for (int k1 = 0; k1 < p; ++k1) {
                for (int k2 = 0; k2 < p; ++k2) {
                    Knots several(n + k1 + k2 + p + 2);
                    ASSERT_EQ(
                        N_fitknh(t.data(), n, static_cast<int16_t>(p), k1, k2, &several.record), 0);
                    std::vector<int> rows(n + 1);
                    for (int i = 0; i <= n; ++i) {
                        rows[i] = i + k1;
                    }
                    ExpectSchoenbergWhitney(several.array, p, t, rows);
                    if (k1 == 0 && k2 == 0) {
                        EXPECT_EQ(several.array, plain.array);
                    }
                }
            }
        }
    }
}

TEST(FitParameters, KnotBuildersRefuseWhatTheyCannotBuild) {
    const std::vector<double> t = {0.0, 0.25, 0.5, 0.75, 1.0};
    struct Case {
        const char* name;
        int32_t n;
        int16_t p;
        int32_t extra;  // end for N_fitknt, k1 = k2 for N_fitknh
    };
    auto call = [&](const Case& c, KnotVectorRec* U) -> int16_t {
        const std::string name = c.name;
        if (name == "N_FITKNI") {
            return N_fitkni(t.data(), c.n, c.p, U);
        }
        if (name == "N_FITKND") {
            return N_fitknd(t.data(), c.n, c.p, U);
        }
        if (name == "N_FITKNT") {
            return N_fitknt(t.data(), c.n, c.p, static_cast<int16_t>(c.extra), U);
        }
        return N_fitknh(t.data(), c.n, c.p, c.extra, c.extra, U);
    };
    for (const Case c :
         {// Degree 0 would divide by the degree, or leave the interior knots unwritten.
          Case{"N_FITKNI", 4, 0, 0}, Case{"N_FITKNI", -1, 3, 0}, Case{"N_FITKND", 4, 0, 0},
          Case{"N_FITKND", 0, 1, 0}, Case{"N_FITKNT", 4, 0, FIT_AT_START},
          Case{"N_FITKNT", 4, -2, FIT_AT_END}, Case{"N_FITKNT", 4, 6, FIT_AT_START},
          Case{"N_FITKNT", 4, 3, 0}, Case{"N_FITKNH", 4, 0, 0}, Case{"N_FITKNH", 4, 2, -1},
          Case{"N_FITKNH", 4, 2, 3}, Case{"N_FITKNH", -1, 2, 1}}) {
        SCOPED_TRACE(std::string(c.name) + " n " + std::to_string(c.n) + " p " +
                     std::to_string(c.p) + " " + std::to_string(c.extra));
        Knots U(32);
        E_clrerr();
        EXPECT_EQ(call(c, &U.record), 1);
        ExpectError(ERR_INPUT, c.name);
        EXPECT_EQ(U.record.last, -1);
        EXPECT_EQ(U.array, std::vector<double>(32, kSentinel));
    }
}

}  // namespace
