/* Surface evaluation: the point S(u,v) of a NURBS surface, its partial derivatives
 * S(k,l) = d^(k+l)S / du^k dv^l (Euclidean and homogeneous), and the unit tangents and normal.
 *
 * Sides are SPAN_RIGHT or SPAN_LEFT per direction, as in the span search. Derivative tables are
 * the caller's: row pointers for k = 0..du, each row holding l = 0..dv entries. With mode
 * DERIV_TABLE_TRIANGLE (nurbs/core/basis_derivatives.h) and du == dv only the entries with
 * k + l <= du are written (row k then needs du - k + 1 entries); any other mode, or du != dv,
 * writes the full rectangle.
 *
 * N_surder keeps a process-wide scratch table between calls, so that repeated calls of the same
 * degrees and orders allocate nothing; N_surder_free releases it. N_surder and everything that
 * calls it (N_surder1, N_surnor1, the surface closest points, N_surnor for a record its own
 * first-derivative sums do not serve) share that table and are not reentrant.
 *
 * Common failures (status 1): ERR_INPUT under the routine's name for a record that cannot be
 * read (missing net, rows or knots, a degree below 0, a net too small for its knot vector) or a
 * missing output; ERR_DEGREE under the routine's name for a degree above the fixed work arrays
 * (29 for N_surevn, 28 for the derivative routines); ERR_PARAM for u or v outside its knot range;
 * ERR_OPTION from the span search for a side other than SPAN_RIGHT or SPAN_LEFT. Outputs may be
 * partly written on failure. */
#ifndef VK_NURBS_CORE_SURFACE_EVAL_H
#define VK_NURBS_CORE_SURFACE_EVAL_H

#include <stdint.h>

#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* *point := S(u,v), z = 0 for a planar net. Allocates nothing. ERR_PARAM and ERR_INPUT from the
 * basis routine come under "N_KNTALB"; ERR_DEGREE and ERR_INPUT of the record under "N_SUREVN". */
VK_API int16_t N_surevn(const SurfaceRec* surface, double u, double v, int16_t side_u,
                        int16_t side_v, PointRec* point);

/* SKL[k][l] := S(k,l) as Euclidean vectors (z = 0 for a planar net), for rational surfaces too;
 * orders du, dv from 0 to 5. Uses and, when a call needs more in any size, replaces the
 * process-wide scratch table. Fails with ERR_PARAM or ERR_DERIV_ORDER (orders above 5) under
 * "N_KNTABD" (non-rational) or "N_KNTASD" (rational), ERR_MEMORY under "N_SURDER" when the
 * scratch cannot be allocated, ERR_INPUT under "N_SURDER" for an order below 0. */
VK_API int16_t N_surder(const SurfaceRec* surface, double u, double v, int16_t side_u,
                        int16_t side_v, int16_t mode, int32_t du, int32_t dv, PointRec** SKL);
/* The same routine under a second name. */
VK_API int16_t N_surder1(const SurfaceRec* surface, double u, double v, int16_t side_u,
                         int16_t side_v, int16_t mode, int32_t du, int32_t dv, PointRec** SKL);
/* Frees the scratch table of N_surder; harmless when there is none. */
VK_API void N_surder_free(void);

/* SKLw[k][l] := the partial derivatives of the homogeneous surface: of (w*x, w*y, w*z, w) for a
 * rational net; for a non-rational net x, y, z are the Euclidean derivatives and w is
 * NONRATIONAL_MARK; a planar net keeps z = PLANAR_MARK. ERR_PARAM under "N_SURRDR"; orders above
 * 5 ERR_DERIV_ORDER under "N_KNTABD"; ERR_MEMORY from the allocator. */
VK_API int16_t N_surrdr(const SurfaceRec* surface, double u, double v, int16_t side_u,
                        int16_t side_v, int16_t mode, int32_t du, int32_t dv,
                        WeightedPointRec** SKLw);

/* *point := S(u,v), *tu and *tv := the unit tangents S(1,0)/|S(1,0)| and S(0,1)/|S(0,1)|,
 * *normal := the unit normal tu x tv / |tu x tv|, from first derivatives summed in local arrays
 * (rational nets in homogeneous form); equal to N_surnor1's frame up to rounding. ERR_PARAM under
 * "N_SURNOR"; ERR_DEGENERATE under "N_SURNOR" when a tangent is at most 1e-10 long or the tangents
 * are parallel (|tu x tv| at most 1e-12); the failures of N_surder. Takes no stack memory (its 2 x
 * 2 table is a local array). On failure the point and the raw tangents (tu already unit when only
 * tv or the normal fails) may have been written. */
VK_API int16_t N_surnor(const SurfaceRec* surface, double u, double v, int16_t side_u,
                        int16_t side_v, PointRec* point, PointRec* tu, PointRec* tv,
                        PointRec* normal);
/* N_surnor working in the caller's 2 x 2 derivative table scratch (rows 0 and 1). */
VK_API int16_t N_surnor1(const SurfaceRec* surface, double u, double v, int16_t side_u,
                         int16_t side_v, PointRec* point, PointRec* tu, PointRec* tv,
                         PointRec* normal, PointRec** scratch);

VK_EXTERN_C_END

#endif
