// Derivatives of basis functions and the surface basis tables, checked against the mathematics:
// partition of unity, difference quotients, two independent recurrences that must agree, and
// rational tables that reproduce the surface they describe.
#include "nurbs/core/basis_derivatives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"

namespace {

// Above the cubic's degree on purpose, so rows 4 and 5 of a table exercise the derivatives that
// must be zero.
constexpr int kMaxOrder = 5;

// A knot vector that owns its knots.
struct Knots {
    std::vector<double> values;
    KnotVectorRec record;
    explicit Knots(std::vector<double> v) : values(std::move(v)) {
        // The record holds the highest index, not the count: the twelve cubic knots below give
        // last = 11.
        record.last = static_cast<int32_t>(values.size()) - 1;
        record.knots = values.data();
    }
    // The record points into this object's own vector. A copied record would still point at the
    // source's storage, so copying is ruled out, and with it the implicit move.
    Knots(const Knots&) = delete;
};

// A row-pointer table of (rows) x (cols) doubles, filled with a sentinel.
struct Table {
    std::vector<double> storage;
    std::vector<double*> rows;
    Table(int rowCount, int cols, double fill = -99.0)
        : storage(static_cast<size_t>(rowCount) * cols, fill), rows(rowCount) {
        for (int r = 0; r < rowCount; ++r) {
            // The rows lie one after another in a single block, and the vectors keep their size
            // after construction, so these pointers stay valid as long as the table lives.
            rows[r] = storage.data() + static_cast<size_t>(r) * cols;
        }
    }
    double** get() { return rows.data(); }
};

// Cubic with a double interior knot at 2 and simple knots at 1 and 3.
const std::vector<double> kCubicKnots = {0, 0, 0, 0, 1, 2, 2, 3, 4, 4, 4, 4};
constexpr int16_t kCubic = 3;

// All non-zero functions and their derivatives at u, as N_kntadb gives them.
std::vector<std::vector<double>> allDerivatives(const Knots& k, int16_t p, double u, int16_t side,
                                                int n, int32_t* span) {
    // Row r holds the r-th derivatives, and column j belongs to function span - p + j, since only
    // p + 1 functions are non-zero on a span.
    Table t(n + 1, p + 1);
    EXPECT_EQ(N_kntadb(&k.record, p, u, side, n, t.get(), span), 0);
    // The values are copied out because the row-pointer table is gone when the function returns.
    std::vector<std::vector<double>> out(n + 1, std::vector<double>(p + 1));
    for (int r = 0; r <= n; ++r) {
        for (int j = 0; j <= p; ++j) {
            out[r][j] = t.rows[r][j];
        }
    }
    return out;
}

void expectError(int32_t code, const char* name) {
    // Only the last recorded error is read and nothing is cleared, so a caller that needs to tell
    // a new error from an old one must clear it before the call.
    EXPECT_EQ(vk::nurbs::LastErrorCode(), code);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), name);
}

TEST(BasisDerivatives, SpanTableSumsToUnityAndItsDerivativesVanish) {
    const Knots k(kCubicKnots);
    // The steps run from 0.01 to about 3.99 and miss the knots 1, 2 and 3, so these samples lie
    // inside spans.
    for (double u = 0.01; u < 4.0; u += 0.173) {
        int32_t span = -1;
        const auto d = allDerivatives(k, kCubic, u, SPAN_RIGHT, kMaxOrder, &span);
        // The first function in the table has index span - p, which would be negative for a
        // smaller span.
        ASSERT_GE(span, kCubic);
        for (int r = 0; r <= kMaxOrder; ++r) {
            double sum = 0.0;
            for (double value : d[r]) {
                sum += value;
            }
            // The functions sum to the constant 1, so the sums of their derivatives are 0. The
            // margin is there because large derivatives of opposite sign cancel with some rounding
            // left over.
            EXPECT_NEAR(sum, r == 0 ? 1.0 : 0.0, 1e-11) << "u=" << u << " order " << r;
        }
        // Derivatives above the degree vanish exactly.
        for (int r = kCubic + 1; r <= kMaxOrder; ++r) {
            for (double value : d[r]) {
                // Compared exactly: these rows must be set to zero, not reach it by cancellation.
                EXPECT_EQ(value, 0.0);
            }
        }
    }
}

