/*
 * Runs conversation windows against a fake server and a scripted user. An incoming line goes from
 * Reader through Session to Host::OnEvent and into a window; an outgoing one ends in SentLines,
 * where TakeSent collects it. The global host pointer lets the window procedure reach the current
 * Host, and each test gets a new one, while g_options is saved and put back around it. Menu steps
 * must be set before the action that opens the menu, and the message queue is pumped before
 * results are read.
 */
#pragma once
// A small main window on the headless screen for the conversation windows: it implements the main
// window's services over a real tab strip and input bar, wires a real reader, session and writer
// (the writer's connection records the lines sent), routes the session's events to the windows by
// target, and scripts the menus the windows open.

#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/irc/Writer.h"
#include "src/net/Sender.h"
#include "src/resources/ResourceIds.h"
#include "src/resources/Resources.h"
#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"
#include "src/ui/ChannelWindow.h"
#include "src/ui/text/EventFormatting.h"
#include "src/ui/InputBar.h"
#include "src/ui/MainWindowServices.h"
#include "src/ui/QueryWindow.h"
#include "src/ui/StatusWindow.h"
#include "src/ui/TabStrip.h"
#include "tests/platform/menu/MenuDriver.h"
#include "tests/support/SentLines.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Shell.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Screen.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/menu/Menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillon::windows_test {

using menu_test::Choose;
using menu_test::Dismiss;
using menu_test::MenuDriver;
using menu_test::OfferedMenu;

constexpr const char16_t* HostClass = u"DisplayWindowsHost";

using quillon::testing::SentLines;

// Notes the nicks passed to Chat and Send and otherwise answers like a handler without sessions,
// so no connection is attempted.
class RecordingDcc : public DCCHandler {
public:
    void ShowList(bool) override {}
    bool IsListShown() const override { return false; }
    std::size_t GetSessionCount() const override { return 0; }
    DCCSession* GetSession(std::size_t) const override { return nullptr; }
    std::u16string GetOwnNick() const override { return {}; }
    void RemoveSession(DCCSession*) override {}
    void Chat(std::u16string_view nick) override { chats.emplace_back(nick); }
    void Send(std::u16string_view nick) override { sends.emplace_back(nick); }
    std::vector<std::u16string> chats;
    std::vector<std::u16string> sends;
};

// Serves the windows as their main window and the session as its event sink, which closes the
// circle: what a window sends and what the server answers both pass through this object. It is
// created before its window, so hwnd stays null until SetUp fills it.
class Host final : public MainWindowServices, public EventSink {
public:
    Host()
    {
        // Joins the two directions: lines read go to the session and from there to this sink,
        // while lines written by the session go through the writer into the record.
        reader.SetNotifySink(&session);
        writer.SetTransport(&sent);
        session.SetWriter(&writer);
        session.AddSink(this);
    }
    // The session is a member and still alive in the destructor body, so the sink can be taken out
    // before anything is destroyed.
    ~Host() { session.RemoveSink(this); }

    win::HWND GetHwnd() const override { return hwnd; }
    void AddWindowTab(TabOwner& window) override
    {
        // The owner passed with the tab is the key by which FindTab finds it again for title,
        // colour, selection and removal.
        strip.AddTab(window.GetText(), window.GetHwnd(), &window);
        // Tabbed windows that are no conversation (the DCC list) have a tab but no routing.
        if (auto* display = dynamic_cast<DisplayWindow*>(&window))
            windows.push_back(display);
        // Must follow the push_back, since Layout sizes only windows in the list, and the new one
        // has to get its place too.
        Layout();
    }
    void RemoveWindowTab(TabOwner& window) override
    {
        strip.RemoveTab(strip.FindTab(&window));
        // For a tab that is no conversation the cast gives null. The list holds no null, so
        // nothing is erased.
        std::erase(windows, dynamic_cast<DisplayWindow*>(&window));
    }
    void SetWindowTabTitle(TabOwner& window, std::u16string_view title) override
    {
        strip.SetTabText(strip.FindTab(&window), title, true);
    }
    void SetWindowTabColor(TabOwner& window, std::int32_t level) override
    {
        // The level is recorded even when no colour belongs to it; only 0 to 3 are used as an
        // index into the colours.
        tabLevels[&window] = level;
        if (level >= 0 && level < 4)
            strip.SetTabColor(strip.FindTab(&window), g_options.TabColors[static_cast<std::size_t>(level)], true);
    }
    void SetWindowTabMenu(win::HMENU menu) override { tabMenu = menu; }
    void SetCurrentTarget(std::u16string_view name) override { target = name; }
    std::u16string GetCurrentTarget() const override { return target; }
    std::u16string GetInput() override { return input.GetInput(); }
    void ClearInput() override { input.ClearInput(); }
    void InsertInput(std::u16string_view text) override { input.InsertInput(text); }
    void OpenQuery(std::u16string_view nick) override
    {
        // This check keeps queries unique: a channel name is refused, and a nick that already has
        // a window, in whatever case, opens no second one.
        if (IsChannelName(nick) || Find(nick))
            return;
        auto* query = new QueryWindow;
        // The main window and the partner are set before Create, so both are there when the new
        // window asks for its tab through AddWindowTab.
        query->SetMainWindow(this);
        query->SetUser(nick);
        // A window that could not be created is deleted here. After success the host keeps only
        // the pointer in its list.
        if (query->Create() != 0)
            delete query;
    }
    void CloseQuery(std::u16string_view nick) override
    {
        // A nick without a window is ignored.
        if (DisplayWindow* window = Find(nick))
            window->Close();
    }
    // The interface's getters are const but hand out objects the windows change. The Host itself
    // is not const, so casting the constness away is well defined.
    Session* GetSession() const override { return const_cast<Session*>(&session); }
    DCCHandler* GetDCCHandler() const override { return const_cast<RecordingDcc*>(&dcc); }
    TargetWindow* GetDefaultWindow() const override { return status; }

