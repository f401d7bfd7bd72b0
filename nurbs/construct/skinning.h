/* Skinned surfaces (N_ascgsk): the surface through a sequence of section curves. The sections
 * share one degree, knot vector and control-point count; the surface keeps them along the
 * sections and interpolates, for every control-point index, the corresponding control points of
 * all sections (in their stored four-dimensional coordinates, so weights are interpolated like
 * coordinates) by a B-spline of degree q across them, at chord-length parameters. Sections whose
 * first and last members coincide may close into a ring, interpolated with the first derivative
 * across matched at the seam.
 *
 * The output is a SurfaceRec with rows along u, made by check-or-allocate under "N_ASCGSK" on the
 * output's stack record (an empty record is allocated, a set-up one must be large enough:
 * ERR_STORAGE). Status 0, or 1 with the error recorded; on failure the output may be sized and
 * partly filled. */
#ifndef VK_NURBS_CONSTRUCT_SKINNING_H
#define VK_NURBS_CONSTRUCT_SKINNING_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Layouts of N_ascgsk: u across the sections (v along them), or u along the sections. */
#define SKIN_ACROSS_IN_U 1
#define SKIN_ACROSS_IN_V 2

VK_EXTERN_C_BEGIN

/* The surface through sections[0..K], K >= 1, of degree q across them.
 *
 * compat 1 first makes the sections compatible in place with N_toocco on sectionStack (its
 * failure is passed on). Otherwise the sections must already agree with section 0: the same
 * last point and knot indices, degree, knots (exactly) and rational and planar kinds. A missing
 * section array or section record, one whose arrays are missing, whose sizes disagree
 * (m = n + p + 1) or that has fewer than p + 1 control points, K below 1, and sections that still
 * disagree are ERR_INPUT "N_ASCGSK", with nothing changed unless compat was 1 (a compatibility
 * step that fails, degrees raised past 28 for one, passes on its own error).
 *
 * closed 1 closes the ring when sections 0 and K coincide: every pair of corresponding control
 * points closer than 1e-7 in the stored coordinates; otherwise the surface is open. Across the
 * sections an open surface has K + 1 control points on the averaged knots of the chord-length
 * parameters; a closed one K + 3, on the knots for both end derivatives, with the same first
 * derivative across at both ends of every column (the derivative at the seam of the ring
 * interpolated from its middle section on).
 *
 * type SKIN_ACROSS_IN_U: degrees (q, p), last indices (K or K + 2, n); SKIN_ACROSS_IN_V: degrees
 * (p, q), last indices (n, K or K + 2); another type is ERR_OPTION "N_ASCGSK" (found after the
 * compatibility step and the closure test). The knots along the sections are section 0's.
 * Errors of the parameter, knot and interpolation routines are passed on under their names
 * (ERR_INPUT "N_FITSPA" for sections whose polylines across or along are all 1e-7 long or
 * shorter, ERR_INPUT "N_FITKNI" for q below 1, ERR_INPUT "N_FITCDU" for a closed ring with
 * q < 2); a rational result with a weight outside [0.001, 100] is ERR_WEIGHT "N_ASCGSK", the
 * surface already filled. */
VK_API int16_t N_ascgsk(CurveRec** sections, int32_t K, int16_t compat, int16_t closed, int16_t q,
                        int16_t type, SurfaceRec* out, MemStackRec* sectionStack,
                        MemStackRec* outStack);

VK_EXTERN_C_END

#endif
