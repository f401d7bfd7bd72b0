/* Degree elevation: a curve (N_toocde) or one direction of a surface (N_toosde) raised by t
 * degrees without changing its shape; every distinct knot, the end knots included, gains t in
 * multiplicity, so its continuity stays. With N the number of non-empty spans the result has
 * n + t N + 1 points (rows or columns) and m + t (N + 1) + 1 knots.
 *
 * Output rule: when out is the input record, the result gets new storage on inStack and the old
 * arrays are released there, only when the call succeeds; otherwise out is checked or allocated
 * on outStack (ERR_STORAGE under the routine's name when a set-up record is too small). Status
 * 0, or 1 with the reason in the error record under "N_TOOCDE" or "N_TOOSDE": ERR_OPTION for a
 * direction other than 1 (u) or 2 (v), tested first; ERR_DEGREE for t < 0 or a degree above 28;
 * ERR_KNOTS for a knot vector that is not clamped with exactly degree + 1 equal end knots,
 * non-decreasing, with no interior run longer than the degree; ERR_INPUT for a record whose
 * arrays are missing or whose last indices disagree; ERR_MEMORY from the allocators. t = 0
 * copies. */
#ifndef VK_NURBS_TOOLS_DEGREE_ELEVATION_H
#define VK_NURBS_TOOLS_DEGREE_ELEVATION_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

VK_API int16_t N_toocde(CurveRec* curve, int32_t t, CurveRec* out, MemStackRec* inStack,
                        MemStackRec* outStack);
VK_API int16_t N_toosde(SurfaceRec* surface, int32_t t, int16_t dir, SurfaceRec* out,
                        MemStackRec* inStack, MemStackRec* outStack);

VK_EXTERN_C_END

#endif
