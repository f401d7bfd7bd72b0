// LU factorisations, solvers, inverses and least squares.
#include "nurbs/core/linear_solvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "tests/nurbs/core/matrix_support.h"

namespace vk::nurbs::test {
namespace {

using SolverTest = StackTest;

// |A x - b| / (|A| |x| + |b|) in the maximum norm.
double RelativeResidual(const Dense& A, const std::vector<double>& x,
                        const std::vector<double>& b) {
    // The matrix norm is the largest absolute row sum, the one that belongs to the maximum norm of
    // vectors, so the quotient is free of the scale of A, x and b. A and b must not both be zero,
    // since the denominator would then vanish.
    double residual = 0.0, normA = 0.0, normX = 0.0, normB = 0.0;
    for (size_t i = 0; i < A.size(); ++i) {
        double sum = 0.0, row = 0.0;
        for (size_t j = 0; j < x.size(); ++j) {
            // One pass over the row gives both its entry of A x and its absolute sum.
            sum += A[i][j] * x[j];
            row += std::fabs(A[i][j]);
        }
        residual = std::max(residual, std::fabs(sum - b[i]));
        normA = std::max(normA, row);
        normB = std::max(normB, std::fabs(b[i]));
    }
    for (double v : x) {
        normX = std::max(normX, std::fabs(v));
    }
    return residual / (normA * normX + normB);
}

// The generator is taken by reference and moves on with each call, so reordering or adding draws
// in a test changes the data of all later ones.
std::vector<double> RandomVector(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    std::vector<double> v(n);
    for (double& x : v) {
        x = u(rng);
    }
    return v;
}

TEST_F(SolverTest, UnpivotedFactorsOfATwoByTwo) {
    MatrixRec A = Full({{2, 1}, {4, 3}});
    ASSERT_EQ(M_ludcmp(&A), 0);
    // L and U share the storage of A, and the unit diagonal of L is not stored. The multiplier 4 /
    // 2 = 2 replaces the 4, and the last pivot is 3 - 2 * 1 = 1.
    EXPECT_EQ(ToDense(A), (Dense{{2, 1}, {2, 1}}));  // L(1, 0) = 2, U = [[2, 1], [0, 1]]
    double b[2] = {3, 7};
    // Forward: 3 and 7 - 2 * 3 = 1. Back: 1 / 1 = 1, then (3 - 1 * 1) / 2 = 1. Passing b twice
    // checks that the solver reads each entry before it overwrites it.
    ASSERT_EQ(M_rafoba(&A, b, b), 0);  // in place
    EXPECT_DOUBLE_EQ(b[0], 1.0);
    EXPECT_DOUBLE_EQ(b[1], 1.0);
}

TEST_F(SolverTest, TridiagonalSystemThroughTheBandPath) {
    const Dense d = {{4, 1, 0}, {1, 4, 1}, {0, 1, 4}};
    // Width 3 is the diagonal with one neighbour on either side.
    MatrixRec A = Band(d, 3);
    ASSERT_EQ(M_ludcmp(&A), 0);
    // Made from x = (1, 2, 3): 4 + 2 = 6, 1 + 8 + 3 = 12 and 2 + 12 = 14.
    const double b[3] = {6, 12, 14};
    double x[3];
    ASSERT_EQ(M_rafoba(&A, b, x), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x[i], i + 1.0, 1e-15);
    }
    // The same system with points: x, y and z columns solved at once.
    const PointRec rhs[3] = {{6, -6, 5}, {12, -12, 6}, {14, -14, 5}};
    // The expected columns are (1, 2, 3), its negative and (1, 1, 1); the last has the row sums 5,
    // 6 and 5 as its right-hand side. The factors in A serve again, as solving leaves them intact.
    WeightedPointRec out[3];
    ASSERT_EQ(M_forbac(&A, rhs, FORBAC_POINTS, out, &stack), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i].x, i + 1.0, 1e-15);
        EXPECT_NEAR(out[i].y, -(i + 1.0), 1e-15);
        EXPECT_NEAR(out[i].z, 1.0, 1e-15);
        // Points carry no weight, so the solver has to write the marker itself.
        EXPECT_EQ(out[i].w, NONRATIONAL_MARK);
    }
    // With control points the weight is solved as a fourth column next to the coordinates. Its
    // right-hand side is the earlier b, so the answer is again 1, 2, 3.
    const WeightedPointRec crhs[3] = {{6, 6, 6, 6}, {12, 12, 12, 12}, {14, 14, 14, 14}};
    ASSERT_EQ(M_forbac(&A, crhs, FORBAC_CONTROL_POINTS, out, &stack), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i].w, i + 1.0, 1e-15);
    }
}

