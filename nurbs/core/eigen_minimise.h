/* Numeric building blocks: eigenvalues and eigenvectors of a real symmetric matrix (Householder
 * reduction and QL with implicit shifts), one-dimensional minimisation on a bracket (Brent), the
 * real roots of a quadratic and rows of the triangle of binomial coefficients. */
#ifndef VK_NURBS_CORE_EIGEN_MINIMISE_H
#define VK_NURBS_CORE_EIGEN_MINIMISE_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Objective of M_minfun. */
typedef double (*MinimiseObjective)(double x);

/* Eigen-decomposition of the symmetric matrix A (lastRow + 1 square; A is not changed):
 * values[k] is an eigenvalue and column k of vectors (full, allocated on stack when empty) its
 * unit eigenvector, in the order the iteration leaves them (unsorted). Returns 0; 1 with ERR_INDEX
 * "M_RMAEVV" when A is not square, ERR_INPUT "M_RMAEVV" when it has no storage, ERR_NO_CONVERGENCE
 * after 30 iterations for one value, ERR_DIVISION for a refused division, or the error of the
 * output check or an allocator. */
VK_API int16_t M_rmaevv(const MatrixRec* A, double* values, MatrixRec* vectors, MemStackRec* stack);
/* Brent's minimisation of f on the bracket (ax, bx, cx), bx between the ends and fbx = f(bx)
 * below f at both ends. Stops when the bracket is within tol relative to x (plus 1e-14), after 100
 * iterations, or at once when a value at most fstop is met; writes the abscissa and value of the
 * best point. Reports nothing. */
VK_API void M_minfun(double ax, double bx, double cx, double fbx, MinimiseObjective f, double tol,
                     double fstop, double* xmin, double* fmin);
/* Real roots of a x^2 + b x + c (coefficients below 1e-12 in magnitude count as 0): count 0, 1
 * (x1 = x2) or 2 (x1 <= x2). Returns 0, also for no roots; 1 with ERR_DIVISION "M_QUADES" when a
 * quotient is refused. */
VK_API int16_t M_quades(double a, double b, double c, double* x1, double* x2, int32_t* count);
/* Fills rows 0 .. n of the triangle of binomial coefficients, rows[i][k] = C(i, k); the caller
 * supplies n + 1 rows of at least n + 1 values. Returns 0; 1 with ERR_DEGREE "M_PASTRI" for n
 * above 33 (C(34, 17) does not fit in 32 bits) and ERR_INPUT for n below 0, writing nothing. */
VK_API int16_t M_pastri(int32_t** rows, int32_t n);

VK_EXTERN_C_END

#ifdef __cplusplus
namespace vk::nurbs {
// Largest row of binomial coefficients whose values all fit in int32.
constexpr int32_t kMaxBinomialRow = 33;
}  // namespace vk::nurbs
#endif

#endif
