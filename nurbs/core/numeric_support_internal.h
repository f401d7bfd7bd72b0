/* Internal helpers of the numerical routines: a local memory stack record closed on every way out
 * of its scope, and a division that asks the floating-operation guard first. C++ only. */
#ifndef VK_NURBS_CORE_NUMERIC_SUPPORT_INTERNAL_H
#define VK_NURBS_CORE_NUMERIC_SUPPORT_INTERNAL_H

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/memory.h"

namespace vk::nurbs {

// The temporaries of one routine call.
class LocalStack {
public:
    LocalStack() { N_inurbs(&stack_); }
    ~LocalStack() { N_enurbs(&stack_); }
    LocalStack(const LocalStack&) = delete;
    LocalStack& operator=(const LocalStack&) = delete;
    MemStackRec* get() { return &stack_; }

private:
    MemStackRec stack_;
};

// quotient := a / b when the guard allows it; a refusal records ERR_DIVISION under name and
// leaves quotient unchanged.
inline bool GuardedDivide(double a, double b, double* quotient, const char* name) {
    if (M_chkfop(a, b, FOP_DIVIDE) != FOP_SAFE) {
        E_seterr(ERR_DIVISION, name);
        return false;
    }
    *quotient = a / b;
    return true;
}

}  // namespace vk::nurbs

#endif
