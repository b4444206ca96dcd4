#pragma once
// Inside the menus: where a pop-up menu's items lie and where the menu goes on the screen. Pure
// geometry, so it can be checked without a screen.

#include "platform/user/menu/MenuTable.h"

#include <functional>
#include <string>
#include <vector>

namespace win::menu {

// A length given at 96 dots per inch, in pixels at the device screen's resolution.
int Scale(int value);
int ScaleForDpi(int value, int dpi);

// Sizes of a pop-up menu's parts, in pixels.
struct MenuMetrics {
    int border;         // frame around the menu
    int itemPadding;    // above and below an item's text
    int separator;      // height of a separator item
    int checkColumn;    // left of the text: room for the check mark
    int arrowColumn;    // right of the text: room for the sub-menu arrow
    int minimumWidth;

    static MenuMetrics ForDpi(int dpi);
};

// What a pop-up shows of one item, taken when it opens: the menu may change (or go away) while it
// shows, and what is on the screen must still be what a tap chooses.
struct ShownItem {
    std::u16string text; // without the "&" markers
    char16_t mnemonic = 0;
    UINT id = 0;
    HMENU subMenu = nullptr;
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    RECT rect{}; // in the pop-up's client area

    bool Selectable() const { return !separator; }
    bool Choosable() const { return !separator && !grayed && !subMenu; }
};

struct PopupLayout {
    SIZE size{};
    std::vector<ShownItem> items;

    // The item under a point of the client area, or -1.
    int ItemAt(POINT point) const;
};

// Lays out a menu's items. `textWidth` measures a text in the menu font; `lineHeight` is that
// font's line height.
PopupLayout LayoutPopup(const MenuRecord& menu, const MenuMetrics& metrics, int lineHeight,
                        const std::function<int(std::u16string_view)>& textWidth);

// Where a menu of `size` opened at `at` with the TPM_ alignment flags lies: aligned to the point as
// asked, then moved as little as needed to be whole on `screen`.
RECT PlacePopup(SIZE size, POINT at, UINT flags, const RECT& screen);
// Where a sub-menu lies: beside its item (`item` and `parent` in screen coordinates), to the right
// when it fits, else to the left, and moved to be whole on `screen`.
RECT PlaceSubMenu(SIZE size, const RECT& item, const RECT& parent, const RECT& screen);

} // namespace win::menu
