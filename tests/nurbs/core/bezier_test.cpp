// Bezier-level operations checked against the mathematics: product coefficients evaluate to the
// product of the values, elevated and split segments describe the same curve, the product matrix
// rows sum to one (Vandermonde's identity), and the recursive length meets known lengths.
#include "nurbs/core/bezier.h"
#include "nurbs/core/bezier_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;

const double kHalfRoot2 = std::sqrt(2.0) / 2.0;
const double kPi = std::acos(-1.0);

void expectError(int32_t code, const char* name) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_STREQ(LastErrorName(), name);
}

double binomial(int n, int k) {
    double b = 1.0;
    for (int i = 1; i <= k; ++i) {
        b = b * (n - k + i) / i;
    }
    return b;
}

// The Bernstein form c[0..n] at s, summed from its definition.
double bernstein(const std::vector<double>& c, double s) {
    const int n = static_cast<int>(c.size()) - 1;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        sum += c[i] * binomial(n, i) * std::pow(s, i) * std::pow(1.0 - s, n - i);
    }
    return sum;
}

// The Bezier curve P[0..n] on [0, 1] at s, by the library's B-spline evaluation.
PointRec bezierPoint(const std::vector<WeightedPointRec>& P, double s) {
    std::vector<WeightedPointRec> points = P;
    const int16_t n = static_cast<int16_t>(P.size()) - 1;
    std::vector<double> knots(n + 1, 0.0);
    knots.resize(2 * n + 2, 1.0);
    PolygonRec polygon = {n, points.data()};
    KnotVectorRec knotRecord = {2 * n + 1, knots.data()};
    CurveRec curve = {&polygon, n, &knotRecord};
    PointRec E = {0, 0, 0};
    EXPECT_EQ(N_curevn(&curve, s, SPAN_RIGHT, &E), 0);
    return E;
}

void expectNear(const PointRec& a, const PointRec& b, double tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

bool same(const WeightedPointRec& a, const WeightedPointRec& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

WeightedPointRec rational(double x, double y, double z, double w) {
    return {w * x, w * y, w * z, w};
}
WeightedPointRec plain(double x, double y, double z) {
    return {x, y, z, NONRATIONAL_MARK};
}

// A rational cubic in space and the rational quarter circle of radius 1.
const std::vector<WeightedPointRec> kCubic = {rational(0, 0, 0, 1), rational(1, 2, -1, 0.5),
                                              rational(3, 2.5, 1, 2), rational(4, 0, 0.5, 0.8)};
const std::vector<WeightedPointRec> kQuarter = {rational(1, 0, 0, 1), rational(1, 1, 0, kHalfRoot2),
                                                rational(0, 1, 0, 1)};

class Bezier : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack_);
        E_clrerr();
        M_inirma(&M_);
    }
    void TearDown() override { N_enurbs(&stack_); }

    // Runs call with the k-th heap request refused, k = 1, 2, ... until it succeeds; every
    // refusal must fail with ERR_MEMORY and release what the routine took for itself (all but
    // leftOnStack requests that an output keeps on the test's stack record).
    void failEachRequest(
        const std::function<int16_t()>& call, int64_t leftOnStack = 0,
        const std::function<void()>& check = [] {}) {
        for (int64_t request = 1;; ++request) {
            const int64_t live = vk::nurbs::LiveHeapRequests();
            vk::nurbs::FailHeapRequest(request);
            E_clrerr();
            const int16_t status = call();
            vk::nurbs::FailHeapRequest(0);
            if (status == 0) {
                EXPECT_GT(request, 1);
                break;
            }
            EXPECT_EQ(LastErrorCode(), ERR_MEMORY) << "request " << request;
            EXPECT_LE(vk::nurbs::LiveHeapRequests(), live + leftOnStack) << "request " << request;
            check();
        }
    }

    MemStackRec stack_;
    MatrixRec M_;
};

