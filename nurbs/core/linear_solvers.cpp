// LU factorisations, triangular solves, inverses and normal-equation least squares.
#include "nurbs/core/linear_solvers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/matrix_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::GuardedDivide;
using vk::nurbs::LocalStack;

using vk::nurbs::kPivotTolerance;

// Read and write access to a square full or band matrix with one set of loops: a full matrix
// is a band matrix whose half width is its last index.
class SquareView {
public:
    // Keeps A's row pointers, not a copy, so writes through the view change the matrix itself. Any
    // type other than MAT_BAND is read as full, which is why the routines run SquareOfType first.
    explicit SquareView(const MatrixRec& A)
        : rows_(A.rows),
          n_(A.lastRow),
          band_(A.type == MAT_BAND),
          h_(band_ ? A.band / 2 : A.lastRow) {}
    int32_t last() const { return n_; }
    // Columns (or rows) j with |i - j| <= h stay within 0 .. n.
    int32_t low(int32_t i) const { return std::max(0, i - h_); }
    int32_t high(int32_t i) const { return std::min(n_, i + h_); }
    // No range check: for a band matrix j must lie in low(i) .. high(i), since entries outside the
    // band have no storage. With A.band = 2 the half width is 1, so the diagonal of row 3 is
    // rows[3][1] and element (3, 2) is rows[3][0].
    double& operator()(int32_t i, int32_t j) const {
        return band_ ? rows_[i][j - i + h_] : rows_[i][j];
    }

private:
    double** rows_;
    int32_t n_;
    bool band_;
    // Must stay declared after band_, because its initialiser reads band_ and members are
    // initialised in declaration order.
    int32_t h_;
};

// Shape test shared by the routines: square (ERR_INDEX), then a storage type they take and
// storage to read (ERR_INPUT).
bool SquareOfType(const MatrixRec& A, bool bandAllowed, const char* name) {
    if (A.lastRow != A.lastCol) {
        E_seterr(ERR_INDEX, name);
        return false;
    }
    // The pivoting routines pass bandAllowed as false: they index rows[i][j] directly and swap
    // whole rows, which the shifted columns of band storage would not survive.
    const bool typeTaken = A.type == MAT_FULL || (bandAllowed && A.type == MAT_BAND);
    if (!typeTaken || !vk::nurbs::MatrixUsable(A)) {
        E_seterr(ERR_INPUT, name);
        return false;
    }
    return true;
}

// Forward and back substitution of the unpivoted factors for one vector; b and x may coincide.
int16_t SolveFactored(const SquareView& LU, const double* b, double* x, double* y,
                      const char* name) {
    const int32_t n = LU.last();
    for (int32_t i = 0; i <= n; ++i) {
        double sum = 0.0;
        for (int32_t k = LU.low(i); k < i; ++k) {
            sum += LU(i, k) * y[k];
        }
        // No division here: the lower factor has an implied unit diagonal, and the stored diagonal
        // belongs to the upper factor.
        y[i] = b[i] - sum;
    }
    // Starts only after the forward pass has read all of b, which is what lets x overwrite b. Each
    // x[j] needs the x[k] with k > j, hence the descending order.
    for (int32_t j = n; j >= 0; --j) {
        double sum = 0.0;
        const int32_t last = LU.high(j);
        for (int32_t k = j + 1; k <= last; ++k) {
            sum += LU(j, k) * x[k];
        }
        if (!GuardedDivide(y[j] - sum, LU(j, j), &x[j], name)) {
            return 1;
        }
    }
    return 0;
}

// Stores v as column c of the full matrix M.
void StoreColumn(const MatrixRec& M, int32_t c, const double* v) {
    for (int32_t r = 0; r <= M.lastRow; ++r) {
        M.rows[r][c] = v[r];
    }
}

