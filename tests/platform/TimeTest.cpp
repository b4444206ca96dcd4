/*
 * Checks the tick counter against a real sleep, and the fields of the local clock against their
 * calendar ranges.
 */
#include "platform/kernel/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace win;

TEST(Time, TickCountNeverGoesBackAndAdvances)
{
    DWORD first = GetTickCount();
    DWORD previous = first;
    for (int i = 0; i < 1000; ++i) {
        DWORD now = GetTickCount();
        // Unsigned difference so that a wrap of the 32-bit counter still counts as forward.
        EXPECT_LT(now - previous, 1000u);
        previous = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A 30 ms sleep may show as little as 25, which leaves room for a coarse counter, while the
    // upper bound catches a wrong unit: microseconds would give about 30000.
    DWORD elapsed = GetTickCount() - first;
    EXPECT_GE(elapsed, 25u);
    EXPECT_LT(elapsed, 10000u);
}

TEST(Time, LocalTimeFieldsAreInRange)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2020);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_GE(t.wDay, 1);
    EXPECT_LE(t.wDay, 31);
    EXPECT_LE(t.wDayOfWeek, 6);
    EXPECT_LE(t.wHour, 23);
    EXPECT_LE(t.wMinute, 59);
    EXPECT_LE(t.wSecond, 60);
    EXPECT_LE(t.wMilliseconds, 999);
}

} // namespace
