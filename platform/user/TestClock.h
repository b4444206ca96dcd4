#pragma once
// The window manager's time. Timers, message times and the pacing of gestures read it. Normally it
// is the steady clock; tests switch on a clock that stands still until they move it, so timers and
// held-stylus gestures run the same on every machine.

#include "platform/user/ThreadQueue.h"

namespace win::user {

Clock::time_point Now();
// Now() in milliseconds, as message times carry it (the tick count's scale while the test clock is off).
DWORD TickNow();
// The real time at which a moment of the window manager's time comes. With the test clock on it is
// only an estimate: that clock moves when a test moves it, not by itself.
Clock::time_point RealDeadline(Clock::time_point due);

// On: the clock starts at the current time and stands still. Off: back to the steady clock.
void EnableTestClock(bool on);
bool TestClockEnabled();
// Moves the test clock to a later time; earlier times are ignored.
void SetTestClock(Clock::time_point to);

// When the calling thread's next timer falls due, if it has any.
std::optional<Clock::time_point> NextTimerDue();

} // namespace win::user
