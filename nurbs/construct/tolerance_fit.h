/* Fitting within a tolerance: non-rational curves of a requested degree p with as few knots as
 * the tolerance allows through open point sequences and closed loops (N_fitcae), or through open
 * sequences with fixed end points and end tangents (N_fitcet).
 *
 * Both raise the degree step by step. They interpolate the points Q[0..n] at the start degree p0
 * on chord-length parameters and remove every knot the tolerance E allows (every inner point
 * keeps a bound of its error, see nurbs/construct/data_reduction.h); then, degree by degree, they
 * widen the knot vector for the next degree, fit by least squares on it, move each inner point's
 * parameter to its closest point on the new curve (point inversion) and remove knots again from
 * the measured distances. A step that needs more control points than points, whose least squares
 * or point inversion fails, or that leaves a point farther than E from the curve, gives up the
 * degree it reached: the whole process starts again one degree higher, so that at worst the
 * degree-p interpolant is reduced.
 *
 * The output curve is allocated on stack when it is empty, with room for the largest curve the
 * process can reach (last point index n + 2, last knot index n + p + 3); otherwise it must hold
 * that much (ERR_STORAGE under the routine's name). Statuses: 0 on success, 1 with the error
 * recorded; the output then holds the last curve written to it. Common failures: ERR_INPUT under
 * the routine's name for p0 below 1, p below p0 or n below p; ERR_DIVISION under the routine's
 * name for points that all coincide but the last; failures of the interpolation, of the knot
 * removal and of the final compaction are passed on, as are the allocators' ERR_MEMORY. */
#ifndef VK_NURBS_CONSTRUCT_TOLERANCE_FIT_H
#define VK_NURBS_CONSTRUCT_TOLERANCE_FIT_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Knot modes: how a knot vector is widened for the next degree. One more copy of the end knots
 * (one more control point), or of every distinct knot (as many more control points as the curve
 * has non-empty spans); any value but the first means the second. */
#define FIT_WIDEN_END_KNOTS 1
#define FIT_WIDEN_ALL_KNOTS 2

/* End modes of N_fitcet: which end points the result meets exactly. */
#define FIT_FIX_FIRST 1
#define FIT_FIX_LAST 2
#define FIT_FIX_BOTH 3

VK_EXTERN_C_BEGIN

/* The curve within E of Q[0..n]. With closed = 1 and Q[0], Q[n] within 1e-7 of each other the
 * points are a loop: its seam tangent is estimated first (a fit of the loop turned to start half
 * way round), the result starts and ends at the seam points and meets that tangent at both ends
 * (p0 = 1 is then ERR_INPUT); otherwise the points are fitted as an open sequence whose end
 * points the result meets. Errors under "N_FITCAE". When the output was empty on entry it is
 * compacted to its final sizes on stack; otherwise it keeps its larger storage. */
VK_API int16_t N_fitcae(const PointRec* Q, int32_t n, int16_t closed, int16_t p0, int16_t p,
                        double E, int16_t knotMode, CurveRec* out, MemStackRec* stack);
/* The curve within E of Q[0..n] that meets Q[0] exactly for endMode FIT_FIX_FIRST or
 * FIT_FIX_BOTH and Q[n] for FIT_FIX_LAST or FIT_FIX_BOTH, and whose first derivatives at the
 * parameters 0 and 1 are T0 and T1 where they are given (null: free). With tangentFlag 0 each
 * tangent given is first normalised (ERR_DEGENERATE under "G_VECNIP" for a zero tangent) and
 * multiplied by the length of the data polyline; other flags take them as they are. Start
 * degree 1 with a tangent fails in the interpolation (degree 2 at least). Errors under
 * "N_FITCET". The output is always compacted to its final sizes on stack. */
VK_API int16_t N_fitcet(const PointRec* Q, int32_t n, int16_t endMode, const PointRec* T0,
                        const PointRec* T1, int16_t tangentFlag, int16_t p0, int16_t p, double E,
                        int16_t knotMode, CurveRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
