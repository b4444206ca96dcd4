#pragma once
// Tap-and-hold: the stylus held still for about half a second stands for the desktop's right
// click. A right-button press of the desktop mouse is a tap-and-hold at once.

#include "platform/user/Messages.h"

namespace win {

constexpr UINT GN_CONTEXTMENU = 1000;

constexpr DWORD SHRG_RETURNCMD = 0x00000001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x00000002;
// A hold of a second instead of half.
constexpr DWORD SHRG_LONGDELAY = 0x00000008;
constexpr DWORD SHRG_NOANIMATION = 0x00000010;

struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown; // where the stylus went down, in hwndClient's client coordinates
    DWORD dwFlags;
};

// The WM_NOTIFY record of SHRG_NOTIFYPARENT (code GN_CONTEXTMENU).
struct NMRGINFO {
    NMHDR hdr;
    POINT ptAction; // screen coordinates
    DWORD dwItemSpec;
};

// Called while handling the stylus press (WM_LBUTTONDOWN): watches the stylus in a modal loop that
// keeps serving messages, until it lifts or moves away (0; the lift or move is left for the
// window) or stays down long enough (GN_CONTEXTMENU). With SHRG_NOTIFYPARENT the parent of
// hwndClient (the window itself when it has none) is sent WM_NOTIFY with NMRGINFO first. The hold is
// timed on the window manager's clock, so tests move it with the test clock.
DWORD SHRecognizeGesture(SHRGINFO* info);

} // namespace win