TEST(BasisDerivatives, SpanTableMatchesCentralDifferences) {
    const Knots k(kCubicKnots);
    const double h = 1e-6;
    // Parameters away from knots, where every derivative up to the degree is smooth.
    for (double u : {0.3, 0.77, 1.5, 2.41, 3.05, 3.9}) {
        int32_t span = 0;
        int32_t spanMinus = 0;
        int32_t spanPlus = 0;
        const auto d = allDerivatives(k, kCubic, u, SPAN_RIGHT, kCubic, &span);
        const auto dm = allDerivatives(k, kCubic, u - h, SPAN_RIGHT, kCubic, &spanMinus);
        const auto dp = allDerivatives(k, kCubic, u + h, SPAN_RIGHT, kCubic, &spanPlus);
        // Column j means function span - p + j, so the three tables can be subtracted column by
        // column only if they share one span.
        ASSERT_EQ(span, spanMinus);
        ASSERT_EQ(span, spanPlus);
        for (int r = 1; r <= kCubic; ++r) {
            for (int j = 0; j <= kCubic; ++j) {
                // Each order is checked against the one below it, starting from the function
                // values. The rounding error of a value, near 1e-16, grows to about 1e-10 when
                // divided by 2h = 2e-6, well inside the tolerance.
                const double quotient = (dp[r - 1][j] - dm[r - 1][j]) / (2 * h);
                EXPECT_NEAR(d[r][j], quotient, 1e-5 * (1 + std::fabs(d[r][j])))
                    << "u=" << u << " order " << r << " j=" << j;
            }
        }
    }
}

TEST(BasisDerivatives, KnownValues) {
    struct Case {
        std::vector<double> knots;
        int16_t p;
        double u;
        std::vector<std::vector<double>> expected;
    };
    // The linear case has functions 1 - u and u, hence 0.5 and 0.5 with slopes -1 and 1. In the
    // quadratic case the slopes -2(1 - u), 2 - 4u and 2u give -1, 0 and 1 at 0.5.
    const std::vector<Case> cases = {
        {{0, 0, 1, 1}, 1, 0.5, {{0.5, 0.5}, {-1, 1}}},
        // Bernstein quadratic at 0.5: (1-u)^2, 2u(1-u), u^2 and their derivatives.
        {{0, 0, 0, 1, 1, 1}, 2, 0.5, {{0.25, 0.5, 0.25}, {-1, 0, 1}, {2, -4, 2}}},
        // Degree 0: the indicator, no derivatives.
        {{0, 1, 2}, 0, 1.5, {{1}, {0}}},
    };
    for (const Case& c : cases) {
        const Knots k(c.knots);
        int32_t span = 0;
        // The number of expected rows sets the highest derivative order requested.
        const int n = static_cast<int>(c.expected.size()) - 1;
        const auto d = allDerivatives(k, c.p, c.u, SPAN_RIGHT, n, &span);
        for (int r = 0; r <= n; ++r) {
            for (int j = 0; j <= c.p; ++j) {
                EXPECT_NEAR(d[r][j], c.expected[r][j], 1e-14) << "p=" << c.p << " r=" << r;
            }
        }
    }
}

// N_kntbad works on one function by its own recurrence; it must agree with the span table for
// every function, on both sides of every knot as well as inside spans.
TEST(BasisDerivatives, SingleFunctionAgreesWithSpanTableOnBothSides) {
    const Knots k(kCubicKnots);
    const int32_t m = k.record.last;
    std::vector<double> params = {0.0, 0.4, 1.0, 1.7, 2.0, 2.5, 3.0, 3.6, 4.0};
    for (double u : params) {
        // At a knot the side matters. A cubic with the double knot at 2 keeps only its first
        // derivative continuous there, so the second may differ between the sides; at the simple
        // knots it is the third that may jump.
        for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
            int32_t span = 0;
            const auto d = allDerivatives(k, kCubic, u, side, kMaxOrder, &span);
            // The highest function index is m - p - 1, here 11 - 3 - 1 = 7, so eight functions are
            // visited.
            for (int32_t i = 0; i <= m - kCubic - 1; ++i) {
                std::vector<double> one(kMaxOrder + 1, -99.0);
                ASSERT_EQ(N_kntbad(&k.record, i, kCubic, u, side, kMaxOrder, one.data()), 0);
                // Turns the function's global index into a column of the span table. At u = 2.5
                // the span is 6, so its columns hold functions 3 to 6, and function i = 4 is in
                // column 1.
                const int32_t j = i - (span - kCubic);
                for (int r = 0; r <= kMaxOrder; ++r) {
                    // A function outside the table's columns is zero on the whole span, together
                    // with its derivatives. The single-function routine must then write zeros over
                    // the sentinels.
                    const double expected = (j >= 0 && j <= kCubic) ? d[r][j] : 0.0;
                    EXPECT_NEAR(one[r], expected, 1e-10 * (1 + std::fabs(expected)))
                        << "u=" << u << " side " << side << " i=" << i << " r=" << r;
                }
            }
        }
    }
}

