/*
 * Serves one time source from two atomics, a switch and a stored reading: off, callers get the
 * steady clock; on, they get the stored reading, which SetTestClock can only raise.
 */
#include "platform/user/TestClock.h"

#include <atomic>

namespace win::user {

namespace {

std::atomic<bool> testClockOn{false};
std::atomic<Clock::rep> testTime{0};

} // namespace

Clock::time_point Now()
{
    if (testClockOn.load(std::memory_order_acquire))
        return Clock::time_point(Clock::duration(testTime.load(std::memory_order_acquire)));
    return Clock::now();
}

DWORD TickNow()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
    return static_cast<DWORD>(static_cast<unsigned long long>(ms));
}

Clock::time_point RealDeadline(Clock::time_point due)
{
    if (!testClockOn.load(std::memory_order_acquire))
        return due;
    // Carries the distance over to real time: with the test clock at 1000 ms and `due` at 1250,
    // the result is 250 ms from the real now.
    return Clock::now() + (due - Now());
}

void EnableTestClock(bool on)
{
    // The reading is stored before the switch, so a thread that sees the switch on also sees a
    // valid start time.
    if (on)
        testTime.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    testClockOn.store(on, std::memory_order_release);
}

bool TestClockEnabled() { return testClockOn.load(std::memory_order_acquire); }

void SetTestClock(Clock::time_point to)
{
    Clock::rep wanted = to.time_since_epoch().count();
    Clock::rep current = testTime.load(std::memory_order_acquire);
    // A failed exchange reloads `current`, so of two racing calls the later time wins.
    while (wanted > current && !testTime.compare_exchange_weak(current, wanted, std::memory_order_acq_rel)) {
    }
}

} // namespace win::user
