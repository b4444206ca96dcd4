#pragma once
// What the tab strip and the menus need of a window that has a tab: its handle and title, its tab
// menu, its send action and a redraw.

#include "platform/user/Window.h"

#include <string>

namespace quillon {

// The command a window's send action carries; the input bar sends it to the main window on Enter.
constexpr win::UINT DefaultActionCommand = 40009;

enum class WindowKind : int {
    Status = 0,
    Query = 1,
    Channel = 2,
    DccChat = 3,
};

class TabOwner {
public:
    // The same signatures as Window's, so a window derived from both answers them once.
    virtual win::HWND GetHwnd() const = 0;
    virtual std::u16string GetText() const = 0;
    // Shows the tab menu at a screen point and carries out the chosen command.
    virtual void DoMenu(win::POINT screen) = 0;
    // What the input line's send action means in this window.
    virtual void DoDefaultAction() = 0;
    // Redraws the window's view with a new layout (font or colours changed).
    virtual void Refresh() = 0;
    virtual WindowKind GetKind() const = 0;

protected:
    // Never deleted through this interface: windows own themselves.
    ~TabOwner() = default;
};

} // namespace quillon
