/* The floating-operation guard, its process-wide switch, and swaps of control points, integers
 * and doubles.
 *
 * Routines that divide ask M_chkfop first and fail (mostly ERR_DIVISION, ERR_DEGENERATE when
 * normalising a vector) when it refuses; the guard itself records nothing. */
#ifndef VK_NURBS_CORE_FLOAT_GUARD_H
#define VK_NURBS_CORE_FLOAT_GUARD_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Operations M_chkfop is asked about. */
enum { FOP_ADD = 1, FOP_SUBTRACT = 2, FOP_MULTIPLY = 3, FOP_DIVIDE = 4 };

/* Answers of M_chkfop. */
enum { FOP_SAFE = 0, FOP_UNSAFE = 1 };

VK_EXTERN_C_BEGIN

/* Sets the guard switch: a value above 0 turns the guard off, any other value on again. */
VK_API void M_NoErrChk(int32_t value);
/* FOP_UNSAFE (1) when a op b would overflow or underflow (or divides by 0, or op is not one of
 * FOP_*), FOP_SAFE (0) otherwise; always FOP_SAFE while the guard is off. */
VK_API int M_chkfop(double a, double b, int16_t op);
/* Exchange the two values pointed at (control points with all four coordinates). */
VK_API void M_cpswap(WeightedPointRec* p, WeightedPointRec* q);
VK_API void M_inswap(int32_t* p, int32_t* q);
VK_API void M_reswap(double* p, double* q);

VK_EXTERN_C_END

#endif
