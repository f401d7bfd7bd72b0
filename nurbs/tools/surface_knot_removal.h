/* Removal of surface knots: the removal bound of one u or v knot over a range of net lines
 * (N_toosrb), removal of one knot value up to a number of times within a tolerance (N_toosrm) or
 * without a test (N_toosrp), and the clean-up that gives a surface arc-length knot vectors and
 * then removes every knot it can (N_tooscl).
 *
 * A knot of one direction leaves the whole surface: the elimination of the curve removal runs on
 * every column of the net for a u knot (dir 1, degree p) and on every row for a v knot (dir 2,
 * degree q), with one set of sweep factors. A knot is named by r, the index of its last copy in
 * that direction's knot vector, and s, its multiplicity. A rational surface's tolerance is
 * scaled by wmin / (1 + dmax) from N_surmwp (distances from the origin), so moving it away from
 * the origin makes removal stricter. */
#ifndef VK_NURBS_TOOLS_SURFACE_KNOT_REMOVAL_H
#define VK_NURBS_TOOLS_SURFACE_KNOT_REMOVAL_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* *bound := the larger of its entry value (DBL_MAX reads as -1) and the largest removal bound of
 * the knot (r, s) over the lines j0..j1 (columns for dir 1, rows for dir 2): the 4-D distance
 * between the two candidates of a line's new middle point, or of its old middle point from the
 * point the shorter line gives there. j0 > j1 measures nothing. The surface is only read. Fails
 * with ERR_OPTION "N_TOOSRB" for another dir (after DBL_MAX became -1), ERR_INPUT "N_TOOSRB" for
 * an unreadable record, an (r, s) that is not an interior knot's or lines outside the net, and
 * ERR_MEMORY from the allocator (*bound untouched). */
VK_API int16_t N_toosrb(const SurfaceRec* surface, int32_t r, int32_t s, int32_t j0, int32_t j1,
                        int16_t dir, double* bound);

/* Removes up to num copies of the knot value u of direction dir while the surface moves by at
 * most tol: each pass is tested on every line and made on all of them or on none, and the passes
 * share the tolerance. out may be the surface itself (its sizes then shrink in place); otherwise
 * it is allocated on stack when empty or must hold the input's sizes (ERR_STORAGE "N_TOOSRM")
 * and receives the result while the input stays. *removed := the passes made (0 for a u that is
 * not a knot or num <= 0, out then equal to the input). A removal refused by the tolerance or by
 * the weights ([0.001, 100]) ends the passes without an error; status 0, the passes before it
 * standing. Status 1, *removed untouched, for another dir (ERR_OPTION "N_TOOSRM"), u not strictly
 * inside the knot range (ERR_PARAM "N_TOOSRM"), an unreadable record or a knot that is not
 * interior (ERR_INPUT "N_TOOSRM"), a failed span search or allocation. */
VK_API int16_t N_toosrm(SurfaceRec* surface, double u, int32_t num, double tol, int16_t dir,
                        int32_t* removed, SurfaceRec* out, MemStackRec* stack);

/* Removes num copies of the knot value x of direction dir, whatever the surface's deviation:
 * where the two sweeps cross the point computed from the far end is kept, where they meet the old
 * middle point is dropped. num <= 0 removes nothing. out as for N_toosrm (ERR_STORAGE
 * "N_TOOSRP"). Fails with ERR_OPTION "N_TOOSRP" for another dir, ERR_PARAM "N_TOOSRP" for x not
 * strictly inside, ERR_KNOTS "N_TOOSRP" for num above x's multiplicity (nothing changed),
 * ERR_INPUT "N_TOOSRP" for an unreadable record or a knot that is not interior, or a failed span
 * search or allocation. */
VK_API int16_t N_toosrp(SurfaceRec* surface, double x, int32_t num, int16_t dir, SurfaceRec* out,
                        MemStackRec* stack);

/* out := the surface with arc-length knot vectors (N_gprsap at tolerance 0.001), then with every
 * removable knot of direction dir (1 u, 2 v, 3 both) removed within tol (N_toosra, in place on
 * out). Fails with ERR_OPTION "N_TOOSCL" for another dir before any other work, and with the
 * failures of N_gprsap and N_toosra. */
VK_API int16_t N_tooscl(SurfaceRec* surface, double tol, int16_t dir, SurfaceRec* out,
                        MemStackRec* stack);

VK_EXTERN_C_END

#endif
