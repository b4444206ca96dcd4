#pragma once
// Full-screen dialogs and the shell's part in activation: the Done button, sizing to the visible
// desktop, and keeping each window's input panel state across activations.

#include "platform/user/WindowTypes.h"

namespace win {

constexpr DWORD SHIDIM_FLAGS = 0x0001;

constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;
constexpr DWORD SHIDIF_EMPTYMENU = 0x0020;

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};

// SHIDIF_DONEBUTTON: while the dialog is in front, the task bar shows "Done", which sends it
// WM_COMMAND with IDOK. SHIDIF_SIZEDLGFULLSCREEN / SHIDIF_SIZEDLG: the dialog fills the visible
// desktop above the menu bar strip (SHIDIF_FULLSCREENNOMENUBAR: down to the bottom), and follows it
// when the input panel comes and goes. SHIDIF_SIPDOWN: the input panel goes down.
BOOL SHInitDialog(SHINITDLGINFO* info);

// What the shell keeps for a window across activations. The program sets cbSize (to the size of
// this record, or to 12, its size on the handheld) and zeroes the rest.
struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};

constexpr DWORD SHA_INPUTDIALOG = 0x00000001;

// For WM_ACTIVATE: on deactivation the input panel's state is kept in `info`; on activation the
// panel is put back the way the window left it (down for a window activated the first time).
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);
// For WM_SETTINGCHANGE: with SPI_SETSIPINFO, the active window's `info` learns the panel's new
// state, and a full-screen dialog is sized to the new visible desktop.
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);

} // namespace win
