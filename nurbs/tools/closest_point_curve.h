/* Closest points on curves: Newton point inversion (N_gprpin) and the global closest point
 * (N_gprgcp) with its per-curve cache (ClosestPointCacheRec, emptied by U_inigcp).
 *
 * Point inversion on curves and surfaces stops after the library's process-wide iteration bound
 * of 50 steps (NEWTON_ITERATION_LIMIT, kept inside the library). Like the whole routine library
 * these routines are single-threaded: N_gprgcp lowers that bound during its run and writes the
 * cache it is given. */
#ifndef VK_NURBS_TOOLS_CLOSEST_POINT_CURVE_H
#define VK_NURBS_TOOLS_CLOSEST_POINT_CURVE_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Cache of N_gprgcp for one curve. Nothing in it identifies the curve: a caller that changes or
 * replaces the curve empties the cache with U_inigcp before the next query. Its arrays live on
 * the stack record passed to N_gprgcp with it. */
typedef struct ClosestPointCacheRec {
    /* Non-zero-length knot spans of the curve; -1 while the cache is not built. */
    int32_t spanCount;
    /* s, the sample density: span j owns the s + 2 sample points j(s+1) .. (j+1)(s+1) at s + 1
     * equal parameter steps and shares its last one with span j + 1; -1 while not built. */
    int32_t samplesPerSpan;
    /* spanBoxes[j][0] is the minimum, spanBoxes[j][1] the maximum corner (x, y, z) of the box of
     * the Euclidean control points that act on span j. */
    double*** spanBoxes;
    /* Knot value at which span j begins. */
    double* spanStarts;
    /* Mean of the Euclidean control points that act on span j. */
    PointRec* spanCentroids;
    /* (s + 1) * spanCount + 1 curve points; valid where a span owning them is flagged. */
    PointRec* samples;
    /* 1 once the span's samples have been evaluated, else 0. */
    int16_t* spanSampled;
} ClosestPointCacheRec;

VK_EXTERN_C_BEGIN

/* Marks the cache not built: both counts -1, every array pointer null. Cannot fail. */
VK_API void U_inigcp(ClosestPointCacheRec* cache);

/* Newton point inversion: from the start parameter u0, looks for the point C(u) of the curve
 * nearest to P. Stops with 0 when |C - P| <= eps1, when the cosine between the tangent and P - C
 * is at most eps2, or when the step moves the point by at most eps1 (the last two only at the
 * best point met). A closed curve (ends within 1e-7) wraps the parameter by periods, an open one
 * clamps it to the knot range. *u and *C receive the nearest point met, also on failure; they
 * stay untouched when nothing was evaluated. Fails (status 1) with ERR_NO_CONVERGENCE under
 * "N_GPRPIN" when the iteration bound is reached, when a division is refused or
 * after three consecutive refused jumps on a closed curve; an evaluation failure is passed on
 * with the evaluator's error. */
VK_API int16_t N_gprpin(const CurveRec* curve, const PointRec* P, double u0, double eps1,
                        double eps2, double* u, PointRec* C);

/* Global closest point: the point C(u) of the whole curve nearest to P (to within eps1 in
 * distance), found from the span boxes of the control points, samples and Newton runs (eps1,
 * eps2 as for N_gprpin). dmax < 0 searches without a limit and sets *found = 1; dmax >= 0 looks
 * only at spans whose boxes come within dmax of P and sets *found = 1 only for a result within
 * dmax. cache may be null; a cache given is built on first use, its arrays allocated on stack,
 * and reused by later calls on the same curve. *found is set to 0 first; *u and *C are written
 * only when a point was found. Fails (status 1) with the allocator's ERR_MEMORY or the
 * evaluator's error (then *u, *C untouched), or when even the final Newton refinement fails
 * (ERR_NO_CONVERGENCE under "N_GPRPIN"; *u, *C hold the nearest point met). */
VK_API int16_t N_gprgcp(const CurveRec* curve, const PointRec* P, double dmax, double eps1,
                        double eps2, ClosestPointCacheRec* cache, double* u, PointRec* C,
                        int16_t* found, MemStackRec* stack);

VK_EXTERN_C_END

#endif
