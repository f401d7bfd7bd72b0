/* Removal of single curve knots: the removal bound of one knot (N_toocrb, and N_toocrb0 in the
 * caller's scratch), removal of one knot value up to a number of times within a tolerance
 * (N_toocrm), and the extreme weights and control-point spreads of a curve (N_curmwp), from which
 * the tolerance of a rational curve is scaled.
 *
 * A knot is named by r, the index of its last copy (U[r] < U[r+1]), and s, its multiplicity; an
 * interior knot has p + 1 <= r - s + 1 and r <= n, 1 <= s <= p. Distances are 4-D distances of
 * weighted points (G_discpo). A removal whose new weights would leave [0.001, 100] is refused
 * without an error. */
#ifndef VK_NURBS_TOOLS_KNOT_REMOVAL_H
#define VK_NURBS_TOOLS_KNOT_REMOVAL_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* *bound := how far the control points would move if one copy of the knot (r, s) went: the 4-D
 * distance between the two candidates for the new middle point, or of the old middle point from
 * the point the shorter curve gives there. The curve is only read. Status 1 with *bound
 * unchanged when the scratch cannot be allocated (ERR_MEMORY from the allocator), or for a record
 * without points or knots, sizes that do not agree (m != n + p + 1) or an (r, s) that is not an
 * interior knot's (ERR_INPUT under "N_TOOCRB"). */
VK_API int16_t N_toocrb(const CurveRec* curve, int32_t r, int32_t s, double* bound);
/* As N_toocrb, in the caller's scratch of at least 2p + 1 points; allocates nothing. A null
 * scratch returns 1 and records nothing; other refusals are ERR_INPUT under "N_TOOCRB0". */
VK_API int16_t N_toocrb0(const CurveRec* curve, int32_t r, int32_t s, double* bound,
                         WeightedPointRec* scratch);

/* Removes up to num copies of the knot value u while the curve moves by at most tol (model
 * units; a rational curve's tolerance is scaled by wmin / (1 + dmax) from N_curmwp). out may be
 * curve itself: its arrays then change and its sizes shrink, nothing is reallocated; otherwise
 * out is allocated on stack when empty, or must hold the input's sizes (ERR_STORAGE under
 * "N_TOOCRM"), and receives the result while the input stays as it is. *removed := the removals
 * made (0 for a u that is not a knot or num <= 0, out then equal to the input). A removal refused
 * by the tolerance or by the weights ends the passes without an error; the passes before it
 * stand. Status 1, *removed and out untouched, for u not strictly inside the knot range
 * (ERR_PARAM under "N_TOOCRM"), a record without points or knots, sizes that do not agree or a
 * knot that is not interior (ERR_INPUT under "N_TOOCRM"), a failed span search, or a failed
 * allocation (ERR_MEMORY). */
VK_API int16_t N_toocrm(CurveRec* curve, double u, int32_t num, double tol, int32_t* removed,
                        CurveRec* out, MemStackRec* stack);

/* *wmin, *wmax := the smallest and largest weight of a rational curve (NONRATIONAL_MARK for both
 * otherwise); *dmin, *dmax := the smallest and largest distance of a Euclidean control point from
 * the centroid of all of them. Cannot fail; a record without points leaves the outputs alone. */
VK_API void N_curmwp(const CurveRec* curve, double* wmin, double* wmax, double* dmin, double* dmax);

VK_EXTERN_C_END

#endif
