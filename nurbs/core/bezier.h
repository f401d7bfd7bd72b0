/* Bezier-level operations on single segments: the product matrix of two Bernstein bases (which is
 * also the degree-elevation matrix), products of Bezier functions with functions and with curves,
 * degree elevation of a control polygon and of one strip of a control net, the de Casteljau split,
 * and the length of a segment by recursive subdivision.
 *
 * A Bezier segment of degree p is an array of p + 1 control points (rational points homogeneous),
 * a Bezier function of degree p an array of p + 1 Bernstein coefficients.
 *
 * The product matrix of degrees p and q is a MAT_FULL record of p + q + 1 rows and p + 1 columns
 * with M(i, j) = C(p, j) C(q, i - j) / C(p + q, i) for max(0, i - q) <= j <= min(p, i); other
 * entries are neither written nor read. A caller builds it once on its own stack record and passes
 * it to every product or elevation of the same degrees. Given a record that is not made (M_isrman),
 * those routines build the matrix on a stack record of their own for the call and empty the record
 * again (M_inirma) before they return, so that it never refers to released storage. A made record
 * must have exactly the shape of the degrees (ERR_INPUT otherwise).
 *
 * Results are written at indices start .. end of the output, which must lie within 0 .. p + q
 * (ERR_INPUT). Degrees below 0 are ERR_INPUT; products and elevations stop at degree 28
 * (ERR_DEGREE), which keeps the binomials exact. */
#ifndef VK_NURBS_CORE_BEZIER_H
#define VK_NURBS_CORE_BEZIER_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Directions of B_sdegel: along the first index of the net (u) or along the second (v). */
#define STRIP_IN_U 1
#define STRIP_IN_V 2

VK_EXTERN_C_BEGIN

/* M := the product matrix of degrees p and q, allocated on stack when M is not made, else checked
 * (ERR_STORAGE "B_CPRMAT" when too small) and redefined. Fails also with ERR_INPUT "B_CPRMAT" for a
 * degree below 0, ERR_DEGREE "B_CPRMAT" for p + q above 28, an allocator's error. */
VK_API int16_t B_cprmat(int16_t p, int16_t q, MatrixRec* M, MemStackRec* stack);
/* M := the matrix that elevates degree p by t: B_cprmat(p, t) with its errors under "B_CDEMAT". */
VK_API int16_t B_cdemat(int16_t p, int16_t t, MatrixRec* M, MemStackRec* stack);
/* h[start..end] := Bernstein coefficients start .. end of f * g (degree p + q) for the functions
 * f[0..p] and g[0..q]. Errors under "B_CFNPRT"; M's building failures passed on. */
VK_API int16_t B_cfnprt(const double* f, int16_t p, const double* g, int16_t q, MatrixRec* M,
                        int32_t start, int32_t end, double* h);
/* out[start..end] := control points start .. end of the product of the function f[0..p] and the
 * curve P[0..q] (degree p + q): x, y, z are multiplied by f, the weights of a rational curve only
 * raised in degree, so the result is the rational curve f * C. Markers are kept. Errors under
 * "B_CFNCUR". */
VK_API int16_t B_cfncur(const double* f, int16_t p, const WeightedPointRec* P, int16_t q,
                        MatrixRec* M, int32_t start, int32_t end, WeightedPointRec* out);
/* out[start..end] := control points start .. end of P[0..p] elevated to degree p + t (M of degrees
 * p and t). out must not overlap P. Errors under "B_CDEGEL". */
VK_API int16_t B_cdegel(const WeightedPointRec* P, int16_t p, int16_t t, MatrixRec* M,
                        int32_t start, int32_t end, WeightedPointRec* out);
/* Elevates one strip of the net by t: STRIP_IN_U sets out[i][index] from net[0..p][index],
 * STRIP_IN_V sets out[index][i] from net[index][0..p], for i = start .. end. Errors under
 * "B_SDEGEL": ERR_OPTION for another direction, ERR_INPUT also for an index below 0. */
VK_API int16_t B_sdegel(WeightedPointRec** net, int16_t p, int16_t t, MatrixRec* M,
                        int16_t direction, int32_t start, int32_t end, int32_t index,
                        WeightedPointRec** out);
/* Splits the segment P[0..n] at x in [0, 1] into left[0..n] (parameters 0 .. x) and right[0..n]
 * (x .. 1); at x = 0 left is n + 1 copies of P[0], at x = 1 right n + 1 copies of P[n]. Fails with
 * ERR_PARAM "B_CSPLIT" for x outside [0, 1] (NaN included), ERR_INPUT "B_CSPLIT" for n below 0, an
 * allocator's error; left and right are then not written. */
VK_API int16_t B_csplit(const WeightedPointRec* P, int16_t n, double x, WeightedPointRec* left,
                        WeightedPointRec* right);
/* Length of the segment P[0..n] by halving until, piece by piece, the control polygon and the
 * chord differ by at most the piece's share of *tol. Adds chord plus polygon length of every
 * accepted piece to *sum (half of it estimates the length) and leaves in *tol the sum of their
 * differences (half of it bounds the error). Fails with status 1 and no error code when a piece
 * would need more than ten halvings; ERR_INPUT "B_RECLEN" for n below 0; an allocator's error. */
VK_API int16_t B_reclen(const WeightedPointRec* P, int16_t n, double* tol, double* sum);

VK_EXTERN_C_END

#endif
