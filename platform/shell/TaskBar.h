#pragma once
// The task bar strip along the top of the screen: the title of the window in front, the time, and
// the Done button of a full-screen dialog.

#include "platform/user/WindowTypes.h"

namespace win {

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// Hides or shows the task bar (the visible desktop then starts at the top of the screen, or below
// the task bar) and the input panel's button in the menu bars. The window only has to exist: the
// setting is the screen's, not the window's. The program lays itself out again afterwards; no
// message is sent.
BOOL SHFullScreen(HWND hwnd, DWORD state);

} // namespace win
