#pragma once
// Menus: pop-up menus and their items, menu resources, and showing a pop-up menu for a choice.
//
// A menu handle is never given out twice, so a handle kept after DestroyMenu reaches nothing. A
// pop-up item refers to its sub-menu by handle: the sub-menu is destroyed with the menu that holds
// it (DestroyMenu, DeleteMenu) but not by RemoveMenu. User-interface thread only.

#include "platform/user/WindowTypes.h"

namespace win {

// Item flags of AppendMenu, InsertMenu, ModifyMenu and the results of GetMenuState.
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

// MENUITEMINFO.
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;
constexpr UINT MIIM_DATA = 0x0020;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_FTYPE = 0x0100;

constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;

constexpr UINT MFS_ENABLED = MF_ENABLED;
constexpr UINT MFS_UNCHECKED = MF_UNCHECKED;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_DEFAULT = 0x1000;

struct MENUITEMINFO {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    UINT_PTR dwItemData;
    // In: the text to set. Out: a buffer of cch units that receives the text; cch receives its
    // length. A null buffer asks for the length only.
    char16_t* dwTypeData;
    UINT cch;
};

// TrackPopupMenuEx.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Sent to a menu's owner whenever the menu loop has handled what was waiting and is about to wait
// for more: wParam MSGF_MENU, lParam the window of the innermost open menu.
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr WPARAM MSGF_MENU = 2;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

// Menus and items.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, recursively, the sub-menus of its pop-up items.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// `idOrSubMenu` is the command of a command item and the sub-menu's handle for MF_POPUP. A text
// is copied. A position past the end appends.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char16_t* text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, const char16_t* text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, const char16_t* text);
// RemoveMenu keeps a removed item's sub-menu alive (the caller may insert it elsewhere); DeleteMenu
// destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);

// By command (byPosition false) the search goes into sub-menus too, as for every MF_BYCOMMAND call.
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);

// Return the previous state (MF_CHECKED / MF_UNCHECKED; MF_ENABLED / MF_GRAYED / MF_DISABLED), or
// (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command of the item at a position; (UINT)-1 for a pop-up item or a bad position.
UINT GetMenuItemID(HMENU menu, int position);
// The MF_ flags of the item; for a pop-up item the sub-menu's item count is in the high byte.
// (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, char16_t* buffer, int bufferLength, UINT flags);

// Shows a pop-up menu at a screen point and lets the person choose from it by stylus or keyboard,
// in a modal loop that keeps serving messages. The owner gets WM_INITMENUPOPUP before each (sub)menu
// shows, and WM_ENTERIDLE whenever the loop waits. With TPM_RETURNCMD the chosen command is returned (0 when the menu was dismissed);
// otherwise a chosen command is posted to the owner as WM_COMMAND and the result is whether one was.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* reserved2);
// Ends the menu that is showing (its choice is 0).
BOOL EndMenu();

} // namespace win
