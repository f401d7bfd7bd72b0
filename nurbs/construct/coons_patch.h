/* Bicubically blended Coons patch: one four-sided NURBS surface from its four boundary curves and
 * the four cross-boundary derivative curves along them (N_ascbbc). */
#ifndef VK_NURBS_CONSTRUCT_COONS_PATCH_H
#define VK_NURBS_CONSTRUCT_COONS_PATCH_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Flags of N_ascbbc. */
#define COONS_CHECK_CORNERS 1

VK_EXTERN_C_BEGIN

/* out := S1 + S2 - S3 over [u0, u1] x [v0, v1], with S1 the surface cubic across u that takes
 * c0 = S(u0, .), t0 = S_u(u0, .), c1 = S(u1, .) and t1 = S_u(u1, .) (curves along v), S2 the
 * surface cubic across v that takes d0 = S(., v0), s0 = S_v(., v0), d1 = S(., v1) and
 * s1 = S_v(., v1) (curves along u), and S3 the bicubic Hermite patch of their corner data, whose
 * twists are the averages of the two estimates the cross-derivative curves give at each corner.
 * The patch meets the four boundaries, and where the data agree at the corners it takes the given
 * cross derivatives. [u0, u1] is d0's range and [v0, v1] c0's; d1, s0 and s1 must end exactly
 * where d0 does, c1, t0 and t1 where c0 does. A group whose curves are not already compatible is
 * made so in place on curveStack (which must hold their storage), and stays so when the call
 * fails later. With flag COONS_CHECK_CORNERS each cross derivative at a corner must lie within
 * 1e-7 of the boundary tangent it meets there, and the two twist estimates at a corner within
 * 1e-5; any other flag skips those tests. The output goes through check-or-allocate on outStack
 * under "N_ASCBBC" (ERR_STORAGE when a set-up record is too small). Errors under "N_ASCBBC",
 * ERR_INPUT for: a record that cannot be read or whose sizes disagree, a rational curve, ends
 * that differ, a range of zero length, one group planar and the other 3-D (nothing is changed in
 * those cases), and corner data or twists beyond the tolerances (a group may have been made
 * compatible); the failures of evaluation, compatibility and allocation under their names. */
VK_API int16_t N_ascbbc(CurveRec* c0, CurveRec* t0, CurveRec* c1, CurveRec* t1, CurveRec* d0,
                        CurveRec* s0, CurveRec* d1, CurveRec* s1, int16_t flag, SurfaceRec* out,
                        MemStackRec* curveStack, MemStackRec* outStack);

VK_EXTERN_C_END

#endif
