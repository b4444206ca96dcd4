#pragma once
// The server status window: every event that no other window claims, and the tab menu of the
// commands that need no channel or partner (join, query, whois, nick, raw, quit...).

#include "src/ui/DisplayWindow.h"

namespace quillon {

constexpr const char16_t* StatusWindowClassName = u"QuillonStatusWnd";

class StatusWindow : public DisplayWindow {
public:
    const char16_t* GetWindowClassName() override { return StatusWindowClassName; }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    WindowKind GetKind() const override { return WindowKind::Status; }

protected:
    win::LRESULT OnCreate() override;
    bool OnTabMenuCommand(win::UINT command) override;
};

} // namespace quillon
