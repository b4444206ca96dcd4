#pragma once
// Inside the menus: the records behind menu handles.

#include "platform/user/menu/Menu.h"

#include <string>
#include <vector>

namespace win::menu {

struct MenuItem {
    UINT type = MFT_STRING;   // MFT_ flags
    UINT state = MFS_ENABLED; // MFS_ flags
    UINT id = 0;
    HMENU subMenu = nullptr;
    UINT_PTR data = 0;
    std::u16string text;

    bool IsSeparator() const { return (type & MFT_SEPARATOR) != 0; }
    bool IsGrayed() const { return (state & MFS_GRAYED) != 0; }
    bool IsChecked() const { return (state & MFS_CHECKED) != 0; }
};

struct MenuRecord {
    bool popup = false;
    std::vector<MenuItem> items;
};

// Null for handles that are not (or no longer) menus; sets ERROR_INVALID_MENU_HANDLE.
MenuRecord* FindMenu(HMENU menu);

// An item found by position or by command. By command, the search goes depth first through
// sub-menus; `owner` is the menu that holds the item.
struct FoundItem {
    MenuRecord* owner = nullptr;
    HMENU ownerHandle = nullptr;
    std::size_t index = 0;

    MenuItem& Item() const { return owner->items[index]; }
    explicit operator bool() const { return owner != nullptr; }
};
FoundItem FindItem(HMENU menu, UINT item, bool byPosition);

// The text of an item without its "&" mnemonic markers ("&&" is a literal "&"), and the mnemonic
// character (0 when there is none).
std::u16string DisplayText(std::u16string_view text);
char16_t Mnemonic(std::u16string_view text);

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_POPUP_ALREADY_ACTIVE = 1446;

} // namespace win::menu