// Forward and back substitution for an array of points (non-rational results).
int16_t SolvePoints(const SquareView& LU, const PointRec* rhs, WeightedPointRec* out,
                    MemStackRec* stack) {
    const int32_t n = LU.last();
    // The allocator takes a last index, so 2n + 1 gives 2n + 2 points: y fills the first n + 1 and
    // x the rest.
    PointRec* scratch = S_getp1d(2 * n + 1, stack);
    if (scratch == nullptr) {
        return 1;
    }
    PointRec* y = scratch;
    PointRec* x = scratch + (n + 1);
    // The arithmetic of A_updpoi, G_vecdif and G_veccmb, written out: the same operations in the
    // same order, without a call per term.
    for (int32_t i = 0; i <= n; ++i) {
        PointRec acc = {0.0, 0.0, 0.0};
        for (int32_t k = LU.low(i); k < i; ++k) {
            const double s = LU(i, k);
            acc.x += s * y[k].x;
            acc.y += s * y[k].y;
            acc.z += s * y[k].z;
        }
        y[i] = {rhs[i].x - acc.x, rhs[i].y - acc.y, rhs[i].z - acc.z};
    }
    for (int32_t j = n; j >= 0; --j) {
        double r = 0.0;
        // One guarded reciprocal serves all three coordinates; a refused pivot ends the solve with
        // the entries of out above j already written.
        if (!GuardedDivide(1.0, LU(j, j), &r, "M_FORBAC")) {
            return 1;
        }
        PointRec acc = {0.0, 0.0, 0.0};
        const int32_t last = LU.high(j);
        for (int32_t k = j + 1; k <= last; ++k) {
            const double s = LU(j, k);
            acc.x += s * x[k].x;
            acc.y += s * x[k].y;
            acc.z += s * x[k].z;
        }
        x[j] = {r * y[j].x + -r * acc.x, r * y[j].y + -r * acc.y, r * y[j].z + -r * acc.z};
        out[j] = {x[j].x, x[j].y, x[j].z, NONRATIONAL_MARK};
    }
    U_kilp1d(scratch, stack);
    return 0;
}

// The same for control points. An empty sum takes the point itself (scaled in the back pass),
// so that planar points stay planar: subtracting the zero point, which is spatial, would drop
// the marker.
int16_t SolveControlPoints(const SquareView& LU, const WeightedPointRec* rhs, WeightedPointRec* out,
                           MemStackRec* stack) {
    const int32_t n = LU.last();
    WeightedPointRec* y = S_getc1d(n, stack);
    if (y == nullptr) {
        return 1;
    }
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t first = LU.low(i);
        if (first >= i) {
            // Holds for row 0, and for every row when the half width is 0.
            y[i] = rhs[i];
            continue;
        }
        WeightedPointRec acc = {0.0, 0.0, 0.0, 0.0};
        for (int32_t k = first; k < i; ++k) {
            A_updcpt(LU(i, k), y[k], &acc);
        }
        A_difcpt(rhs[i], acc, &y[i]);
    }
    for (int32_t j = n; j >= 0; --j) {
        double r = 0.0;
        if (!GuardedDivide(1.0, LU(j, j), &r, "M_FORBAC")) {
            return 1;
        }
        const int32_t last = LU.high(j);
        if (last <= j) {
            A_scacpt(r, y[j], &out[j]);
            continue;
        }
        WeightedPointRec acc = {0.0, 0.0, 0.0, 0.0};
        for (int32_t k = j + 1; k <= last; ++k) {
            // Sums over points already solved in out, so no separate solution array is needed. The
            // forward pass has finished with rhs by now, so out may be the same array.
            A_updcpt(LU(j, k), out[k], &acc);
        }
        A_comcpt(r, y[j], -r, acc, &out[j]);
    }
    U_kilc1d(y, stack);
    return 0;
}

}  // namespace

