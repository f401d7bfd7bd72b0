/* Exact sums, differences and derivatives of B-splines: the sum or difference of two curves
 * (N_symscc), the k-th derivative of a non-rational curve (N_symcnd) and of a scalar function
 * (N_symfdr), and the first derivative of any curve, rational ones by the quotient rule
 * (N_symcrd).
 *
 * Outputs go through check-or-allocate on the caller's stack record under the routine's name (an
 * empty record is allocated, a set-up one needs room, else ERR_STORAGE); temporaries live on a
 * stack record of the call. On failure an output may be sized and partly written. */
#ifndef VK_NURBS_CONSTRUCT_SYMBOLIC_SUMS_H
#define VK_NURBS_CONSTRUCT_SYMBOLIC_SUMS_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Modes of N_symscc. */
#define SYMBOLIC_SUM 1
#define SYMBOLIC_DIFFERENCE 2

VK_EXTERN_C_BEGIN

/* out := c1 + c2 (SYMBOLIC_SUM) or c1 - c2 (SYMBOLIC_DIFFERENCE); the caller's curves are not
 * changed. Two non-rational curves give a non-rational curve of the higher degree on the union of
 * their knots (the lower degree raised first). Otherwise the result is the rational curve with
 * numerator w2 A1 +- w1 A2 and weights w1 w2 (Ai the homogeneous points, wi the weights, 1 for a
 * non-rational curve), of degree p1 + p2. Curves on different ranges are first mapped, on
 * copies, onto the larger range. Errors under "N_SYMSCC": ERR_KNOTS for two non-rational curves
 * whose knot vectors are not clamped with exactly p + 1 end knots, non-decreasing, with no
 * interior run longer than the degree (rational operands are checked by the products); ERR_OPTION
 * for another mode (found after the products of rational operands, or with two non-rational curves
 * after the output was sized); ERR_INPUT for a record that cannot be read or whose sizes disagree,
 * for ranges that cannot be matched (one of zero length) and for operands that still differ in
 * their sizes after they were brought onto common knots; the failures of degree elevation,
 * refinement and the products under their own names (ERR_DEGREE for p1 + p2 above 28 with a
 * rational operand). */
VK_API int16_t N_symscc(CurveRec* c1, CurveRec* c2, int16_t mode, CurveRec* out,
                        MemStackRec* stack);

/* out := the k-th derivative of a non-rational curve of degree p (0 <= k <= p): degree p - k, n - k
 * + 1 control points, the interior knots kept and p - k + 1 end knots. k = 0 copies. Errors under
 * "N_SYMCND": ERR_INPUT for k outside 0..p, a rational curve or a record that cannot be read (out
 * untouched); ERR_ZERO_SPAN when a difference step meets knots U[i + p + 1] = U[i + j] (an
 * interior run of more than p - k knots) and ERR_DIVISION when the floating-operation guard
 * refuses a step's factor, both after the output was sized. out may be the curve. */
VK_API int16_t N_symcnd(CurveRec* curve, int32_t k, CurveRec* out, MemStackRec* stack);

/* out := the k-th derivative of a scalar function, as N_symcnd under "N_SYMFDR". */
VK_API int16_t N_symfdr(CurveFuncRec* function, int32_t k, CurveFuncRec* out, MemStackRec* stack);

/* out := the first derivative of the curve: N_symcnd(curve, 1) for a non-rational curve. A
 * rational curve A / w of degree p gives (A' w - A w') / w^2 as a rational curve of degree 2p with
 * the weights w^2. The failures of the routines it calls come under their names: ERR_DEGREE
 * "N_SYMPFF" for a rational degree above 14, ERR_KNOTS "N_KNTIML" for a rational curve with an
 * interior knot of multiplicity p (the derivative jumps there; every interior knot of a rational
 * curve of degree 1 is such a knot). ERR_INPUT under "N_SYMCRD" for a record that cannot be
 * read. */
VK_API int16_t N_symcrd(CurveRec* curve, CurveRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
