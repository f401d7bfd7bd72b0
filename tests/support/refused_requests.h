// Drives a routine through every heap request it makes: the k-th request is refused, for
// k = 1, 2, ... until the routine succeeds, and each refusal is checked for its status, the
// allocator's error and for storage left behind.
#ifndef VK_TESTS_SUPPORT_REFUSED_REQUESTS_H
#define VK_TESTS_SUPPORT_REFUSED_REQUESTS_H

#include <gtest/gtest.h>

#include <cstdint>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"

namespace vk::test {

// run(stack) calls the routine with a fresh caller's stack record and returns its status;
// afterRefusal() checks what a failed call left (its outputs, process-wide state), afterSuccess()
// the result of the first call that succeeds, while the caller's record still holds it. Once the
// caller's record is closed, as many heap requests are live as before the call. Returns the number
// of refused requests that made the routine fail.
template <class Run, class AfterRefusal, class AfterSuccess>
int DriveRefusedHeapRequests(Run run, AfterRefusal afterRefusal, AfterSuccess afterSuccess,
                             int64_t limit = 1000) {
    int refusals = 0;
    for (int64_t k = 1; k <= limit; ++k) {
        SCOPED_TRACE(::testing::Message() << "heap request " << k << " refused");
        const int64_t live = vk::nurbs::LiveHeapRequests();
        MemStackRec stack;
        N_inurbs(&stack);
        E_clrerr();
        vk::nurbs::FailHeapRequest(k);
        const int16_t status = run(&stack);
        vk::nurbs::FailHeapRequest(0);
        if (status == 0) {
            afterSuccess();
            N_enurbs(&stack);
            EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
            return refusals;
        }
        ++refusals;
        EXPECT_EQ(status, 1);
        EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
        afterRefusal();
        N_enurbs(&stack);
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
    }
    ADD_FAILURE() << "still failing after " << limit << " refused requests";
    return refusals;
}

}  // namespace vk::test

#endif
