/* Globally unique identifiers: the 16-byte record. */
#ifndef VK_PLATFORM_GUID_H
#define VK_PLATFORM_GUID_H

#include <cstdint>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

#endif