TEST_F(SolverTest, PivotedFactorsSolveAThreeByThree) {
    MatrixRec A = Full({{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}});
    int32_t pivots[3];
    ASSERT_EQ(M_ludpiv(&A, pivots), 0);
    // Made from x = (1, 1, 2): 2 + 1 + 2 = 5, 4 - 6 = -2 and -2 + 7 + 4 = 9. The solver replaces b
    // by x and needs the pivots to repeat the row exchanges of the factorisation.
    double b[3] = {5, -2, 9};
    ASSERT_EQ(M_rafbpv(&A, pivots, b), 0);
    EXPECT_NEAR(b[0], 1.0, 1e-15);
    EXPECT_NEAR(b[1], 1.0, 1e-15);
    EXPECT_NEAR(b[2], 2.0, 1e-15);
}

// Random diagonally dominant systems, full and banded (odd and even widths), through every
// solver that takes them.
TEST_F(SolverTest, RandomWellConditionedSystemsHaveSmallResiduals) {
    std::mt19937 rng(2024);
    struct Case {
        int n, band;  // band 0: full storage
    };
    // Width 1 is a pure diagonal. Width 15 at order 8 reaches 7 places to either side, which
    // already covers the whole matrix, so the band path is also run without any entry outside the
    // band.
    const Case cases[] = {{1, 0}, {2, 0}, {7, 0},  {30, 0}, {1, 1},
                          {6, 1}, {9, 3}, {25, 5}, {12, 4}, {8, 15}};
    for (const Case& c : cases) {
        // Full storage needs a value of its own, because 0 is already the half width of band 1.
        // Integer division gives 2 for width 4 as well as for width 5.
        const int half = c.band == 0 ? -1 : c.band / 2;
        // The diagonal term grows with the order because the sum of the other entries in a row
        // does too. M_ludcmp exchanges no rows and relies on this dominance to keep its pivots
        // away from zero.
        const Dense d = RandomMatrix(rng, c.n, c.n, 2.0 * c.n + 1.0, half);
        const std::vector<double> b = RandomVector(rng, c.n);
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " band " << c.band);

        // M_ludcmp overwrites A with its factors, so d is kept as the original matrix for the
        // residuals.
        MatrixRec A = c.band == 0 ? Full(d) : Band(d, c.band);
        ASSERT_EQ(M_ludcmp(&A), 0);
        std::vector<double> x(c.n);
        ASSERT_EQ(M_rafoba(&A, b.data(), x.data()), 0);
        EXPECT_LT(RelativeResidual(d, x, b), 1e-12);

        std::vector<PointRec> rhs(c.n);
        std::vector<WeightedPointRec> crhs(c.n);
        for (int i = 0; i < c.n; ++i) {
            // Each column is a multiple of b. The system is linear, so each solution column is the
            // same multiple of x, and dividing the factor out lets one residual check against b
            // serve them all.
            rhs[i] = {b[i], -b[i], 2 * b[i]};
            crhs[i] = {b[i], 3 * b[i], PLANAR_MARK, 0.5 * b[i]};
        }
        std::vector<WeightedPointRec> out(c.n);
        ASSERT_EQ(M_forbac(&A, rhs.data(), FORBAC_POINTS, out.data(), &stack), 0);
        std::vector<double> column(c.n);
        for (int i = 0; i < c.n; ++i) {
            // z was solved for 2 * b.
            column[i] = out[i].z / 2.0;
        }
        EXPECT_LT(RelativeResidual(d, column, b), 1e-12);
        ASSERT_EQ(M_forbac(&A, crhs.data(), FORBAC_CONTROL_POINTS, out.data(), &stack), 0);
        for (int i = 0; i < c.n; ++i) {
            // The weight was solved for 0.5 * b.
            column[i] = out[i].w * 2.0;
            // A planar marker must pass through as a marker and not be solved like a coordinate.
            EXPECT_EQ(out[i].z, PLANAR_MARK);
        }
        EXPECT_LT(RelativeResidual(d, column, b), 1e-12);

        // The pivoted factorisation takes full storage only; a band matrix is refused with
        // ERR_INPUT.
        if (c.band == 0) {
            MatrixRec P = Full(d);
            std::vector<int32_t> pivots(c.n);
            ASSERT_EQ(M_ludpiv(&P, pivots.data()), 0);
            // M_rafbpv solves in place, so it works on a copy and b stays available for the
            // residual.
            std::vector<double> y = b;
            ASSERT_EQ(M_rafbpv(&P, pivots.data(), y.data()), 0);
            EXPECT_LT(RelativeResidual(d, y, b), 1e-12);
        }
    }
    // Pivoting earns its keep on systems without a dominant diagonal.
    for (int n : {3, 10, 20}) {
        // Without the diagonal argument nothing keeps a leading pivot from being small. The bound
        // can stay at 1e-12 because the residual is measured relative to A, x and b and does not
        // grow with the condition of the matrix.
        const Dense d = RandomMatrix(rng, n, n);
        const std::vector<double> b = RandomVector(rng, n);
        MatrixRec P = Full(d);
        std::vector<int32_t> pivots(n);
        ASSERT_EQ(M_ludpiv(&P, pivots.data()), 0);
        std::vector<double> y = b;
        ASSERT_EQ(M_rafbpv(&P, pivots.data(), y.data()), 0);
        EXPECT_LT(RelativeResidual(d, y, b), 1e-12) << n;
    }
}

