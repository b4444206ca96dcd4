// One press followed to its release.

#include "platform/user/PressTracker.h"

namespace win {

void PressTracker::Begin(HWND hwnd, const RECT& part)
{
    hwnd_ = hwnd;
    part_ = part;
    inside_ = true;
    SetCapture(hwnd);
}

bool PressTracker::Move(POINT client)
{
    if (!hwnd_)
        return false;
    bool inside = PtInRect(&part_, client) != FALSE;
    bool changed = inside != inside_;
    inside_ = inside;
    return changed;
}

bool PressTracker::End(POINT client)
{
    if (!hwnd_)
        return false;
    bool inside = PtInRect(&part_, client) != FALSE;
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    inside_ = false;
    // Cleared first: releasing sends WM_CAPTURECHANGED, which must find no press to cancel.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return inside;
}

bool PressTracker::Cancel()
{
    if (!hwnd_)
        return false;
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    inside_ = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return true;
}

} // namespace win
