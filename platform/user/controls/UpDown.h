#pragma once
// The up-down control: two arrows beside a "buddy" window, usually an edit, that step a number
// through a range. Pressing an arrow (held: repeated) asks the parent with UDN_DELTAPOS, which may
// refuse, then moves the position and tells the parent with WM_VSCROLL (WM_HSCROLL with UDS_HORZ)
// and SB_THUMBPOSITION; lifting the stylus sends SB_ENDSCROLL. The up (right) arrow steps towards
// the range's upper end, which may be below the lower one: such a range counts down. The range
// starts as 100 down to 0.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const UPDOWN_CLASS = u"msctls_updown32";

// Styles.
constexpr DWORD UDS_WRAP = 0x0001;
// The buddy shows the position as decimal text, and a number typed there is the position.
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
// The control moves to the buddy's right (left) edge and the buddy gives up the room.
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
// The previous sibling (the window made just before) becomes the buddy.
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
// Up and Down in the buddy step the position.
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
// Without it the buddy's number is grouped by thousands ("1,000").
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr DWORD UDS_HOTTRACK = 0x0100;

// Messages.
// lParam: MAKELONG(upper, lower) as 16-bit signed numbers.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
// Returns MAKELONG(upper, lower).
constexpr UINT UDM_GETRANGE = WM_USER + 102;
// LOWORD(lParam): the position (signed). Returns the previous one.
constexpr UINT UDM_SETPOS = WM_USER + 103;
// The position in the low word (read from the buddy with UDS_SETBUDDYINT); the high word is
// nonzero when the buddy holds no number within the range.
constexpr UINT UDM_GETPOS = WM_USER + 104;
// wParam: the new buddy. Returns the previous one.
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
// wParam: lower, lParam: upper.
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
// wParam: int* lower, lParam: int* upper.
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
// lParam: the position. Returns the previous one.
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
// lParam: BOOL* set to whether the buddy held no number within the range (may be null).
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

// Notifications (WM_NOTIFY).
constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
// Before the position moves; answering nonzero refuses the step. The parent may change iDelta.
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterUpDownClass();
} // namespace controls

} // namespace win
