/* Internals of the Bezier segment length: its recursive step and depth counter. C++ only. */
#ifndef VK_NURBS_CORE_BEZIER_INTERNAL_H
#define VK_NURBS_CORE_BEZIER_INTERNAL_H

#include "nurbs/core/bezier.h"

namespace vk::nurbs {
// The recursive step of B_reclen at the present depth.
int16_t B_reclen_step(const WeightedPointRec* P, int16_t n, double* tol, double* sum);
// The process-wide depth counter of B_reclen (for the library's own tests).
int32_t ReclenDepth();
// Halvings B_reclen allows per piece.
constexpr int32_t kMaxReclenDepth = 10;
}  // namespace vk::nurbs

#endif