TEST_F(Bezier, ProductMatrixEntries) {
    ASSERT_EQ(B_cprmat(1, 1, &M_, &stack_), 0);
    EXPECT_EQ(M_.lastRow, 2);
    EXPECT_EQ(M_.lastCol, 1);
    EXPECT_EQ(M_.type, MAT_FULL);
    EXPECT_EQ(M_.rows[0][0], 1.0);
    EXPECT_EQ(M_.rows[1][0], 0.5);
    EXPECT_EQ(M_.rows[1][1], 0.5);
    EXPECT_EQ(M_.rows[2][1], 1.0);

    // Every entry against C(p, j) C(q, i - j) / C(p + q, i); each row sums to 1.
    const int cases[][2] = {{0, 0}, {0, 3}, {3, 0}, {2, 3}, {5, 2}, {1, 6}, {14, 14}, {3, 25}};
    for (const auto& c : cases) {
        const int p = c[0];
        const int q = c[1];
        MatrixRec M;
        M_inirma(&M);
        ASSERT_EQ(B_cprmat(p, q, &M, &stack_), 0) << p << ", " << q;
        MatrixRec E;
        M_inirma(&E);
        ASSERT_EQ(B_cdemat(p, q, &E, &stack_), 0) << p << ", " << q;
        // Made, so that a product call reuses it (also for degree 0).
        EXPECT_EQ(M_isrman(&M), 0) << p << ", " << q;
        for (int i = 0; i <= p + q; ++i) {
            double sum = 0.0;
            for (int j = std::max(0, i - q); j <= std::min(p, i); ++j) {
                const double expected = binomial(p, j) * binomial(q, i - j) / binomial(p + q, i);
                EXPECT_NEAR(M.rows[i][j], expected, 4e-16 * std::max(1.0, expected))
                    << p << ", " << q << " at " << i << ", " << j;
                EXPECT_EQ(E.rows[i][j], M.rows[i][j]);
                sum += M.rows[i][j];
            }
            EXPECT_NEAR(sum, 1.0, 1e-14) << p << ", " << q << " row " << i;
        }
    }
}

TEST_F(Bezier, MatrixFailures) {
    struct Case {
        int16_t p, q;
        int32_t code;
    };
    const Case cases[] = {{-1, 2, ERR_INPUT}, {2, -1, ERR_INPUT}, {14, 15, ERR_DEGREE}};
    for (const Case& c : cases) {
        for (const bool elevation : {false, true}) {
            MatrixRec M;
            M_inirma(&M);
            E_clrerr();
            const int16_t status =
                elevation ? B_cdemat(c.p, c.q, &M, &stack_) : B_cprmat(c.p, c.q, &M, &stack_);
            EXPECT_EQ(status, 1);
            expectError(c.code, elevation ? "B_CDEMAT" : "B_CPRMAT");
            EXPECT_EQ(M_isrman(&M), 1);
        }
    }
    // A made record too small for the degrees.
    ASSERT_EQ(B_cprmat(1, 1, &M_, &stack_), 0);
    EXPECT_EQ(B_cprmat(2, 1, &M_, &stack_), 1);
    expectError(ERR_STORAGE, "B_CPRMAT");
    EXPECT_EQ(B_cdemat(1, 2, &M_, &stack_), 1);
    expectError(ERR_STORAGE, "B_CDEMAT");
    // A larger record is reused for smaller degrees.
    MatrixRec big;
    M_inirma(&big);
    ASSERT_EQ(B_cprmat(4, 4, &big, &stack_), 0);
    double** const storage = big.rows;
    ASSERT_EQ(B_cdemat(2, 1, &big, &stack_), 0);
    EXPECT_EQ(big.rows, storage);
    EXPECT_EQ(big.lastRow, 3);
    EXPECT_EQ(big.rows[1][1], 2.0 / 3.0);

    failEachRequest(
        [&] {
            MatrixRec M;
            M_inirma(&M);
            return B_cprmat(3, 4, &M, &stack_);
        },
        4);  // the matrix's two blocks and their list nodes stay on the test's stack
}

