/* Surface extension across one of its four boundaries: to a given curve, which becomes the new
 * boundary (N_surxsc), or by a distance measured along the isoparametric curves across the
 * boundary (N_surxsd). The old surface stays the inner part of the result, on its old
 * parameters; the old boundary becomes an inner knot line.
 *
 * Selectors: dir 1 extends in u (new rows), every other value in v (new columns); side 1 extends
 * at the start of that direction, every other value at its end. Output rule: when out is the
 * surface, the result gets new storage on inStack and the old arrays are released there, only
 * when the call succeeds; a call that fails leaves the record as it was. Otherwise out is
 * allocated on outStack when empty, or must be large enough (ERR_STORAGE under the routine's
 * name), and the surface stays unchanged. Both return status 0, or 1 with the reason in the error
 * record; ERR_INPUT under the routine's name for a record whose arrays are missing or whose last
 * indices disagree. New weights outside [0.001, 100] are ERR_WEIGHT. */
#ifndef VK_NURBS_TOOLS_SURFACE_EXTENSION_H
#define VK_NURBS_TOOLS_SURFACE_EXTENSION_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Extends the surface to the curve, whose parameter runs along the boundary: p new rows in the
 * extension direction (p the degree there), the last of which is the curve, made compatible
 * with the surface first (the output then carries the merged knots along the boundary). The
 * knot step is the mean growth of five isoparametric curves extended to the curve's points by
 * N_curxcp. Kind 2 joins each column with a quadratic raised to degree p (first-derivative
 * continuous for a non-rational surface), kind 4 runs each column's end piece on naturally; at
 * degree 1 the kind only decides whether the old boundary knot is offered for removal. Errors
 * under "N_SURXSC": ERR_DEGREE for a degree below 1; ERR_OPTION for another kind at degree 2 or
 * more; ERR_INPUT when the compatible curve does not match the boundary's points; ERR_DIVISION
 * when no sampled isoparametric curve could be extended; ERR_WEIGHT. Failures of compatibility,
 * extraction, evaluation, insertion and removal are passed on. */
VK_API int16_t N_surxsc(SurfaceRec* surface, CurveRec* curve, int16_t dir, int16_t side,
                        int16_t kind, SurfaceRec* out, MemStackRec* inStack, MemStackRec* outStack);

/* Extends the surface by the arc length x along five isoparametric curves across the boundary
 * (extended by N_curxcd); their mean new end fixes the new boundary's parameter. Kind 6: a
 * straight strip along each column's end tangent; kind 4: each column's end piece run on as the
 * same polynomial; kind 2 (3): the strip mirrored from the inside, joined with first (second)
 * derivative continuity, in two stages when the growth exceeds 0.9313 of the domain; every other
 * kind: the kind 2 strip in one stage. A column whose end legs have no length is copied instead
 * of mirrored. Errors under "N_SURXSD": ERR_DIVISION when no isoparametric curve could be
 * extended; ERR_WEIGHT (kind 4). A growth beyond the whole domain puts the mirror knot outside
 * it (ERR_PARAM from the span search). Status 1 without an error code when the stages nest more
 * than 10 deep. Failures of extraction, insertion, least squares and removal are passed on. */
VK_API int16_t N_surxsd(SurfaceRec* surface, double x, int16_t dir, int16_t side, int16_t kind,
                        SurfaceRec* out, MemStackRec* inStack, MemStackRec* outStack);

VK_EXTERN_C_END

#endif
