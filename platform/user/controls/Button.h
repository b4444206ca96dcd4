#pragma once
// The button control: push buttons, check boxes, radio buttons and owner-drawn buttons.
//
// A button is clicked when a press of the stylus is let go over it, when Space is released after
// being pressed on it, and by BM_CLICK; a disabled button is never clicked. A click tells the parent
// BN_CLICKED (WM_COMMAND). An automatic check box toggles first; an automatic radio button checks
// itself and clears the other radio buttons of its group (the siblings from the nearest WS_GROUP
// control at or before it up to the next WS_GROUP control). An automatic radio button that receives
// the focus without being pressed (the dialog manager's arrow keys) is clicked. Checking a radio
// button makes it the group's tab stop: BM_SETCHECK gives it WS_TABSTOP and takes it from a radio
// button it clears.
//
// Push buttons paint their face in COLOR_BTNFACE. Check boxes and radio buttons lie on their
// parent's background: they ask it with WM_CTLCOLORBTN and use COLOR_STATIC and COLOR_STATICTEXT
// when it declines. An owner-drawn button (BS_OWNERDRAW) sends its parent WM_DRAWITEM with
// ODT_BUTTON: ODA_SELECT when it is pressed or let go, ODA_FOCUS when the focus comes or goes,
// ODA_DRAWENTIRE otherwise; the state carries ODS_SELECTED, ODS_FOCUS and ODS_DISABLED.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_BUTTON = u"Button";

// Styles: one of the types below, in the low four bits.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_OWNERDRAW = 0x000B;
constexpr DWORD BS_TYPEMASK = 0x000F;

// Messages.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
// wParam nonzero shows the button pressed, zero lets it go; nothing is clicked.
constexpr UINT BM_SETSTATE = 0x00F3;
// wParam is the new type (the dialog manager moves the default look with it); lParam nonzero
// repaints.
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;

// Check states (BM_GETCHECK, BM_SETCHECK) and the flags BM_GETSTATE adds.
constexpr UINT BST_UNCHECKED = 0x0000;
constexpr UINT BST_CHECKED = 0x0001;
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;

// Notifications (WM_COMMAND).
constexpr WORD BN_CLICKED = 0;

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterButtonClass();
} // namespace controls

} // namespace win
