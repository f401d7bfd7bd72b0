// Singular value decomposition of vKMatrix3: A = L S R with orthogonal L, R and non-negative S.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "math/matrix3.h"

namespace {

// Reaches the two protected stages.
struct Stages : vKMatrix3 {
    using vKMatrix3::Bidiagonalize;
    using vKMatrix3::GolubKahanStep;
};

double MaxAbs(const vKMatrix3& m) {
    double largest = 0;
    for (int i = 0; i < 9; ++i) {
        // The cast uses the matrix's conversion to a pointer to its nine consecutive elements.
        largest = std::max(largest, std::fabs(static_cast<const double*>(m)[i]));
    }
    return largest;
}

double MaxDifference(const vKMatrix3& a, const vKMatrix3& b) {
    return MaxAbs(a - b);
}

// L and R orthogonal, S diagonal and non-negative, and L S R = A, all relative to |A|.
void ExpectDecomposition(const vKMatrix3& a, const vKMatrix3& L, const vKMatrix3& S,
                         const vKMatrix3& R, double tolerance) {
    // Both products are formed in place, so they start from copies and leave L and R intact for
    // the check of L S R.
    vKMatrix3 lt(L);
    lt.TransMulti(L);
    vKMatrix3 rr(R);
    rr.MultiTrans(R);
    EXPECT_LE(MaxDifference(lt, vKMatrix3::IDENTITY), tolerance);
    EXPECT_LE(MaxDifference(rr, vKMatrix3::IDENTITY), tolerance);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (r == c) {
                EXPECT_GE(S(r, c), 0.0);
            } else {
                // Off-diagonal elements must be stored as exact zeros; leftovers at rounding level
                // do not pass.
                EXPECT_EQ(S(r, c), 0.0);
            }
        }
    }
    // The floor keeps the division defined for a zero matrix, where the scale would be 0.
    const double scale = std::max(MaxAbs(a), 1e-300);
    EXPECT_LE(MaxDifference(L * S * R, a) / scale, tolerance)
        << "rows " << a(0, 0) << " " << a(0, 1) << " " << a(0, 2) << " / " << a(1, 0) << " "
        << a(1, 1) << " " << a(1, 2) << " / " << a(2, 0) << " " << a(2, 1) << " " << a(2, 2);
}

TEST(Matrix3Svd, UpperBlockGivesExactSingularValues) {
    // Deflates through the upper 2x2 block: singular values of [[1, 2], [0, 3]] are
    // sqrt(7 -+ sqrt(40)).
    const vKMatrix3 a(1, 2, 0, 0, 3, 0, 0, 0, 4);
    // For the block, the transpose times the matrix has trace 1 + 4 + 9 = 14 and determinant 9, so
    // its eigenvalues are 7 -+ sqrt(49 - 9). Their roots are about 0.822 and 3.650, which puts the
    // separate 4 last after sorting.
    vKMatrix3 L, S, R;
    a.SingularValueDecomposition(L, S, R);
    double values[3] = {S(0, 0), S(1, 1), S(2, 2)};
    // The values are sorted first because their order on the diagonal of S is not relied on here.
    std::sort(values, values + 3);
    EXPECT_NEAR(values[0], std::sqrt(7 - std::sqrt(40.0)), 1e-14);
    EXPECT_NEAR(values[1], std::sqrt(7 + std::sqrt(40.0)), 1e-14);
    EXPECT_NEAR(values[2], 4.0, 1e-14);
    ExpectDecomposition(a, L, S, R, 1e-12);
}

TEST(Matrix3Svd, DiagonalMatrixWithNegativeEntry) {
    const vKMatrix3 a(3.0, -2.0, 1.0);
    vKMatrix3 L, S, R;
    a.SingularValueDecomposition(L, S, R);
    // Singular values cannot be negative, so the sign of -2 moves into the factors: -1 * 2 * 1 =
    // -2. The first entry carries two minus signs that cancel, -1 * 3 * -1 = 3. Other sign choices
    // would be valid too, so these lines pin the present one.
    EXPECT_TRUE(S == vKMatrix3(3.0, 2.0, 1.0));
    EXPECT_TRUE(L == vKMatrix3(-1.0, -1.0, 1.0));
    EXPECT_TRUE(R == vKMatrix3(-1.0, 1.0, 1.0));
    ExpectDecomposition(a, L, S, R, 1e-15);
}

TEST(Matrix3Svd, ZeroMatrix) {
    // The outputs start from differing contents to show that all three are overwritten.
    vKMatrix3 L(false), S(true), R(false);
    vKMatrix3::ZERO.SingularValueDecomposition(L, S, R);
    EXPECT_TRUE(L.IsIdentity());
    EXPECT_TRUE(R.IsIdentity());
    EXPECT_TRUE(S == vKMatrix3::ZERO);
}

