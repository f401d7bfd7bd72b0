// Test support for matrix records: a stack record per test and builders of matrices from tables.
#ifndef VK_TESTS_NURBS_CORE_MATRIX_SUPPORT_H
#define VK_TESTS_NURBS_CORE_MATRIX_SUPPORT_H

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/matrix_internal.h"
#include "nurbs/core/memory.h"

namespace vk::nurbs::test {

using Dense = std::vector<std::vector<double>>;

class StackTest : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack);
        E_clrerr();
    }
    void TearDown() override { N_enurbs(&stack); }

    // A full record holding the table.
    MatrixRec Full(const Dense& rows, int32_t type = MAT_FULL) {
        MatrixRec A;
        const int32_t lastRow = static_cast<int32_t>(rows.size()) - 1;
        const int32_t lastCol = static_cast<int32_t>(rows[0].size()) - 1;
        EXPECT_EQ(M_getrma(&A, lastRow, lastCol, type, lastRow + 1, &stack), 0);
        for (int32_t i = 0; i <= lastRow; ++i) {
            for (int32_t j = 0; j <= lastCol; ++j) {
                A.rows[i][j] = rows[i][j];
            }
        }
        return A;
    }

    // A band record of the square table; entries outside the band must be 0 in the table.
    MatrixRec Band(const Dense& rows, int32_t band) {
        MatrixRec A;
        const int32_t n = static_cast<int32_t>(rows.size()) - 1;
        EXPECT_EQ(M_getrma(&A, n, n, MAT_BAND, band, &stack), 0);
        const int32_t h = band / 2;
        for (int32_t i = 0; i <= n; ++i) {
            for (int32_t j = 0; j <= n; ++j) {
                if (j - i <= h && i - j <= h) {
                    BandElement(A, i, j) = rows[i][j];
                } else {
                    EXPECT_EQ(rows[i][j], 0.0) << "outside the band at " << i << ", " << j;
                }
            }
        }
        return A;
    }

    MemStackRec stack;
};

// The matrix as its storage type defines it.
inline Dense ToDense(const MatrixRec& A) {
    Dense d(A.lastRow + 1, std::vector<double>(A.lastCol + 1, 0.0));
    for (int32_t i = 0; i <= A.lastRow; ++i) {
        for (int32_t j = 0; j <= A.lastCol; ++j) {
            d[i][j] = MatrixElement(A, i, j);
        }
    }
    return d;
}

inline Dense Multiply(const Dense& a, const Dense& b) {
    Dense c(a.size(), std::vector<double>(b[0].size(), 0.0));
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b[0].size(); ++j) {
            for (size_t k = 0; k < b.size(); ++k) {
                c[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return c;
}

// Entries uniform in [-1, 1], plus diag on the diagonal; entries farther than halfWidth from the
// diagonal are 0 (halfWidth < 0 for none).
inline Dense RandomMatrix(std::mt19937& rng, int rows, int cols, double diag = 0.0,
                          int halfWidth = -1) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Dense m(rows, std::vector<double>(cols, 0.0));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            if (halfWidth < 0 || (j - i <= halfWidth && i - j <= halfWidth)) {
                m[i][j] = u(rng) + (i == j ? diag : 0.0);
            }
        }
    }
    return m;
}

inline void ExpectError(int32_t code, const char* name) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_STREQ(LastErrorName(), name);
}

}  // namespace vk::nurbs::test

#endif
