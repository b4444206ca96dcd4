#pragma once
// A private conversation with one user: its target and title are the partner's nickname, and its
// tab menu says, acts, sends notices and CTCP requests to the partner, invites, offers DCC, and
// closes the query.

#include "src/ui/DisplayWindow.h"

namespace quillon {

constexpr const char16_t* QueryWindowClassName = u"QuillonQueryWnd";

class QueryWindow : public DisplayWindow {
public:
    const char16_t* GetWindowClassName() override { return QueryWindowClassName; }
    WindowKind GetKind() const override { return WindowKind::Query; }

    // The partner: also the window's target and title.
    void SetUser(std::u16string_view nick);
    const std::u16string& GetUser() const { return user; }

protected:
    win::LRESULT OnCreate() override;
    bool OnTabMenuCommand(win::UINT command) override;

private:
    // The commands that send the typed text; true when `command` is one of them.
    bool OnInputCommand(win::UINT command);

    std::u16string user;
};

} // namespace quillon
