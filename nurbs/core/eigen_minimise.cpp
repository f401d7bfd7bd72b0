// Symmetric eigen-decomposition, Brent minimisation, quadratic roots and binomial rows.
#include "nurbs/core/eigen_minimise.h"
#include "nurbs/core/eigen_minimise_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/matrix_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"

namespace {

using vk::nurbs::GuardedDivide;

using vk::nurbs::LocalStack;

// Iteration limits: QL sweeps per eigenvalue, and iterations of the minimiser.
constexpr int kEigenIterationLimit = 30;
constexpr int kMinimiseIterationLimit = 100;
// Absolute part of the minimiser's tolerance, for a minimum at 0.
constexpr double kMinimiseAbsoluteTolerance = 1e-14;
// Golden-section fraction of the minimiser's fallback step.
constexpr double kGoldenFraction = 0.381966;
// Coefficients of a quadratic below this count as zero; discriminants within this of zero give
// a double root.
constexpr double kQuadraticZero = 1e-12;
constexpr double kDiscriminantZero = 1e-8;

constexpr const char* kEigenName = "M_RMAEVV";

// Householder reduction of the symmetric matrix a (n + 1 square, lower triangle read) to
// tridiagonal form: d receives the diagonal, e the off-diagonal (e[i] couples i - 1 and i), a the
// accumulated orthogonal transformation.
bool Tridiagonalise(double** a, int32_t n, double* d, double* e) {
    // Rows are reduced from the last upwards, each by one reflection that clears everything left
    // of its off-diagonal entry. Until the second pass, d[i] holds the reflection's h, and 0 there
    // means that row i had no reflection.
    for (int32_t i = n; i >= 1; --i) {
        const int32_t l = i - 1;
        if (l == 0) {
            e[i] = a[i][0];
            d[i] = 0.0;
            continue;
        }
        // Dividing the row by the sum of its magnitudes keeps the squares below from overflowing
        // or underflowing; e[i] is multiplied by scale again to undo it.
        double scale = 0.0;
        for (int32_t k = 0; k <= l; ++k) {
            scale += std::fabs(a[i][k]);
        }
        if (scale <= DBL_MIN) {
            e[i] = a[i][l];
            d[i] = 0.0;
            continue;
        }
        double h = 0.0;
        for (int32_t k = 0; k <= l; ++k) {
            if (!GuardedDivide(a[i][k], scale, &a[i][k], kEigenName)) {
                return false;
            }
            h += a[i][k] * a[i][k];
        }
        double f = a[i][l];
        // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. For a row
        // 3, 4 the scale is 7, h is 25/49, g is -5/7 and e[i] becomes -5. The update then makes h
        // 45/49, half the squared length of the reflection vector (3/7, 9/7).
        double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        h -= f * g;
        a[i][l] = f - g;
        f = 0.0;
        for (int32_t j = 0; j <= l; ++j) {
            // The vector divided by h goes into column i above the diagonal, where the second pass
            // needs it. That space is free because the reduction reads the lower triangle only.
            if (!GuardedDivide(a[i][j], h, &a[j][i], kEigenName)) {
                return false;
            }
            g = 0.0;
            for (int32_t k = 0; k <= j; ++k) {
                g += a[j][k] * a[i][k];
            }
            // Past the diagonal the element is taken from its mirror a[k][j], since the upper
            // triangle no longer holds the matrix.
            for (int32_t k = j + 1; k <= l; ++k) {
                g += a[k][j] * a[i][k];
            }
            if (!GuardedDivide(g, h, &e[j], kEigenName)) {
                return false;
            }
            f += e[j] * a[i][j];
        }
        double hh = 0.0;
        if (!GuardedDivide(f, h + h, &hh, kEigenName)) {
            return false;
        }
        // Subtracts a symmetric rank-two update from the lower triangle. Going up in j matters:
        // the inner loop stops at k = j, so every e[k] it reads has already been corrected by hh.
        for (int32_t j = 0; j <= l; ++j) {
            f = a[i][j];
            g = e[j] - hh * f;
            e[j] = g;
            for (int32_t k = 0; k <= j; ++k) {
                a[j][k] -= f * e[k] + g * a[i][k];
            }
        }
        d[i] = h;
    }
    d[0] = 0.0;
    e[0] = 0.0;
    // Second pass: multiplies the stored reflections together in the growing leading block. d[i]
    // is tested as the flag first and only then replaced by the diagonal element; row and column i
    // are then set to the identity for the next step.
    for (int32_t i = 0; i <= n; ++i) {
        if (d[i] != 0.0) {
            for (int32_t j = 0; j < i; ++j) {
                double g = 0.0;
                for (int32_t k = 0; k < i; ++k) {
                    g += a[i][k] * a[k][j];
                }
                for (int32_t k = 0; k < i; ++k) {
                    a[k][j] -= g * a[k][i];
                }
            }
        }
        d[i] = a[i][i];
        a[i][i] = 1.0;
        for (int32_t j = 0; j < i; ++j) {
            a[i][j] = 0.0;
            a[j][i] = 0.0;
        }
    }
    return true;
}

// A quotient of the QL shift. One that underflows towards zero only leaves the shift a little
// short, which the following sweeps make up, so matrices whose entries lie far apart in magnitude
// still decompose; only a quotient that overflows or is not a number is refused.
bool ShiftQuotient(double a, double b, double* quotient) {
    const double value = a / b;
    if (!std::isfinite(value) && M_chkfop(a, b, FOP_DIVIDE) != FOP_SAFE) {
        E_seterr(ERR_DIVISION, kEigenName);
        return false;
    }
    *quotient = value;
    return true;
}

// QL with implicit shifts on the tridiagonal (d, e), rotating the columns of V along.
bool DiagonaliseTridiagonal(double* d, double* e, int32_t n, double** V, double* values) {
    // Moves the off-diagonal down one place so that e[i] couples i and i + 1. The freed e[n] is
    // still needed, as the sweep writes to e[m] and m can be n.
    for (int32_t i = 1; i <= n; ++i) {
        e[i - 1] = e[i];
    }
    e[n] = 0.0;
    for (int32_t l = 0; l <= n; ++l) {
        int iterations = 0;
        for (;;) {
            // Looks for the first negligible off-diagonal element from l on, which ends the block
            // to work on; m is n if there is none. Negligible means lost in rounding: with dd = 1,
            // an e[m] of 1e-17 leaves the sum at 1.
            int32_t m = l;
            for (; m < n; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) + dd == dd) {
                    break;
                }
            }
            // Element l stands alone, so d[l] is an eigenvalue. Values are stored in the order
            // they are found, without sorting, and values[l] belongs to column l of V.
            if (m == l) {
                values[l] = d[l];
                break;
            }
            if (iterations == kEigenIterationLimit) {
                E_seterr(ERR_NO_CONVERGENCE, kEigenName);
                return false;
            }
            ++iterations;
            // Builds the shift from the leading 2 by 2 block; e[l] is not zero here because m > l.
            // For diagonal 2, 2 and off-diagonal 1, g is 0, r is 1 and the shift is 1, which aims
            // at the eigenvalue 2 - 1 = 1. Giving r the sign of g keeps the divisor from
            // cancelling.
            double g = 0.0;
            if (!ShiftQuotient(d[l + 1] - d[l], 2.0 * e[l], &g)) {
                return false;
            }
            double r = M_rmaevv_pythag(g, 1.0);
            double shift = 0.0;
            if (!ShiftQuotient(e[l], g + (g >= 0.0 ? std::fabs(r) : -std::fabs(r)), &shift)) {
                return false;
            }
            g = d[m] - d[l] + shift;
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            bool deflated = false;
            // Runs from the bottom of the block up to l. f and b must use the s and c of the
            // previous rotation, so they are formed before the new ones are computed.
            for (int32_t i = m - 1; i >= l; --i) {
                const double f = s * e[i];
                const double b = c * e[i];
                r = M_rmaevv_pythag(f, g);
                e[i + 1] = r;
                // A vanishing r means the block has split here. The pending p is taken off d[i +
                // 1] and the search for m starts again; the closing updates after the loop must be
                // skipped, as they assume that the sweep reached l.
                if (r <= DBL_MIN) {
                    d[i + 1] -= p;
                    e[m] = 0.0;
                    deflated = true;
                    break;
                }
                if (!GuardedDivide(f, r, &s, kEigenName) || !GuardedDivide(g, r, &c, kEigenName)) {
                    return false;
                }
                // For the block with diagonal 2, 2 and off-diagonal 1, s and c are both 1/sqrt(2)
                // and p is 1. That gives d[i + 1] = 3 and g = 0, so after the closing updates d[l]
                // is 1 and e[l] is 0: both eigenvalues in one sweep.
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                // Applies the same rotation to columns i and i + 1 of V, which turns the columns
                // into eigenvectors of the original matrix.
                for (int32_t k = 0; k <= n; ++k) {
                    const double t = V[k][i + 1];
                    V[k][i + 1] = s * V[k][i] + c * t;
                    V[k][i] = c * V[k][i] - s * t;
                }
            }
            if (deflated) {
                continue;
            }
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        }
    }
    return true;
}

}  // namespace

