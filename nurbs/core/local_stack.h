/* A local stack record that routines open for their scratch memory and that is closed on every
 * way out of the routine, failures included. C++ only; not exported. */
#ifndef VK_NURBS_CORE_LOCAL_STACK_H
#define VK_NURBS_CORE_LOCAL_STACK_H

#ifdef __cplusplus
#include "nurbs/core/memory.h"

namespace vk::nurbs {

class LocalStack {
public:
    LocalStack() { N_inurbs(&stack_); }
    ~LocalStack() { N_enurbs(&stack_); }
    LocalStack(const LocalStack&) = delete;
    LocalStack& operator=(const LocalStack&) = delete;
    MemStackRec* get() { return &stack_; }

private:
    MemStackRec stack_{};
};

}  // namespace vk::nurbs
#endif

#endif
