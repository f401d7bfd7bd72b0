// The stopwatch: elapsed wall time, accumulation by repeated End, restart and copies.
#include "util/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

TEST(Timer, MeasuresWallTimeAlsoWhileTheProcessSleeps) {
    vKTimer timer(true);
    EXPECT_EQ(timer.GetDuration(), 0.0);
    Sleep(60);
    const double measured = timer.End(false);
    EXPECT_GE(measured, 0.055);
    EXPECT_LT(measured, 5.0);
    EXPECT_EQ(timer.GetDuration(), measured);
}

TEST(Timer, SecondEndWithoutStartAddsTheWholeIntervalAgain) {
    vKTimer timer(true);
    Sleep(30);
    const double first = timer.End(false);
    Sleep(30);
    const double second = timer.End(false);
    // second = first + (time since start), and the time since start is at least first.
    EXPECT_GE(second, 2 * first);
    EXPECT_GE(second - first, 0.055);
}

TEST(Timer, EndWithRestartRunsOnFromZero) {
    vKTimer timer(true);
    Sleep(200);
    const double first = timer.End(true);
    EXPECT_GE(first, 0.195);
    EXPECT_EQ(timer.GetDuration(), 0.0);
    const double next = timer.End(false);
    EXPECT_LT(next, first);
    timer.Start();
    EXPECT_EQ(timer.GetDuration(), 0.0);
}

TEST(Timer, CopyAndMoveAssignmentTakeTheWholeState) {
    vKTimer running(true);
    Sleep(20);
    running.End(false);
    vKTimer copy(false);
    copy = running;
    EXPECT_EQ(copy.GetDuration(), running.GetDuration());
    // The copy has the same start: ending both now measures the same interval.
    const double a = copy.End(false);
    const double b = running.End(false);
    EXPECT_NEAR(a, b, 0.05);
    vKTimer moved(false);
    moved = vKTimer(running);
    EXPECT_EQ(moved.GetDuration(), running.GetDuration());
}

}  // namespace
