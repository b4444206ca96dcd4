#pragma once
// Message boxes: a caption, a text, an icon and a row of buttons, modal over their owner; and the
// system's beeps.

#include "platform/user/WindowTypes.h"

#include <string>

namespace win {

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Shows the box and returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO ...); Escape and the
// close command answer IDCANCEL where there is a Cancel button, IDNO for Yes/No, IDOK for OK. A
// null caption shows "Error". 0 when the box could not be shown.
int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// The text a message box shows, for a test that answers it (from the modal dialog hook); empty for
// a window that is no message box.
std::u16string MessageBoxTextForTesting(HWND box);

// The sound of a kind of message (MB_ICONxxx, MB_OK or 0xFFFFFFFF for a simple beep). The device
// has no speaker here: the beep is counted (and rung on the terminal bell when QUILLON_BEEP is
// set), so tests can see it.
BOOL MessageBeep(UINT type);
int MessageBeepCountForTesting();

} // namespace win
