// The program's menu resources and LoadMenu.

#include "platform/user/menu/MenuResource.h"

#include "platform/user/menu/Menu.h"

#include "platform/base/LastError.h"
#include "platform/user/Messages.h"
#include "platform/user/Window.h"

#include <map>
#include <mutex>

namespace win {

namespace {

// Turns menus described as data into real menu handles. Templates sit in one map guarded by a
// mutex; LoadMenu checks the module and identifier, looks the template up and passes it to
// LoadMenuIndirect, where Fill appends the items and calls itself for pop-ups. A template has to
// be registered before the load that asks for it, and each load builds a new menu.
struct Registry {
    std::mutex lock;
    std::map<int, MenuTemplate> menus;
};

Registry& TheRegistry()
{
    // Built on first use, so a registration made during static initialization still finds a
    // constructed map.
    static Registry registry;
    return registry;
}

bool Fill(HMENU menu, const std::vector<MenuTemplateItem>& items)
{
    for (const MenuTemplateItem& item : items) {
        BOOL added = FALSE;
        if (item.separator) {
            added = AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else if (item.popup) {
            HMENU subMenu = CreatePopupMenu();
            // Filled before it is attached: until AppendMenu succeeds no parent menu owns the
            // sub-menu, so a failed fill has to destroy it here.
            if (!Fill(subMenu, item.items)) {
                DestroyMenu(subMenu);
                return false;
            }
            added = AppendMenu(menu, MF_POPUP | item.flags, reinterpret_cast<UINT_PTR>(subMenu), item.text.c_str());
        } else {
            added = AppendMenu(menu, MF_STRING | item.flags, item.id, item.text.c_str());
        }
        if (!added)
            return false;
    }
    return true;
}

} // namespace

void RegisterMenuResource(int id, MenuTemplate menuTemplate)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.menus[id] = std::move(menuTemplate);
}

const MenuTemplate* FindMenuResource(int id)
{
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto found = registry.menus.find(id);
    // Entries are never erased, only replaced, so the pointer stays valid until the next
    // registration under the same identifier.
    return found == registry.menus.end() ? nullptr : &found->second;
}

HMENU LoadMenu(HINSTANCE instance, const char16_t* name)
{
    if ((instance && instance != GetModuleHandle(nullptr)) || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The identifier travels in the pointer value itself: a name made from 101 looks up key 101
    // and is never read as text.
    const MenuTemplate* menuTemplate = FindMenuResource(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
    if (!menuTemplate) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return LoadMenuIndirect(*menuTemplate);
}

HMENU LoadMenuIndirect(const MenuTemplate& menuTemplate)
{
    HMENU menu = CreateMenu();
    if (!Fill(menu, menuTemplate)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

} // namespace win
