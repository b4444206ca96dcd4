#pragma once
// The tab control: a row of tabs and a framed display area for the page of the selected tab. With
// TCS_BOTTOM the row runs along the bottom, as a handheld's dialogs have it; the pages themselves
// are other windows the program places over the display area (TCM_ADJUSTRECT), so the control
// paints only its row and the frame. Tabs are as wide as their text; when they do not all fit, two
// arrows at the end of the row scroll them. A tap on a tab, or Left/Right while the control has
// the focus, asks the parent with TCN_SELCHANGING (answering TRUE refuses) and then tells it with
// TCN_SELCHANGE; TCM_SETCURSEL changes the selection without asking or telling.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_TABCONTROL = u"SysTabControl32";

// Styles.
constexpr DWORD TCS_SCROLLOPPOSITE = 0x0001;
constexpr DWORD TCS_BOTTOM = 0x0002;
constexpr DWORD TCS_RIGHT = 0x0002;
constexpr DWORD TCS_MULTISELECT = 0x0004;
constexpr DWORD TCS_FLATBUTTONS = 0x0008;
constexpr DWORD TCS_FORCEICONLEFT = 0x0010;
constexpr DWORD TCS_FORCELABELLEFT = 0x0020;
constexpr DWORD TCS_HOTTRACK = 0x0040;
constexpr DWORD TCS_VERTICAL = 0x0080;
constexpr DWORD TCS_TABS = 0x0000;
constexpr DWORD TCS_BUTTONS = 0x0100;
constexpr DWORD TCS_SINGLELINE = 0x0000;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_RIGHTJUSTIFY = 0x0000;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
constexpr DWORD TCS_RAGGEDRIGHT = 0x0800;
// A press on a tab gives the control the focus (it does anyway unless TCS_FOCUSNEVER).
constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000;
constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;
constexpr DWORD TCS_TOOLTIPS = 0x4000;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

// Messages.
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
// wParam: the index; lParam: RECT* that receives the tab in client coordinates.
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
// Returns the previous selection, or -1 for an index out of range (nothing then changes).
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
// lParam: TCHITTESTINFO*. Returns the tab under the point, or -1.
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
// wParam FALSE: the window rectangle in lParam becomes the display area; TRUE: the reverse.
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
// Selects as the person would: TCN_SELCHANGING, then TCN_SELCHANGE.
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
// wParam: the index; lParam: TCITEM*.
constexpr UINT TCM_GETITEM = TCM_FIRST + 60;
constexpr UINT TCM_SETITEM = TCM_FIRST + 61;
// Returns the new tab's index (an index past the end appends), or -1.
constexpr UINT TCM_INSERTITEM = TCM_FIRST + 62;

// TCITEM's mask. Images are not shown: TCIF_IMAGE is accepted and ignored.
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_RTLREADING = 0x0004;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

struct TCITEM {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    char16_t* pszText;
    // TCM_GETITEM copies at most this many units, the terminating zero included.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

// Notifications (WM_NOTIFY with an NMHDR).
constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterTabControlClass();
} // namespace controls

} // namespace win
