/* The local stack record of a routine, closed on every way out of it (vk::nurbs::LocalStack).
 * One definition serves the whole library; it lives with the numerical helpers. C++ only. */
#ifndef VK_NURBS_CORE_LOCAL_STACK_H
#define VK_NURBS_CORE_LOCAL_STACK_H

#ifdef __cplusplus
#include "nurbs/core/numeric_support.h"
#endif

#endif