extern "C" {

// Fills values[0..n] with the eigenvalues and column j of vectors with the eigenvector of
// values[j]. The work arrays come from the local stack, while vectors is checked against the
// caller's. A failure during the QL sweeps can leave values and vectors partly written.
int16_t M_rmaevv(const MatrixRec* A, double* values, MatrixRec* vectors, MemStackRec* stack) {
    LocalStack local;
    if (A->lastRow != A->lastCol) {
        E_seterr(ERR_INDEX, kEigenName);
        return 1;
    }
    if (!vk::nurbs::MatrixUsable(*A)) {
        E_seterr(ERR_INPUT, kEigenName);
        return 1;
    }
    const int32_t n = A->lastRow;
    if (M_rmachk(vectors, n, n, MAT_FULL, n, kEigenName, stack) != 0) {
        return 1;
    }
    double* d = S_getr1d(n, local.get());
    double* e = S_getr1d(n, local.get());
    double** a = S_getr2d(n, n, local.get());
    if (d == nullptr || e == nullptr || a == nullptr) {
        return 1;
    }
    // The reduction overwrites its input, so it works on a copy and leaves A as it was.
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= n; ++j) {
            a[i][j] = vk::nurbs::MatrixElement(*A, i, j);
        }
    }
    if (!Tridiagonalise(a, n, d, e)) {
        return 1;
    }
    // The sweeps rotate the columns they are given, so vectors must already hold the reduction's
    // transformation, not the identity.
    for (int32_t i = 0; i <= n; ++i) {
        std::copy(a[i], a[i] + n + 1, vectors->rows[i]);
    }
    return DiagonaliseTridiagonal(d, e, n, vectors->rows, values) ? 0 : 1;
}

