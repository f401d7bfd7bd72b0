/* Read access to the error record of the routine library, for its own tests and tools. C++ only. */
#ifndef VK_NURBS_CORE_ERRORS_INTERNAL_H
#define VK_NURBS_CORE_ERRORS_INTERNAL_H

#include "nurbs/core/errors.h"

namespace vk::nurbs {
// The error record as it stands, for the library's own tests and tools.
int32_t LastErrorCode();
const char* LastErrorName();
}  // namespace vk::nurbs

#endif
