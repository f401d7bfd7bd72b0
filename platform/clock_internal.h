/* The steady clock of the platform layer, in milliseconds. */
#ifndef VK_PLATFORM_CLOCK_INTERNAL_H
#define VK_PLATFORM_CLOCK_INTERNAL_H

#include <cstdint>

namespace vk::platform {

inline constexpr double kTicksPerSecond = 1000.0;

// Milliseconds of a monotonic wall clock from an arbitrary origin: differences are elapsed real
// time, unaffected by changes of the system time and by how busy the process is.
int64_t SteadyTicks();

}  // namespace vk::platform

#endif
