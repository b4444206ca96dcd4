#pragma once
// The person's input as windows see it: the stylus capture, the keyboard state, enabled and
// disabled windows.
//
// Stylus input goes to the capture window when there is one, otherwise to the deepest visible,
// enabled window under the point (a disabled child passes it to its parent; a disabled top-level
// window gets nothing). A stylus press on an inactive top-level window activates it with
// WA_CLICKACTIVE first, unless the window pressed or one of its parents has WS_EX_NOACTIVATE. Keys
// and characters go to the focus window, or, without one, to the active window as WM_SYSKEYDOWN /
// WM_SYSKEYUP. Input is routed when the queue hands it out, so a window that takes the capture
// while handling a press gets the moves that were already waiting.

#include "platform/user/WindowTypes.h"

namespace win {

// The window that gets all stylus input until released; WM_CAPTURECHANGED tells the window that
// loses it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// The state of a key as of the last input message retrieved: the high bit is set while it is down.
SHORT GetKeyState(int virtualKey);
// Where the stylus was last, in screen coordinates.
BOOL GetCursorPos(POINT* point);

// Disabling a window takes the focus and the capture from it and its children. Returns whether it
// was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

} // namespace win
