/*
 * Turns window messages and network events into what a conversation window shows and does.
 * WindowProc hands each message it handles to a handler, several of them virtual so that derived
 * windows can extend them. Events are formatted into lines for the view and raise the tab's
 * activity level, which activation sets back to 0. Taps and holds on the view come in as
 * notifications and become typed input, a word's menu or the tab menu. Menus run their own message
 * loop, in which the window may be destroyed, so code that goes on afterwards depends on the
 * shared `alive` flag.
 */
#include "src/ui/DisplayWindow.h"

#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"
#include "src/ui/LaunchFailure.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/shell/Gesture.h"
#include "platform/user/Messages.h"
#include "platform/user/menu/MenuResource.h"

#include <array>

namespace quillon {

bool IsUrl(std::u16string_view word)
{
    static constexpr std::array<std::u16string_view, 3> prefixes{u"http://", u"https://", u"www."};
    for (std::u16string_view prefix : prefixes) {
        if (word.size() >= prefix.size() && win::EqualsNoCase(word.substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

DisplayWindow::DisplayWindow() = default;

// Functions still waiting on a menu hold their own copy of the pointer, so the flag outlives the
// object and they read false instead of freed memory.
DisplayWindow::~DisplayWindow() { *alive = false; }

void DisplayWindow::SetMainWindow(MainWindowServices* services) { mainWindow = services; }

win::HRESULT DisplayWindow::Create()
{
    TRACE(u"DisplayWindow(0x%08X)::Create()", this);
    win::HWND parent = mainWindow ? mainWindow->GetHwnd() : nullptr;
    win::HRESULT result = Window::Create(parent, title.c_str(), win::WS_CHILD | win::WS_CLIPSIBLINGS, 0,
                                         win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                         win::CW_USEDEFAULT);
    // The tab is added only once the window exists, then coloured with the stored activity, which
    // may have been raised before now.
    if (win::SUCCEEDED(result) && mainWindow) {
        mainWindow->AddWindowTab(*this);
        mainWindow->SetWindowTabColor(*this, activity);
    }
    return result;
}

win::LRESULT DisplayWindow::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_CREATE:
        return OnCreate();
    case win::WM_DESTROY:
        // The object is gone after this.
        OnDestroy();
        return 0;
    case win::WM_SIZE:
        OnSize();
        return 0;
    // The message brings only a failure code in wParam; the address comes from what BrowseFromText
    // stored.
    case WM_OPENERFAILED:
        TellBrowserFailure(hwnd, browsedAddress, static_cast<int>(wParam));
        return 0;
    case win::WM_ACTIVATE:
        OnActivate(win::LOWORD(static_cast<win::DWORD>(wParam)));
        return 0;
    case win::WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const win::NMHDR*>(lParam));
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

win::LRESULT DisplayWindow::OnCreate()
{
    // The size is provisional: OnSize stretches the view over the client area.
    view.Create(hwnd, ViewWindowTitle, win::WS_CHILD | win::WS_VISIBLE, IDC_VIEW, 0, 0, 240, 100);
    return 0;
}

void DisplayWindow::LoadTabMenu(int menuId)
{
    tabMenu.Reset(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(menuId))));
}

void DisplayWindow::OnSize()
{
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    win::MoveWindow(view.GetHwnd(), 0, 0, client.right, client.bottom, win::TRUE);
}

// States other than the three tested change nothing. Activation resets the activity and gives the
// main window this window's tab menu and target.
void DisplayWindow::OnActivate(win::WORD state)
{
    if (state == win::WA_INACTIVE) {
        active = false;
        return;
    }
    if (state != win::WA_ACTIVE && state != win::WA_CLICKACTIVE)
        return;
    active = true;
    activity = 0;
    if (mainWindow) {
        mainWindow->SetWindowTabColor(*this, 0);
        mainWindow->SetWindowTabMenu(tabMenu.Get());
        mainWindow->SetCurrentTarget(target);
    }
}

// The object must have been allocated with new. The deletion comes last, since the steps before it
// still use members.
void DisplayWindow::OnDestroy()
{
    TRACE(u"DisplayWindow(0x%08X)::OnDestroy()", this);
    tabMenu.Reset();
    Window::OnDestroy();
    delete this;
}

void DisplayWindow::SetTarget(std::u16string_view name)
{
    target = name;
    if (mainWindow && hwnd)
        mainWindow->WindowTargetChanged(*this);
}

void DisplayWindow::SetTitle(std::u16string_view text)
{
    title = text;
    if (mainWindow)
        mainWindow->SetWindowTabTitle(*this, title);
}

// With activity 2 on an inactive window, level 1 or 2 is dropped, while 3 is stored and recolours
// the tab. An inactive window can't be lowered from here; OnActivate does that.
void DisplayWindow::SetActivity(std::int32_t level)
{
    // An inactive window keeps the highest level since it was last shown; the shown one stays at 0.
    bool stored = active ? level == 0 : level > activity;
    if (!stored)
        return;
    activity = level;
    if (mainWindow)
        mainWindow->SetWindowTabColor(*this, level);
}

// An event with no format, or whose format has Display off, adds no line and leaves the activity
// alone.
void DisplayWindow::OnEvent(const NetworkEvent& event)
{
    const EventFormat* format = g_options.FindEventFormat(event.idEvent, event.fIncoming);
    if (!format || !format->Display)
        return;
    Display(FormatEvent(event, OwnNick()));
}

// Unlike AddLine alone, this also raises the tab's activity.
void DisplayWindow::Display(const EventLine& line)
{
    SetActivity(line.level);
    AddLine(line.text);
}

void DisplayWindow::AddLine(std::u16string_view text) { view.AddLine(text); }

// The tab goes first, while the object is still whole. Callers must not touch the object after
// this returns.
void DisplayWindow::Close()
{
    TRACE(u"DisplayWindow(0x%08X)::Close()", this);
    if (mainWindow)
        mainWindow->RemoveWindowTab(*this);
    // Deletes the object (OnDestroy).
    win::DestroyWindow(hwnd);
}

win::UINT DisplayWindow::TrackMenu(win::HMENU menu, win::POINT screen)
{
    win::HMENU popup = win::GetSubMenu(menu, 0);
    if (!popup)
        return 0;
    // The local copy keeps the flag readable if a message handled during the menu deletes this
    // object. TPM_RETURNCMD makes the call return the chosen command instead of posting it.
    std::shared_ptr<bool> stillAlive = alive;
    auto command = static_cast<win::UINT>(win::TrackPopupMenuEx(popup, win::TPM_RETURNCMD | win::TPM_BOTTOMALIGN,
                                                                 screen.x, screen.y, hwnd, nullptr));
    return *stillAlive ? command : 0;
}

void DisplayWindow::DoMenu(win::POINT screen)
{
    std::shared_ptr<bool> stillAlive = alive;
    win::UINT command = TrackMenu(tabMenu.Get(), screen);
    if (command && *stillAlive)
        OnTabMenuCommand(command);
}

void DisplayWindow::DoDefaultAction() { OnTabMenuCommand(DefaultActionCommand); }

void DisplayWindow::Refresh() { view.Redraw(true); }

bool DisplayWindow::OnTabMenuCommand(win::UINT) { return false; }

win::LRESULT DisplayWindow::OnNotify(const win::NMHDR& header)
{
    if (header.idFrom != IDC_VIEW)
        return 0;
    if (header.code == win::GN_CONTEXTMENU) {
        OnViewHold(reinterpret_cast<const win::NMRGINFO&>(header).ptAction);
        // The hold may have ended in the window's destruction, so no member is read here.
        return 1;
    }
    if (header.code == win::NM_CLICK)
        OnViewTap();
    return 0;
}

void DisplayWindow::OnViewHold(win::POINT screen)
{
    std::optional<std::u16string> word = WordAtScreenPoint(screen);
    if (word)
        ShowWordMenu(*word, screen);
    else
        DoMenu(screen);
}

// Tapping "alice" inserts "alice ", ready for more typing.
void DisplayWindow::OnViewTap()
{
    std::u16string word = view.GetSelectedWord();
    if (word.empty() || !mainWindow)
        return;
    word.push_back(u' ');
    mainWindow->InsertInput(word);
}

std::optional<std::u16string> DisplayWindow::WordAtScreenPoint(win::POINT screen)
{
    win::POINT client = screen;
    // HitTest is given coordinates relative to the view, not to this window.
    win::ScreenToClient(view.GetHwnd(), &client);
    std::optional<TextPosition> position = view.HitTest(client);
    if (!position)
        return std::nullopt;
    return view.GetWordAt(position->line, position->character);
}

// A channel name is tested before a web address.
void DisplayWindow::ShowWordMenu(const std::u16string& word, win::POINT screen)
{
    if (IsChannelName(word))
        JoinFromText(word, screen);
    else if (IsUrl(word))
        BrowseFromText(word, screen);
    else
        DoMenu(screen);
}

void DisplayWindow::JoinFromText(const std::u16string& channel, win::POINT screen)
{
    win::OwnedMenu menu(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDM_JOIN_CHANNEL))));
    // TrackMenu returns 0 both for a dismissed menu and for a destroyed window, so a separate copy
    // is needed before GetInput reads a member.
    std::shared_ptr<bool> stillAlive = alive;
    win::UINT command = TrackMenu(menu.Get(), screen);
    if (!*stillAlive)
        return;
    // Read whatever was chosen: a key typed before the gesture belongs to the join.
    std::u16string key = GetInput();
    if (command != ID_JOIN_CHANNEL)
        return;
    // A typed key wins; the favourite's stored key is used only when the input is empty.
    if (key.empty()) {
        if (const FavouriteChannel* favourite = g_options.favourites.FindFavourite(channel))
            key = favourite->Key;
    }
    if (Session* session = GetSession())
        session->Join(channel, key);
    // Reached only when the join was chosen, so dismissing the menu keeps the typed text.
    ClearInput();
}

void DisplayWindow::BrowseFromText(const std::u16string& address, win::POINT screen)
{
    win::OwnedMenu menu(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDM_URL))));
    // A nonzero command already means that the window survived the menu, so `alive` needs no check
    // here.
    if (TrackMenu(menu.Get(), screen) != ID_URL_BROWSE)
        return;
    // Stored before opening, so that it is in place when WM_OPENERFAILED arrives.
    browsedAddress = address;
    OpenWebAddress(hwnd, address);
}

Session* DisplayWindow::GetSession() const { return mainWindow ? mainWindow->GetSession() : nullptr; }

std::u16string DisplayWindow::OwnNick() const
{
    Session* session = GetSession();
    return session ? session->OwnNick() : std::u16string();
}

std::u16string DisplayWindow::GetInput() const { return mainWindow ? mainWindow->GetInput() : std::u16string(); }

void DisplayWindow::ClearInput() const
{
    if (mainWindow)
        mainWindow->ClearInput();
}

} // namespace quillon