TEST_F(SolverTest, InversesTimesTheirMatricesGiveTheIdentity) {
    std::mt19937 rng(99);
    // A nonzero factored tells M_rmainv that A already holds the output of M_ludcmp. The two cases
    // of order 6 and width 3 differ in this alone, so both ways into the routine are covered.
    struct Case {
        int n, band;
        int16_t factored;
        bool pivoting;
    };
    const Case cases[] = {{1, 0, 0, false}, {5, 0, 0, false}, {6, 3, 0, false},
                          {6, 3, 1, false}, {4, 0, 0, true},  {9, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " band " << c.band);
        const int half = c.band == 0 ? -1 : c.band / 2;
        // Only the pivoted routine gets a matrix without the added diagonal; M_rmainv works
        // without row exchanges and needs the dominance.
        const Dense d = RandomMatrix(rng, c.n, c.n, c.pivoting ? 0.0 : c.n + 1.0, half);
        MatrixRec A = c.band == 0 ? Full(d) : Band(d, c.band);
        if (c.factored != 0) {
            ASSERT_EQ(M_ludcmp(&A), 0);
        }
        MatrixRec inverse;
        // The record must be initialised before the call, since the inverting routines look at the
        // storage it has: one that is too small is refused with ERR_STORAGE.
        M_inirma(&inverse);
        if (c.pivoting) {
            ASSERT_EQ(M_rmaivp(&A, &inverse, &stack), 0);
        } else {
            ASSERT_EQ(M_rmainv(&A, c.factored, &inverse, &stack), 0);
        }
        // The inverse of a band matrix is in general dense, so the result is full even for band
        // input.
        EXPECT_EQ(inverse.type, MAT_FULL);
        // The product is formed with d, not with A, which may hold factors by now.
        const Dense product = Multiply(d, ToDense(inverse));
        for (int i = 0; i < c.n; ++i) {
            for (int j = 0; j < c.n; ++j) {
                EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-12);
            }
        }
    }
}

