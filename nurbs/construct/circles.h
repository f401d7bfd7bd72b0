/* Circles and circular arcs as exact rational B-spline curves: the dispatcher N_concir, the
 * piecewise rational quadratic (N_conci2), the piecewise rational quartic of nearly uniform
 * angular speed (N_conci4), the single rational quintic (N_conci5), and the weights of an arc of
 * the unit circle (N_conciw).
 *
 * A point at angle phi (degrees, from X towards Y) is C + r cos(phi) X + r sin(phi) Y, with X and
 * Y normalised in local copies but not made orthogonal (oblique axes give an ellipse-like curve).
 * The angles are brought into range first: the end b is advanced by whole turns until it lies at
 * least 1e-4 beyond the start a, then taken back by turns while the sweep exceeds 360.0001; a
 * sweep above 359.9999 is the full circle (b = a + 360), whose last control point is an exact copy
 * of its first. Angles that are not finite, or so large that a turn no longer moves them, are
 * ERR_INPUT under the routine's name.
 *
 * The output goes through check-or-allocate under the routine's name (ERR_STORAGE when a set-up
 * record is too small); its control points are rational, stored as (w*x, w*y, w*z, w). A zero axis
 * fails with ERR_DEGENERATE "G_VECNIP". Every routine returns 0, or 1 with the error recorded. */
#ifndef VK_NURBS_CONSTRUCT_CIRCLES_H
#define VK_NURBS_CONSTRUCT_CIRCLES_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Forms of N_concir and N_conciw. */
#define CIRCLE_FORM_QUADRATIC 2
#define CIRCLE_FORM_QUARTIC 4
#define CIRCLE_FORM_QUINTIC 5

/* Room N_conciw needs for the weights of the longest arc of each form. */
#define CIRCLE_QUADRATIC_MAX_POINTS 9
#define CIRCLE_QUARTIC_MAX_POINTS 13
#define CIRCLE_QUINTIC_MAX_POINTS 6

VK_EXTERN_C_BEGIN

/* The arc from a to b in the given form: N_conci2, N_conci4 or N_conci5, whose status it returns.
 * Any other form is ERR_OPTION "N_CONCIR", with out untouched. */
VK_API int16_t N_concir(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                        double b, int16_t form, CurveRec* out, MemStackRec* stack);

/* Rational quadratic arc of k pieces, k = 1, 2, 3, 4 for sweeps up to 90, 180, 270 and 360: 2k + 1
 * control points, weights 1 at the joints and cos(sweep / 2k) between them, knots 0, 0, 0, each
 * inner break i/k twice, 1, 1, 1. Coincident ends of a piece (no arc between them) are ERR_INPUT
 * "N_CONCI2"; a failure of the tangent-line meeting is passed on. */
VK_API int16_t N_conci2(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                        double b, CurveRec* out, MemStackRec* stack);

/* Rational quartic arc of k pieces, k = 1, 2, 3 for sweeps up to 120, 240 and 360: each piece is
 * the quadratic arc of its angle reparameterised so that its parameters 1/4, 1/2 and 3/4 fall at
 * those fractions of its angle. 4k + 1 control points, knots 0 x5, each inner break i/k four
 * times, 1 x5. Parallel tangent lines are ERR_INPUT "N_CONCI4"; no reparameterisation root in
 * [0, 1] is ERR_DIVISION "N_CONCI4". */
VK_API int16_t N_conci4(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                        double b, CurveRec* out, MemStackRec* stack);

/* One rational quintic: the full circle from and to the seam opposite the middle of the arc
 * (weights 5, 1, 1, 1, 1, 5), from which an arc is cut by point inversion of its ends (within
 * 1e-7 of them) and segment extraction, its knots then mapped onto [0, 1]. 6 control points, knots
 * 0 x6, 1 x6. A seam tangent or normal that cannot be normalised is ERR_DEGENERATE "G_VECNIP";
 * failures of the inversion and extraction are passed on. */
VK_API int16_t N_conci5(const PointRec* C, const PointRec* X, const PointRec* Y, double r, double a,
                        double b, CurveRec* out, MemStackRec* stack);

/* w[0 .. *last] := the weights of the arc of the unit circle from a to b in the given form, built
 * on a local stack record; w needs room for CIRCLE_*_MAX_POINTS values of the form. Returns
 * N_concir's status; w and *last are written only on success. */
VK_API int16_t N_conciw(double a, double b, int16_t form, double* w, int32_t* last);

VK_EXTERN_C_END

#endif