extern "C" {

// Factors A in place without row exchanges: the upper factor lands on and above the diagonal, the
// multipliers of the unit lower factor below it. Step i finishes row i of the upper factor, then
// column i of the lower. For rows (4, 2) and (2, 5) the multiplier is 2 / 4 = 0.5 and the last
// pivot 5 - 0.5 * 2 = 4. A failure leaves A partly overwritten.
int16_t M_ludcmp(MatrixRec* A) {
    if (!SquareOfType(*A, true, "M_LUDCMP")) {
        return 1;
    }
    const SquareView a(*A);
    const int32_t n = a.last();
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t last = a.high(i);
        for (int32_t j = i; j <= last; ++j) {
            double sum = 0.0;
            // Since j >= i, low(j) is the tighter of the two lower bounds, so both a(i, k) and
            // a(k, j) lie inside the band. Without exchanges the factors never spread beyond it.
            for (int32_t k = a.low(j); k < i; ++k) {
                sum += a(i, k) * a(k, j);
            }
            a(i, j) -= sum;
        }
        for (int32_t j = i + 1; j <= last; ++j) {
            // Tested only when a row below is to be divided by this pivot, so the last pivot is
            // not tested here; the solves pass each diagonal entry through GuardedDivide.
            if (std::fabs(a(i, i)) < kPivotTolerance) {
                E_seterr(ERR_DIVISION, "M_LUDCMP");
                return 1;
            }
            double sum = 0.0;
            for (int32_t k = a.low(j); k < i; ++k) {
                sum += a(j, k) * a(k, i);
            }
            a(j, i) = (a(j, i) - sum) / a(i, i);
        }
    }
    return 0;
}

int16_t M_rafoba(const MatrixRec* LU, const double* b, double* x) {
    LocalStack local;
    if (!SquareOfType(*LU, true, "M_RAFOBA")) {
        return 1;
    }
    // The intermediate vector lives on the local stack, so callers supply only b and x, with n + 1
    // values each.
    double* y = S_getr1d(LU->lastRow, local.get());
    if (y == nullptr) {
        return 1;
    }
    return SolveFactored(SquareView(*LU), b, x, y, "M_RAFOBA");
}

// The kind must match the real element type behind rhs, as the pointer is cast on its word alone.
// LU must already hold the factors from M_ludcmp; nothing is factored here.
int16_t M_forbac(const MatrixRec* LU, const void* rhs, int16_t kind, WeightedPointRec* out,
                 MemStackRec* stack) {
    if (!SquareOfType(*LU, true, "M_FORBAC")) {
        return 1;
    }
    if (kind == FORBAC_POINTS) {
        return SolvePoints(SquareView(*LU), static_cast<const PointRec*>(rhs), out, stack);
    }
    if (kind == FORBAC_CONTROL_POINTS) {
        return SolveControlPoints(SquareView(*LU), static_cast<const WeightedPointRec*>(rhs), out,
                                  stack);
    }
    E_seterr(ERR_OPTION, "M_FORBAC");
    return 1;
}

// Solves against one unit vector per column. A nonzero factored means that A already holds the
// factors of M_ludcmp; otherwise A is factored in place and holds them afterwards. The inverse is
// stored full even for a band matrix.
int16_t M_rmainv(MatrixRec* A, int16_t factored, MatrixRec* inverse, MemStackRec* stack) {
    if (!SquareOfType(*A, true, "M_RMAINV")) {
        return 1;
    }
    // The inverse is written column by column while the factors are still being read, so the two
    // must not share rows.
    if (inverse == A || inverse->rows == A->rows) {
        E_seterr(ERR_INPUT, "M_RMAINV");
        return 1;
    }
    const int32_t n = A->lastRow;
    // Comes before the factorisation so that an unsuitable output record is refused while A is
    // still intact.
    if (M_rmachk(inverse, n, n, MAT_FULL, n, "M_RMAINV", stack) != 0) {
        return 1;
    }
    if (factored == 0 && M_ludcmp(A) != 0) {
        return 1;
    }
    double* unit = S_getr1d(n, stack);
    double* column = S_getr1d(n, stack);
    if (unit == nullptr || column == nullptr) {
        return 1;
    }
    for (int32_t c = 0; c <= n; ++c) {
        std::fill(unit, unit + n + 1, 0.0);
        unit[c] = 1.0;
        if (M_rafoba(A, unit, column) != 0) {
            return 1;
        }
        StoreColumn(*inverse, c, column);
    }
    return 0;
}

