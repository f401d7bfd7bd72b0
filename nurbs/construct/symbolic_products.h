/* Exact products of B-splines: the break points two knot vectors lack of each other (N_symkvm),
 * the product of two scalar functions (N_sympff) and of a scalar function and a curve
 * (N_sympfc).
 *
 * The product of a degree-p and a degree-q B-spline has degree P = p + q. At a break of
 * multiplicity mf in f and mg in g (0 where an operand has no break) it has multiplicity
 * max(p + mg, q + mf), p + mg when f has none and q + mf when g has none: the product is as smooth
 * as its rougher factor there. Operands are read as clamped knot vectors; a function's or curve's
 * record must hold m = n + p + 1.
 *
 * Operands on different ranges are first mapped onto a common range: the one with the smaller
 * range (f when equal) is rescaled in place, on the caller's record, and stays so even when the
 * call fails afterwards. Outputs go through check-or-allocate on the caller's stack record under
 * the routine's name (an empty record is allocated, a set-up one needs room for the product in
 * Bezier form, else ERR_STORAGE) and are compacted to their exact sizes. An output that is an
 * operand is refused so (it is too small), unless the other operand is a constant. On failure the
 * output may be sized and partly written. Temporaries live on a stack
 * record of the call. */
#ifndef VK_NURBS_CONSTRUCT_SYMBOLIC_PRODUCTS_H
#define VK_NURBS_CONSTRUCT_SYMBOLIC_PRODUCTS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Uf (degree p) and Ug (degree q): when their first or last knots differ by more than 1e-12, the
 * one with the smaller range (Uf when equal) is rescaled in place onto the other's. Then Lf :=
 * the distinct interior knots of Ug that Uf lacks, and Lg := those of Uf that Ug lacks, each
 * value once; knots within 1e-12 count as one. A list's last index on entry is its room (last + 1
 * knots, as S_getknt leaves it); on exit it is the number listed minus 1 (-1 for none). Records
 * ERR_INPUT under "N_SYMKVM" and leaves the lists as they were for a missing record or array, a
 * degree below 0, a vector of fewer than 2p + 2 (2q + 2) knots, or a list without room for what
 * it would receive (the rescaling has then been done). */
VK_API void N_symkvm(KnotVectorRec* Uf, KnotVectorRec* Ug, int16_t p, int16_t q, KnotVectorRec* Lf,
                     KnotVectorRec* Lg);

/* out := f * g as a scalar function of degree p + q. A degree-0 operand must go with a single
 * Bezier piece (ERR_INPUT otherwise): the result is the other operand's coefficients times the
 * constant, on its knots. Errors under "N_SYMPFF": ERR_DEGREE for p + q above 28, tested first;
 * ERR_INPUT for a record that cannot be read or whose sizes disagree, and for operands whose ranges
 * still differ after the rescaling (one of zero length); ERR_KNOTS for a knot vector that is not
 * clamped with exactly p + 1 end knots and non-decreasing, for break points that do not pair up
 * after the reconciliation, and
 * for an interior run of more knots than the operand's degree; ERR_STORAGE and ERR_MEMORY from
 * the output check and the allocators; the failures of knot refinement under its own name. */
VK_API int16_t N_sympff(CurveFuncRec* f, CurveFuncRec* g, CurveFuncRec* out, MemStackRec* stack);

/* out := f * C as a curve of degree p + q: x, y and z of the stored control points are multiplied
 * by f and the weights raised in degree alongside, so a rational curve gives the rational curve
 * whose Euclidean points are f times C's, a non-rational one a non-rational curve. Markers follow
 * the weighted-point rules (planar only when C is). Errors as N_sympff, under "N_SYMPFC". */
VK_API int16_t N_sympfc(CurveFuncRec* f, CurveRec* C, CurveRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