TEST(BasisDerivatives, SingleFunctionTakesOneSidedValuesAtTheEnds) {
    const Knots k(kCubicKnots);
    // Index of the last function, 7 for these knots.
    const int32_t last = k.record.last - kCubic - 1;
    std::vector<double> ders(kMaxOrder + 1);
    // Side 1 at the end: the last function is 1 there, its slope that of the last span, 3/(4-3).
    ASSERT_EQ(N_kntbad(&k.record, last, kCubic, 4.0, SPAN_RIGHT, kMaxOrder, ders.data()), 0);
    EXPECT_DOUBLE_EQ(ders[0], 1.0);
    EXPECT_DOUBLE_EQ(ders[1], 3.0);
    // Orders above the degree are zero even at the very end of the domain.
    EXPECT_EQ(ders[4], 0.0);
    EXPECT_EQ(ders[5], 0.0);
    // Side 2 at the start: the first function is 1, its slope -3/(1-0).
    ASSERT_EQ(N_kntbad(&k.record, 0, kCubic, 0.0, SPAN_LEFT, 2, ders.data()), 0);
    // Only orders 0 to 2 were requested here, so the higher entries of the array may still hold
    // results of the first call and are not looked at.
    EXPECT_DOUBLE_EQ(ders[0], 1.0);
    EXPECT_DOUBLE_EQ(ders[1], -3.0);
}

TEST(BasisDerivatives, SingleFunctionErrors) {
    const Knots k(kCubicKnots);
    const int32_t m = k.record.last;
    std::vector<double> ders(kMaxOrder + 1);
    struct Case {
        int32_t i;
        double u;
        int16_t side;
        int32_t n;
        int32_t code;
    };
    // Function indices run from 0 to 7, so m - kCubic = 8 is just one too far. Function 0 lives on
    // [0, 1]: at u = 3.5 its value is known to be zero without any recurrence, yet a bad side must
    // still be refused.
    const Case cases[] = {
        {0, -0.1, SPAN_RIGHT, 2, ERR_PARAM},
        {0, 4.5, SPAN_RIGHT, 2, ERR_PARAM},
        {-1, 1.0, SPAN_RIGHT, 2, ERR_INDEX},
        {m - kCubic, 1.0, SPAN_RIGHT, 2, ERR_INDEX},
        {0, 0.5, 3, 2, ERR_OPTION},  // inside the support
        {0, 3.5, 0, 2, ERR_OPTION},  // outside the support
        {0, 0.5, SPAN_RIGHT, -1, ERR_INPUT},
        {0, 4.5, 3, 2, ERR_PARAM},  // the parameter is tested first
    };
    for (const Case& c : cases) {
        E_clrerr();
        EXPECT_EQ(N_kntbad(&k.record, c.i, kCubic, c.u, c.side, c.n, ders.data()), 1);
        expectError(c.code, "N_KNTBAD");
    }
}

TEST(BasisDerivatives, SpanTableErrors) {
    const Knots k(kCubicKnots);
    Table t(3, kCubic + 1);
    // A recognisable start value, to show after the refusals that the caller's span was left
    // alone.
    int32_t span = -7;
    E_clrerr();
    EXPECT_EQ(N_kntadb(&k.record, kCubic, 5.0, SPAN_RIGHT, 2, t.get(), &span), 1);
    expectError(ERR_PARAM, "N_KNTFSP");
    // The error record is not cleared between these calls, so each refusal must replace the one
    // before it. A bad parameter or side is reported under the name of the span search, and a
    // negative order under that of the table routine.
    EXPECT_EQ(N_kntadb(&k.record, kCubic, 1.5, 0, 2, t.get(), &span), 1);
    expectError(ERR_OPTION, "N_KNTFSP");
    EXPECT_EQ(N_kntadb(&k.record, kCubic, 1.5, SPAN_RIGHT, -1, t.get(), &span), 1);
    expectError(ERR_INPUT, "N_KNTADB");
    // Still the start value, so the negative order was refused before a span was written as well.
    EXPECT_EQ(span, -7);

    // The scratch arrays are sized by the degree alone: p + 1 = 4 entries for left and right, 4 by
    // 4 for ndu and 2 by 4 for a. The derivative order only affects the output table.
    std::vector<double> left(4), right(4);
    Table ndu(4, 4), a(2, 4);
    // One missing scratch array is enough for a refusal.
    EXPECT_EQ(N_kntadb0(&k.record, kCubic, 1.5, SPAN_RIGHT, 2, t.get(), &span, left.data(),
                        right.data(), nullptr, a.get()),
              1);
    expectError(ERR_INPUT, "N_KNTADB0");
    EXPECT_EQ(N_kntadb0(&k.record, kCubic, -1.0, SPAN_RIGHT, 2, t.get(), &span, left.data(),
                        right.data(), ndu.get(), a.get()),
              1);
    expectError(ERR_PARAM, "N_KNTFSP");
}

