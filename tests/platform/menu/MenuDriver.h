#pragma once
// Runs the pop-up menus a window owns: records what each offered when it opened (its commands and
// which were checked) and plays a script of taps and keys in it, one step each time the menu waits.
// The window is subclassed for WM_INITMENUPOPUP and WM_ENTERIDLE.

#include "tests/platform/menu/MenuScript.h"

#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "platform/user/menu/Menu.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace menu_test {

// What a menu offered when it opened: its commands and which were checked.
struct OfferedMenu {
    std::vector<win::UINT> commands;
    std::vector<win::UINT> checked;
};

// Runs the menus a window opens: records what each offered and plays the script's steps.
struct MenuDriver {
    menu_test::MenuScript script;
    std::vector<OfferedMenu> offered;
    std::map<win::HWND, win::WNDPROC> previous;
    win::HMENU open = nullptr;
};
inline MenuDriver* driver = nullptr;

inline win::LRESULT DrivenWindowProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    win::WNDPROC original = driver->previous.at(hwnd);
    if (message == win::WM_ENTERIDLE) {
        driver->script.OnEnterIdle(lParam);
        return 0;
    }
    if (message == win::WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<win::HMENU>(wParam);
        driver->open = menu;
        OfferedMenu offer;
        for (int i = 0; i < win::GetMenuItemCount(menu); ++i) {
            win::UINT id = win::GetMenuItemID(menu, i);
            if (id == 0 || id == static_cast<win::UINT>(-1))
                continue;
            offer.commands.push_back(id);
            if (win::GetMenuState(menu, id, win::MF_BYCOMMAND) & win::MF_CHECKED)
                offer.checked.push_back(id);
        }
        driver->offered.push_back(offer);
    }
    if (message == win::WM_NCDESTROY) {
        win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(original));
        driver->previous.erase(hwnd);
    }
    return win::CallWindowProc(original, hwnd, message, wParam, lParam);
}

// Taps the item of the open menu that carries `command`.
inline menu_test::Step Choose(win::UINT command)
{
    return [command](win::HWND popup) {
        int count = win::GetMenuItemCount(driver->open);
        for (int i = 0; i < count; ++i) {
            if (win::GetMenuItemID(driver->open, i) == command) {
                menu_test::TapItem(i)(popup);
                return;
            }
        }
        ADD_FAILURE() << "the menu offers no command " << command;
        win::EndMenu();
    };
}
inline menu_test::Step Dismiss() { return menu_test::Keys({win::VK_ESCAPE}); }

// The next menus `hwnd` opens run these steps; `menus` becomes the driver.
inline void DriveMenusOf(MenuDriver& menus, win::HWND hwnd, std::vector<Step> steps)
{
    driver = &menus;
    if (!menus.previous.contains(hwnd))
        menus.previous[hwnd] = reinterpret_cast<win::WNDPROC>(
            win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&DrivenWindowProcedure)));
    menus.script.steps.assign(steps.begin(), steps.end());
    menus.script.leftOpen = false;
}

// Gives the driven windows their procedures back.
inline void ReleaseMenus(MenuDriver& menus)
{
    for (auto& [hwnd, original] : menus.previous) {
        if (win::IsWindow(hwnd))
            win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(original));
    }
    menus.previous.clear();
    if (driver == &menus)
        driver = nullptr;
}

} // namespace menu_test