TEST_F(SolverTest, SingularPivots) {
    // The matrix is regular, but its first pivot is zero and M_ludcmp cannot exchange rows to
    // avoid it.
    MatrixRec swap = Full({{0, 1}, {1, 0}});
    EXPECT_EQ(M_ludcmp(&swap), 1);
    ExpectError(ERR_DIVISION, "M_LUDCMP");

    swap = Full({{0, 1}, {1, 0}});
    int32_t pivots[2];
    ASSERT_EQ(M_ludpiv(&swap, pivots), 0);
    // Entry k names the row exchanged with row k at step k: row 0 changes places with row 1, then
    // row 1 stays where it is.
    EXPECT_EQ(pivots[0], 1);
    EXPECT_EQ(pivots[1], 1);
    // The rows read x1 = 2 and x0 = 3, so the solution is b with its entries exchanged.
    double b[2] = {2, 3};
    ASSERT_EQ(M_rafbpv(&swap, pivots, b), 0);
    EXPECT_DOUBLE_EQ(b[0], 3.0);
    EXPECT_DOUBLE_EQ(b[1], 2.0);

    // The last pivot is not tested by the factorisation, only by the solver's division.
    MatrixRec last = Full({{1, 0}, {0, 0}});
    // No row is left to eliminate after the last pivot, so the factorisation never divides by it.
    // The back substitution starts with just that division, here by 0.
    ASSERT_EQ(M_ludcmp(&last), 0);
    double x[2] = {1, 1};
    E_clrerr();
    EXPECT_EQ(M_rafoba(&last, x, x), 1);
    ExpectError(ERR_DIVISION, "M_RAFOBA");
    const PointRec points[2] = {{1, 1, 1}, {1, 1, 1}};
    WeightedPointRec out[2];
    EXPECT_EQ(M_forbac(&last, points, FORBAC_POINTS, out, &stack), 1);
    ExpectError(ERR_DIVISION, "M_FORBAC");

    // A zero pivot handed to the pivoted solver is refused by its division.
    const MatrixRec zeroPivot = Full({{1, 2}, {3, 0}});
    const int32_t identity[2] = {0, 1};
    double c[2] = {1, 1};
    E_clrerr();
    EXPECT_EQ(M_rafbpv(&zeroPivot, identity, c), 1);
    ExpectError(ERR_DIVISION, "M_RAFBPV");

    // A zero row is found before anything is factored.
    MatrixRec zeroRow = Full({{1, 2}, {0, 0}});
    EXPECT_EQ(M_ludpiv(&zeroRow, pivots), 1);
    ExpectError(ERR_DIVISION, "M_LUDPIV");
    // The scan for row maxima runs ahead of the elimination, so a refused matrix keeps its
    // entries.
    EXPECT_EQ(ToDense(zeroRow), (Dense{{1, 2}, {0, 0}}));

    // Neither row is zero, so the scan passes. With the later row as pivot the multiplier is 0.5
    // and 2 - 0.5 * 4 = 0 remains: unlike M_ludcmp, M_ludpiv does test its last pivot.
    MatrixRec dependent = Full({{1, 2}, {2, 4}});
    EXPECT_EQ(M_ludpiv(&dependent, pivots), 1);
    ExpectError(ERR_DIVISION, "M_LUDPIV");
}

TEST_F(SolverTest, EqualScaledMeritsPickTheLaterRow) {
    // Rows scaled by their maxima: merits 1/2 * 1 and 1/4 * 2 in the first column.
    MatrixRec A = Full({{1, 2}, {2, -4}});
    int32_t pivots[2];
    ASSERT_EQ(M_ludpiv(&A, pivots), 0);
    EXPECT_EQ(pivots[0], 1);
    // After the exchange b is (-2, 3) and the multiplier 0.5. Forward gives 3 + 1 = 4, the last
    // pivot is 2 + 2 = 4, so x1 = 1 and x0 = (-2 + 4) / 2 = 1.
    double b[2] = {3, -2};  // x = (1, 1)
    ASSERT_EQ(M_rafbpv(&A, pivots, b), 0);
    EXPECT_DOUBLE_EQ(b[0], 1.0);
    EXPECT_DOUBLE_EQ(b[1], 1.0);
}

TEST_F(SolverTest, SmallLeadingRightHandSidesTakePartInTheSums) {
    struct Case {
        double b0, b1, x0, x1;
    };
    // Factors L = [[1, 0], [5, 1]], U = I, no exchanges.
    const Case cases[] = {{1e-10, 1.0, 1e-10, 1.0 - 5e-10},
                          {1e-10, 1e-10, 1e-10, -4e-10},
                          {0.0, 1.0, 0.0, 1.0},
                          {2.0, 1.0, 2.0, -9.0}};
    for (const Case& c : cases) {
        const MatrixRec LU = Full({{1, 0}, {5, 1}});
        const int32_t pivots[2] = {0, 1};
        double b[2] = {c.b0, c.b1};
        ASSERT_EQ(M_rafbpv(&LU, pivots, b), 0);
        EXPECT_DOUBLE_EQ(b[0], c.x0);
        EXPECT_DOUBLE_EQ(b[1], c.x1);
    }
}

