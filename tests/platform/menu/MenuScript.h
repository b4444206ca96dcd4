#pragma once
// Acting on a menu while its loop runs: each time the loop waits (WM_ENTERIDLE to the owner), the
// next step of a script puts the person's input in. A menu still open when the script has run out
// is ended and reported, so a test fails instead of waiting forever.

#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuWindow.h"

#include "platform/user/Screen.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace menu_test {

using Step = std::function<void(win::HWND popup)>;

struct MenuScript {
    std::deque<Step> steps;
    bool leftOpen = false;

    // For the owner's WM_ENTERIDLE.
    void OnEnterIdle(win::LPARAM lParam)
    {
        if (steps.empty()) {
            leftOpen = true;
            win::EndMenu();
            return;
        }
        Step step = std::move(steps.front());
        steps.pop_front();
        step(reinterpret_cast<win::HWND>(lParam));
    }
};

inline win::POINT Centre(const win::RECT& r) { return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

inline void TapScreen(win::POINT at)
{
    win::screen::InjectPointer(win::screen::PointerAction::Down, at.x, at.y);
    win::screen::InjectPointer(win::screen::PointerAction::Up, at.x, at.y);
}

inline Step TapItem(int index)
{
    return [index](win::HWND popup) {
        win::RECT item{};
        ASSERT_TRUE(win::menu::ItemRectOnScreen(popup, index, item)) << "item " << index;
        TapScreen(Centre(item));
    };
}

inline Step TapAt(win::POINT at)
{
    return [at](win::HWND) { TapScreen(at); };
}

inline Step Keys(std::vector<win::UINT> keys)
{
    return [keys](win::HWND) {
        for (win::UINT key : keys) {
            win::screen::InjectKey(key, true);
            win::screen::InjectKey(key, false);
        }
    };
}

} // namespace menu_test