    // The main window's routing, as far as these windows need it: an own JOIN opens the channel's
    // window, a private message its query; NICK and QUIT go to the channels that list the user;
    // everything else to the window of its target, or to the status window.
    void OnEvent(NetworkEvent& event) override
    {
        // For an incoming private message the target is the sender: a line from bob to "me" yields
        // "bob", the name its query is opened and found under.
        std::u16string eventTarget(GetEventTarget(event));
        // Opening the channel does not end the routing. The same JOIN goes on to the lookup at the
        // end, which now finds the new window and shows the event there.
        if (event.idEvent == CmdJoin && event.fIncoming && session.IsMe(NickFromPrefix(event.strPrefix)) &&
            !Find(eventTarget))
            OpenChannel(eventTarget);
        if (event.idEvent == CmdPrivmsg && event.fIncoming && !IsChannelName(eventTarget) && !Find(eventTarget))
            OpenQuery(eventTarget);
        // These events name a user and no conversation, so they are handled before the lookup by
        // target. Each channel listing the nick gets the event, and the status window gets it once
        // in addition.
        if (event.idEvent == CmdNick || event.idEvent == CmdQuit) {
            std::u16string nick(NickFromPrefix(event.strPrefix));
            // Loops over a copy, because a window handling the event may open or close windows and
            // thereby change the list.
            for (DisplayWindow* window : std::vector<DisplayWindow*>(windows)) {
                auto* channel = dynamic_cast<ChannelWindow*>(window);
                if (channel && channel->FindNick(nick) >= 0)
                    channel->OnEvent(event);
            }
            status->OnEvent(event);
            return;
        }
        if (event.idEvent == StatusDisconnected) {
            // A lost connection concerns every conversation, so no target is looked up. The status
            // window is in the list itself and needs no extra call.
            for (DisplayWindow* window : std::vector<DisplayWindow*>(windows))
                window->OnEvent(event);
            return;
        }
        // An event without a target, or with one that has no window, ends up in the status window,
        // so none is dropped here.
        DisplayWindow* window = eventTarget.empty() ? nullptr : Find(eventTarget);
        (window ? window : status)->OnEvent(event);
    }

    ChannelWindow& OpenChannel(std::u16string_view name)
    {
        // Unlike OpenQuery this does not look for an existing window; OnEvent asks Find first, and
        // other callers must do the same.
        auto* channel = new ChannelWindow;
        channel->SetMainWindow(this);
        channel->SetChannel(name);
        EXPECT_EQ(channel->Create(), 0);
        return *channel;
    }

    DisplayWindow* Find(std::u16string_view name)
    {
        // The status window is skipped because it has no partner to be found by. Names are
        // compared without regard to case, so "BOB" finds "bob".
        for (DisplayWindow* window : windows) {
            if (window->GetKind() != WindowKind::Status && win::EqualsNoCase(window->GetTarget(), name))
                return window;
        }
        return nullptr;
    }

    void Layout()
    {
        win::RECT client{};
        win::GetClientRect(hwnd, &client);
        // The strip takes its own height at the bottom. The windows all get the same area above it
        // and lie on top of each other, so the selected tab decides which one is seen.
        int height = strip.GetHeight();
        win::MoveWindow(strip.GetHwnd(), 0, client.bottom - height, client.right, height, win::TRUE);
        for (DisplayWindow* window : windows)
            win::MoveWindow(window->GetHwnd(), 0, 0, client.right, client.bottom - height, win::TRUE);
    }

