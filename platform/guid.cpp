// Random identifiers from getrandom, falling back to /dev/urandom.
#include "platform/guid_internal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vk::platform {

namespace {

// Draws the bytes of an identifier from getrandom or, if that fails, from the /dev/urandom device,
// then overwrites the six bits that mark version and variant. Each source reports success only
// once the whole buffer is full, so a partial draw never reaches the identifier.
bool FillFromGetrandom(unsigned char* bytes, size_t count) {
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

bool FillFromDevice(unsigned char* bytes, size_t count) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = read(fd, bytes + filled, count - filled);
        // A signal may interrupt the read before any byte arrives, so it is tried again. End of
        // file or another error leaves the loop, and the final count turns a short fill into
        // failure.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    close(fd);
    return filled == count;
}

constexpr uint16_t kVersionMask = 0x0FFF;
constexpr uint16_t kVersion4 = 0x4000;
constexpr uint8_t kVariantMask = 0x3F;
constexpr uint8_t kVariantRfc4122 = 0x80;

}  // namespace

bool CreateRandomGuid(GUID& guid) {
    unsigned char bytes[sizeof(GUID)];
    if (!FillFromGetrandom(bytes, sizeof bytes) && !FillFromDevice(bytes, sizeof bytes)) {
        std::memset(&guid, 0, sizeof guid);
        return false;
    }
    std::memcpy(&guid, bytes, sizeof guid);
    // The low twelve bits stay random: 0xABCD becomes 0x4BCD.
    guid.Data3 = static_cast<uint16_t>((guid.Data3 & kVersionMask) | kVersion4);
    // Forces the top two bits to 10, so 0xFF becomes 0xBF.
    guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & kVariantMask) | kVariantRfc4122);
    return true;
}

}  // namespace vk::platform
