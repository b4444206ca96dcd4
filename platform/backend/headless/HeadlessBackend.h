#pragma once
// The device screen with nobody looking, for tests: the test plays the person. It taps, drags,
// holds and types; the message loop runs until nothing is left to do; the test reads window state
// and the presented screen.
//
// Input is scripted on a timeline. Each call below schedules its events after those already
// scheduled and then pumps until idle; the loop takes the next event only when it has nothing else
// to do, so every event is handled completely (its messages, their paints) before the next one,
// and a modal loop started by one event (a held stylus, a menu) gets the following ones. With the
// test clock, time jumps from event to event, stopping at each timer that falls due on the way:
// a hold lasts 600 ms of the window manager's time and no real time.
//
// All functions are for the user-interface thread: the one that called Start.

#include "platform/user/Screen.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace win::headless {

enum class Clock {
    // The window manager's clock stands still between events; AdvanceTime moves it.
    Test,
    // Real time: events happen when their time comes.
    Real,
};

// Installs the backend on the calling thread (and the test clock, unless told otherwise).
void Start(Clock clock = Clock::Test);
// Writes the screen to QUILLON_SCREENSHOT when set, removes the backend and the test clock.
void Stop();

// Dispatches messages (and feeds the scripted input) until there is nothing left, then paints,
// composes and presents the screen. False when still busy after `timeout` of real time.
bool PumpUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Screen coordinates. Each pumps until idle afterwards.
void Tap(int x, int y);
// Down at `from`, `steps` moves (16 ms apart) ending at `to`, up there.
void Drag(POINT from, POINT to, int steps);
// Down, 600 ms without moving, up: long enough for a tap-and-hold.
void Hold(int x, int y);
// Each UTF-16 unit becomes a WM_CHAR for the focus window; "\r" is Enter.
void TypeText(std::u16string_view text);
// A key pressed and released.
void PressKey(UINT virtualKey);
// A key pressed or released alone (VK_SHIFT held over other keys).
void Key(UINT virtualKey, bool down);

// Moves the window manager's time on, stopping at every timer that falls due on the way and
// pumping until idle there; with the real clock, pumps for that long.
void AdvanceTime(std::chrono::milliseconds duration);

// The screen as last presented (black before the first present).
const gdi::Surface& Screen();
int PresentCount();
// Called with every screen presented from now on (null: no longer).
void SetPresentObserver(std::function<void(const gdi::Surface&)> observer);
bool SaveScreenshot(const std::string& path);

// The exit code of a WM_QUIT that PumpUntilIdle took from the queue, if one came.
std::optional<int> QuitCode();

} // namespace win::headless