// The coefficients of f * g evaluate to f(s) g(s).
TEST_F(Bezier, FunctionProduct) {
    const std::vector<double> f = {1, 3};
    const std::vector<double> g = {2, 4};
    ASSERT_EQ(B_cprmat(1, 1, &M_, &stack_), 0);
    std::vector<double> h(3);
    ASSERT_EQ(B_cfnprt(f.data(), 1, g.data(), 1, &M_, 0, 2, h.data()), 0);
    EXPECT_EQ(h, (std::vector<double>{2, 5, 12}));

    const std::vector<double> a = {1.5, -2, 0.25, 4};
    const std::vector<double> b = {0.5, 3, -1, 2, 7};
    MatrixRec M;
    M_inirma(&M);
    ASSERT_EQ(B_cprmat(3, 4, &M, &stack_), 0);
    std::vector<double> ab(8);
    ASSERT_EQ(B_cfnprt(a.data(), 3, b.data(), 4, &M, 0, 7, ab.data()), 0);
    for (double s = 0.0; s <= 1.0; s += 0.125) {
        EXPECT_NEAR(bernstein(ab, s), bernstein(a, s) * bernstein(b, s), 1e-13) << s;
    }
    // A part of the range writes only that part.
    const double sentinel = -12345.0;
    std::vector<double> part(8, sentinel);
    ASSERT_EQ(B_cfnprt(a.data(), 3, b.data(), 4, &M, 2, 5, part.data()), 0);
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(part[i], i >= 2 && i <= 5 ? ab[i] : sentinel) << i;
    }
}

TEST_F(Bezier, ProductAndElevationRangeFailures) {
    ASSERT_EQ(B_cprmat(1, 1, &M_, &stack_), 0);
    const double f[2] = {1, 3};
    const double g[2] = {2, 4};
    double h[4] = {7, 7, 7, 7};
    const WeightedPointRec P[2] = {plain(0, 0, 0), plain(2, 0, 0)};
    WeightedPointRec out[4];
    WeightedPointRec* outRows[4] = {out, out + 1, out + 2, out + 3};
    WeightedPointRec* net[2] = {const_cast<WeightedPointRec*>(P),
                                const_cast<WeightedPointRec*>(P + 1)};
    struct Range {
        int32_t start, end;
    };
    // Outside 0 .. 2, or reversed.
    const Range ranges[] = {{0, 3}, {-1, 1}, {2, 1}};
    for (const Range& r : ranges) {
        E_clrerr();
        EXPECT_EQ(B_cfnprt(f, 1, g, 1, &M_, r.start, r.end, h), 1);
        expectError(ERR_INPUT, "B_CFNPRT");
        EXPECT_EQ(B_cfncur(f, 1, P, 1, &M_, r.start, r.end, out), 1);
        expectError(ERR_INPUT, "B_CFNCUR");
        EXPECT_EQ(B_cdegel(P, 1, 1, &M_, r.start, r.end, out), 1);
        expectError(ERR_INPUT, "B_CDEGEL");
        EXPECT_EQ(B_sdegel(net, 1, 1, &M_, STRIP_IN_U, r.start, r.end, 0, outRows), 1);
        expectError(ERR_INPUT, "B_SDEGEL");
    }
    EXPECT_EQ(h[0], 7.0);

    // A made matrix of other degrees would be read out of its rows: refused.
    E_clrerr();
    EXPECT_EQ(B_cfnprt(f, 1, g, 2, &M_, 0, 3, h), 1);
    expectError(ERR_INPUT, "B_CFNPRT");
    EXPECT_EQ(B_cdegel(P, 1, 2, &M_, 0, 3, out), 1);
    expectError(ERR_INPUT, "B_CDEGEL");

    // Degrees: below 0, and products past degree 28.
    std::vector<double> longer(30, 1.0);
    MatrixRec empty;
    M_inirma(&empty);
    EXPECT_EQ(B_cfnprt(longer.data(), 14, longer.data(), 15, &empty, 0, 29, longer.data()), 1);
    expectError(ERR_DEGREE, "B_CFNPRT");
    EXPECT_EQ(B_cdegel(P, 1, -1, &empty, 0, 0, out), 1);
    expectError(ERR_INPUT, "B_CDEGEL");
    EXPECT_EQ(B_cdegel(P, 1, 28, &empty, 0, 0, out), 1);
    expectError(ERR_DEGREE, "B_CDEGEL");

    // Strips: another direction, a negative index.
    E_clrerr();
    EXPECT_EQ(B_sdegel(net, 1, 1, &M_, 3, 0, 2, 0, outRows), 1);
    expectError(ERR_OPTION, "B_SDEGEL");
    EXPECT_EQ(B_sdegel(net, 1, 1, &M_, STRIP_IN_V, 0, 2, -1, outRows), 1);
    expectError(ERR_INPUT, "B_SDEGEL");
}

