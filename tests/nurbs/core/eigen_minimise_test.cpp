// Eigen-decomposition, minimisation, quadratic roots and binomial rows.
#include "nurbs/core/eigen_minimise.h"
#include "nurbs/core/eigen_minimise_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "nurbs/core/float_guard.h"
#include "tests/nurbs/core/matrix_support.h"
#include "tests/support/refused_requests.h"

namespace vk::nurbs::test {
namespace {

using EigenTest = StackTest;

// A v = lambda v for every pair, and the vectors orthonormal.
void ExpectEigenPairs(const Dense& a, const double* values, const MatrixRec& V, double tol) {
    // The vectors are the columns of V: V.rows[j][k] is component j of the vector that belongs to
    // values[k]. The product uses the caller's Dense copy of the matrix, so the check does not
    // depend on the record handed to the decomposition.
    const size_t n = a.size();
    for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < n; ++i) {
            double av = 0.0;
            for (size_t j = 0; j < n; ++j) {
                av += a[i][j] * V.rows[j][k];
            }
            EXPECT_NEAR(av, values[k] * V.rows[i][k], tol) << "pair " << k << " row " << i;
        }
        // Letting l run over all columns, k included, tests unit length and orthogonality in one
        // loop: the expected product is 1 for l == k and 0 otherwise.
        for (size_t l = 0; l < n; ++l) {
            double dot = 0.0;
            for (size_t i = 0; i < n; ++i) {
                dot += V.rows[i][k] * V.rows[i][l];
            }
            EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, tol);
        }
    }
}

TEST_F(EigenTest, TridiagonalMatrixHasItsKnownSpectrum) {
    // The characteristic polynomial is (4 - x)((4 - x)^2 - 2), which gives the eigenvalues 4 and 4
    // ± sqrt(2).
    const Dense a = {{4, 1, 0}, {1, 4, 1}, {0, 1, 4}};
    const MatrixRec A = Full(a);
    MatrixRec V;
    M_inirma(&V);
    double values[3];
    ASSERT_EQ(M_rmaevv(&A, values, &V, &stack), 0);
    // The values arrive in no fixed order. A copy is sorted so that the values array keeps its
    // match with the columns of V, which ExpectEigenPairs needs.
    std::vector<double> sorted(values, values + 3);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 4.0 - std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(sorted[1], 4.0, 1e-14);
    EXPECT_NEAR(sorted[2], 4.0 + std::sqrt(2.0), 1e-14);
    ExpectEigenPairs(a, values, V, 1e-14);
    EXPECT_EQ(ToDense(A), a);  // the input is not changed
}

