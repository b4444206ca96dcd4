#pragma once
// The DCC list window: a tabbed child of the main window listing every DCC session with its state
// and, for file transfers, its progress; from it the user offers chats and files, accepts offers,
// and closes or clears sessions. The handler creates it and destroys its window; the object deletes
// itself when its window is destroyed. User-interface thread only.

#include "src/ui/MainWindowServices.h"
#include "src/ui/TabOwner.h"
#include "src/ui/window/Window.h"

#include "platform/user/menu/OwnedMenu.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillon {

class DCCSession;
class DCCSessionHost;

constexpr const char16_t* DCCListWindowClassName = u"QuillonDCCListWnd";

class DCCListWindow : public Window, public TabOwner {
public:
    DCCListWindow();
    ~DCCListWindow() override;

    // Before Create; both are kept, not owned, for the window's whole life.
    void SetMainWindow(MainWindowServices* mainWindow);
    void SetDCCHandler(DCCSessionHost* handler);
    // Creates the hidden child of the main window, lists the handler's sessions and adds the tab.
    // When this fails the caller still owns the object.
    win::HRESULT Create();
    using Window::Create;

    // Keep the rows in step with the handler's registry.
    void AddSession(DCCSession& session);
    void UpdateSession(DCCSession& session);
    void RemoveSession(DCCSession& session);

    const char16_t* GetWindowClassName() override { return DCCListWindowClassName; }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    // Removes the tab, tells the handler, forgets the window and deletes the object.
    void OnDestroy() override;

    win::HWND GetHwnd() const override { return Window::GetHwnd(); }
    std::u16string GetText() const override { return Window::GetText(); }
    void DoMenu(win::POINT screen) override;
    void DoDefaultAction() override {}
    void Refresh() override {}
    // The main window takes it for neither a channel nor a query.
    WindowKind GetKind() const override { return WindowKind::DccChat; }

    std::int32_t GetActivity() const { return activity; }
    bool IsActive() const { return active; }
    // The child dialog that holds the controls.
    win::HWND GetDialog() const { return dialog; }

private:
    win::LRESULT OnCreate();
    void OnSize();
    void OnActivate(win::WORD state);
    win::LRESULT OnNotify(const win::NMHDR& header);
    void OnCommand(win::UINT command);
    void OnTimer();

    void OfferToUser(bool chat);
    void AcceptSelected();
    // Deletes the rows (the selected ones, or all) and closes their sessions.
    void CloseItems(win::UINT which);
    void ClearFinished();

    win::HWND List() const;
    int FindItem(const DCCSession& session) const;
    DCCSession* SessionAt(int item) const;
    void SetItemText(int item, int column, const std::u16string& text);
    void ShowState(int item, const DCCSession& session);
    // Raises the tab's activity of a window that is not shown.
    void RaiseActivity(std::int32_t level);
    // The progress timer runs only while the list is shown and a transfer is connected.
    void UpdateProgressTimer();

    MainWindowServices* mainWindow = nullptr;
    DCCSessionHost* handler = nullptr;
    std::int32_t activity = 0;
    bool active = false;
    win::OwnedMenu tabMenu;
    win::HWND dialog = nullptr;
    bool creating = false;
    bool timerRunning = false;
    // Cleared when the object goes: code that ran a modal loop or a session's Close checks it before
    // touching members.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace quillon
