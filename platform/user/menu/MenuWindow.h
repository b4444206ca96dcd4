#pragma once
// Inside the menus: the top-level window that shows one open pop-up menu, and the menu font.

#include "platform/user/menu/MenuLayout.h"

namespace win::menu {

// The font menus are drawn in (also the shell's), made once per screen resolution and kept.
HFONT MenuFont();
// Line height of the menu font and the width of a text in it.
int MenuLineHeight();
int MenuTextWidth(std::u16string_view text);

// One open pop-up: what it shows and which item is selected. Owned by the tracker; the window
// only reads it while painting.
struct OpenPopup {
    HMENU menu = nullptr;
    HWND window = nullptr;
    PopupLayout layout;
    int selected = -1;
    // The sub-menu shown beside the selected item, if any, is the next open pop-up.
};

// Makes the window for an open pop-up at `where` (screen coordinates) and shows it without
// activating anything. Null when the window could not be made.
HWND CreatePopupWindow(OpenPopup& popup, const RECT& where);
// Where an item of the open pop-up shown in `window` lies on the screen; false when `window` shows
// no pop-up or has no such item.
bool ItemRectOnScreen(HWND window, int index, RECT& out);

// Repaints one item (after its selection changed).
void InvalidateItem(const OpenPopup& popup, int index);

} // namespace win::menu
