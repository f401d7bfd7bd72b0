/* Compatibility of curves and surfaces: sets of curves (N_toocco1, N_toocco, N_toocct), a curve
 * and one direction of a surface (N_toocsc) and sets of surfaces (N_tooMakeSrfsCompatible,
 * N_toosco) brought to one rational kind, one parameter interval, one degree and one knot vector,
 * so that their control points correspond one to one; and a coincidence test of two curves built
 * on it (U_arecuc).
 *
 * The records are changed in place on the one stack the routines take: a record that changes gets
 * new storage there and its old arrays are released there (arrays on another stack stay where they
 * are); a record that needs no change keeps its storage. The changes of a set take effect together
 * when the call succeeds: a call that fails leaves every record of the set as it was.
 *
 * Only these routines rescale knot vectors: when the parameter intervals of a set differ, every
 * member is mapped linearly onto [0, 1] (per direction for surfaces). Elevation, refinement and
 * rescaling keep each member's shape; merging knots that lie closer than a tolerance, and the
 * knot removal of N_toocct, move a member by up to about that tolerance.
 *
 * Status 0, or 1 with the reason in the error record: ERR_INPUT under the routine's name for a
 * missing stack, an empty set, a missing member or one whose arrays are missing or whose last
 * indices disagree (m must be n + p + 1), for a knot vector that cannot be mapped onto the
 * common interval, and for a merge that yields no common knot vector (a tolerance that puts the
 * end knot of one member and an interior knot of another into one cluster); errors of the
 * routines called (degree elevation past 28, knot, merging,
 * direction and memory errors) are passed on. */
#ifndef VK_NURBS_TOOLS_COMPATIBILITY_H
#define VK_NURBS_TOOLS_COMPATIBILITY_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Makes curves[0..last] compatible: all rational when one is and all 3-D when one is; all mapped
 * onto [0, 1] when a first or last knot differs from curve 0's by more than 1e-12; all raised to
 * the largest degree; each refined by the knots it lacks of the union of the knot vectors (each
 * distinct knot with its largest multiplicity). Knots within 1e-8 of each other count as one when
 * tol <= 1e-8 (and are snapped together), otherwise clusters of knots within tol are replaced by
 * their mean. A null array does nothing and returns 0. */
VK_API int16_t N_toocco1(CurveRec** curves, int32_t last, double tol, MemStackRec* stack);
/* N_toocco1 with tol = 1e-8 (errors under "N_TOOCCO1"). */
VK_API int16_t N_toocco(CurveRec** curves, int32_t last, MemStackRec* stack);
/* Curves compatible within tol: as N_toocco1, with the intervals compared within tol (all mapped
 * onto [0, 1] when one end differs from curve 0's by more than tol), and with the last interior
 * knot of a curve removed (as far as its multiplicity and the weight limits allow, whatever the
 * deviation) when it lies within tol of the smallest end of the set, so that it cannot merge with
 * the end knots; the knots are then merged within tol. ERR_INPUT under "N_TOOCCT" for a null array
 * and when that knot is the start of a single-segment curve (the curve is shorter than tol). */
VK_API int16_t N_toocct(CurveRec** curves, int32_t last, double tol, MemStackRec* stack);
/* Makes a curve and direction dir of a surface (1: u, any other value: v) compatible over the
 * interval [a, b]: both get one rational kind, the curve's knots and those of the direction are
 * mapped onto [a, b] (unless they already span it exactly), the lower degree is raised, and each
 * is refined by the knots it lacks (knots within 1e-8 counting as one). A dir other than 1 or 2
 * is refused with ERR_OPTION by the surface's elevation or refinement when either runs. ERR_INPUT
 * under "N_TOOCSC" for an interval that is not finite with a < b. */
VK_API int16_t N_toocsc(CurveRec* curve, SurfaceRec* surface, int16_t dir, double a, double b,
                        MemStackRec* stack);
/* Makes surfaces[0..last] compatible in u (dir 1), in v (dir 2) or in both (any other dir): all
 * rational when one is; when a u (v) interval differs exactly from surface 0's, every surface is
 * mapped onto [0, 1] in u (v) and onto surface 0's interval in the other direction; every surface
 * is raised to the largest u and v degrees, whatever dir is; the knot vectors of the chosen
 * directions are merged (knots within 1e-8 counting as one) and each surface refined by the knots
 * it lacks. Errors under "N_TOOMAKESRFSCOMPATIBLE". */
VK_API int16_t N_tooMakeSrfsCompatible(SurfaceRec** surfaces, int32_t last, int16_t dir,
                                       MemStackRec* stack);
/* N_tooMakeSrfsCompatible in both directions. */
VK_API int16_t N_toosco(SurfaceRec** surfaces, int32_t last, MemStackRec* stack);

/* 1 when the two curves coincide within tol, else 0: N_toocco makes them compatible (so both are
 * changed on the stack: rescaled, elevated and refined), and the largest 4-D distance of their
 * corresponding control points (G_discpo) must lie below tol. Any failure reads as 0; tol 0
 * always gives 0. */
VK_API int U_arecuc(CurveRec* curve1, CurveRec* curve2, double tol, MemStackRec* stack);

VK_EXTERN_C_END

#endif
