/*
 * Builds a phone-sized window tree on a headless backend before each test and takes it down
 * afterwards. Window messages arrive in free procedures, which reach the test's objects through
 * two global pointers; the fixture sets both before it creates a window and clears them after the
 * windows are destroyed. The host owns the conversation windows, and opening one adds its tab and
 * lays everything out again. Text sent from the input bar comes back to the host window as a
 * command and ends in a list that tests can compare.
 */
#pragma once
// A small main window on the headless screen for the tab strip and the input bar: it implements the
// main window's services over a real TabStrip and InputBar in a real menu bar, hosts a few
// conversation windows, and records what reaches it (sent lines, tab switches, tab holds, closes).

#include "src/resources/ResourceIds.h"
#include "src/resources/Resources.h"
#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"
#include "src/ui/text/EventFormatting.h"
#include "src/ui/InputBar.h"
#include "src/ui/MainWindowServices.h"
#include "src/ui/TabStrip.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Gesture.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Shell.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Screen.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillon::tabs_test {

constexpr const char16_t* HostClass = u"TabsInputHost";
constexpr const char16_t* ConversationClass = u"TabsInputConversation";

struct Activation {
    win::HWND window;
    win::WORD state;
    bool operator==(const Activation&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Activation. Any state but WA_INACTIVE prints as active, including activation by a click.
inline void PrintTo(const Activation& a, std::ostream* os)
{
    *os << "{" << a.window << (a.state == win::WA_INACTIVE ? " inactive" : " active") << "}";
}

// Points at the running fixture's activationLog and is null between tests; a window procedure has
// no object to hold the log in.
inline std::vector<Activation>* activations = nullptr;

inline win::LRESULT ConversationProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // As the display windows do, the activation the tab strip sends is only noted: the focus stays
    // in the input line.
    if (message == win::WM_ACTIVATE) {
        // Only the low word is the activation state; the high word of wParam tells whether the
        // window is minimized and would spoil comparisons.
        if (activations)
            activations->push_back(Activation{hwnd, win::LOWORD(static_cast<win::DWORD>(wParam))});
        // DefWindowProc would answer WM_ACTIVATE by giving this window the focus, so the message
        // must not be passed on.
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A hosted window: only what the tab strip and the host ask of it.
class Conversation final : public TabOwner {
public:
    // The title lives only as the window's text. The size of 10 by 10 is provisional until the
    // host's Layout runs.
    Conversation(win::HWND parent, std::u16string title, WindowKind kind) : kind(kind)
    {
        // Made hidden, as the display windows are: the tab strip shows them.
        hwnd = win::CreateWindowEx(0, ConversationClass, title.c_str(), win::WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                                   nullptr, nullptr);
    }
    ~Conversation()
    {
        // Destroying a parent window destroys its children too, so the handle may already be dead
        // here.
        if (win::IsWindow(hwnd))
            win::DestroyWindow(hwnd);
    }
    win::HWND GetHwnd() const override { return hwnd; }
    std::u16string GetText() const override
    {
        // Room for 63 characters and the terminator; a longer title comes back cut, and Host::Find
        // compares with the cut text.
        char16_t text[64] = {};
        win::GetWindowText(hwnd, text, 64);
        return text;
    }
    void DoMenu(win::POINT screen) override { menuAt.push_back(screen); }
    void DoDefaultAction() override {}
    void Refresh() override {}
    WindowKind GetKind() const override { return kind; }

    std::vector<win::POINT> menuAt;

private:
    win::HWND hwnd = nullptr;
    WindowKind kind;
};

// The session, DCC handler and default window are null, so only code that manages without them can
// run against this host. The window handles are plain values that the fixture creates and
// destroys.
class Host final : public MainWindowServices {
public:
    win::HWND GetHwnd() const override { return hwnd; }
    Session* GetSession() const override { return nullptr; }
    DCCHandler* GetDCCHandler() const override { return nullptr; }
    TargetWindow* GetDefaultWindow() const override { return nullptr; }
    void AddWindowTab(TabOwner& window) override
    {
        // The strip gets the window's address, and the other tab calls look the tab up by that
        // same address.
        strip.AddTab(window.GetText(), window.GetHwnd(), &window);
        Layout();
    }
    void RemoveWindowTab(TabOwner& window) override { strip.RemoveTab(strip.FindTab(&window)); }
    void SetWindowTabTitle(TabOwner& window, std::u16string_view title) override
    {
        strip.SetTabText(strip.FindTab(&window), title, true);
    }
    void SetWindowTabColor(TabOwner& window, std::int32_t level) override
    {
        // Levels 0 to 3 index TabColors; -1 or 4 changes nothing. The check must come before the
        // cast, which would turn a negative level into a huge index.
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
        // Find ignores case, so asking for "Bob" while "bob" is open adds no second window.
        if (IsChannelName(nick) || Find(nick))
            return;
        Open(std::u16string(nick), WindowKind::Query);
    }
    void CloseQuery(std::u16string_view nick) override
    {
        if (Conversation* found = Find(nick)) {
            // The tab goes first, while the object its pointer refers to still exists; erasing the
            // entry then destroys the window. An unknown nick does nothing.
            RemoveWindowTab(*found);
            std::erase_if(windows, [&](const auto& w) { return w.get() == found; });
        }
    }

    Conversation& Open(std::u16string title, WindowKind kind)
    {
        // Stored before the tab is added, because AddWindowTab calls Layout, which sizes only the
        // windows in this list.
        windows.push_back(std::make_unique<Conversation>(hwnd, std::move(title), kind));
        AddWindowTab(*windows.back());
        return *windows.back();
    }

    Conversation* Find(std::u16string_view name)
    {
        for (auto& window : windows) {
            std::u16string text = window->GetText();
            // The sizes are compared first because std::equal reads as many characters from name
            // as text has.
            if (text.size() == name.size() && std::equal(text.begin(), text.end(), name.begin(), [](char16_t a, char16_t b) {
                    return std::towlower(a) == std::towlower(b);
                }))
                return window.get();
        }
        return nullptr;
    }

    // The windows over the strip, the strip along the bottom.
    void Layout()
    {
        win::RECT client{};
        win::GetClientRect(hwnd, &client);
        int height = strip.GetHeight();
        // With a client area 536 high and a strip 40 high, the strip starts at 496 and the
        // conversations fill the 496 rows above it.
        win::MoveWindow(strip.GetHwnd(), 0, client.bottom - height, client.right, height, win::TRUE);
        for (auto& window : windows)
            win::MoveWindow(window->GetHwnd(), 0, 0, client.right, client.bottom - height, win::TRUE);
    }

    void OnSwitchTab(win::WPARAM direction)
    {
        // Recorded before the checks below, so a request shows up even when it moves nothing.
        switches.push_back(static_cast<int>(direction));
        std::optional<int> selected = strip.GetSelected();
        if (!selected)
            return;
        // Zero goes one tab left, any other value one right, without wrapping: with three tabs and
        // index 2 selected, next is 3 and the selection stays.
        int next = *selected + (direction ? 1 : -1);
        if (next < 0 || next >= strip.GetTabCount())
            return;
        strip.SetSelectedIndex(next);
        strip.Select();
        win::InvalidateRect(strip.GetHwnd(), nullptr, win::FALSE);
    }

    win::HWND hwnd = nullptr;
    win::HWND menuBar = nullptr;
    TabStrip strip;
    InputBar input;
    // Held by pointer so that growth of the vector leaves the addresses given to the strip valid.
    std::vector<std::unique_ptr<Conversation>> windows;
    std::u16string target;
    win::HMENU tabMenu = nullptr;
    std::vector<std::u16string> sent;
    std::vector<int> switches;
    std::vector<win::UINT_PTR> tabHolds;
    std::vector<win::UINT> passedOn;
};

// Set only while a fixture is up; without it HostProcedure falls back to default handling.
inline Host* host = nullptr;

inline win::LRESULT HostProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (!host)
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case win::WM_COMMAND:
        if (win::LOWORD(static_cast<win::DWORD>(wParam)) == DefaultActionCommand) {
            // The text must be read before it is cleared, or an empty line would be recorded.
            host->sent.push_back(host->GetInput());
            host->ClearInput();
        }
        return 0;
    case WM_SWITCH_TAB:
        host->OnSwitchTab(wParam);
        return 0;
    case win::WM_NOTIFY:
        if (reinterpret_cast<const win::NMHDR*>(lParam)->code == win::GN_CONTEXTMENU)
            host->tabHolds.push_back(reinterpret_cast<const win::NMHDR*>(lParam)->idFrom);
        return 0;
    case win::WM_CLOSE:
    case win::WM_HELP:
        // Noted without default handling, so WM_CLOSE does not destroy the host window in the
        // middle of a test.
        host->passedOn.push_back(message);
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

inline void SaveArtifact(const char* name)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    // Takes the whole composed screen, so menus and dialogs over the host are in the picture.
    win::gdi::Surface shot;
    win::screen::Compose(shot);
    win::screen::SavePng(shot, (artifacts / name).string());
}

inline win::POINT Centre(const win::RECT& r) { return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

inline win::RECT ScreenRectOf(win::HWND hwnd)
{
    win::RECT r{};
    win::GetWindowRect(hwnd, &r);
    return r;
}

inline void TapControl(win::HWND dialog, int id)
{
    win::POINT at = Centre(ScreenRectOf(win::GetDlgItem(dialog, id)));
    // The tap goes to a screen point, not to the control itself, so a window lying over that point
    // would get it instead.
    win::headless::Tap(at.x, at.y);
}

inline std::u16string TextOf(win::HWND hwnd)
{
    char16_t text[600] = {};
    win::GetWindowText(hwnd, text, 600);
    return text;
}

class TabsInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
        win::headless::Start();
        win::shell::Start();
        win::InitCommonControls();
        RegisterResources();
        // g_options is global; this copy is what TearDown puts back, so it must be taken before
        // the defaults are applied.
        saved = g_options;
        g_options.ApplyDefaults();
        RebuildDisplayResources();
        activations = &activationLog;
        ASSERT_EQ(Window::RegisterClass(TabStripClassName), 0);
        RegisterPlainClass(HostClass, HostProcedure);
        RegisterPlainClass(ConversationClass, ConversationProcedure);
        // Set before CreateWindowEx, which already sends messages to HostProcedure; theHost.hwnd
        // is still null while those run.
        host = &theHost;
        // Covers rows 52 to 588 of the 640, leaving 52 free above and below.
        theHost.hwnd = win::CreateWindowEx(0, HostClass, u"Quillon", win::WS_VISIBLE, 0, 52, 480, 536, nullptr, nullptr,
                                           nullptr, nullptr);
        ASSERT_TRUE(theHost.hwnd);
        // Created with no size; Layout below gives the strip its place.
        ASSERT_EQ(theHost.strip.Create(theHost.hwnd, TabStripTitle, win::WS_CHILD | win::WS_VISIBLE, IDC_TABSTRIP, 0, 0, 0, 0), 0);
        theHost.strip.SetFont(UIFont(), false);
        win::SHMENUBARINFO bar{sizeof(win::SHMENUBARINFO), theHost.hwnd, 0, IDR_MAIN_MENUBAR, nullptr, IDB_MENUBAR, 1,
                               nullptr, 0};
        ASSERT_TRUE(win::SHCreateMenuBar(&bar));
        theHost.menuBar = bar.hwndMB;
        // Needs the menu bar, its parent, to exist. The host window receives DefaultActionCommand
        // and records the line.
        ASSERT_EQ(theHost.input.Create(theHost.menuBar, theHost.hwnd, DefaultActionCommand), 0);
        theHost.Layout();
        win::headless::PumpUntilIdle();
    }

    void TearDown() override
    {
        // Hooks may capture locals of the finished test by reference, so the hook is dropped
        // before anything else happens.
        win::SetModalDialogHookForTesting(nullptr);
        theHost.windows.clear();
        // TearDown also runs after a failed assertion in SetUp, when these windows may never have
        // been made.
        if (win::IsWindow(theHost.hwnd))
            win::DestroyWindow(theHost.hwnd);
        if (win::IsWindow(theHost.menuBar))
            win::DestroyWindow(theHost.menuBar);
        host = nullptr;
        activations = nullptr;
        win::shell::Stop();
        // A class can be unregistered only once no window of it remains, hence after the
        // destruction above.
        Window::UnRegisterClass(TabStripClassName);
        win::UnregisterClass(HostClass, nullptr);
        win::UnregisterClass(ConversationClass, nullptr);
        g_options = saved;
        win::headless::Stop();
    }

    static void RegisterPlainClass(const char16_t* name, win::WNDPROC procedure)
    {
        win::WNDCLASS windowClass{};
        windowClass.lpfnWndProc = procedure;
        // Win32 takes a system colour index plus one in place of a brush handle, so that index 0
        // is not mistaken for no brush.
        windowClass.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::intptr_t>(win::COLOR_WINDOW + 1));
        windowClass.lpszClassName = name;
        win::RegisterClass(&windowClass);
    }

    // A point of the strip (client coordinates) on the screen.
    win::POINT StripPoint(int x)
    {
        win::RECT client{};
        win::GetClientRect(theHost.strip.GetHwnd(), &client);
        win::POINT at{x, client.bottom / 2};
        win::ClientToScreen(theHost.strip.GetHwnd(), &at);
        return at;
    }
    void TapTab(int index)
    {
        std::optional<win::RECT> tab = theHost.strip.GetTabRect(index);
        // A failed assertion leaves only this helper; the calling test carries on without the tap.
        ASSERT_TRUE(tab) << "tab " << index << " is not in view";
        // A tab from 40 to 120 is tapped at x = 80, halfway down the strip.
        win::POINT at = StripPoint((tab->left + tab->right) / 2);
        win::headless::Tap(at.x, at.y);
    }

    Host theHost;
    std::vector<Activation> activationLog;
    Options saved;
};

} // namespace quillon::tabs_test