TEST_F(SolverTest, ShapeTypeAndKindErrors) {
    MatrixRec wide = Full({{1, 2, 3}, {4, 5, 6}});
    MatrixRec lower = Full({{1, 0}, {1, 1}}, MAT_LOWER);
    // A band matrix is valid for the unpivoted routines, so it appears below only with the pivoted
    // ones.
    MatrixRec band = Band({{1, 0}, {0, 1}}, 1);
    MatrixRec inverse;
    M_inirma(&inverse);
    int32_t pivots[3] = {0, 1, 2};
    double v[3] = {1, 1, 1};
    const PointRec points[3] = {};
    WeightedPointRec out[3];

    struct Case {
        const char* name;
        int32_t code;
        std::function<int16_t()> call;
    };
    // The lambdas only capture the operands by reference; nothing is called until the loop runs.
    // They can share the same matrices because each call is refused.
    const Case cases[] = {
        {"M_LUDCMP", ERR_INDEX, [&] { return M_ludcmp(&wide); }},
        {"M_LUDCMP", ERR_INPUT, [&] { return M_ludcmp(&lower); }},
        {"M_RAFOBA", ERR_INDEX, [&] { return M_rafoba(&wide, v, v); }},
        {"M_RAFOBA", ERR_INPUT, [&] { return M_rafoba(&lower, v, v); }},
        {"M_FORBAC", ERR_INDEX,
         [&] { return M_forbac(&wide, points, FORBAC_POINTS, out, &stack); }},
        {"M_FORBAC", ERR_INPUT,
         [&] { return M_forbac(&lower, points, FORBAC_POINTS, out, &stack); }},
        {"M_RMAINV", ERR_INDEX, [&] { return M_rmainv(&wide, 0, &inverse, &stack); }},
        {"M_RMAINV", ERR_INPUT, [&] { return M_rmainv(&lower, 0, &inverse, &stack); }},
        {"M_LUDPIV", ERR_INDEX, [&] { return M_ludpiv(&wide, pivots); }},
        {"M_LUDPIV", ERR_INPUT, [&] { return M_ludpiv(&band, pivots); }},
        {"M_RAFBPV", ERR_INDEX, [&] { return M_rafbpv(&wide, pivots, v); }},
        {"M_RAFBPV", ERR_INPUT, [&] { return M_rafbpv(&band, pivots, v); }},
        {"M_RMAIVP", ERR_INDEX, [&] { return M_rmaivp(&wide, &inverse, &stack); }},
        {"M_RMAIVP", ERR_INPUT, [&] { return M_rmaivp(&band, &inverse, &stack); }},
    };
    for (const Case& c : cases) {
        // Cleared first, so that an error left by the previous case cannot pass for this one.
        E_clrerr();
        EXPECT_EQ(c.call(), 1) << c.name;
        ExpectError(c.code, c.name);
    }

    // An unknown kind is refused before anything is allocated.
    MatrixRec identity = Full({{1, 0}, {0, 1}});
    // Comparing the count before and after shows that the kind is checked ahead of the scratch
    // allocation.
    const int64_t requests = HeapRequestCount();
    EXPECT_EQ(M_forbac(&identity, points, 3, out, &stack), 1);
    ExpectError(ERR_OPTION, "M_FORBAC");
    EXPECT_EQ(HeapRequestCount(), requests);

    // Pivots that do not name a row are refused before the right-hand side changes.
    const int32_t badPivots[2] = {0, 5};
    double b[2] = {1, 2};
    EXPECT_EQ(M_rafbpv(&identity, badPivots, b), 1);
    ExpectError(ERR_INPUT, "M_RAFBPV");
    EXPECT_EQ(b[1], 2.0);

    // The inverse must be a record of its own.
    EXPECT_EQ(M_rmainv(&identity, 0, &identity, &stack), 1);
    ExpectError(ERR_INPUT, "M_RMAINV");
    EXPECT_EQ(M_rmaivp(&identity, &identity, &stack), 1);
    ExpectError(ERR_INPUT, "M_RMAIVP");

    // A too small inverse record reports under the inverting routine's name.
    MatrixRec small = Full({{0}});
    MatrixRec square = Full({{2, 0}, {0, 2}});
    EXPECT_EQ(M_rmainv(&square, 0, &small, &stack), 1);
    ExpectError(ERR_STORAGE, "M_RMAINV");
    EXPECT_EQ(M_rmaivp(&square, &small, &stack), 1);
    ExpectError(ERR_STORAGE, "M_RMAIVP");
}