TEST_F(Bezier, ElevatedCurveIsUnchanged) {
    // The line example: elevation by 1 puts the middle point halfway.
    const std::vector<WeightedPointRec> line = {plain(0, 0, 0), plain(2, 0, 0)};
    ASSERT_EQ(B_cdemat(1, 1, &M_, &stack_), 0);
    std::vector<WeightedPointRec> three(3);
    ASSERT_EQ(B_cdegel(line.data(), 1, 1, &M_, 0, 2, three.data()), 0);
    EXPECT_TRUE(same(three[0], plain(0, 0, 0)));
    EXPECT_TRUE(same(three[1], plain(1, 0, 0)));
    EXPECT_TRUE(same(three[2], plain(2, 0, 0)));

    // A rational cubic raised by 1, 2 and 25 (to degree 28), and a planar quadratic: pointwise
    // the same curve.
    const std::vector<WeightedPointRec> planar = {{0, 0, PLANAR_MARK, NONRATIONAL_MARK},
                                                  {1, 2, PLANAR_MARK, NONRATIONAL_MARK},
                                                  {2, 0, PLANAR_MARK, NONRATIONAL_MARK}};
    struct Case {
        const std::vector<WeightedPointRec>* curve;
        int16_t t;
    };
    const Case cases[] = {{&kCubic, 1}, {&kCubic, 2}, {&kCubic, 25}, {&planar, 3}};
    for (const Case& c : cases) {
        const std::vector<WeightedPointRec>& P = *c.curve;
        const int16_t p = static_cast<int16_t>(P.size()) - 1;
        MatrixRec M;
        M_inirma(&M);
        ASSERT_EQ(B_cdemat(p, c.t, &M, &stack_), 0);
        std::vector<WeightedPointRec> raised(p + c.t + 1);
        ASSERT_EQ(B_cdegel(P.data(), p, c.t, &M, 0, p + c.t, raised.data()), 0);
        for (const WeightedPointRec& Q : raised) {
            EXPECT_EQ(Q.z == PLANAR_MARK, P[0].z == PLANAR_MARK);
            EXPECT_EQ(Q.w == NONRATIONAL_MARK, P[0].w == NONRATIONAL_MARK);
        }
        EXPECT_TRUE(same(raised.front(), P.front()));
        EXPECT_TRUE(same(raised.back(), P.back()));
        for (double s = 0.0; s <= 1.0; s += 0.0625) {
            expectNear(bezierPoint(raised, s), bezierPoint(P, s), 1e-12,
                       "t=" + std::to_string(c.t) + " s=" + std::to_string(s));
        }
    }
}

