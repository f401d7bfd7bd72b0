/* Data reduction by knot removal: the interior knots of a curve that fits data points are removed
 * one at a time, cheapest first, as long as every inner data point stays within a tolerance of
 * the curve (N_fitcra), optionally keeping the knots next to the curve's ends (N_fitcrd).
 *
 * The data are parameters t[0..r] and error bounds e[0..r]: e holds what earlier work has cost
 * each data point (zero at the start of a fit) and grows by the bound of every accepted removal;
 * only the inner points 1..r-1 are tested. The curve record changes in place: removed entries
 * leave its arrays at their old size and only its last indices shrink, so that a caller compacts
 * it when it wants to (U_curcmp). A knot refused once stays for the rest of the run; the run ends
 * when no knot is left to try or a single Bezier segment remains. Statuses: 0 on success, 1 with
 * the error recorded; the curve may then already have lost knots and e holds the errors of the
 * removals made so far. ERR_INPUT under the routine's name for a record without points or knots
 * or whose sizes disagree (m != n + p + 1) and for an interior run of more than p equal knots;
 * ERR_MEMORY from the allocators. */
#ifndef VK_NURBS_CONSTRUCT_DATA_REDUCTION_H
#define VK_NURBS_CONSTRUCT_DATA_REDUCTION_H

#include <stdint.h>

#include "nurbs/core/records.h"
#include "nurbs/tools/knot_removal_all.h"

VK_EXTERN_C_BEGIN

/* Removes every interior knot of curve it can while e[l] plus the removal's error at t[l] stays
 * within E for every inner data index l. Errors under "N_FITCRA". */
VK_API int16_t N_fitcra(CurveRec* curve, const double* t, double* e, int32_t r, double E);
/* As N_fitcra, reporting under "N_FITCRD", but with endMode KEEP_START_KNOTS or
 * KEEP_BOTH_ENDS_KNOTS a knot whose last copy has index k <= p + c stays, and with KEEP_END_KNOTS
 * or KEEP_BOTH_ENDS_KNOTS one with k >= n - c + 1 (n the current last point index); any other
 * endMode keeps nothing. */
VK_API int16_t N_fitcrd(CurveRec* curve, const double* t, double* e, int32_t r, double E,
                        int16_t endMode, int32_t c);

VK_EXTERN_C_END

#endif