TEST_F(SolverTest, ForwardBackOnTheIdentityKeepsPointsAndMarkers) {
    // The identity is its own LU factorisation, so it goes to the solver without M_ludcmp.
    // Subtracting zeros and dividing by 1 is exact, which is why the comparisons need no
    // tolerance.
    const MatrixRec I = Full({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const PointRec points[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    WeightedPointRec out[3];
    ASSERT_EQ(M_forbac(&I, points, FORBAC_POINTS, out, &stack), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].x, points[i].x);
        EXPECT_EQ(out[i].y, points[i].y);
        EXPECT_EQ(out[i].z, points[i].z);
        EXPECT_EQ(out[i].w, NONRATIONAL_MARK);
    }
    // Planar and non-rational control points stay so, also where a sum is empty.
    const WeightedPointRec planar[3] = {{1, 2, PLANAR_MARK, NONRATIONAL_MARK},
                                        {3, 4, PLANAR_MARK, NONRATIONAL_MARK},
                                        {5, 6, PLANAR_MARK, NONRATIONAL_MARK}};
    ASSERT_EQ(M_forbac(&I, planar, FORBAC_CONTROL_POINTS, out, &stack), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].x, planar[i].x);
        EXPECT_EQ(out[i].y, planar[i].y);
        EXPECT_EQ(out[i].z, PLANAR_MARK);
        EXPECT_EQ(out[i].w, NONRATIONAL_MARK);
    }
    // The scratch is released from the caller's stack record on success.
    const int64_t before = HeapRequestCount();
    ASSERT_EQ(M_forbac(&I, points, FORBAC_POINTS, out, &stack), 0);
    // Shows that the solver does take its scratch from the heap; otherwise the empty lists below
    // would prove nothing.
    EXPECT_GT(HeapRequestCount(), before);
    MemStackRec empty;
    N_inurbs(&empty);
    ASSERT_EQ(M_forbac(&I, points, FORBAC_POINTS, out, &empty), 0);
    // The stack record was fresh, so a block the solver failed to release would still hang from
    // one of its heads.
    for (MemNodeRec* head : empty.heads) {
        EXPECT_EQ(head, nullptr);
    }
}

TEST_F(SolverTest, LeastSquaresByTheNormalEquations) {
    const MatrixRec A = Full({{1, 0}, {0, 1}, {1, 1}});
    // The normal equations are [[2, 1], [1, 2]] x = (3, 3), hence x = (1, 1). It meets all three
    // rows exactly, so the residual is zero.
    const double b[3] = {1, 1, 2};
    double x[2];
    ASSERT_EQ(M_lsslsy(&A, b, x), 0);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);
    EXPECT_EQ(ToDense(A), (Dense{{1, 0}, {0, 1}, {1, 1}}));  // left unchanged

    // A random over-determined system: the residual is orthogonal to the columns.
    std::mt19937 rng(17);
    const Dense d = RandomMatrix(rng, 12, 4);
    const std::vector<double> rhs = RandomVector(rng, 12);
    const MatrixRec R = Full(d);
    std::vector<double> y(4);
    ASSERT_EQ(M_lsslsy(&R, rhs.data(), y.data()), 0);
    for (int j = 0; j < 4; ++j) {
        double dot = 0.0;
        for (int i = 0; i < 12; ++i) {
            // r is row i of A y - b. Its product with every column vanishes exactly when y solves
            // the normal equations, so y is checked without a reference solution.
            double r = -rhs[i];
            for (int k = 0; k < 4; ++k) {
                r += d[i][k] * y[k];
            }
            dot += d[i][j] * r;
        }
        EXPECT_NEAR(dot, 0.0, 1e-12);
    }

    const MatrixRec square = Full({{1, 0}, {0, 1}});
    // As many rows as columns is already refused: the system has to be over-determined.
    EXPECT_EQ(M_lsslsy(&square, b, x), 1);
    ExpectError(ERR_INDEX, "M_LSSLSY");
}

TEST_F(SolverTest, AllocationFailuresAreReportedByTheAllocator) {
    MatrixRec A = Full({{4, 1}, {1, 4}});
    double b[2] = {1, 2};
    // The very next heap request fails. Setting 0 straight after the call switches this off again,
    // before anything else in the test allocates.
    FailHeapRequest(1);
    EXPECT_EQ(M_rafoba(&A, b, b), 1);
    FailHeapRequest(0);
    EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
    // The scratch is requested before the solution is written, so a refused request leaves the
    // in-place right-hand side as it was.
    EXPECT_EQ(b[1], 2.0);

    int32_t pivots[2];
    FailHeapRequest(1);
    EXPECT_EQ(M_ludpiv(&A, pivots), 1);
    FailHeapRequest(0);
    EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
}

}  // namespace
}  // namespace vk::nurbs::test