// Each strip of a net is elevated as its own polygon would be.
TEST_F(Bezier, StripElevationMatchesPolygonElevation) {
    // A 3 x 4 net (p = 2 along the first index, 3 along the second).
    std::vector<std::vector<WeightedPointRec>> net(3, std::vector<WeightedPointRec>(4));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            net[i][j] = rational(i + 0.1 * j, j * j - i, std::sin(i + j), 0.5 + 0.2 * (i + 2 * j));
        }
    }
    std::vector<WeightedPointRec*> rows;
    for (auto& row : net) {
        rows.push_back(row.data());
    }
    const int16_t t = 2;
    // Along u: out has 5 rows of 4; along v: 3 rows of 6.
    std::vector<std::vector<WeightedPointRec>> outU(5, std::vector<WeightedPointRec>(4));
    std::vector<std::vector<WeightedPointRec>> outV(3, std::vector<WeightedPointRec>(6));
    std::vector<WeightedPointRec*> rowsU, rowsV;
    for (auto& row : outU) {
        rowsU.push_back(row.data());
    }
    for (auto& row : outV) {
        rowsV.push_back(row.data());
    }
    MatrixRec Mu, Mv;
    M_inirma(&Mu);
    M_inirma(&Mv);
    ASSERT_EQ(B_cdemat(2, t, &Mu, &stack_), 0);
    ASSERT_EQ(B_cdemat(3, t, &Mv, &stack_), 0);
    for (int32_t j = 0; j < 4; ++j) {
        ASSERT_EQ(B_sdegel(rows.data(), 2, t, &Mu, STRIP_IN_U, 0, 4, j, rowsU.data()), 0);
        const WeightedPointRec column[3] = {net[0][j], net[1][j], net[2][j]};
        WeightedPointRec expected[5];
        ASSERT_EQ(B_cdegel(column, 2, t, &Mu, 0, 4, expected), 0);
        for (int i = 0; i <= 4; ++i) {
            EXPECT_TRUE(same(outU[i][j], expected[i])) << i << ", " << j;
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(B_sdegel(rows.data(), 3, t, &Mv, STRIP_IN_V, 0, 5, i, rowsV.data()), 0);
        WeightedPointRec expected[6];
        ASSERT_EQ(B_cdegel(net[i].data(), 3, t, &Mv, 0, 5, expected), 0);
        for (int j = 0; j <= 5; ++j) {
            EXPECT_TRUE(same(outV[i][j], expected[j])) << i << ", " << j;
        }
    }
}

// f * C for a rational C: x, y, z take the factor f, the weights only the elevation, so the
// product curve's points are f(s) C(s).
TEST_F(Bezier, FunctionTimesCurve) {
    ASSERT_EQ(B_cprmat(1, 3, &M_, &stack_), 0);
    const double twice[2] = {2, 2};
    std::vector<WeightedPointRec> product(5);
    ASSERT_EQ(B_cfncur(twice, 1, kCubic.data(), 3, &M_, 0, 4, product.data()), 0);
    MatrixRec E;
    M_inirma(&E);
    ASSERT_EQ(B_cdemat(3, 1, &E, &stack_), 0);
    std::vector<WeightedPointRec> raised(5);
    ASSERT_EQ(B_cdegel(kCubic.data(), 3, 1, &E, 0, 4, raised.data()), 0);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_NEAR(product[i].x, 2 * raised[i].x, 1e-14) << i;
        EXPECT_NEAR(product[i].y, 2 * raised[i].y, 1e-14) << i;
        EXPECT_NEAR(product[i].z, 2 * raised[i].z, 1e-14) << i;
        EXPECT_NEAR(product[i].w, raised[i].w, 1e-15) << i;
    }

    const std::vector<double> f = {1.5, -0.5, 2};
    const std::vector<WeightedPointRec> flat = {{0, 0, PLANAR_MARK, NONRATIONAL_MARK},
                                                {1, 2, PLANAR_MARK, NONRATIONAL_MARK},
                                                {3, -1, PLANAR_MARK, NONRATIONAL_MARK}};
    for (const auto* C : {&kCubic, &kQuarter, &flat}) {
        const int16_t q = static_cast<int16_t>(C->size()) - 1;
        MatrixRec M;
        M_inirma(&M);
        ASSERT_EQ(B_cprmat(2, q, &M, &stack_), 0);
        std::vector<WeightedPointRec> fc(q + 3);
        ASSERT_EQ(B_cfncur(f.data(), 2, C->data(), q, &M, 0, q + 2, fc.data()), 0);
        for (const WeightedPointRec& Q : fc) {
            EXPECT_EQ(Q.z == PLANAR_MARK, (*C)[0].z == PLANAR_MARK);
            EXPECT_EQ(Q.w == NONRATIONAL_MARK, (*C)[0].w == NONRATIONAL_MARK);
        }
        for (double s = 0.0; s <= 1.0; s += 0.125) {
            const PointRec P = bezierPoint(*C, s);
            const double fs = bernstein(f, s);
            expectNear(bezierPoint(fc, s), {fs * P.x, fs * P.y, fs * P.z}, 1e-12,
                       "q=" + std::to_string(q) + " s=" + std::to_string(s));
        }
    }
}

