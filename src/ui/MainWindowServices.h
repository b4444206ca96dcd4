#pragma once
// What the main window offers the windows it hosts: their tabs, the input line, the current
// target, the query windows, and the session and DCC handler their commands go to. Each hosted
// window is given these services before it is created and keeps them, not owned, for its whole
// life. User-interface thread only.

#include "src/core/DCCHandler.h"
#include "src/irc/Session.h"
#include "src/ui/TabOwner.h"
#include "src/ui/TargetWindow.h"

#include "platform/user/menu/Menu.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class MainWindowServices {
public:
    // The main window, parent of every hosted window.
    virtual win::HWND GetHwnd() const = 0;
    // Adds a tab for the window (its handle, its text as the title), registers the window with the
    // main window and lays the children out at once.
    virtual void AddWindowTab(TabOwner& window) = 0;
    // Removes the window's tab and its registration; nothing for a window without a tab.
    virtual void RemoveWindowTab(TabOwner& window) = 0;
    virtual void SetWindowTabTitle(TabOwner& window, std::u16string_view title) = 0;
    // The window's target (GetTarget) changed after its tab was added, so that look-ups by name
    // follow it. Hosts that find no window by name need not care.
    virtual void WindowTargetChanged(TabOwner&) {}
    // The tab's text takes entry `level` (0 to 3) of the TabColors setting.
    virtual void SetWindowTabColor(TabOwner& window, std::int32_t level) = 0;
    // The context menu of the active window's tab (not owned: the window keeps it).
    virtual void SetWindowTabMenu(win::HMENU menu) = 0;
    virtual void SetCurrentTarget(std::u16string_view name) = 0;
    // A channel name, the nickname of a query, empty for the status window.
    virtual std::u16string GetCurrentTarget() const = 0;
    // The input line (at most 511 characters); a non-empty line also goes into the history.
    virtual std::u16string GetInput() = 0;
    virtual void ClearInput() = 0;
    // Replaces the input line's selection (or inserts at the caret).
    virtual void InsertInput(std::u16string_view text) = 0;
    // Opens a query window for a nickname that is no channel name and has no window yet (names
    // compared without regard to case); otherwise nothing.
    virtual void OpenQuery(std::u16string_view nick) = 0;
    // Closes the query or channel window of the name, if there is one.
    virtual void CloseQuery(std::u16string_view nick) = 0;
    // The IRC session the windows' commands go to; null before the application wires it.
    virtual Session* GetSession() const = 0;
    // Null until the DCC subsystem is wired.
    virtual DCCHandler* GetDCCHandler() const = 0;
    // The status window, where lines that belong to no conversation go; null before it exists.
    virtual TargetWindow* GetDefaultWindow() const = 0;

protected:
    ~MainWindowServices() = default;
};

} // namespace quillon
