/* Dense linear algebra on matrix records: LU factorisation without pivoting (full and band) with
 * its solvers for doubles and for point arrays and its inverse; LU with implicit partial
 * pivoting (full) with its solver and inverse; least squares by the normal equations.
 *
 * Factors are kept in place: the unit lower factor strictly below the diagonal, the upper factor
 * on and above it (at the band positions for MAT_BAND). A pivot, or a row maximum when pivoting,
 * of magnitude below 1e-9 is singular (ERR_DIVISION). Sizes of vectors are lastRow + 1. Every
 * routine returns 0 on success and 1 on failure with the error recorded under its own name:
 * ERR_INDEX for a matrix that is not square, ERR_INPUT for a storage type it does not take or a
 * record without storage, ERR_DIVISION for a singular pivot or a refused division, or the error of
 * an allocator or of the output check it runs. */
#ifndef VK_NURBS_CORE_LINEAR_SOLVERS_H
#define VK_NURBS_CORE_LINEAR_SOLVERS_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Kinds of right-hand side of M_forbac. */
#define FORBAC_POINTS 1         /* an array of PointRec */
#define FORBAC_CONTROL_POINTS 2 /* an array of WeightedPointRec */

VK_EXTERN_C_BEGIN

/* Factors the square full or band matrix A in place (Doolittle, no pivoting). A pivot is tested
 * only where it divides; the factors of a failed call are partial. */
VK_API int16_t M_ludcmp(MatrixRec* A);
/* Solves LU x = rhs for an array of points (kind FORBAC_POINTS: PointRec, results non-rational)
 * or of control points (FORBAC_CONTROL_POINTS, markers kept) into out, with scratch on stack.
 * A kind of neither is ERR_OPTION, reported before anything is allocated. */
VK_API int16_t M_forbac(const MatrixRec* LU, const void* rhs, int16_t kind, WeightedPointRec* out,
                        MemStackRec* stack);
/* Solves LU x = b for one vector of doubles; x may be b. */
VK_API int16_t M_rafoba(const MatrixRec* LU, const double* b, double* x);
/* inverse = A^-1 (full, on stack when empty). factored 0 factors A in place first (A is
 * overwritten); any other value means A holds its factors already. inverse must not be A. */
VK_API int16_t M_rmainv(MatrixRec* A, int16_t factored, MatrixRec* inverse, MemStackRec* stack);
/* Factors the square full matrix A in place (Crout, implicit partial pivoting); pivots[i] is the
 * row exchanged with row i at step i. */
VK_API int16_t M_ludpiv(MatrixRec* A, int32_t* pivots);
/* Solves with the factors and pivots of M_ludpiv; b holds the right-hand side and receives the
 * solution. Pivots outside 0 .. lastRow are ERR_INPUT, found before b is changed. */
VK_API int16_t M_rafbpv(const MatrixRec* LU, const int32_t* pivots, double* b);
/* inverse = A^-1 by pivoted LU (A is overwritten by its factors); inverse must not be A. */
VK_API int16_t M_rmaivp(MatrixRec* A, MatrixRec* inverse, MemStackRec* stack);
/* x (lastCol + 1 values) minimises |A x - b| for A with more rows than columns (else ERR_INDEX),
 * through the normal equations; A is left unchanged. */
VK_API int16_t M_lsslsy(const MatrixRec* A, const double* b, double* x);

VK_EXTERN_C_END

#endif
