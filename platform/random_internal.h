/* The process-wide pseudo-random generator of the library.
 *
 * One generator serves every random function of the math types, so that a seed given to one
 * of them fixes what all of them draw next. Its values run from 0 to kRandomMax (32767) on every
 * platform; formulas that scale a drawn value by 1/32767 rely on that range. Not exported. */
#ifndef VK_PLATFORM_RANDOM_INTERNAL_H
#define VK_PLATFORM_RANDOM_INTERNAL_H

namespace vk::platform {

// Largest value NextRandom returns.
constexpr int kRandomMax = 32767;

// Restarts the sequence from seed; the same seed gives the same sequence again.
void SeedRandom(unsigned seed);

// Next value of the sequence, from 0 to kRandomMax inclusive. Before any seeding the sequence
// is the one of seed 1.
int NextRandom();

}  // namespace vk::platform

#endif
