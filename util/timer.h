/* vKTimer: a stopwatch of elapsed wall time in seconds, on a steady clock with millisecond
 * ticks. */
#ifndef VK_UTIL_TIMER_H
#define VK_UTIL_TIMER_H

#include <cstdint>

#include "platform/export.h"

class VK_API vKTimer {
public:
    // A timer with nothing measured; running from now when start is true.
    vKTimer(bool start);
    vKTimer(const vKTimer& other) = default;
    vKTimer(vKTimer&& other) = default;
    // Both copy all of other's state.
    vKTimer& operator=(const vKTimer& other);
    vKTimer& operator=(vKTimer&& other);

    // Starts from now with nothing measured.
    void Start();
    // Adds the seconds since the last start to the measured time and returns the sum. With
    // restart, the timer then starts again from zero; without, the start stays, so a second
    // End adds the whole time since the start once more.
    double End(bool restart);
    // The measured seconds.
    double GetDuration();

private:
    int64_t m_startTicks;
    int64_t m_endTicks;
    double m_accumulated;
};

#endif
