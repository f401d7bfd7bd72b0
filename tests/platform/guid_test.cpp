// Random GUIDs: version and variant bits, and no repeats.
#include "platform/guid_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(Guid, RandomGuidsCarryVersionFourAndTheVariantAndDiffer) {
    std::set<std::string> seen;
    int bitsSet[128] = {};
    constexpr int count = 512;
    for (int i = 0; i < count; ++i) {
        GUID guid;
        ASSERT_TRUE(vk::platform::CreateRandomGuid(guid));
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] >> 6, 2);
        unsigned char bytes[sizeof guid];
        std::memcpy(bytes, &guid, sizeof guid);
        seen.insert(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
        for (int bit = 0; bit < 128; ++bit) {
            bitsSet[bit] += (bytes[bit / 8] >> (bit % 8)) & 1;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(count));
    // Apart from the six fixed bits, every bit is set in some GUIDs and clear in others.
    int fixedBits = 0;
    for (int bit = 0; bit < 128; ++bit) {
        if (bitsSet[bit] == 0 || bitsSet[bit] == count) {
            ++fixedBits;
        }
    }
    EXPECT_EQ(fixedBits, 6);
}

}  // namespace
