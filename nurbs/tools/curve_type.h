/* Curve classification: whether a NURBS curve is, within a tolerance, a straight line segment or
 * a circular arc, with the data that describe the shape (N_curtyp).
 *
 * The test looks at samples: curve points for the line, curvature data for the arc, 2p samples
 * per knot span of a curve of degree p. Lengths use it to measure lines and arcs in closed form,
 * so an answer of line or arc must hold for the whole curve, not just near the samples. */
#ifndef VK_NURBS_TOOLS_CURVE_TYPE_H
#define VK_NURBS_TOOLS_CURVE_TYPE_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Answers of N_curtyp. */
enum { CURVE_TYPE_LINE = 1, CURVE_TYPE_ARC = 2, CURVE_TYPE_OTHER = 11 };

VK_EXTERN_C_BEGIN

/* Classifies the curve; *type is set to CURVE_TYPE_OTHER first.
 *
 * Line (every sample within tol of the chord from the first to the last control point, between
 * its ends; always for a curve of at most two control points): *A := the first point P0, *B :=
 * the chord Pn - P0 (not normalised); X, Y, radius and angle untouched. A closed curve (chord
 * of 1e-12 or less) is never a line.
 * Arc (radii of curvature within tol of their mean R and within 2 tol of each other, every sample
 * within tol of the circle of radius R about the mean centre of curvature, in the plane through
 * that centre normal to the mean binormal, and turning the same way about it): *A := the centre,
 * *B := the mean binormal (the plane's normal), *X := the unit vector from the centre towards
 * P0, *Y := B x X, *radius := R, *angle := the arc's angle in degrees, 360 when the ends are
 * within tol of each other, measured from X towards Y.
 * Anything else, including a curve whose evaluation or curvature fails at a sample (zero
 * curvature, a vanishing tangent) and curves of degree 0 with more than two control points:
 * status 0, CURVE_TYPE_OTHER, only *type written, the error record cleared where a sample
 * failed.
 *
 * Fails (status 1, *type CURVE_TYPE_OTHER) with ERR_INPUT under "N_CURTYP" for a record that
 * cannot be read (a missing polygon or knot vector, no control point, a negative degree), with
 * the allocator's ERR_MEMORY, or with ERR_DEGENERATE from the vector routines when the arc's
 * plane has no normal, the start point is its centre or its angle cannot be taken; A and B (X,
 * Y) may then be written. */
VK_API int16_t N_curtyp(const CurveRec* curve, double tol, PointRec* A, PointRec* B, PointRec* X,
                        PointRec* Y, double* radius, double* angle, int16_t* type);

VK_EXTERN_C_END

#endif
