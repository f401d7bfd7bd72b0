/* Globally unique identifiers: the 16-byte record and its creation from the kernel's random
 * source. */
#ifndef VK_PLATFORM_GUID_H
#define VK_PLATFORM_GUID_H

#include <cstdint>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

namespace vk::platform {

// Fills guid with a random (version 4, RFC 4122 variant) identifier drawn from the kernel's
// random source. False, with guid zeroed, when no random bytes could be had.
bool CreateRandomGuid(GUID& guid);

}  // namespace vk::platform

#endif
