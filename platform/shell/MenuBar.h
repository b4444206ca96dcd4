#pragma once
// The menu bar along the bottom of the screen: a strip of buttons (text or image) under a window,
// some of which drop a menu down (up, here), with room for child controls such as an input line.
// It is a top-level window owned by its window and answers the toolbar messages below.
//
// What its window gets: WM_COMMAND (the button's command, BN_CLICKED, the menu bar) for a tapped
// button; for a menu button, WM_NOTIFY TBN_DROPDOWN, then WM_INITMENUPOPUP and, for a chosen item,
// WM_COMMAND, as from TrackPopupMenuEx; for a tap-and-hold on a button, WM_NOTIFY TBN_CUSTHELP
// (NMTOOLBAR.iItem is the button's command), while the button shows pressed.

#include "platform/shell/MenuBarResource.h"
#include "platform/user/Messages.h"

namespace win {

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
// nToolBarId is a menu resource: each of its items becomes a button (a pop-up one a menu button).
constexpr DWORD SHCMBF_HMENU = 0x0010;

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;    // the menu-bar resource
    HINSTANCE hInstRes;
    int nBmpId;         // the image strip of the buttons (RegisterMenuBarImages), 0 for none
    int cBmpImages;
    HWND hwndMB;        // out: the menu bar
    COLORREF clrBk;     // with SHCMBF_COLORBK
};

BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The menu bar of a window (the latest one made for it), or null.
HWND SHFindMenuBar(HWND hwnd);

// Button states and styles.
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;

constexpr BYTE TBSTYLE_BUTTON = 0x00;
// A gap: its iBitmap is its width in pixels (0: a narrow default). Child windows placed over a gap
// are how a control sits in the bar.
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;
constexpr BYTE BTNS_BUTTON = TBSTYLE_BUTTON;
constexpr BYTE BTNS_SEP = TBSTYLE_SEP;
constexpr BYTE BTNS_DROPDOWN = TBSTYLE_DROPDOWN;
constexpr BYTE BTNS_AUTOSIZE = TBSTYLE_AUTOSIZE;

struct TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[6];
    UINT_PTR dwData;
    // The text (a const char16_t*), or 0.
    std::intptr_t iString;
};

constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;

struct TBBUTTONINFO {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    UINT_PTR lParam;
    char16_t* pszText;
    int cchText;
};

// Toolbar messages. A button is named by its command unless the message says index.
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;    // (command, enable)
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;     // (command, check)
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;     // (command, press)
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;      // (command, hide)
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
constexpr UINT TB_SETSTATE = WM_USER + 17;       // (command, state) -> TRUE / FALSE
constexpr UINT TB_GETSTATE = WM_USER + 18;       // (command) -> state, or -1
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;   // (index)
constexpr UINT TB_GETBUTTON = WM_USER + 23;      // (index, TBBUTTON*)
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;    // (index, RECT*) in the bar's client area
constexpr UINT TB_GETRECT = WM_USER + 51;        // (command, RECT*) in the bar's client area
constexpr UINT TB_GETBUTTONINFO = WM_USER + 63;  // (command, TBBUTTONINFO*) -> index, or -1
constexpr UINT TB_SETBUTTONINFO = WM_USER + 64;  // (command, TBBUTTONINFO*)
constexpr UINT TB_INSERTBUTTON = WM_USER + 67;   // (index, TBBUTTON*)
constexpr UINT TB_ADDBUTTONS = WM_USER + 68;     // (count, TBBUTTON*)

// Menu bar messages.
constexpr UINT SHCMBM_SETSUBMENU = WM_USER + 400; // (command, HMENU) -> previous HMENU
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401; // (0, command) -> HMENU of the button's menu
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;    // -> the menu the buttons' menus come from

// Toolbar notifications (WM_NOTIFY to the menu bar's window).
constexpr UINT TBN_FIRST = static_cast<UINT>(-700);
constexpr UINT TBN_BEGINDRAG = TBN_FIRST - 1;
constexpr UINT TBN_ENDDRAG = TBN_FIRST - 2;
constexpr UINT TBN_CUSTHELP = TBN_FIRST - 9;
constexpr UINT TBN_DROPDOWN = TBN_FIRST - 10;

// TBN_DROPDOWN's answers.
constexpr LRESULT TBDDRET_DEFAULT = 0;
constexpr LRESULT TBDDRET_NODEFAULT = 1;
constexpr LRESULT TBDDRET_TREATPRESSED = 2;

struct NMTOOLBAR {
    NMHDR hdr;
    int iItem; // the button's command
    TBBUTTON tbButton;
    int cchText;
    char16_t* pszText;
    RECT rcButton; // in the bar's client area
};

} // namespace win