TEST(Matrix3Svd, SingularValuesAreThoseOfKnownMatrices) {
    // A rotation has all values 1, and the column (2, 3) gives sqrt(4 + 9). In the last row the
    // product of the values must be the determinant, 1 * 1e-20 * 1e-20 = 1e-40, which leaves one
    // value almost zero beside two near 1.
    struct Case {
        vKMatrix3 a;
        double values[3];  // ascending
    } const cases[] = {
        {vKMatrix3::s_GetRotationMatrix(0.7, vKVector3<double>(1, 2, 3)), {1, 1, 1}},
        {vKMatrix3(1, 1, 0, 1, 1, 0, 0, 0, 0), {0, 0, 2}},  // rank 1
        {vKMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), {0, 1.0683695145547083, 16.848103352614206}},
        {vKMatrix3(0, 1, 0, 0, 0, 1, 0, 0, 0), {0, 1, 1}},  // zero diagonal
        {vKMatrix3(0, 2, 0, 0, 3, 0, 0, 0, 0), {0, 0, std::sqrt(13.0)}},
        {vKMatrix3(2, 0, 0, 0, 0, 3, 0, 0, 0), {0, 2, 3}},
        {vKMatrix3(1, 0, 0, 0, 1e-20, 1, 0, 0, 1e-20), {1e-40, 1, 1}},
    };
    for (const Case& c : cases) {
        vKMatrix3 L, S, R;
        c.a.SingularValueDecomposition(L, S, R);
        double values[3] = {S(0, 0), S(1, 1), S(2, 2)};
        std::sort(values, values + 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(std::isnan(values[i]));
            EXPECT_NEAR(values[i], c.values[i], 1e-13) << i;
        }
        ExpectDecomposition(c.a, L, S, R, 1e-14);
    }
}

TEST(Matrix3Svd, RandomMatricesReproduceToRounding) {
    // Full rank, rank two, rank one and a zero column: every product L S R stays at rounding
    // level, and the sum of squared singular values is the squared Frobenius norm.
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int trial = 0; trial < 4000; ++trial) {
        vKMatrix3 a;
        for (int i = 0; i < 9; ++i) {
            static_cast<double*>(a)[i] = uniform(generator);
        }
        // Row 2 as a combination of the others leaves rank two, and rows that are multiples of row
        // 0 leave rank one. These cases put zeros on the diagonal, where an iteration can stall or
        // divide by zero.
        if (trial % 4 == 1) {
            a.SetRow(2, a.GetRow(0) * 0.5 - a.GetRow(1) * 2.0);
        } else if (trial % 4 == 2) {
            a.SetRow(1, a.GetRow(0) * 3.0);
            a.SetRow(2, a.GetRow(0) * -1.0);
        } else if (trial % 4 == 3) {
            // Trials 3, 7 and 11 clear columns 0, 1 and 2, so each column takes its turn.
            a.SetColumn(trial % 3, vKVector3<double>());
        }
        vKMatrix3 L, S, R;
        a.SingularValueDecomposition(L, S, R);
        ExpectDecomposition(a, L, S, R, 1e-13);
        double frobenius = 0;
        for (int i = 0; i < 9; ++i) {
            frobenius += static_cast<const double*>(a)[i] * static_cast<const double*>(a)[i];
        }
        EXPECT_NEAR(S(0, 0) * S(0, 0) + S(1, 1) * S(1, 1) + S(2, 2) * S(2, 2), frobenius, 1e-13);
        // One bad matrix is enough to study; without the break a fault could print thousands of
        // failures.
        if (HasFailure()) {
            break;
        }
    }
}

TEST(Matrix3Svd, StagesKeepTheProduct) {
    const vKMatrix3 a(2, -1, 0.5, 3, 4, -2, 1, 0, 6);
    vKMatrix3 A(a), L, R;
    Stages::Bidiagonalize(A, L, R);
    // Only the diagonal and the two elements above it, (0, 1) and (1, 2), may remain after this
    // stage. The steps below depend on that shape and must preserve it.
    EXPECT_EQ(A(1, 0), 0.0);
    EXPECT_EQ(A(2, 0), 0.0);
    EXPECT_EQ(A(0, 2), 0.0);
    EXPECT_EQ(A(2, 1), 0.0);
    // A is changed in place while L and R collect the inverse operations, so the product has to
    // give back the original after each stage.
    EXPECT_LE(MaxDifference(L * A * R, a), 1e-14);
    const double before = std::fabs(A(1, 2));
    for (int step = 0; step < 3; ++step) {
        Stages::GolubKahanStep(A, L, R);
        EXPECT_EQ(A(1, 0), 0.0);
        EXPECT_EQ(A(0, 2), 0.0);
        EXPECT_EQ(A(2, 1), 0.0);
        EXPECT_LE(MaxDifference(L * A * R, a), 1e-13);
    }
    // The shifted steps drive the last superdiagonal entry to zero quickly.
    EXPECT_LT(std::fabs(A(1, 2)), 1e-10 * before);
}

TEST(Matrix3Svd, NotANumberEndsWithZeroValues) {
    vKMatrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
    // Comparisons with NaN are false, so a convergence test on this matrix may never succeed; the
    // iteration needs a limit of its own to end. The values themselves are not checked, only that
    // S still has a zero off the diagonal.
    a(1, 1) = std::nan("");
    vKMatrix3 L, S, R;
    a.SingularValueDecomposition(L, S, R);  // must return
    EXPECT_EQ(S(0, 1), 0.0);
}

}  // namespace