// Computes sqrt(a * a + b * b) without squaring the larger value: for 3e200 and 4e200 the ratio is
// 0.75 and the result 4e200 * 1.25 = 5e200, where the plain squares would overflow.
double M_rmaevv_pythag(double a, double b) {
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    const double big = absA > absB ? absA : absB;
    const double small = absA > absB ? absB : absA;
    if (big == 0.0) {
        return 0.0;
    }
    // A ratio below the smallest normal number adds nothing to 1 under the root.
    if (M_chkfop(small, big, FOP_DIVIDE) != 0) {
        return big;
    }
    const double ratio = small / big;
    return big * std::sqrt(1.0 + ratio * ratio);
}

// Expects bx between ax and cx, in either order, and fbx = f(bx). The minimum stays bracketed in
// [a, b]; x is the best point so far, w the second best and v an earlier one. The loop ends on the
// tolerance, on a value at or below fstop, or at the iteration limit, which returns the best point
// found.
void M_minfun(double ax, double bx, double cx, double fbx, MinimiseObjective f, double tol,
              double fstop, double* xmin, double* fmin) {
    double a = std::min(ax, cx);
    double b = std::max(ax, cx);
    double x = bx;
    double w = bx;
    double v = bx;
    double fx = fbx;
    double fw = fbx;
    double fv = fbx;
    // With e at 0 the first step is a golden-section one, as x, w and v still coincide and define
    // no parabola.
    double e = 0.0;
    double d = 0.0;
    for (int iteration = 1; iteration <= kMinimiseIterationLimit; ++iteration) {
        const double xm = 0.5 * (a + b);
        const double tol1 = std::fabs(x) * tol + kMinimiseAbsoluteTolerance;
        const double tol2 = 2.0 * tol1;
        // Equivalent to both a and b lying within tol2 of x.
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
            break;
        }
        bool golden = true;
        if (std::fabs(e) > tol1) {
            // Fits a parabola through x, w and v whose minimum is at x + p / q. For (u - 1)^2 with
            // x = 0, w = 2, v = 3 this gives p = 12 and q = 12, a step of 1 straight to the
            // minimum.
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) {
                p = -p;
            }
            q = std::fabs(q);
            const double etemp = e;
            e = d;
            // The step is taken only if it is under half the step before last and lands inside (a,
            // b). The tests are multiplied through by q, so q = 0 fails the first one and the
            // division is never reached.
            if (!(std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) ||
                  p >= q * (b - x))) {
                golden = false;
                d = p / q;
                const double u = x + d;
                // Too near an end of the bracket, the step becomes tol1 towards the midpoint.
                if (u - a < tol2 || b - u < tol2) {
                    d = xm - x > 0.0 ? tol1 : -tol1;
                }
            }
        }
        if (golden) {
            // Steps into the longer part of the bracket: with a = 0, b = 10 and x = 3, e is 7 and
            // the trial point about 5.67.
            e = x >= xm ? a - x : b - x;
            d = kGoldenFraction * e;
        }
        double u = 0.0;
        // The trial point is kept at least tol1 from x, since closer values of f may differ only
        // by rounding.
        if (std::fabs(d) >= tol1) {
            u = x + d;
        } else {
            u = d > 0.0 ? x + tol1 : x - tol1;
        }
        const double fu = f(u);
        if (fu <= fstop) {
            *xmin = u;
            *fmin = fu;
            return;
        }
        // The better point becomes x, and the old x becomes the end of the bracket on the far
        // side. Otherwise the trial point itself narrows the bracket.
        if (fu <= fx) {
            if (u >= x) {
                a = x;
            } else {
                b = x;
            }
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x) {
                a = u;
            } else {
                b = u;
            }
            // The equality tests let a worse point replace duplicates of the starting point, so
            // that w and v become distinct and a parabola can be fitted.
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    *xmin = x;
    *fmin = fx;
}

