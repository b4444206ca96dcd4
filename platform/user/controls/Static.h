#pragma once
// The static control: a label (one line or wrapped by words), an icon or a picture.
//
// The background is the brush the parent answers to WM_CTLCOLORSTATIC, with the text colour it
// sets; without an answer, COLOR_STATIC and COLOR_STATICTEXT. A disabled label is grey. Statics are
// not tab stops; with SS_NOTIFY a tap tells the parent STN_CLICKED (STN_DBLCLK for the second tap of
// a double tap) and enabling or disabling tells STN_ENABLE / STN_DISABLE.
//
// Icons: an icon here is a picture with an optional mask, made from bitmaps with CreateIconIndirect;
// the program's icons are registered as resources under numeric identifiers and found with
// LoadIcon, which is what an SS_ICON static does with its text ("#111") when it is made.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_STATIC = u"Static";

// Styles: one of the types below, in the low five bits, and the flags after them.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
// Sized to the icon, drawn at its top-left corner (centred with SS_CENTERIMAGE).
constexpr DWORD SS_ICON = 0x0003;
// One line per line of the text: long lines are cut, not wrapped.
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
// A bitmap given with STM_SETIMAGE, drawn at its size from the top-left corner.
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_TYPEMASK = 0x001F;
// '&' is shown as it is instead of underlining the next character.
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
// Text: one line, vertically centred. Icons and bitmaps: centred in the control, which keeps its size.
constexpr DWORD SS_CENTERIMAGE = 0x0200;

// Messages. The static does not own the icon or bitmap it is given; each returns the previous one.
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
// wParam IMAGE_ICON (SS_ICON) or IMAGE_BITMAP (SS_BITMAP); lParam the handle.
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

// Notifications (WM_COMMAND), with SS_NOTIFY only.
constexpr WORD STN_CLICKED = 0;
constexpr WORD STN_DBLCLK = 1;
constexpr WORD STN_ENABLE = 2;
constexpr WORD STN_DISABLE = 3;

// Icons. hbmColor is the picture; hbmMask (optional, the same size) is white where the icon is
// transparent and black where the picture shows, and the picture is black where the mask is white.
// The icon keeps copies of both bitmaps, so the caller still owns (and deletes) its own.
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

// Null when there is no colour bitmap or the mask's size differs.
HICON CreateIconIndirect(const ICONINFO* info);
// Icons found with LoadIcon are shared: destroying one does nothing and answers TRUE.
BOOL DestroyIcon(HICON icon);
// Fills in copies of the icon's bitmaps (hbmMask null when it has none), which the caller deletes.
BOOL GetIconInfo(HICON icon, ICONINFO* info);

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = DI_MASK | DI_IMAGE;
// Draws the icon at (x, y), stretched to width x height (its own size for zeros). The two unused
// parameters keep the usual signature.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Makes `icon` the program's icon resource `id`. The resources take it over and keep it for the rest
// of the run, as they keep everything they gave out: a later registration only replaces what
// LoadIcon finds from then on.
void RegisterIconResource(int id, HICON icon);
// The program's icon resource (null or the program's own instance; `name` made with
// MAKEINTRESOURCE or "#id"). Null with ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HICON LoadIcon(HINSTANCE instance, const char16_t* name);

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterStaticClass();
} // namespace controls

} // namespace win
