#pragma once
// Menu resources: menus described as data, registered under a numeric identifier, and loaded as
// new menus by LoadMenu.

#include "platform/user/WindowTypes.h"

#include <string>
#include <vector>

namespace win {

// One item of a menu template: a command (text and identifier), a separator, or a pop-up with
// items of its own. `flags` takes MF_GRAYED and MF_CHECKED. Made with the three functions below.
struct MenuTemplateItem {
    std::u16string text;
    UINT id = 0;
    UINT flags = 0;
    bool separator = false;
    bool popup = false;
    std::vector<MenuTemplateItem> items;
};

inline MenuTemplateItem MenuCommand(std::u16string text, UINT id, UINT flags = 0)
{
    return MenuTemplateItem{std::move(text), id, flags, false, false, {}};
}
inline MenuTemplateItem MenuSeparator() { return MenuTemplateItem{{}, 0, 0, true, false, {}}; }
inline MenuTemplateItem MenuPopup(std::u16string text, std::vector<MenuTemplateItem> items, UINT flags = 0)
{
    return MenuTemplateItem{std::move(text), 0, flags, false, true, std::move(items)};
}

// A menu resource is a menu bar whose items are usually pop-ups: GetSubMenu(LoadMenu(...), 0) is
// then the first pop-up.
using MenuTemplate = std::vector<MenuTemplateItem>;

// Registers a menu resource of the program; a later registration under the same identifier
// replaces it.
void RegisterMenuResource(int id, MenuTemplate menuTemplate);
// The registered template, or null.
const MenuTemplate* FindMenuResource(int id);

// A new menu made from the program's resource (instance null or the program's own); the caller
// destroys it. Null with ERROR_RESOURCE_NAME_NOT_FOUND for an unknown identifier.
HMENU LoadMenu(HINSTANCE instance, const char16_t* name);
// Makes a menu from a template that is not registered.
HMENU LoadMenuIndirect(const MenuTemplate& menuTemplate);

} // namespace win
