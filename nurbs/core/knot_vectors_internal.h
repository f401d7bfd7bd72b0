/* Internals of knot vector merging: whether a set of vectors can be merged at a tolerance.
 * C++ only. */
#ifndef VK_NURBS_CORE_KNOT_VECTORS_INTERNAL_H
#define VK_NURBS_CORE_KNOT_VECTORS_INTERNAL_H

#include "nurbs/core/knot_vectors.h"

namespace vk::nurbs {
// *holds := whether N_kntmer (snap) or N_kntmrt (tol) would merge vectors[0..n] into one knot
// vector: every cluster takes only end runs (all of one end, of every vector) or only interior
// knots, and the vectors share their ends. Nothing is written to the vectors. Status 1 only when
// the work arrays cannot be had (ERR_MEMORY from the allocator). The vectors must be readable.
int16_t KnotMergeHolds(KnotVectorRec* const* vectors, int32_t n, double tol, bool snap,
                       bool* holds);
}  // namespace vk::nurbs

#endif
