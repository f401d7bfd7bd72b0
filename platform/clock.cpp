// Steady milliseconds from the standard library's monotonic clock.
#include "platform/clock_internal.h"

#include <chrono>

namespace vk::platform {

int64_t SteadyTicks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace vk::platform