// A span shorter than the smallest normal double makes the first division overflow: the guarded
// routine refuses it, the unguarded one and the guard switched off go on.
TEST(BasisDerivatives, GuardRefusesOverflowingDivision) {
    // 5e-324 is the smallest positive double. Its reciprocal is about 2e323, beyond the largest
    // double of about 1.8e308, so dividing 1 by this span overflows.
    const Knots k({0, 0, 5e-324, 5e-324});
    // Three rows for degree 1: row 2 lies above the degree and is filled without the division.
    Table t(3, 2);
    int32_t span = -1;
    E_clrerr();
    EXPECT_EQ(N_kntadb(&k.record, 1, 0.0, SPAN_RIGHT, 2, t.get(), &span), 1);
    expectError(ERR_DIVISION, "N_KNTADB");
    // The span and the rows above the degree were written before the failure.
    EXPECT_EQ(span, 1);
    EXPECT_EQ(t.rows[2][0], 0.0);
    EXPECT_EQ(t.rows[2][1], 0.0);

    std::vector<double> left(2), right(2);
    Table ndu(2, 2), a(2, 2);
    EXPECT_EQ(N_kntadb0(&k.record, 1, 0.0, SPAN_RIGHT, 2, t.get(), &span, left.data(), right.data(),
                        ndu.get(), a.get()),
              0);
    // The switch belongs to no record and would stay on for later tests, so it is set back below.
    // The check in between is an EXPECT because a failed ASSERT would return before the reset.
    M_NoErrChk(1);
    EXPECT_EQ(N_kntadb(&k.record, 1, 0.0, SPAN_RIGHT, 2, t.get(), &span), 0);
    M_NoErrChk(0);
}

// Every refused heap request fails the routine with the allocator's error, and the local stack
// record is closed all the same.
TEST(BasisDerivatives, RefusedScratchMemoryFailsCleanly) {
    const Knots k(kCubicKnots);
    Table t(3, kCubic + 1);
    std::vector<double> ders(3);
    int32_t span = 0;
    const std::function<int16_t()> runs[] = {
        [&] { return N_kntadb(&k.record, kCubic, 1.5, SPAN_RIGHT, 2, t.get(), &span); },
        [&] { return N_kntbad(&k.record, 2, kCubic, 1.5, SPAN_RIGHT, 2, ders.data()); },
    };
    for (const auto& run : runs) {
        int failures = 0;
        // The first request is made to fail, then the second, and so on until the routine succeeds
        // because it makes fewer requests than that. A routine with two requests fails twice and
        // passes on the third turn.
        for (int64_t request = 1;; ++request) {
            // Taken before the fault is armed, so that the count after the call shows whether the
            // routine gave back what it had obtained.
            const int64_t live = vk::nurbs::LiveHeapRequests();
            vk::nurbs::FailHeapRequest(request);
            E_clrerr();
            const int16_t status = run();
            // Disarmed straight after the run, so the checks that follow and the next turn do not
            // meet a leftover fault.
            vk::nurbs::FailHeapRequest(0);
            EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live) << "request " << request;
            if (status == 0) {
                break;
            }
            ++failures;
            EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY) << "request " << request;
        }
        // Without at least one failure the loop would have succeeded at once and tested no refused
        // request.
        EXPECT_GT(failures, 0);
    }
}

TEST(BasisDerivatives, CallerArraysGiveTheSameTable) {
    const Knots k(kCubicKnots);
    // The scratch arrays serve all ten runs without being cleared, so the routine must not depend
    // on their contents at entry.
    std::vector<double> left(4), right(4);
    Table ndu(4, 4), a(2, 4), t(kMaxOrder + 1, kCubic + 1);
    for (double u : {0.0, 0.5, 2.0, 3.3, 4.0}) {
        for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
            int32_t span = 0;
            int32_t span0 = 0;
            const auto d = allDerivatives(k, kCubic, u, side, kMaxOrder, &span);
            ASSERT_EQ(N_kntadb0(&k.record, kCubic, u, side, kMaxOrder, t.get(), &span0, left.data(),
                                right.data(), ndu.get(), a.get()),
                      0);
            EXPECT_EQ(span0, span);
            for (int r = 0; r <= kMaxOrder; ++r) {
                for (int j = 0; j <= kCubic; ++j) {
                    // Exact equality: both entry points must do the same arithmetic, whoever
                    // supplies the scratch memory.
                    EXPECT_EQ(t.rows[r][j], d[r][j]);
                }
            }
        }
    }
}