// Works column by column, choosing each pivot by its size relative to the largest entry of its
// original row. Rows (1, 100) and (1, 1) have scales 0.01 and 1, so the second row wins column 0
// although both entries are 1. After the swap the factors are (1, 1) and (1, 99), with pivots (1,
// 1).
int16_t M_ludpiv(MatrixRec* A, int32_t* pivots) {
    LocalStack local;
    if (!SquareOfType(*A, false, "M_LUDPIV")) {
        return 1;
    }
    const int32_t n = A->lastRow;
    double** a = A->rows;
    double* scale = S_getr1d(n, local.get());
    if (scale == nullptr) {
        return 1;
    }
    for (int32_t i = 0; i <= n; ++i) {
        double largest = 0.0;
        for (int32_t j = 0; j <= n; ++j) {
            largest = std::max(largest, std::fabs(a[i][j]));
        }
        // A row of nearly zero entries has no usable scale and would make the matrix singular
        // anyway; it is refused before A is changed.
        if (largest < kPivotTolerance) {
            E_seterr(ERR_DIVISION, "M_LUDPIV");
            return 1;
        }
        scale[i] = 1.0 / largest;
    }
    for (int32_t i = 0; i <= n; ++i) {
        // Entries above the diagonal come first, top down, because each sum uses those just
        // finished higher in the same column.
        for (int32_t j = 0; j < i; ++j) {
            double sum = 0.0;
            for (int32_t k = 0; k < j; ++k) {
                sum += a[j][k] * a[k][i];
            }
            a[j][i] -= sum;
        }
        double best = 0.0;
        int32_t row = i;
        for (int32_t j = i; j <= n; ++j) {
            double sum = 0.0;
            for (int32_t k = 0; k < i; ++k) {
                sum += a[j][k] * a[k][i];
            }
            a[j][i] -= sum;
            // Ties go to the later row.
            const double merit = scale[j] * std::fabs(a[j][i]);
            if (merit >= best) {
                best = merit;
                row = j;
            }
        }
        if (row != i) {
            // Swaps the whole row, multipliers included, so that the stored lower factor matches
            // the final row order.
            for (int32_t k = 0; k <= n; ++k) {
                std::swap(a[row][k], a[i][k]);
            }
            // One-way copy: scale[i] is not read again once column i has its pivot.
            scale[row] = scale[i];
        }
        // Records the exchange made at step i, not a finished permutation, so the exchanges have
        // to be replayed in ascending order.
        pivots[i] = row;
        if (std::fabs(a[i][i]) < kPivotTolerance) {
            E_seterr(ERR_DIVISION, "M_LUDPIV");
            return 1;
        }
        const double reciprocal = 1.0 / a[i][i];
        for (int32_t j = i + 1; j <= n; ++j) {
            a[j][i] *= reciprocal;
        }
    }
    return 0;
}

