#pragma once
// Window-manager names the shell's notifications and its Done button use. They belong with the
// window manager's messages; until it carries them, they are defined here.

#include "platform/user/WindowTypes.h"

namespace win {

constexpr UINT WM_NOTIFY = 0x004E;

// The head of every WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// The commands of a dialog's standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

} // namespace win