// Given a record that is not made, each routine builds the matrix for the call alone: the result
// is the same, the record comes back empty (never pointing into the released storage) and
// nothing stays allocated.
TEST_F(Bezier, UnmadeMatrixIsBuiltForTheCallOnly) {
    const std::vector<double> f = {1.5, -2, 0.25};
    const std::vector<double> g = {0.5, 3};
    MatrixRec made;
    M_inirma(&made);
    ASSERT_EQ(B_cprmat(2, 1, &made, &stack_), 0);
    std::vector<WeightedPointRec*> rows;
    std::vector<std::vector<WeightedPointRec>> net = {{kCubic[0]}, {kCubic[1]}, {kCubic[2]}};
    for (auto& row : net) {
        rows.push_back(row.data());
    }
    std::vector<std::vector<WeightedPointRec>> out(4, std::vector<WeightedPointRec>(1));
    std::vector<WeightedPointRec*> outRows;
    for (auto& row : out) {
        outRows.push_back(row.data());
    }

    using Call = std::function<int16_t(MatrixRec*)>;
    std::vector<double> h(4);
    std::vector<WeightedPointRec> points(4);
    // Each call writes its four results into h or points; its twin with the made matrix gives the
    // expected values.
    const struct {
        const char* what;
        Call call;
        std::function<std::vector<double>()> result;
    } cases[] = {
        {"B_cfnprt",
         [&](MatrixRec* M) { return B_cfnprt(f.data(), 2, g.data(), 1, M, 0, 3, h.data()); },
         [&] { return h; }},
        {"B_cfncur",
         [&](MatrixRec* M) {
             return B_cfncur(f.data(), 2, kQuarter.data(), 1, M, 0, 3, points.data());
         },
         [&] {
             std::vector<double> v;
             for (const auto& P : points) {
                 v.insert(v.end(), {P.x, P.y, P.z, P.w});
             }
             return v;
         }},
        {"B_cdegel",
         [&](MatrixRec* M) { return B_cdegel(kQuarter.data(), 2, 1, M, 0, 3, points.data()); },
         [&] {
             std::vector<double> v;
             for (const auto& P : points) {
                 v.insert(v.end(), {P.x, P.y, P.z, P.w});
             }
             return v;
         }},
        {"B_sdegel",
         [&](MatrixRec* M) {
             return B_sdegel(rows.data(), 2, 1, M, STRIP_IN_U, 0, 3, 0, outRows.data());
         },
         [&] {
             std::vector<double> v;
             for (const auto& row : out) {
                 v.insert(v.end(), {row[0].x, row[0].y, row[0].z, row[0].w});
             }
             return v;
         }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.call(&made), 0) << c.what;
        const std::vector<double> expected = c.result();
        MatrixRec empty;
        M_inirma(&empty);
        const int64_t live = vk::nurbs::LiveHeapRequests();
        ASSERT_EQ(c.call(&empty), 0) << c.what;
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live) << c.what;
        EXPECT_EQ(c.result(), expected) << c.what;
        EXPECT_EQ(M_isrman(&empty), 1) << c.what;
        EXPECT_EQ(empty.rows, nullptr) << c.what;
        // A build that fails half-way leaves the record empty too.
        failEachRequest(
            [&] {
                M_inirma(&empty);
                return c.call(&empty);
            },
            0, [&] { EXPECT_EQ(empty.rows, nullptr) << c.what; });
        EXPECT_EQ(empty.rows, nullptr) << c.what;
    }
}

