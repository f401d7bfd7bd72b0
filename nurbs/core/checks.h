/* Argument checks of the NURBS routine library: parameter ranges, clamped knot vectors,
 * surface weights and the room of output records.
 *
 * Each check returns 0 when the argument passes; otherwise it records its error code under the
 * name its caller passes (a string literal: the error record keeps the pointer) and returns 1. */
#ifndef VK_NURBS_CORE_CHECKS_H
#define VK_NURBS_CORE_CHECKS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* u within the closed domain [U[0], U[m]]; ERR_PARAM otherwise (also for a NaN u), ERR_INPUT for
 * a vector with a last index below 0. */
VK_API int16_t E_parval(const KnotVectorRec* knots, double u, const char* name);
/* u within the open interior (U[0], U[m]); ERR_PARAM otherwise (also for a NaN u), ERR_INPUT for
 * a vector with a last index below 0. */
VK_API int16_t E_endpar(const KnotVectorRec* knots, double u, const char* name);
/* The knots form a clamped knot vector of degree p: p+1 equal knots at each end, no decrease,
 * no interior run of more than p equal knots, no NaN, at least 2p+2 knots; ERR_KNOTS otherwise
 * (ERR_INPUT for a vector with a last index below 0). Knots are compared exactly. The first knot
 * of the end run is checked as an interior run of one, so degree 0 passes no knot vector. */
VK_API int16_t E_kntdef(const KnotVectorRec* knots, int16_t p, const char* name);
/* A rational surface's weights all lie in [0.001, 100]; ERR_WEIGHT at the first that does not
 * (rows in u order, v inner; a NaN weight fails). A non-rational surface passes unread; a net
 * with a last index below 0 is ERR_INPUT. */
VK_API int16_t E_surwei(const SurfaceRec* surface, const char* name);
/* The record's present last point index is at least n and its last knot index at least m;
 * ERR_STORAGE otherwise, ERR_INPUT when the record has no polygon or knot vector. */
VK_API int16_t E_cursto(const CurveRec* curve, int32_t n, int32_t m, const char* name);
/* E_cursto for a curve function (values in place of points). */
VK_API int16_t E_cfnsto(const CurveFuncRec* function, int32_t n, int32_t m, const char* name);
/* The record's present last indices (net in u and v, u knots, v knots) are at least n, m, r
 * and s; ERR_STORAGE otherwise, ERR_INPUT when the record lacks its net or a knot vector. */
VK_API int16_t E_sursto(const SurfaceRec* surface, int32_t n, int32_t m, int32_t r, int32_t s,
                        const char* name);
/* E_sursto for a surface function. */
VK_API int16_t E_sfnsto(const SurfaceFuncRec* function, int32_t n, int32_t m, int32_t r, int32_t s,
                        const char* name);

VK_EXTERN_C_END

#endif