// ---- Surface tables.

// A surface record over owned storage, degrees p and q, stored homogeneous; weights vary when
// rational, else they are all 1.
struct Surface {
    Knots u;
    Knots v;
    std::vector<WeightedPointRec> points;
    std::vector<WeightedPointRec*> rows;
    NetRec net;
    SurfaceRec record;
    Surface(std::vector<double> ku, std::vector<double> kv, int16_t p, int16_t q, bool rational)
        : u(std::move(ku)), v(std::move(kv)) {
        // With last as the highest knot index, last - p is the number of control points. The
        // surface knots below give 10 - 3 = 7 in u and 6 - 2 = 4 in v.
        const int nu = u.record.last - p;  // point counts
        const int nv = v.record.last - q;
        points.resize(static_cast<size_t>(nu) * nv);
        rows.resize(nu);
        for (int i = 0; i < nu; ++i) {
            // The first index of the net runs along u and the second along v, so each row holds nv
            // neighbouring points.
            rows[i] = points.data() + static_cast<size_t>(i) * nv;
            for (int j = 0; j < nv; ++j) {
                // A curved, non-planar net with weights in [0.5, 2].
                const double w = rational ? 1.0 + 0.5 * std::sin(1.3 * i + 0.7 * j) : 1.0;
                const double x = i + 0.2 * j;
                const double y = j - 0.1 * i * i;
                const double z = std::cos(0.9 * i) * std::sin(0.6 * j + 0.3);
                // The coordinates are stored already multiplied by the weight, so a reader has to
                // divide by w to get the position.
                rows[i][j] = {w * x, w * y, w * z, w};
            }
        }
        // The net takes highest indices, hence the subtraction. The record then refers to the net
        // and to the knot records inside this same object.
        net = {nu - 1, nv - 1, rows.data()};
        record = {&net, p, q, &u.record, &v.record};
    }
    // As with the knots, the record holds addresses of this object's members, which a copy would
    // still share with the source.
    Surface(const Surface&) = delete;
};

// A T[k][l][i][j] table over owned storage, filled with a sentinel.
struct Table4 {
    // Entry T[k][l][i][j] is at ((k * kv + l) * ni + i) * nj + j in the storage. For sizes 4, 4,
    // 4, 3 the entry T[1][2][3][1] is in row 27, at position 27 * 3 + 1 = 82.
    std::vector<double> storage;
    std::vector<double*> rows;
    std::vector<double**> planes;
    std::vector<double***> top;
    Table4(int ku, int kv, int ni, int nj, double fill = -99.0)
        : storage(static_cast<size_t>(ku) * kv * ni * nj, fill),
          rows(static_cast<size_t>(ku) * kv * ni),
          planes(static_cast<size_t>(ku) * kv),
          top(ku) {
        // Each level points into the next one down. The vectors have their final size before any
        // address is taken, so no later growth can move them.
        for (size_t r = 0; r < rows.size(); ++r) {
            rows[r] = storage.data() + r * nj;
        }
        for (size_t pl = 0; pl < planes.size(); ++pl) {
            planes[pl] = rows.data() + pl * ni;
        }
        for (int k = 0; k < ku; ++k) {
            top[k] = planes.data() + static_cast<size_t>(k) * kv;
        }
    }
    double**** get() { return top.data(); }
};

const std::vector<double> kSurfaceU = {0, 0, 0, 0, 0.4, 0.7, 0.7, 1, 1, 1, 1};
const std::vector<double> kSurfaceV = {0, 0, 0, 0.5, 1, 1, 1};