TEST_F(EigenTest, DiagonalAndTwoByTwoMatrices) {
    MatrixRec V;
    M_inirma(&V);
    double values[3];
    const MatrixRec D = Full({{3, 0, 0}, {0, 1, 0}, {0, 0, 2}});
    ASSERT_EQ(M_rmaevv(&D, values, &V, &stack), 0);
    EXPECT_EQ(values[0], 3.0);  // unsorted: in the order they are left
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[2], 2.0);
    EXPECT_EQ(ToDense(V), (Dense{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

    MatrixRec W;
    M_inirma(&W);
    const MatrixRec T = Full({{2, 1}, {1, 2}});
    ASSERT_EQ(M_rmaevv(&T, values, &W, &stack), 0);
    // The order of the two values is not part of what is tested, so the index of the smaller one
    // is looked up and also used to pick its column in W.
    const int small = values[0] < values[1] ? 0 : 1;
    EXPECT_NEAR(values[small], 1.0, 1e-15);
    EXPECT_NEAR(values[1 - small], 3.0, 1e-15);
    const double r = 1.0 / std::sqrt(2.0);
    // An eigenvector is fixed only up to its sign. The test therefore takes the magnitude of one
    // component and the relation between the two: opposite for the eigenvalue 1, as in (r, -r),
    // and equal for 3, as in (r, r).
    EXPECT_NEAR(std::fabs(W.rows[0][small]), r, 1e-15);
    EXPECT_NEAR(W.rows[0][small], -W.rows[1][small], 1e-15);
    EXPECT_NEAR(W.rows[0][1 - small], W.rows[1][1 - small], 1e-15);
    ExpectEigenPairs({{2, 1}, {1, 2}}, values, W, 1e-15);

    // A matrix of order 1 has nothing to reduce: the entry is its own eigenvalue and the vector is
    // exactly 1.
    const MatrixRec one = Full({{-5}});
    MatrixRec U;
    M_inirma(&U);
    ASSERT_EQ(M_rmaevv(&one, values, &U, &stack), 0);
    EXPECT_EQ(values[0], -5.0);
    EXPECT_EQ(U.rows[0][0], 1.0);
}

TEST_F(EigenTest, RandomSymmetricMatrices) {
    // The fixed seed gives the same matrices on each run with the same library, so a failure can
    // be repeated.
    std::mt19937 rng(31);
    for (int n : {2, 4, 7, 12}) {
        Dense a = RandomMatrix(rng, n, n);
        // The lower triangle is copied onto the upper one, because orthonormal eigenvectors with
        // real eigenvalues are only assured for a symmetric matrix.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                a[j][i] = a[i][j];
            }
        }
        // For n = 2 this clears the sole off-diagonal pair, so that size runs as a diagonal
        // matrix.
        a[0][n - 1] = a[n - 1][0] = 0.0;  // a zero entry on the way of the reduction
        const MatrixRec A = Full(a);
        MatrixRec V;
        M_inirma(&V);
        std::vector<double> values(n);
        ASSERT_EQ(M_rmaevv(&A, values.data(), &V, &stack), 0);
        ExpectEigenPairs(a, values.data(), V, 1e-13);
        // The eigenvalues of a matrix add up to its trace, which gives a check on the values that
        // does not involve the vectors.
        double trace = 0.0, sum = 0.0;
        for (int i = 0; i < n; ++i) {
            trace += a[i][i];
            sum += values[i];
        }
        EXPECT_NEAR(sum, trace, 1e-13);
    }
}

// Entries far apart in magnitude: the quotient of the QL shift underflows towards zero, which
// only shortens the shift. The pairs hold relative to the largest entry.
TEST_F(EigenTest, EntriesFarApartInMagnitude) {
    const Dense cases[] = {
        {{0, 1e10}, {1e10, 1e-300}},
        {{1e-300, 1e10}, {1e10, 0}},
        {{1e-300, 1e10, 0}, {1e10, 0, 1e-290}, {0, 1e-290, 1e-300}},
        {{1e-200, 1, 0}, {1, 1e-200, 1e-200}, {0, 1e-200, 1e-200}},
    };
    for (const Dense& a : cases) {
        const int n = static_cast<int>(a.size());
        const MatrixRec A = Full(a);
        MatrixRec V;
        M_inirma(&V);
        std::vector<double> values(n);
        ASSERT_EQ(M_rmaevv(&A, values.data(), &V, &stack), 0) << LastErrorCode();
        // The tolerance grows with the largest entry: 1e-15 * 1e10 = 1e-5 for the first three
        // matrices, and 1e-15 for the last, whose largest entry is 1. A fixed small tolerance
        // would lie below the spacing of doubles near 1e10.
        double largest = 0.0;
        for (const auto& row : a) {
            for (double x : row) {
                largest = std::max(largest, std::fabs(x));
            }
        }
        ExpectEigenPairs(a, values.data(), V, 1e-15 * largest);
    }
    // The first: eigenvalues -1e10 and 1e10.
    const MatrixRec A = Full(cases[0]);
    MatrixRec V;
    M_inirma(&V);
    double values[2];
    ASSERT_EQ(M_rmaevv(&A, values, &V, &stack), 0);
    // With 1e-300 negligible beside 1e10, the matrix acts as {{0, s}, {s, 0}}, whose eigenvalues
    // are -s and s. The margin 1e-5 is again 1e-15 of the largest entry.
    EXPECT_NEAR(std::min(values[0], values[1]), -1e10, 1e-5);
    EXPECT_NEAR(std::max(values[0], values[1]), 1e10, 1e-5);
}

