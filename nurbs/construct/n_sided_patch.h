/* N-sided patches: a closed loop of boundary curves filled with one four-sided Coons patch per
 * corner, the patches meeting at a common centre along cubic mid-curves with a common tangent
 * plane (N_ascnpi). */
#ifndef VK_NURBS_CONSTRUCT_N_SIDED_PATCH_H
#define VK_NURBS_CONSTRUCT_N_SIDED_PATCH_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Flags of N_ascnpi: the centre and normal are computed, or taken from the caller. */
#define NSIDED_COMPUTE_CENTRE 0
#define NSIDED_GIVEN_CENTRE 1

VK_EXTERN_C_BEGIN

/* Fills the loop boundaries[0..N] (N >= 2; boundary i ends where boundary i + 1 starts, within
 * 1e-7, boundary N where boundary 0 starts) with N + 1 patches. Each boundary is split at its
 * parameter midpoint M_i, and a cubic mid-curve runs from each midpoint to the centre C; patch k
 * lies at corner k (where boundary k - 1 ends) between the second half of boundary k - 1 (its u
 * = u0 side, along v), the first half of boundary k (v = v0, along u) and the mid-curves from
 * M_k (u = u1) and M_{k-1} (v = v1), and is the Coons patch (N_ascbbc, corner tests on) of those
 * sides with cross derivatives that neighbouring patches share along the mid-curves. Along a
 * boundary the patches follow crosses[i], the cross-derivative curve of boundary i, when the array
 * and that entry are given; otherwise a cross derivative turning linearly between the tangents of
 * the neighbouring boundaries at the two corners. The cross derivative at M_i, scaled to a
 * quarter of the lengths of the two neighbouring boundaries, sets the mid-curve's start tangent.
 * x is the angle limit in degrees of the end-derivative adjustment (N_ascacb) that makes the
 * twists of a patch's cross derivatives agree at its corners.
 *
 * flag NSIDED_COMPUTE_CENTRE computes C as the mean of M_i + X_i / 2 (X_i the cross derivative at
 * M_i) and the normal as the mean of (M_i - C) x (M_{i+1} - C); any other flag reads *centre and
 * *normal. On success *patches := an array of N + 1 surface records, the array and the patches on
 * outputStack, and *centre, *normal := C and the unit normal. Planar boundaries are made 3-D in
 * place, and a boundary with a cross-derivative curve is made compatible with it in place, on
 * inputStack (which must hold their storage); these changes stay when the call fails later. All
 * other work lives on a stack record of the call.
 *
 * Errors under "N_ASCNPI": ERR_INPUT for N < 2, a missing array, record, stack or result, a record
 * that cannot be read or whose sizes disagree, a rational boundary or cross-derivative curve
 * (nothing changed in these cases), and a gap above 1e-7 between consecutive boundaries;
 * ERR_DEGENERATE for a mid-curve whose length equation has no two roots (the centre at a midpoint)
 * and for a cross-derivative curve of length at most 1e-12 (or NaN) at an end of a patch side,
 * ERR_DIVISION when the guard refuses the ratio of lengths there; ERR_DEGENERATE under "G_VECNIP"
 * for a zero cross derivative at a midpoint, a zero normal, a midpoint whose projection onto the
 * centre's plane is the centre, or tangents of a boundary and its mid-curve that are parallel; the
 * failures of the routines called under their own names (ERR_INPUT "N_ASCBBC" when a patch's
 * corner data still disagree; a boundary length that N_gprcle cannot find, with no code). On
 * failure nothing is written through patches, centre and normal; patches already made stay on
 * outputStack. */
VK_API int16_t N_ascnpi(CurveRec** boundaries, CurveRec** crosses, int32_t N, double x,
                        PointRec* centre, PointRec* normal, int16_t flag, SurfaceRec*** patches,
                        MemStackRec* inputStack, MemStackRec* outputStack);

VK_EXTERN_C_END

#endif
