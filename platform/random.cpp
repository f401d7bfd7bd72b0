// The process-wide generator: a 64-bit linear congruential sequence whose high bits give the
// 15-bit values. The state is atomic so that concurrent draws never race, although callers
// that need reproducible sequences still serialise seeding and drawing themselves.
#include "platform/random_internal.h"

#include <atomic>
#include <cstdint>

namespace vk::platform {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

// Spreads the seed over the state so that neighbouring seeds start far apart.
constexpr std::uint64_t StateFromSeed(unsigned seed) {
    std::uint64_t state = static_cast<std::uint64_t>(seed) ^ 0x9E3779B97F4A7C15ULL;
    state ^= state >> 30;
    state *= 0xBF58476D1CE4E5B9ULL;
    state ^= state >> 27;
    state *= 0x94D049BB133111EBULL;
    state ^= state >> 31;
    return state;
}

std::atomic<std::uint64_t> g_state{StateFromSeed(1)};

}  // namespace

void SeedRandom(unsigned seed) {
    g_state.store(StateFromSeed(seed), std::memory_order_relaxed);
}

int NextRandom() {
    std::uint64_t current = g_state.load(std::memory_order_relaxed);
    std::uint64_t next = 0;
    do {
        next = current * kMultiplier + kIncrement;
    } while (!g_state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    // The top bits of an LCG state are the well-mixed ones.
    return static_cast<int>(next >> 49);
}

}  // namespace vk::platform