TEST_F(EigenTest, Failures) {
    // Two rows and three columns: a matrix that is not square has no eigenvalues and is refused.
    const MatrixRec wide = Full({{1, 2, 3}, {4, 5, 6}});
    MatrixRec V;
    M_inirma(&V);
    double values[3];
    EXPECT_EQ(M_rmaevv(&wide, values, &V, &stack), 1);
    ExpectError(ERR_INDEX, "M_RMAEVV");

    // This output record already has room for two rows and columns while the result needs three.
    // The call reports the mismatch as a storage error and does not enlarge the record.
    MatrixRec small = Full({{0, 0}, {0, 0}});
    const MatrixRec A = Full({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(M_rmaevv(&A, values, &small, &stack), 1);
    ExpectError(ERR_STORAGE, "M_RMAEVV");

    // Entries at the top of the range overflow the reduction's quotients; NaN entries never
    // let an off-diagonal element become negligible.
    struct Case {
        double entry;
        int32_t code;
    };
    for (const Case& c : {Case{DBL_MAX, ERR_DIVISION}, Case{std::nan(""), ERR_NO_CONVERGENCE}}) {
        const double v = c.entry;
        const MatrixRec bad = Full({{v, v, v}, {v, v, v}, {v, v, v}});
        MatrixRec W;
        M_inirma(&W);
        // The record is cleared on each pass so that the code found afterwards comes from this
        // call and not from the pass before.
        E_clrerr();
        EXPECT_EQ(M_rmaevv(&bad, values, &W, &stack), 1);
        ExpectError(c.code, "M_RMAEVV");
    }
}

// The output, the local copy of the matrix and the diagonals: whichever request is refused, the
// decomposition fails with the allocator's error and leaves nothing behind.
TEST_F(EigenTest, RefusedHeapRequests) {
    const Dense a = {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
    const MatrixRec A = Full(a);
    double values[3];
    MatrixRec V;
    // V is initialised anew inside the callable, since its storage belongs to the stack of one
    // attempt and must not be carried into the next. The parameter named stack hides the fixture's
    // member, so the output goes to the stack the driver passes in.
    const int refusals = vk::test::DriveRefusedHeapRequests(
        [&](MemStackRec* stack) {
            M_inirma(&V);
            return M_rmaevv(&A, values, &V, stack);
        },
        [] {}, [&] { ExpectEigenPairs(a, values, V, 1e-14); });
    // Without this line the test would also pass if no request had ever been refused.
    EXPECT_GT(refusals, 0);
}

TEST(PythagTest, HypotenuseWithoutOverflowOrLoss) {
    struct Case {
        double a, b, expected;
    };
    // Squaring the arguments directly would fail at both ends: 1e300 squared overflows to
    // infinity, and 1e-300 squared underflows to zero. The signs, the zeros and both argument
    // orders are covered because the quotient is formed from the smaller and the larger magnitude.
    const Case cases[] = {
        {3, 4, 5},
        {-3, 4, 5},
        {0, 0, 0},
        {0, 7, 7},
        {7, 0, 7},
        {1e-310, 7, 7},  // a ratio below DBL_MIN
        {7, -1e-310, 7},
        {1e300, 1e300, std::sqrt(2.0) * 1e300},
        {1e-300, 1e-300, std::sqrt(2.0) * 1e-300},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(M_rmaevv_pythag(c.a, c.b), c.expected) << c.a << ", " << c.b;
    }
}

// A parabola with its minimum 0 at x = 2, simple enough that the expected position and value are
// exact.
double Shifted(double x) {
    return (x - 2.0) * (x - 2.0);
}
double Cosine(double x) {
    return std::cos(x);
}
// Counted receives nothing but x, so the count has to live outside it. A test sets it to 0 before
// the call it measures.
int evaluations = 0;
double Counted(double x) {
    ++evaluations;
    return Shifted(x);
}

TEST(MinimiseTest, FindsMinimaInsideTheirBrackets) {
    double x = 0.0, f = 0.0;
    // The arguments are one end, an inner point and the other end, then the function's value at
    // the inner point. The stop value -2 lies below the minimum of the cosine, so it cannot end
    // the search early.
    M_minfun(2.0, 3.0, 4.0, std::cos(3.0), Cosine, 1e-10, -2.0, &x, &f);
    // Near a minimum the function is flat: an error of 1e-8 in x changes the cosine by about
    // 5e-17. The position therefore gets a far wider margin than the value.
    EXPECT_NEAR(x, M_PI, 1e-8);
    EXPECT_NEAR(f, -1.0, 1e-15);

    M_minfun(0.0, 1.0, 5.0, 1.0, Shifted, 1e-8, -1.0, &x, &f);
    EXPECT_NEAR(x, 2.0, 1e-6);
    // The margin matches the one for x: an error of 1e-6 in x gives a value of 1e-12 here.
    EXPECT_NEAR(f, 0.0, 1e-12);
    // Ends given in either order.
    M_minfun(5.0, 1.0, 0.0, 1.0, Shifted, 1e-8, -1.0, &x, &f);
    EXPECT_NEAR(x, 2.0, 1e-6);
}

TEST(MinimiseTest, StopValueEndsTheSearchAtOnce) {
    evaluations = 0;
    double x = 0.0, f = 0.0;
    // The given value at the inner point, 1.0, is already below the stop value 2.0, yet one new
    // point is still evaluated before the search ends.
    M_minfun(0.0, 1.0, 5.0, 1.0, Counted, 1e-8, 2.0, &x, &f);
    EXPECT_EQ(evaluations, 1);
    EXPECT_LE(f, 2.0);
    // Exact equality shows that the returned position and value belong to the same evaluation.
    EXPECT_EQ(f, Shifted(x));
    // A zero tolerance runs into the iteration limit and still returns the best point.
    evaluations = 0;
    M_minfun(0.0, 1.0, 5.0, 1.0, Counted, 0.0, -1.0, &x, &f);
    EXPECT_LE(evaluations, 100);
    EXPECT_NEAR(x, 2.0, 1e-6);
}

TEST(QuadraticTest, RootsOfTheCases) {
    struct Case {
        double a, b, c;
        int32_t count;
        double x1, x2;
    };
    // The columns are a, b, c, the number of roots and the roots in ascending order. For 1, -3, 2
    // the discriminant is 9 - 8 = 1 and the roots are 1 and 2. A double root fills both outputs.
    // With a = 1e-13 the equation is treated as linear, so 2x - 4 = 0 gives 2.
    const Case cases[] = {
        {1, -3, 2, 2, 1, 2},  {1, 2, 1, 1, -1, -1},  {1, 0, 1, 0, 0, 0},      {0, 0, 5, 0, 0, 0},
        {0, 2, -4, 1, 2, 2},  {2, 0, -8, 2, -2, 2},  {1, 5, 0, 2, -5, 0},     {-1, 5, 0, 2, 0, 5},
        {3, 0, 0, 1, 0, 0},   {0, 4, 0, 1, 0, 0},    {1e-13, 2, -4, 1, 2, 2}, {-1, 0, 4, 2, -2, 2},
        {1, 1, -6, 2, -3, 2}, {1, -1, -6, 2, -2, 3},
    };
    for (const Case& c : cases) {
        // The presets lie outside the expected answers, so an output that was not written shows up
        // as a mismatch.
        double x1 = 99, x2 = 99;
        int32_t count = -1;
        ASSERT_EQ(M_quades(c.a, c.b, c.c, &x1, &x2, &count), 0);
        EXPECT_EQ(count, c.count) << c.a << " " << c.b << " " << c.c;
        // Without a real root the two outputs have no agreed content and are not looked at.
        if (c.count > 0) {
            EXPECT_DOUBLE_EQ(x1, c.x1);
            EXPECT_DOUBLE_EQ(x2, c.x2);
            // The order must hold for a negative leading coefficient as well: -x^2 + 5x gives 0
            // and then 5.
            EXPECT_LE(x1, x2);
        }
    }
}

TEST(QuadraticTest, DiscriminantsNearZero) {
    double x1 = 0, x2 = 0;
    int32_t count = -1;
    // A discriminant of exactly -1e-8 has no real root (and must not reach the square root).
    const double b = 0.00017;
    const double c = 9.725000000000001e-09;
    // Here b * b is 2.89e-8 and 4c is 3.89e-8. The assertion makes sure that rounding really lands
    // on -1e-8, since a neighbouring double would test a different side of the limit.
    ASSERT_EQ(b * b - 4.0 * c, -1e-8);
    count = -1;
    ASSERT_EQ(M_quades(1.0, b, c, &x1, &x2, &count), 0);
    EXPECT_EQ(count, 0);
    // A discriminant just inside the band gives the double root.
    ASSERT_EQ(M_quades(1.0, 2.0, 1.0 + 1e-9, &x1, &x2, &count), 0);
    // The discriminant is 4 - 4(1 + 1e-9) = -4e-9, smaller in magnitude than 1e-8, so it counts as
    // zero and the single root is -b / (2a) = -1.
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(x1, -1.0);
}

TEST(QuadraticTest, RefusedQuotientsFail) {
    double x1 = 0, x2 = 0;
    int32_t count = -1;
    E_clrerr();
    // With a = 0 the equation is linear, and b = 1e-11 is still large enough to be used as a
    // divisor, so the failure comes from the quotient itself.
    EXPECT_EQ(M_quades(0.0, 1e-11, DBL_MAX, &x1, &x2, &count), 1);  // -c / b overflows
    ExpectError(ERR_DIVISION, "M_QUADES");
}

TEST(BinomialTest, RowsOfThePascalTriangle) {
    const int32_t n = 33;
    // The storage is a full square preset to -1, so cells outside the triangle exist and would
    // show a stray write.
    std::vector<std::vector<int32_t>> storage(n + 1, std::vector<int32_t>(n + 1, -1));
    std::vector<int32_t*> rows(n + 1);
    for (int i = 0; i <= n; ++i) {
        rows[i] = storage[i].data();
    }
    ASSERT_EQ(M_pastri(rows.data(), 4), 0);
    const std::vector<std::vector<int32_t>> expected = {
        {1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}};
    for (int i = 0; i <= 4; ++i) {
        for (int k = 0; k <= i; ++k) {
            EXPECT_EQ(storage[i][k], expected[i][k]);
        }
    }
    // The largest row that fits in 32 bits: each entry against the product formula.
    ASSERT_EQ(M_pastri(rows.data(), n), 0);
    for (int i = 0; i <= n; ++i) {
        // The product c * (i - k) is formed before the division and can pass 32 bits: 1166803110 *
        // 17 is about 2e10, hence the 64-bit type. The division leaves no remainder; row 4 runs 1,
        // 1 * 4 / 1 = 4, 4 * 3 / 2 = 6, and so on.
        int64_t c = 1;
        for (int k = 0; k <= i; ++k) {
            EXPECT_EQ(storage[i][k], c) << i << " " << k;
            c = c * (i - k) / (k + 1);
        }
    }
    // The largest entry of row 33. The middle entry of row 34 is twice this, 2333606220, which
    // exceeds the 32-bit limit 2147483647.
    EXPECT_EQ(storage[33][16], 1166803110);

    // Only rows[0][0] for n = 0.
    for (auto& row : storage) {
        // The earlier calls filled these rows, so they are reset before looking for cells that
        // must stay untouched.
        std::fill(row.begin(), row.end(), -1);
    }
    ASSERT_EQ(M_pastri(rows.data(), 0), 0);
    EXPECT_EQ(storage[0][0], 1);
    EXPECT_EQ(storage[0][1], -1);
    EXPECT_EQ(storage[1][0], -1);
}

TEST(BinomialTest, RowsBeyondThirtyTwoBitsAreRefused) {
    // One cell is enough storage because a refused call has to return before it writes anything;
    // the preset -1 makes a write visible.
    int32_t cell = -1;
    int32_t* row = &cell;
    E_clrerr();
    EXPECT_EQ(M_pastri(&row, 34), 1);
    ExpectError(ERR_DEGREE, "M_PASTRI");
    EXPECT_EQ(cell, -1);
    // A negative row number is reported as bad input, with a different code from a row that is
    // merely too large.
    EXPECT_EQ(M_pastri(&row, -1), 1);
    ExpectError(ERR_INPUT, "M_PASTRI");
    EXPECT_EQ(cell, -1);
}

}  // namespace
}  // namespace vk::nurbs::test
