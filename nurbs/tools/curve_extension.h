/* Curve extension: a curve run on at its start or its end by one new polynomial piece, either to
 * a given point (N_curxcp) or by a given arc length (N_curxcd). The old curve stays the inner part
 * of the result, on its old parameters; the domain grows beyond the extended end, and the joint
 * is tangent-continuous.
 *
 * Output rule: when out is the curve, the result gets new storage on inStack and the old arrays
 * are released there, only when the call succeeds; a call that fails leaves the record as it was.
 * Otherwise out is allocated on outStack when empty, or must be large enough (ERR_STORAGE under
 * the routine's name), and the curve stays unchanged. Selectors: end 1 extends the start, every
 * other value the end. All return status 0, or 1 with the reason in the error record; ERR_INPUT
 * under the routine's name for a record whose arrays are missing or whose last indices disagree.
 * New weights outside [0.001, 100] are ERR_WEIGHT. */
#ifndef VK_NURBS_TOOLS_CURVE_EXTENSION_H
#define VK_NURBS_TOOLS_CURVE_EXTENSION_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Extends the curve (degree p >= 1) by one piece whose far end is Q. Degree 1 appends Q with a
 * knot step that keeps uniform knots uniform (the kind is not read). At degree 2 or more, kind 2
 * joins a quadratic piece (end point, a point on the end tangent, Q) raised to degree p, with
 * the old end kept at multiplicity p; kind 4 runs the end piece on naturally and puts Q in place
 * of its far control point, then removes the joint knots again (the joint is then C^(p-1)).
 * A planar curve stays planar when Q has z = 0, and becomes 3-D otherwise. Errors under
 * "N_CURXCP": ERR_DEGREE for p < 1 or (kind 4) p above 28; ERR_OPTION for another kind at degree
 * 2 or more; degree 1: ERR_DEGENERATE for Q within 1e-7 of the end point (nothing to extend) or
 * a step that gives no new end knot; kind 2: ERR_DEGENERATE for a vanishing end derivative,
 * ERR_INPUT for Q on the end tangent behind the end (Q at the end point fails in the normalisation,
 * ERR_DEGENERATE under "G_VECNOR"); kind 4: ERR_INPUT for a degenerate end piece, ERR_WEIGHT.
 * Failures of evaluation, knot insertion and knot removal are passed on. */
VK_API int16_t N_curxcp(CurveRec* curve, const PointRec* Q, int16_t end, int16_t kind,
                        CurveRec* out, MemStackRec* inStack, MemStackRec* outStack);

/* Extends the curve by the arc length x (mode 2: x times the curve's length; any other mode: x
 * itself). Kind 2 runs straight on along the end leg (the leg to the second neighbour when the
 * last one has no length); kind 3 mirrors the curve's own end part of length x in the plane
 * normal to the end leg (lengths above 0.9313 of the curve's are made in two stages); kind 4 runs
 * the end piece on as the same polynomial, as far as the length asks, keeping the numbers of
 * points and knots. Kinds 3 and 4 match the length within 5 % and 3 %. Errors under "N_CURXCD":
 * ERR_INPUT for a curve length at most 1e-12 (mode 2 and kind 3); ERR_DEGENERATE when the end
 * leg and its fallback have no length or do not exist; ERR_DIVISION when the relative length
 * error cannot be formed (x = 0); ERR_NO_CONVERGENCE when the length is not met; ERR_WEIGHT;
 * ERR_OPTION for another kind; ERR_DEGREE for p < 1 or (kind 4) p above 28. Status 1 without an
 * error code when two-stage extensions nest more than 50 deep (x above about 24 curve lengths).
 * Failures of length measurement, span search, insertion and removal are passed on. */
VK_API int16_t N_curxcd(CurveRec* curve, double x, int16_t mode, int16_t end, int16_t kind,
                        CurveRec* out, MemStackRec* inStack, MemStackRec* outStack);

VK_EXTERN_C_END

#endif