// The halves meet at C(x) and reproduce the curve: left(s) = C(x s), right(s) = C(x + (1 - x) s).
TEST_F(Bezier, DeCasteljauHalvesReproduceTheCurve) {
    const std::vector<WeightedPointRec> arch = {{0, 0, PLANAR_MARK, NONRATIONAL_MARK},
                                                {1, 2, PLANAR_MARK, NONRATIONAL_MARK},
                                                {2, 0, PLANAR_MARK, NONRATIONAL_MARK}};
    std::vector<WeightedPointRec> left(3), right(3);
    ASSERT_EQ(B_csplit(arch.data(), 2, 0.5, left.data(), right.data()), 0);
    const WeightedPointRec expectedLeft[3] = {
        arch[0], {0.5, 1, PLANAR_MARK, NONRATIONAL_MARK}, {1, 1, PLANAR_MARK, NONRATIONAL_MARK}};
    const WeightedPointRec expectedRight[3] = {
        {1, 1, PLANAR_MARK, NONRATIONAL_MARK}, {1.5, 1, PLANAR_MARK, NONRATIONAL_MARK}, arch[2]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(same(left[i], expectedLeft[i])) << i;
        EXPECT_TRUE(same(right[i], expectedRight[i])) << i;
    }

    for (const auto* C : {&kCubic, &kQuarter}) {
        const int16_t n = static_cast<int16_t>(C->size()) - 1;
        for (const double x : {0.3, 0.5, 0.875}) {
            std::vector<WeightedPointRec> L(n + 1), R(n + 1);
            ASSERT_EQ(B_csplit(C->data(), n, x, L.data(), R.data()), 0);
            EXPECT_TRUE(same(L[n], R[0]));
            EXPECT_TRUE(same(L[0], (*C)[0]));
            EXPECT_TRUE(same(R[n], (*C)[n]));
            expectNear(bezierPoint(L, 1.0), bezierPoint(*C, x), 1e-14, "meeting point");
            for (double s = 0.0; s <= 1.0; s += 0.125) {
                const std::string what = "x=" + std::to_string(x) + " s=" + std::to_string(s);
                expectNear(bezierPoint(L, s), bezierPoint(*C, x * s), 1e-13, what);
                expectNear(bezierPoint(R, s), bezierPoint(*C, x + (1 - x) * s), 1e-13, what);
            }
        }
    }

    // At the ends one piece degenerates to a point and the other is the curve.
    ASSERT_EQ(B_csplit(arch.data(), 2, 0.0, left.data(), right.data()), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(same(left[i], arch[0]));
        EXPECT_TRUE(same(right[i], arch[i]));
    }
    ASSERT_EQ(B_csplit(arch.data(), 2, 1.0, left.data(), right.data()), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(same(left[i], arch[i]));
        EXPECT_TRUE(same(right[i], arch[2]));
    }
}

