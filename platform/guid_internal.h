/* Creation of globally unique identifiers from the kernel's random source. */
#ifndef VK_PLATFORM_GUID_INTERNAL_H
#define VK_PLATFORM_GUID_INTERNAL_H

#include "platform/guid.h"

namespace vk::platform {

// Fills guid with a random (version 4, RFC 4122 variant) identifier drawn from the kernel's
// random source. False, with guid zeroed, when no random bytes could be had.
bool CreateRandomGuid(GUID& guid);

}  // namespace vk::platform

#endif
