#pragma once
// Following one press of the stylus to its release, for everything that can be pressed.

#include "platform/user/Input.h"
#include "platform/user/Rect.h"

namespace win {

// One press of the stylus on a part of a window (a button, an arrow, a tab), followed until it is
// lifted: the window takes the capture on the press, learns whether the stylus is still over the
// part as it moves, and on the lift whether it was let go there. Losing the capture (a modal loop
// starting, the window disabled or hidden) cancels the press.
class PressTracker {
public:
    // Takes the capture; `part` is in client coordinates.
    void Begin(HWND hwnd, const RECT& part);
    // On WM_MOUSEMOVE. True when the stylus went in or out of the part.
    bool Move(POINT client);
    // On WM_LBUTTONUP. True when the press ended over the part; releases the capture.
    bool End(POINT client);
    // On WM_CAPTURECHANGED (and whenever the control gives up the press itself). True when a press
    // was going on.
    bool Cancel();
    bool Pressed() const { return hwnd_ != nullptr; }
    // Pressed and the stylus over the part: what a pushed look shows.
    bool Inside() const { return hwnd_ && inside_; }
    const RECT& Part() const { return part_; }

private:
    HWND hwnd_ = nullptr;
    RECT part_{};
    bool inside_ = false;
};

} // namespace win
