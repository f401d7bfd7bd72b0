// The process-wide error record and its setters.
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"

namespace {

struct ErrorRec {
    int32_t code;
    const char* name;
};

// Starts out in the state that E_clrerr restores, so LastErrorName has a string to return even
// before the first failure.
ErrorRec g_error = {ERR_NONE, " "};

}  // namespace

extern "C" void E_seterr(int32_t code, const char* name) {
    g_error.code = code;
    g_error.name = name;
}

extern "C" void E_clrerr(void) {
    g_error.code = ERR_NONE;
    g_error.name = " ";
}

namespace vk::nurbs {

int32_t LastErrorCode() {
    // Stays set after later successes until cleared or replaced.
    return g_error.code;
}
const char* LastErrorName() {
    return g_error.name;
}

}  // namespace vk::nurbs
