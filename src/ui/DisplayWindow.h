#pragma once
// The common base of the conversation windows (status, channel, query, DCC chat): a hidden child
// of the main window, switched by the tab strip, holding a text view over its whole client area, a
// tab with a title and an activity colour, and a tab menu whose commands act on the window's target
// with the typed input. The object owns itself: it deletes itself when its window is destroyed.
// User-interface thread only.

#include "src/ui/MainWindowServices.h"
#include "src/ui/TabOwner.h"
#include "src/ui/TargetWindow.h"
#include "src/ui/View.h"
#include "src/ui/window/Window.h"

#include "platform/user/menu/OwnedMenu.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Begins with "http://", "https://" or "www.", in any letter case.
bool IsUrl(std::u16string_view word);

class DisplayWindow : public Window, public TargetWindow, public TabOwner {
public:
    DisplayWindow();
    ~DisplayWindow() override;

    // Before Create; the services are kept, not owned, for the window's whole life.
    virtual void SetMainWindow(MainWindowServices* services);
    // Creates the hidden child of the main window with the title as its text and adds its tab. When
    // this fails the caller still owns the object.
    win::HRESULT Create();
    using Window::Create;

    win::HWND GetHwnd() const override { return Window::GetHwnd(); }
    std::u16string GetText() const override { return Window::GetText(); }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    // Destroys the tab menu, forgets the window and deletes the object.
    void OnDestroy() override;

    std::u16string GetTarget() const override { return target; }
    // Tells the main window once the tab exists, so that it finds the window by its new name.
    void SetTarget(std::u16string_view name) override;
    std::u16string GetTitle() const override { return title; }
    void SetTitle(std::u16string_view text) override;
    std::int32_t GetActivity() const override { return activity; }
    void SetActivity(std::int32_t level) override;
    void OnEvent(const NetworkEvent& event) override;
    void Display(const EventLine& line) override;
    void AddLine(std::u16string_view text) override;
    void Close() override;

    void DoMenu(win::POINT screen) override;
    void DoDefaultAction() override;
    void Refresh() override;

    bool IsActive() const { return active; }
    View& GetView() { return view; }

protected:
    virtual win::LRESULT OnCreate();
    virtual void OnSize();
    virtual void OnActivate(win::WORD state);
    virtual win::LRESULT OnNotify(const win::NMHDR& header);
    // True when the window handled the command.
    virtual bool OnTabMenuCommand(win::UINT command);

    // Loads the window's tab menu from the program's menus.
    void LoadTabMenu(int menuId);
    // The word of the view's text under a screen point; nothing when the point is on no line.
    std::optional<std::u16string> WordAtScreenPoint(win::POINT screen);
    // What a tap-and-hold on a word of the text offers: joining a channel, browsing a web address,
    // else the tab menu.
    void ShowWordMenu(const std::u16string& word, win::POINT screen);
    // Shows the first pop-up of a menu at a screen point and returns the chosen command (0 for
    // none, or when this window was destroyed while the menu was up).
    win::UINT TrackMenu(win::HMENU menu, win::POINT screen);

    // Null before the main window is set or the session is wired.
    Session* GetSession() const;
    std::u16string OwnNick() const;
    // The typed input (empty without a main window).
    std::u16string GetInput() const;
    void ClearInput() const;

    MainWindowServices* mainWindow = nullptr;
    std::u16string target;
    std::u16string title;
    std::int32_t activity = 0;
    bool active = false;
    View view;
    win::OwnedMenu tabMenu;
    // Cleared when the object goes: code that ran a modal loop checks it before touching members.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    // The last web address opened from the text, for when its opener gives up.
    std::u16string browsedAddress;

    void OnViewHold(win::POINT screen);
    void OnViewTap();
    void JoinFromText(const std::u16string& channel, win::POINT screen);
    void BrowseFromText(const std::u16string& address, win::POINT screen);
};

} // namespace quillon
