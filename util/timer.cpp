// The stopwatch on the platform's steady clock.
#include "util/timer.h"

#include "platform/clock_internal.h"

// Sums elapsed time in seconds from differences of steady tick counts. Start sets both ticks to
// now and clears the sum, End adds to it, and GetDuration reads it without consulting the clock,
// so time since the last End is not included.
vKTimer::vKTimer(bool start) : m_startTicks(0), m_endTicks(0), m_accumulated(0.0) {
    if (start) {
        m_startTicks = m_endTicks = vk::platform::SteadyTicks();
    }
}

vKTimer& vKTimer::operator=(const vKTimer& other) {
    m_startTicks = other.m_startTicks;
    m_endTicks = other.m_endTicks;
    m_accumulated = other.m_accumulated;
    return *this;
}

vKTimer& vKTimer::operator=(vKTimer&& other) {
    return *this = static_cast<const vKTimer&>(other);
}

void vKTimer::Start() {
    m_startTicks = m_endTicks = vk::platform::SteadyTicks();
    m_accumulated = 0.0;
}

double vKTimer::End(bool restart) {
    m_endTicks = vk::platform::SteadyTicks();
    m_accumulated += static_cast<double>(m_endTicks - m_startTicks) / vk::platform::kTicksPerSecond;
    // Copied first because Start clears m_accumulated.
    const double measured = m_accumulated;
    if (restart) {
        Start();
    }
    return measured;
}

double vKTimer::GetDuration() {
    return m_accumulated;
}