    // Shows the window as a tap on its tab does.
    void Show(DisplayWindow& window)
    {
        // The index is set first because Select takes no argument and works on the current
        // selection.
        strip.SetSelectedIndex(strip.FindTab(&window));
        strip.Select();
        win::headless::PumpUntilIdle();
    }

    // A line from the server, through the real reader and session.
    void Receive(const std::u16string& line)
    {
        // The line is passed without its line end. Pumping afterwards lets posted messages and
        // painting finish before the caller looks at the result.
        reader.OnLineRead(line);
        win::headless::PumpUntilIdle();
    }

    win::HWND hwnd = nullptr;
    win::HWND menuBar = nullptr;
    TabStrip strip;
    InputBar input;
    // The order of these members counts: the record comes before the writer, the writer before the
    // session and the session before the reader, so each is destroyed only after the object that
    // points to it.
    SentLines sent;
    Writer writer;
    Session session;
    Reader reader;
    RecordingDcc dcc;
    StatusWindow* status = nullptr;
    // In the order of opening, with the status window first.
    std::vector<DisplayWindow*> windows;
    std::map<const TabOwner*, std::int32_t> tabLevels;
    std::u16string target;
    win::HMENU tabMenu = nullptr;
};

// A window procedure is a plain function without an object, so it reaches the Host through this
// pointer. It is null between tests.
inline Host* host = nullptr;