TEST(SurfaceBasisTables, ProductsOfTheDirectionTables) {
    Surface s(kSurfaceU, kSurfaceV, 3, 2, false);
    // Orders 0 to 3 in each direction, by the 4 cubic functions in u and the 3 quadratic ones in
    // v. Order 3 exceeds the degree in v, so those products must be zero.
    Table4 T(4, 4, 4, 3);
    for (double u : {0.0, 0.25, 0.7, 1.0}) {
        for (double v : {0.0, 0.5, 0.8}) {
            for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
                int32_t su = 0, sv = 0, eu = 0, ev = 0;
                ASSERT_EQ(N_kntabd(&s.record, u, v, side, side, 0, 3, 3, T.get(), &su, &sv), 0);
                const auto du = allDerivatives(s.u, 3, u, side, 3, &eu);
                const auto dv = allDerivatives(s.v, 2, v, side, 3, &ev);
                EXPECT_EQ(su, eu);
                EXPECT_EQ(sv, ev);
                for (int k = 0; k <= 3; ++k) {
                    for (int l = 0; l <= 3; ++l) {
                        for (int i = 0; i <= 3; ++i) {
                            for (int j = 0; j <= 2; ++j) {
                                // Each entry is one product of two numbers with no summing, so
                                // exact equality can be asked for.
                                EXPECT_EQ(T.get()[k][l][i][j], du[k][i] * dv[l][j]);
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(SurfaceBasisTables, TriangularModeFillsOnlyTheTriangle) {
    Surface s(kSurfaceU, kSurfaceV, 3, 2, true);
    using Routine = int16_t (*)(const SurfaceRec*, double, double, int16_t, int16_t, int16_t,
                                int32_t, int32_t, double****, int32_t*, int32_t*);
    // Both routines share one signature, and the explicit conversions give the list a single
    // function pointer type.
    for (Routine routine : {Routine(N_kntabd), Routine(N_kntasd)}) {
        int32_t su = 0, sv = 0;
        Table4 T(3, 3, 4, 3);
        ASSERT_EQ(routine(&s.record, 0.3, 0.6, SPAN_RIGHT, SPAN_RIGHT, DERIV_TABLE_TRIANGLE, 2, 2,
                          T.get(), &su, &sv),
                  0);
        for (int k = 0; k <= 2; ++k) {
            for (int l = 0; l <= 2; ++l) {
                // With orders up to 2, six of the nine planes are inside: (0,0), (0,1), (0,2),
                // (1,0), (1,1) and (2,0).
                const bool inside = k + l <= 2;
                // One entry speaks for its plane: still being the sentinel means that the plane
                // was not written.
                EXPECT_EQ(T.get()[k][l][1][1] != -99.0, inside) << "k=" << k << " l=" << l;
            }
        }
        // Unequal orders: the whole rectangle despite the mode.
        Table4 R(3, 2, 4, 3);
        ASSERT_EQ(routine(&s.record, 0.3, 0.6, SPAN_RIGHT, SPAN_RIGHT, DERIV_TABLE_TRIANGLE, 2, 1,
                          R.get(), &su, &sv),
                  0);
        for (int k = 0; k <= 2; ++k) {
            for (int l = 0; l <= 1; ++l) {
                EXPECT_NE(R.get()[k][l][1][1], -99.0) << "k=" << k << " l=" << l;
            }
        }
    }
}

// Weights of 1, stored or marked non-rational, make the rational basis the plain product.
TEST(SurfaceBasisTables, RationalTableWithUnitWeightsIsTheProductTable) {
    for (double weight : {1.0, NONRATIONAL_MARK}) {
        Surface s(kSurfaceU, kSurfaceV, 3, 2, false);
        // The net was built with weight 1, so stored and true coordinates coincide, and replacing
        // w by the mark needs no rescaling of x, y and z.
        for (WeightedPointRec& P : s.points) {
            P.w = weight;
        }
        Table4 A(4, 4, 4, 3), B(4, 4, 4, 3);
        int32_t su = 0, sv = 0;
        ASSERT_EQ(
            N_kntabd(&s.record, 0.55, 0.3, SPAN_RIGHT, SPAN_RIGHT, 0, 3, 3, A.get(), &su, &sv), 0);
        ASSERT_EQ(
            N_kntasd(&s.record, 0.55, 0.3, SPAN_RIGHT, SPAN_RIGHT, 0, 3, 3, B.get(), &su, &sv), 0);
        for (size_t e = 0; e < A.storage.size(); ++e) {
            // With unit weights the denominator is 1 and its derivatives are 0, so the quotient
            // rule adds nothing but rounding. Walking the flat storage compares the 192 entries
            // without four nested loops.
            EXPECT_NEAR(A.storage[e], B.storage[e], 1e-12 * (1 + std::fabs(A.storage[e])));
        }
    }
}

// Euclidean sum of a rational table with the net: S^(k,l)(u, v).
PointRec sumTable(const Surface& s, Table4& T, int k, int l, int32_t su, int32_t sv) {
    PointRec out = {0, 0, 0};
    for (int i = 0; i <= s.record.degreeU; ++i) {
        for (int j = 0; j <= s.record.degreeV; ++j) {
            // The table covers only the functions that are non-zero on the span, so its index i
            // belongs to net row su - p + i. For su = 4 and degree 3 these are rows 1 to 4.
            const WeightedPointRec& P =
                s.rows[su - s.record.degreeU + i][sv - s.record.degreeV + j];
            const double t = T.get()[k][l][i][j];
            // The rational basis already contains the weight, so it must be combined with the true
            // position, the stored coordinate divided by w. Using the stored value directly would
            // count the weight twice.
            out.x += t * P.x / P.w;
            out.y += t * P.y / P.w;
            out.z += t * P.z / P.w;
        }
    }
    return out;
}

// The rational basis sums to 1 (its derivatives to 0), and the derivative tables reproduce the
// surface's partial derivatives as difference quotients of its points.
TEST(SurfaceBasisTables, RationalTableReproducesTheSurfaceDerivatives) {
    Surface s(kSurfaceU, kSurfaceV, 3, 2, true);
    const double h = 1e-5;
    // Evaluates a surface point from an order 0 table, so the derivative orders are checked
    // against the routine's own values.
    auto point = [&](double u, double v) {
        Table4 T(1, 1, 4, 3);
        int32_t su = 0, sv = 0;
        EXPECT_EQ(N_kntasd(&s.record, u, v, SPAN_RIGHT, SPAN_RIGHT, 0, 0, 0, T.get(), &su, &sv), 0);
        return sumTable(s, T, 0, 0, su, sv);
    };
    // These parameters keep clear of the knots 0.4 and 0.7 in u and 0.5 in v, so the shifted
    // points stay in the same span and the differences are taken on one smooth piece.
    for (double u : {0.2, 0.55, 0.85}) {
        for (double v : {0.25, 0.7}) {
            Table4 T(3, 3, 4, 3);
            int32_t su = 0, sv = 0;
            ASSERT_EQ(N_kntasd(&s.record, u, v, SPAN_RIGHT, SPAN_RIGHT, 0, 2, 2, T.get(), &su, &sv),
                      0);
            for (int k = 0; k <= 2; ++k) {
                for (int l = 0; l <= 2; ++l) {
                    double sum = 0.0;
                    for (int i = 0; i <= 3; ++i) {
                        for (int j = 0; j <= 2; ++j) {
                            sum += T.get()[k][l][i][j];
                        }
                    }
                    EXPECT_NEAR(sum, (k == 0 && l == 0) ? 1.0 : 0.0, 1e-11);
                }
            }
            const PointRec Su = sumTable(s, T, 1, 0, su, sv);
            const PointRec Sv = sumTable(s, T, 0, 1, su, sv);
            const PointRec Suv = sumTable(s, T, 1, 1, su, sv);
            const PointRec Suu = sumTable(s, T, 2, 0, su, sv);
            const PointRec pu1 = point(u + h, v), pu0 = point(u - h, v);
            const PointRec pv1 = point(u, v + h), pv0 = point(u, v - h);
            const PointRec pc = point(u, v);
            const PointRec p11 = point(u + h, v + h), p10 = point(u + h, v - h);
            const PointRec p01 = point(u - h, v + h), p00 = point(u - h, v - h);
            // A first difference divides rounding errors by 2e-5, but a second one divides them by
            // h * h = 1e-10, which lifts 1e-16 to about 1e-6. The second-order checks therefore
            // get the wider tolerance.
            const double tol1 = 1e-6, tol2 = 1e-3;
            EXPECT_NEAR(Su.x, (pu1.x - pu0.x) / (2 * h), tol1);
            EXPECT_NEAR(Su.z, (pu1.z - pu0.z) / (2 * h), tol1);
            EXPECT_NEAR(Sv.y, (pv1.y - pv0.y) / (2 * h), tol1);
            EXPECT_NEAR(Sv.z, (pv1.z - pv0.z) / (2 * h), tol1);
            // The second derivative uses the three-point formula, and the mixed one combines the
            // four diagonal neighbours so that the pure terms cancel.
            EXPECT_NEAR(Suu.z, (pu1.z - 2 * pc.z + pu0.z) / (h * h), tol2);
            EXPECT_NEAR(Suv.z, (p11.z - p10.z - p01.z + p00.z) / (4 * h * h), tol2);
            EXPECT_NEAR(Suv.x, (p11.x - p10.x - p01.x + p00.x) / (4 * h * h), tol2);
        }
    }
}

TEST(SurfaceBasisTables, Errors) {
    Surface s(kSurfaceU, kSurfaceV, 3, 2, true);
    // Orders 0 to 6 would fit in this table, so refusing order 6 has nothing to do with the room
    // offered here.
    Table4 T(7, 7, 4, 3);
    using Routine = int16_t (*)(const SurfaceRec*, double, double, int16_t, int16_t, int16_t,
                                int32_t, int32_t, double****, int32_t*, int32_t*);
    struct Case {
        double u, v;
        int16_t sideU, sideV;
        int32_t du, dv;
        int32_t code;
        bool ownName;
    };
    // The third case has both a parameter outside the domain and an order that is too high.
    // Expecting ERR_PARAM fixes the parameter test as the earlier one. Bad sides are found only by
    // the span search, hence its name in those two cases.
    const Case cases[] = {
        {0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 6, 0, ERR_DERIV_ORDER, true},
        {0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 6, ERR_DERIV_ORDER, true},
        {1.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 6, 0, ERR_PARAM, true},
        {0.5, -0.5, SPAN_RIGHT, SPAN_RIGHT, 1, 1, ERR_PARAM, true},
        {0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, -1, 1, ERR_INPUT, true},
        {0.5, 0.5, 3, SPAN_RIGHT, 1, 1, ERR_OPTION, false},
        {0.5, 0.5, SPAN_RIGHT, 0, 1, 1, ERR_OPTION, false},
    };
    const std::pair<Routine, const char*> routines[] = {{N_kntabd, "N_KNTABD"},
                                                        {N_kntasd, "N_KNTASD"}};
    for (const auto& [routine, name] : routines) {
        for (const Case& c : cases) {
            int32_t su = 0, sv = 0;
            E_clrerr();
            EXPECT_EQ(
                routine(&s.record, c.u, c.v, c.sideU, c.sideV, 0, c.du, c.dv, T.get(), &su, &sv),
                1);
            expectError(c.code, c.ownName ? name : "N_KNTFSP");
        }
    }
}

// Degrees beyond the fixed one-direction tables are refused instead of overrunning them.
TEST(SurfaceBasisTables, DegreeBeyondTheWorkArraysIsRefused) {
    // Thirty zeros and thirty ones make a single span of degree 29 with 59 - 29 = 30 control
    // points in u, one degree above what is still served.
    std::vector<double> wide(60, 0.0);
    for (int i = 30; i < 60; ++i) {
        wide[i] = 1.0;
    }
    Surface s(wide, kSurfaceV, 29, 2, true);
    Table4 T(1, 1, 30, 3);
    int32_t su = 0, sv = 0;
    E_clrerr();
    EXPECT_EQ(N_kntabd(&s.record, 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 0, 0, T.get(), &su, &sv), 1);
    expectError(ERR_DEGREE, "N_KNTABD");
    EXPECT_EQ(N_kntasd(&s.record, 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 0, 0, T.get(), &su, &sv), 1);
    expectError(ERR_DEGREE, "N_KNTASD");

    // Degree 28 is still served.
    std::vector<double> fits(58, 0.0);
    for (int i = 29; i < 58; ++i) {
        fits[i] = 1.0;
    }
    Surface t(fits, kSurfaceV, 28, 2, true);
    Table4 U(2, 1, 29, 3);
    ASSERT_EQ(N_kntasd(&t.record, 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 0, U.get(), &su, &sv), 0);
    double sum = 0.0;
    for (int i = 0; i <= 28; ++i) {
        for (int j = 0; j <= 2; ++j) {
            sum += U.get()[0][0][i][j];
        }
    }
    // The sum over 29 by 3 functions shows that the table is filled correctly at the largest
    // degree, not merely accepted.
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

// A net shorter than its knot vectors need would be read past its end.
TEST(SurfaceBasisTables, RationalTableRefusesAShortNet) {
    Surface s(kSurfaceU, kSurfaceV, 3, 2, true);
    // The knots still call for seven rows, but the net now claims only six. At u = 0.9 the span is
    // 6 and rows 3 to 6 are needed, so the missing one would be used. The storage itself is not
    // shortened.
    s.net.lastU -= 1;
    Table4 T(1, 1, 4, 3);
    int32_t su = 0, sv = 0;
    E_clrerr();
    EXPECT_EQ(N_kntasd(&s.record, 0.9, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 0, 0, T.get(), &su, &sv), 1);
    expectError(ERR_INPUT, "N_KNTASD");
}

}  // namespace
