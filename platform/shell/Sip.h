#pragma once
// The input panel (the on-screen keyboard): whether it is up, and the part of the screen it leaves
// to the program. Typing itself comes from the keyboard of the desktop or from taps on the panel.

#include "platform/user/WindowTypes.h"

namespace win {

// SIPINFO.fdwFlags and SipShowIM.
constexpr DWORD SIPF_OFF = 0x00000000;
constexpr DWORD SIPF_ON = 0x00000001;
constexpr DWORD SIPF_DOCKED = 0x00000002;
constexpr DWORD SIPF_LOCKED = 0x00000004;

// WM_SETTINGCHANGE's wParam when the input panel came up or went down.
constexpr UINT SPI_SETSIPINFO = 224;
constexpr UINT SPI_GETSIPINFO = 225;

struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    // The screen less the task bar (when shown) and less the input panel (when up); with the panel
    // down it reaches the bottom of the screen, under the menu bar.
    RECT rcVisibleDesktop;
    RECT rcSipRect;
    DWORD dwImDataSize;
    void* pvImData;
};

// cbSize must be sizeof(SIPINFO).
BOOL SipGetInfo(SIPINFO* info);
// Shows (SIPF_ON) or hides (SIPF_OFF) the panel. When that changes anything, every top-level
// window gets WM_SETTINGCHANGE with SPI_SETSIPINFO.
BOOL SipShowIM(DWORD flags);

} // namespace win