inline win::LRESULT HostProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // The input bar reports its default action to the main window, which passes it to whatever tab
    // is selected. The command's number is in the low word of wParam. The message counts as
    // handled even when no tab is selected.
    if (host && message == win::WM_COMMAND && win::LOWORD(static_cast<win::DWORD>(wParam)) == DefaultActionCommand) {
        std::optional<int> selected = host->strip.GetSelected();
        if (selected)
            if (TabOwner* owner = host->strip.GetTabOwner(*selected))
                owner->DoDefaultAction();
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

inline void SaveArtifact(const char* name)
{
    // The directory comes from the build. A picture with the same name is replaced by the next
    // run.
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    win::gdi::Surface shot;
    win::screen::Compose(shot);
    win::screen::SavePng(shot, (artifacts / name).string());
}

class DisplayWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
        win::headless::Start();
        win::shell::Start();
        win::InitCommonControls();
        RegisterResources();
        // Saved before the defaults are applied, so TearDown can restore exactly what was there
        // and tests may change the options freely.
        saved = g_options;
        g_options.ApplyDefaults();
        // The display resources depend on the options, so they are rebuilt after the defaults are
        // in place.
        RebuildDisplayResources();
        for (const char16_t* name : {StatusWindowClassName, ChannelWindowClassName, QueryWindowClassName,
                                     ViewClassName, TabStripClassName})
            ASSERT_EQ(Window::RegisterClass(name), 0);
        win::WNDCLASS windowClass{};
        windowClass.lpfnWndProc = HostProcedure;
        // Win32 takes a system colour number plus one in place of a brush; the one keeps colour
        // number 0 from looking like no brush.
        windowClass.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::intptr_t>(win::COLOR_WINDOW + 1));
        windowClass.lpszClassName = HostClass;
        win::RegisterClass(&windowClass);
        theHost = std::make_unique<Host>();
        // Set before the window is created, so messages arriving during creation already find the
        // Host.
        host = theHost.get();
        // The window starts at row 52 and is 536 high, so it ends at row 588 of 640 and leaves 52
        // rows free above and below.
        host->hwnd = win::CreateWindowEx(0, HostClass, u"Quillon", win::WS_VISIBLE | win::WS_CLIPCHILDREN, 0, 52, 480,
                                         536, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(host->hwnd);
        // Created without a size; Layout gives it one when the status window adds the first tab.
        ASSERT_EQ(host->strip.Create(host->hwnd, TabStripTitle, win::WS_CHILD | win::WS_VISIBLE, IDC_TABSTRIP, 0, 0,
                                     0, 0),
                  0);
        host->strip.SetFont(UIFont(), false);
        win::SHMENUBARINFO bar{sizeof(win::SHMENUBARINFO), host->hwnd, 0, IDR_MAIN_MENUBAR, nullptr, IDB_MENUBAR, 1,
                               nullptr, 0};
        ASSERT_TRUE(win::SHCreateMenuBar(&bar));
        // SHCreateMenuBar fills in this handle, and the input bar needs it as its parent, so the
        // menu bar has to come first.
        host->menuBar = bar.hwndMB;
        ASSERT_EQ(host->input.Create(host->menuBar, host->hwnd, DefaultActionCommand), 0);
        // The pointer is stored before Create because the host returns it as the default window
        // and routes events without a target to it.
        host->status = new StatusWindow;
        host->status->SetMainWindow(host);
        host->status->SetTitle(u"Status");
        ASSERT_EQ(host->status->Create(), 0);
        host->Show(*host->status);
        // Gives the session its own nick, "me", on which recognising own events and highlights
        // depends.
        host->Receive(u":irc.test 001 me :Welcome to the test network me");
        // Drops whatever start-up sent, so a test sees only the lines it caused.
        host->sent.lines.clear();
    }

    void TearDown() override
    {
        menu_test::ReleaseMenus(menus);
        // The windows go while the Host still exists, because they call back into it as their main
        // window. IsWindow guards against one that is gone already.
        if (win::IsWindow(host->hwnd))
            win::DestroyWindow(host->hwnd);
        if (win::IsWindow(host->menuBar))
            win::DestroyWindow(host->menuBar);
        theHost.reset();
        host = nullptr;
        win::shell::Stop();
        for (const char16_t* name : {StatusWindowClassName, ChannelWindowClassName, QueryWindowClassName,
                                     ViewClassName, TabStripClassName})
            Window::UnRegisterClass(name);
        win::UnregisterClass(HostClass, nullptr);
        g_options = saved;
        // The backend stops last, since the steps before it still destroy windows and unregister
        // classes.
        win::headless::Stop();
    }

    // The next menus `window` opens run these steps.
    void DriveMenus(DisplayWindow& window, std::vector<menu_test::Step> steps)
    {
        // Set the steps before the action that opens the menu: an open menu runs its own loop and
        // does not return to the test until it is closed.
        menu_test::DriveMenusOf(menus, window.GetHwnd(), std::move(steps));
    }

    // Where `word` stands in the view's text on the screen (searched from the bottom row up).
    static std::optional<win::POINT> FindWord(View& view, std::u16string_view word)
    {
        win::RECT client{};
        win::GetClientRect(view.GetHwnd(), &client);
        // Probing every third pixel is enough, as any point within the word will do. Going upwards
        // finds the lowest occurrence when a word is shown more than once. Text scrolled out of
        // view is not found.
        for (int y = client.bottom - 2; y > 0; y -= 3) {
            for (int x = 1; x < client.right; x += 3) {
                std::optional<TextPosition> at = view.HitTest(win::POINT{x, y});
                // The whole word has to match, so a part of a longer word is no hit.
                if (at && view.GetWordAt(at->line, at->character) == word) {
                    win::POINT screen{x, y};
                    // Taps and holds take screen coordinates, while the hit test works in the
                    // view's own.
                    win::ClientToScreen(view.GetHwnd(), &screen);
                    return screen;
                }
            }
        }
        return std::nullopt;
    }

    // Tap-and-hold on `word` in the window's text, with the menu steps that follow.
    void HoldOnWord(DisplayWindow& window, std::u16string_view word, std::vector<menu_test::Step> steps)
    {
        std::optional<win::POINT> at = FindWord(window.GetView(), word);
        // A failure returns from this helper only, before any script is set or the screen is
        // touched; the calling test goes on.
        ASSERT_TRUE(at) << "the text shows no such word";
        DriveMenus(window, std::move(steps));
        win::headless::Hold(at->x, at->y);
        win::headless::PumpUntilIdle();
        // A script must end by choosing or dismissing. A menu still open here means it had too few
        // steps.
        EXPECT_FALSE(menus.script.leftOpen) << "the menu outlived its script";
    }

    void Type(std::u16string_view text)
    {
        // Replaces the whole input. The copy supplies the terminating null that a string view need
        // not have.
        win::SetWindowText(host->input.GetEdit(), std::u16string(text).c_str());
    }
    std::u16string Typed() const
    {
        // Room for 599 characters and the terminating null; longer text would be cut.
        char16_t text[600] = {};
        win::GetWindowText(host->input.GetEdit(), text, 600);
        return text;
    }
    // Returns the lines since the last call and empties the record, so each expectation covers one
    // step. An empty result shows that nothing was sent.
    std::vector<std::string> TakeSent() { return std::exchange(host->sent.lines, {}); }

    std::unique_ptr<Host> theHost;
    MenuDriver menus;
    Options saved;
};

} // namespace quillon::windows_test