// Solves a * x^2 + b * x + c = 0 and returns the roots in ascending order. With count 0 the roots
// are not written; with count 1 both outputs hold the same root.
int16_t M_quades(double a, double b, double c, double* x1, double* x2, int32_t* count) {
    constexpr const char* name = "M_QUADES";
    *count = 0;
    const bool aZero = std::fabs(a) < kQuadraticZero;
    const bool bZero = std::fabs(b) < kQuadraticZero;
    const bool cZero = std::fabs(c) < kQuadraticZero;
    // Without a and b no root is reported, even if c is zero too and every x would satisfy the
    // equation.
    if (aZero && bZero) {
        return 0;
    }
    if ((bZero && cZero) || (aZero && cZero)) {
        *x1 = 0.0;
        *x2 = 0.0;
        *count = 1;
        return 0;
    }
    if (aZero) {
        double root = 0.0;
        if (!GuardedDivide(-c, b, &root, name)) {
            return 1;
        }
        *x1 = root;
        *x2 = root;
        *count = 1;
        return 0;
    }
    if (bZero) {
        double t = 0.0;
        if (!GuardedDivide(-c, a, &t, name)) {
            return 1;
        }
        if (t < 0.0) {
            return 0;
        }
        *x1 = -std::sqrt(t);
        *x2 = std::sqrt(t);
        *count = 2;
        return 0;
    }
    double first = 0.0;
    double second = 0.0;
    // With c zero, x factors out: first stays 0 and second is -b / a.
    if (cZero) {
        if (!GuardedDivide(-b, a, &second, name)) {
            return 1;
        }
    } else {
        const double disc = b * b - 4.0 * a * c;
        // Also a discriminant of exactly -1e-8 has no real root; it must not reach the root.
        if (disc <= -kDiscriminantZero) {
            return 0;
        }
        if (std::fabs(disc) < kDiscriminantZero) {
            double root = 0.0;
            if (!GuardedDivide(-b, 2.0 * a, &root, name)) {
                return 1;
            }
            *x1 = root;
            *x2 = root;
            *count = 1;
            return 0;
        }
        // Adding the root with the sign of b avoids cancellation and keeps q away from zero. For
        // x^2 - 5x + 6, disc is 1 and q is 3, so first is 3 and second is 6 / 3 = 2; the swap
        // below puts them in order.
        const double q = -0.5 * (b + (b > 0.0 ? 1.0 : -1.0) * std::sqrt(disc));
        if (!GuardedDivide(q, a, &first, name) || !GuardedDivide(c, q, &second, name)) {
            return 1;
        }
    }
    if (first > second) {
        M_reswap(&first, &second);
    }
    *x1 = first;
    *x2 = second;
    *count = 2;
    return 0;
}

// Fills rows 0 to n of Pascal's triangle. The caller supplies the storage, with room for i + 1
// entries in row i; entries beyond the diagonal are not written.
int16_t M_pastri(int32_t** rows, int32_t n) {
    if (n < 0) {
        E_seterr(ERR_INPUT, "M_PASTRI");
        return 1;
    }
    if (n > vk::nurbs::kMaxBinomialRow) {
        E_seterr(ERR_DEGREE, "M_PASTRI");
        return 1;
    }
    rows[0][0] = 1;
    if (n >= 1) {
        rows[1][0] = 1;
        rows[1][1] = 1;
    }
    for (int32_t i = 2; i <= n; ++i) {
        rows[i][0] = 1;
        rows[i][i] = 1;
        // Only half of each row is summed and the rest mirrored. In row 4, k = 1 gives 1 + 3 = 4,
        // also stored at index 3, and k = 2 gives 3 + 3 = 6, which mirrors onto itself.
        for (int32_t k = 1; k <= i / 2; ++k) {
            rows[i][k] = rows[i - 1][k - 1] + rows[i - 1][k];
            rows[i][i - k] = rows[i][k];
        }
    }
    return 0;
}

}  // extern "C"
