/*
 * Brings up a shell on a headless backend and gives it one application window whose procedure
 * copies incoming commands, notifications, setting changes and menu openings into a log. The
 * procedure is a plain function, so it reaches the running test's log through the global appLog,
 * which SetUp sets before the window exists and TearDown clears after the windows are gone. A test
 * derives from ShellTest, acts on the shell, and then compares the log with expected values. Both
 * backend and shell must be started before the first window is made, and the backend is stopped
 * last.
 */
#pragma once
// A shell on the headless screen with one application window that records what the shell tells it.

#include "tests/platform/menu/MenuScript.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace shell_test {

// Fields a notification does not carry stay 0, so the defaulted comparison can cover the whole
// struct: a TBN_DROPDOWN for item 5 is {code, id, 5, 0, 0}.
struct Notice {
    win::UINT code;
    win::UINT_PTR idFrom;
    int item = 0;       // NMTOOLBAR.iItem
    int x = 0, y = 0;   // NMRGINFO.ptAction

    bool operator==(const Notice&) const = default;
};
// GoogleTest finds this by argument lookup for its failure text. The cast prints the code as
// signed, so 0xFFFFFFFF reads as -1.
inline void PrintTo(const Notice& n, std::ostream* os)
{
    *os << "{code " << static_cast<int>(n.code) << " id " << n.idFrom << " item " << n.item << " at " << n.x << "," << n.y << "}";
}

struct AppLog {
    std::vector<win::UINT> commands;
    std::vector<Notice> notices;
    std::vector<win::WPARAM> settingChanges;
    std::vector<win::HMENU> initialized;
    menu_test::MenuScript script;
    // Answers a message before the log's own handling, when it returns a value.
    std::function<std::optional<win::LRESULT>(win::HWND, win::UINT, win::WPARAM, win::LPARAM)> hook;
};

// Null outside a running test; the procedure then leaves messages to DefWindowProc.
inline AppLog* appLog = nullptr;

inline win::LRESULT AppProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    using namespace win;
    // A message the hook answers is not logged. An empty optional lets it go on to the switch
    // below, so a hook can also just watch.
    if (appLog && appLog->hook) {
        if (std::optional<LRESULT> answer = appLog->hook(hwnd, message, wParam, lParam))
            return *answer;
    }
    if (!appLog)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        // The low word is the command identifier; the high word, the notification code, is
        // dropped. A wParam of 0x00010065 is logged as 101.
        appLog->commands.push_back(LOWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        // The longer notification structures begin with an NMHDR, so the code can be read first
        // and then decides which cast is valid.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Notice notice{header->code, header->idFrom};
        if (header->code == GN_CONTEXTMENU) {
            notice.x = reinterpret_cast<const NMRGINFO*>(lParam)->ptAction.x;
            notice.y = reinterpret_cast<const NMRGINFO*>(lParam)->ptAction.y;
        }
        else if (header->code == TBN_CUSTHELP || header->code == TBN_DROPDOWN)
            notice.item = reinterpret_cast<const NMTOOLBAR*>(lParam)->iItem;
        appLog->notices.push_back(notice);
        return 0;
    }
    case WM_SETTINGCHANGE:
        appLog->settingChanges.push_back(wParam);
        return 0;
    case WM_INITMENUPOPUP:
        appLog->initialized.push_back(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_ENTERIDLE:
        appLog->script.OnEnterIdle(lParam);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
        win::headless::Start();
        win::shell::Start();
        appLog = &log;
        win::WNDCLASS windowClass{};
        windowClass.lpfnWndProc = AppProcedure;
        // A system color passed as a class brush needs 1 added, because color index 0 would
        // otherwise look like no brush.
        windowClass.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::intptr_t>(win::COLOR_WINDOW + 1));
        windowClass.lpszClassName = u"ShellTestApp";
        win::RegisterClass(&windowClass);
        // The window covers y 52 to 588 of the 640 pixel high screen, which leaves 52 pixels free
        // above and below it.
        app = Make(u"Quillon", win::WS_VISIBLE, 0, 52, 480, 536);
        win::headless::PumpUntilIdle();
    }
    void TearDown() override
    {
        win::shell::Stop();
        for (win::HWND hwnd : windows) {
            // A test may have destroyed a window itself, and a child goes with its parent, so a
            // recorded handle can be dead by now.
            if (win::IsWindow(hwnd))
                win::DestroyWindow(hwnd);
        }
        // The class can be unregistered only once its windows are destroyed, hence after the loop.
        win::UnregisterClass(u"ShellTestApp", nullptr);
        win::headless::Stop();
        appLog = nullptr;
    }

    win::HWND Make(const char16_t* title, win::DWORD style, int x, int y, int width, int height, win::HWND parent = nullptr,
                   int id = 0)
    {
        // For a child window the menu argument carries the control identifier, which is why the id
        // is cast to a menu handle.
        win::HWND hwnd = win::CreateWindowEx(0, u"ShellTestApp", title, style, x, y, width, height, parent,
                                             reinterpret_cast<win::HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
        windows.push_back(hwnd);
        return hwnd;
    }

    static win::RECT VisibleDesktop()
    {
        win::SIPINFO info{};
        info.cbSize = sizeof info;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(win::SipGetInfo(&info));
        return info.rcVisibleDesktop;
    }

    static win::RECT RectOf(win::HWND hwnd)
    {
        win::RECT r{};
        win::GetWindowRect(hwnd, &r);
        return r;
    }

    AppLog log;
    win::HWND app = nullptr;
    std::vector<win::HWND> windows;
};

// A comparable and printable copy of win::RECT for EXPECT_EQ; Of converts.
struct Rect {
    win::LONG left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
inline Rect Of(const win::RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

} // namespace shell_test
