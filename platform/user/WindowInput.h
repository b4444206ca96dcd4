#pragma once
// Inside the window manager: turning the person's input into messages for windows, and the
// stylus on scroll bars.

#include "platform/user/WindowTable.h"

#include <functional>

namespace win::user {

enum class Routed {
    // `out` holds the message for the calling thread.
    Message,
    // The input was used up (by a scroll bar, another thread's window, or nobody): look again.
    Consumed,
    // The waiting input is for a message the caller's filter does not take.
    Held,
    // No input waits.
    Nothing,
};

// Routes the oldest input of the queue (owner thread). With `remove` it is taken and its effects
// happen: the key state, the stylus position, activation by a tap.
Routed RouteNextInput(ThreadQueue& queue, const std::function<bool(HWND, UINT)>& accepts, bool remove, MSG& out);

// Scroll bars (ScrollBar.cpp). With TableLock held: which bar of the window a point in its own
// coordinates lies on, if any.
bool HitScrollBar(const WindowRecord& record, POINT inWindow, int* bar);
// Owner thread, without the lock: the stylus went down on a bar, moved or lifted while a bar
// tracks it. Moves and the release go to the bar while it tracks, whatever lies under the stylus.
void PressScrollBar(HWND hwnd, int bar, POINT inWindow);
bool IsTrackingScrollBar();
void TrackScrollBar(POINT onScreen, bool released);

} // namespace win::user
