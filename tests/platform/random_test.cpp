// The process-wide generator: its range, its reproducibility under a seed, and its spread.
#include "platform/random_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vk::platform::kRandomMax;
using vk::platform::NextRandom;
using vk::platform::SeedRandom;

TEST(Random, StaysInRangeAndCoversIt) {
    SeedRandom(12345);
    int lowest = kRandomMax;
    int highest = 0;
    std::vector<int> buckets(16, 0);
    const int draws = 160000;
    for (int i = 0; i < draws; ++i) {
        const int k = NextRandom();
        ASSERT_GE(k, 0);
        ASSERT_LE(k, kRandomMax);
        lowest = std::min(lowest, k);
        highest = std::max(highest, k);
        ++buckets[k * 16 / (kRandomMax + 1)];
    }
    EXPECT_LT(lowest, 16);
    EXPECT_GT(highest, kRandomMax - 16);
    // Each sixteenth of the range gets its share within a few standard deviations (about 97).
    for (int count : buckets) {
        EXPECT_NEAR(count, draws / 16, 500);
    }
}

TEST(Random, SameSeedSameSequence) {
    SeedRandom(7);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) {
        first.push_back(NextRandom());
    }
    SeedRandom(7);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(NextRandom(), first[i]);
    }
    SeedRandom(8);
    int same = 0;
    for (int i = 0; i < 20; ++i) {
        same += NextRandom() == first[i];
    }
    EXPECT_LT(same, 3);
}

}  // namespace