// Solves in place: b enters as the right side and leaves as the solution. With the factors (1, 1)
// and (1, 99) and pivots (1, 1), b = (0, 1) becomes (1, -1) going forward and (100/99, -1/99)
// going back.
int16_t M_rafbpv(const MatrixRec* LU, const int32_t* pivots, double* b) {
    if (!SquareOfType(*LU, false, "M_RAFBPV")) {
        return 1;
    }
    const int32_t n = LU->lastRow;
    double* const* a = LU->rows;
    // Checks the whole list before touching b, so a bad index neither reaches outside the array
    // nor leaves b half permuted.
    for (int32_t i = 0; i <= n; ++i) {
        if (pivots[i] < 0 || pivots[i] > n) {
            E_seterr(ERR_INPUT, "M_RAFBPV");
            return 1;
        }
    }
    // The sums start at the first entry that is non-zero: the leading zeros contribute nothing,
    // and any non-zero entry, however small, must take part.
    int32_t first = -1;
    for (int32_t i = 0; i <= n; ++i) {
        // Replays exchange i of M_ludpiv while eliminating: the value for row i is taken from
        // b[p], and the one it displaces moves there to wait its turn.
        const int32_t p = pivots[i];
        double s = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int32_t j = first; j < i; ++j) {
                s -= a[i][j] * b[j];
            }
        } else if (s != 0.0) {
            first = i;
        }
        b[i] = s;
    }
    for (int32_t i = n; i >= 0; --i) {
        double s = b[i];
        for (int32_t j = i + 1; j <= n; ++j) {
            s -= a[i][j] * b[j];
        }
        if (!GuardedDivide(s, a[i][i], &b[i], "M_RAFBPV")) {
            return 1;
        }
    }
    return 0;
}

// Pivoted counterpart of M_rmainv for full matrices only. It always factors A itself, so A ends up
// holding the factors; the pivots are dropped with the local stack.
int16_t M_rmaivp(MatrixRec* A, MatrixRec* inverse, MemStackRec* stack) {
    LocalStack local;
    if (!SquareOfType(*A, false, "M_RMAIVP")) {
        return 1;
    }
    if (inverse == A || inverse->rows == A->rows) {
        E_seterr(ERR_INPUT, "M_RMAIVP");
        return 1;
    }
    const int32_t n = A->lastRow;
    if (M_rmachk(inverse, n, n, MAT_FULL, n, "M_RMAIVP", stack) != 0) {
        return 1;
    }
    int32_t* pivots = S_geti1d(n, local.get());
    if (pivots == nullptr || M_ludpiv(A, pivots) != 0) {
        return 1;
    }
    double* column = S_getr1d(n, local.get());
    if (column == nullptr) {
        return 1;
    }
    for (int32_t i = 0; i <= n; ++i) {
        // M_rafbpv has overwritten the column with the previous solution, so the entire unit
        // vector is rebuilt each time.
        std::fill(column, column + n + 1, 0.0);
        column[i] = 1.0;
        if (M_rafbpv(A, pivots, column) != 0) {
            return 1;
        }
        StoreColumn(*inverse, i, column);
    }
    return 0;
}

// Solves the normal equations (transposed A times A) x = transposed A times b. For a single column
// of ones and b = (1, 2, 6) that is 3x = 9, so x = 3, the mean.
int16_t M_lsslsy(const MatrixRec* A, const double* b, double* x) {
    LocalStack local;
    // Indices are last positions, so this demands strictly more rows than columns; a square system
    // is refused too.
    if (A->lastCol >= A->lastRow) {
        E_seterr(ERR_INDEX, "M_LSSLSY");
        return 1;
    }
    MatrixRec source = *A;
    MatrixRec transposed;
    MatrixRec normal;
    M_inirma(&transposed);
    M_inirma(&normal);
    if (M_rmatrp(&source, &transposed, local.get(), local.get()) != 0 ||
        M_rmamul(&transposed, A, &normal, local.get()) != 0) {
        return 1;
    }
    for (int32_t j = 0; j <= A->lastCol; ++j) {
        double sum = 0.0;
        for (int32_t i = 0; i <= A->lastRow; ++i) {
            sum += vk::nurbs::MatrixElement(*A, i, j) * b[i];
        }
        // x first holds the right side of the normal equations, which M_rafbpv then turns into the
        // solution. Since b is read again for every column, x must not overlap it.
        x[j] = sum;
    }
    int32_t* pivots = S_geti1d(A->lastCol, local.get());
    // Linearly dependent columns make the normal matrix singular; they surface here as a pivot
    // below the tolerance, recorded under M_LUDPIV.
    if (pivots == nullptr || M_ludpiv(&normal, pivots) != 0) {
        return 1;
    }
    return M_rafbpv(&normal, pivots, x);
}

}  // extern "C"
