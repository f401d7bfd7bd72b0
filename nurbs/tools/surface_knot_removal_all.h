/* Removal of all removable surface knots (N_toosra): as many interior knots of the u direction,
 * the v direction or both as a bound on the deviation from the input allows on every parameter
 * cell (u span x v span).
 *
 * Greedy: the knot whose removal moves the net least goes first (in both directions, u only when
 * its bound is strictly smaller), the deviation bound of every cell accumulates, and removal
 * bounds are recomputed only near the knot just removed; a knot refused by the tolerance or by
 * the weights ([0.001, 100]) is dropped for the rest of the run without an error. */
#ifndef VK_NURBS_TOOLS_SURFACE_KNOT_REMOVAL_ALL_H
#define VK_NURBS_TOOLS_SURFACE_KNOT_REMOVAL_ALL_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Removes every knot it can of direction dir (1 u, 2 v, 3 both) within tol (model units; a
 * rational surface's tolerance is scaled by wmin / (1 + dmax) from N_surmwp). out may be the
 * surface itself. After at least one removal out holds exactly sized storage on stack (in place
 * the surface's old arrays are released there when they belong to it); without one out is an
 * unchanged copy. A separate out is allocated on stack when empty or must hold the input's sizes
 * (ERR_STORAGE "N_TOOSRA"). Status 1 for another dir (ERR_OPTION "N_TOOSRA", nothing changed),
 * an unreadable record or an interior run of more equal knots than the degree (ERR_INPUT
 * "N_TOOSRA"), or a failed allocation (ERR_MEMORY); a surface worked on in place is then left
 * exactly as it was, a separate out holds the removals made so far. With removals the result is
 * otherwise 0; without, it is 1 only when the last basis-function search failed (its error
 * recorded, the surface unchanged). */
VK_API int16_t N_toosra(SurfaceRec* surface, double tol, int16_t dir, SurfaceRec* out,
                        MemStackRec* stack);

VK_EXTERN_C_END

#endif
