/* Internals of surface evaluation: the readability test of surface records, and the state and fault
 * injection of N_surder's scratch table for the library's own tests. C++ only. */
#ifndef VK_NURBS_CORE_SURFACE_EVAL_INTERNAL_H
#define VK_NURBS_CORE_SURFACE_EVAL_INTERNAL_H

#include "nurbs/core/surface_eval.h"

namespace vk::nurbs {

// A surface record whose net, rows and knot vectors exist, whose degrees are not negative and
// whose net is large enough for every span its knot vectors can give. Routines that index the
// net test this before reading it.
bool SurfaceIsReadable(const SurfaceRec* surface);

// What the scratch table of N_surder holds now, for the library's own tests.
struct SurfaceDerivativeScratchState {
    bool blocks[4];  // which of the four blocks (k rows, (k,l) rows, (k,l,i) rows, data) exist
    int32_t du, dv, p, q;  // the sizes the table was last allocated for
    int64_t allocations;   // times the table has been allocated since the process started
};
SurfaceDerivativeScratchState SurfaceDerivativeScratchNow();
// Fault injection for the library's own tests: the next allocation of the scratch table leaves
// block `block` (0 to 3) null as a refused heap request would; -1 disarms.
void FailSurfaceDerivativeScratchBlock(int block);

}  // namespace vk::nurbs

#endif