TEST_F(Bezier, SplitFailuresWriteNothing) {
    const WeightedPointRec untouched = plain(9, 9, 9);
    std::vector<WeightedPointRec> left(4, untouched), right(4, untouched);
    for (const double x : {1.5, -0.25, std::numeric_limits<double>::quiet_NaN()}) {
        E_clrerr();
        EXPECT_EQ(B_csplit(kCubic.data(), 3, x, left.data(), right.data()), 1) << x;
        expectError(ERR_PARAM, "B_CSPLIT");
    }
    E_clrerr();
    EXPECT_EQ(B_csplit(kCubic.data(), -1, 0.5, left.data(), right.data()), 1);
    expectError(ERR_INPUT, "B_CSPLIT");
    // No memory for the scratch polygon.
    vk::nurbs::FailHeapRequest(1);
    EXPECT_EQ(B_csplit(kCubic.data(), 3, 0.5, left.data(), right.data()), 1);
    vk::nurbs::FailHeapRequest(0);
    expectError(ERR_MEMORY, "S_GETC1D");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(same(left[i], untouched));
        EXPECT_TRUE(same(right[i], untouched));
    }
    failEachRequest([&] { return B_csplit(kCubic.data(), 3, 0.5, left.data(), right.data()); });
}

TEST_F(Bezier, RecursiveLengthOfKnownCurves) {
    // The parabola through (0, 0), (1, 1) at its top, (2, 0): sqrt(2) + asinh(1).
    const std::vector<WeightedPointRec> parabola = {plain(0, 0, 0), plain(1, 1, 0), plain(2, 0, 0)};
    struct Case {
        const std::vector<WeightedPointRec>* curve;
        double length;
        double wanted;
    };
    const Case cases[] = {{&parabola, 2.2955871493926, 1e-6},
                          {&parabola, 2.2955871493926, 1e-3},
                          {&kQuarter, kPi / 2, 1e-6}};
    for (const Case& c : cases) {
        const int16_t n = static_cast<int16_t>(c.curve->size()) - 1;
        // Twice the wanted tolerance in, half the sum out.
        double tol = 2 * c.wanted;
        double sum = 0.0;
        ASSERT_EQ(B_reclen(c.curve->data(), n, &tol, &sum), 0) << c.wanted;
        EXPECT_NEAR(sum / 2, c.length, c.wanted);
        EXPECT_LE(tol, 2 * c.wanted);
        // Half the used tolerance bounds the error: the length lies between chord and polygon.
        EXPECT_LE(std::fabs(sum / 2 - c.length), tol / 2 + 1e-15);
        EXPECT_EQ(vk::nurbs::ReclenDepth(), 0);
    }

    // A straight segment is accepted at once: twice its length, no difference used.
    const std::vector<WeightedPointRec> straight = {plain(1, 1, 1), plain(2, 3, 3), plain(4, 7, 7)};
    double tol = 0.0;
    double sum = 1.0;  // the sum is added to
    ASSERT_EQ(B_reclen(straight.data(), 2, &tol, &sum), 0);
    EXPECT_NEAR(sum, 1.0 + 2 * std::sqrt(9.0 + 36 + 36), 1e-13);
    EXPECT_LE(tol, 1e-14);
}

TEST_F(Bezier, RecursiveLengthFailures) {
    // A curved segment with no tolerance would need endless halving: the depth limit stops it
    // without an error code, and the counter stays raised until the next call resets it.
    const std::vector<WeightedPointRec> parabola = {plain(0, 0, 0), plain(1, 1, 0), plain(2, 0, 0)};
    double tol = 0.0;
    double sum = 0.0;
    EXPECT_EQ(B_reclen(parabola.data(), 2, &tol, &sum), 1);
    EXPECT_EQ(LastErrorCode(), ERR_NONE);
    EXPECT_GT(vk::nurbs::ReclenDepth(), 0);
    tol = 1.0;
    sum = 0.0;
    EXPECT_EQ(B_reclen(parabola.data(), 2, &tol, &sum), 0);
    EXPECT_EQ(vk::nurbs::ReclenDepth(), 0);

    E_clrerr();
    EXPECT_EQ(B_reclen(parabola.data(), -1, &tol, &sum), 1);
    expectError(ERR_INPUT, "B_RECLEN");

    failEachRequest([&] {
        double t = 2e-4;
        double s = 0.0;
        return B_reclen(parabola.data(), 2, &t, &s);
    });
}

}  // namespace
