/* Instrumentation of the memory stacks' heap: request counts and refused requests, for the
 * library's own tests. C++ only. */
#ifndef VK_NURBS_CORE_MEMORY_INTERNAL_H
#define VK_NURBS_CORE_MEMORY_INTERNAL_H

#include "nurbs/core/memory.h"

namespace vk::nurbs {
// Instrumentation of the stack allocators' heap for the library's own tests.
// Every heap request (blocks and nodes alike) is counted. After FailHeapRequest(k) with k >= 1
// the k-th request from then on is refused, once; FailHeapRequest(0) disarms.
void FailHeapRequest(int64_t k);
// Heap requests made since the process started.
int64_t HeapRequestCount();
// Heap requests (blocks and nodes) obtained and not yet released.
int64_t LiveHeapRequests();
// Called with each block (not node) as it is released; null stops the calls.
void ObserveBlockReleases(void (*observer)(const void* block));
}  // namespace vk::nurbs

#endif
