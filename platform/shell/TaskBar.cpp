// The task bar strip: the title of the window in front, the time, and a dialog's Done button.

#include "platform/shell/ShellState.h"
#include "platform/shell/TaskBar.h"

#include "platform/base/Format.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Time.h"
#include "platform/user/PressTracker.h"
#include "platform/user/Window.h"
#include "platform/user/menu/MenuLayout.h"
#include "platform/user/menu/MenuWindow.h"

#include <algorithm>
#include <string>

namespace win {

using namespace shell;

namespace {

// Draws the strip from a stored snapshot and turns a tap on Done into an IDOK command for the
// dialog in front. CurrentContent gathers title, time and Done target; UpdateTaskBar stores them
// in Bar().shown and asks for a repaint when they differ, and Paint reads just that snapshot. The
// timer set by CreateTaskBar calls Refresh to keep it current. SHFullScreen changes the shared
// shell State first, then applies it to the windows.
constexpr const char16_t* TaskBarClassName = u"HHTaskBar";
constexpr UINT_PTR RefreshTimer = 1;
constexpr UINT RefreshInterval = 1000;

// What the strip shows; it repaints only when this changes.
struct Content {
    std::u16string title;
    std::u16string time;
    HWND doneTarget = nullptr;

    // The time has minute precision, so most one-second ticks compare equal and cost no repaint.
    bool operator==(const Content&) const = default;
};

struct TaskBarState {
    Content shown;
    PressTracker donePress;
    // Kept apart from shown.doneTarget because a refresh between press and release can replace the
    // snapshot; the command still goes to the dialog whose button was pressed.
    HWND pressedTarget = nullptr;
};

TaskBarState& Bar()
{
    static TaskBarState bar;
    return bar;
}

bool IsShellWindow(HWND hwnd)
{
    return (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
}

Content CurrentContent()
{
    Content content;
    HWND front = GetForegroundWindow();
    // A menu bar in front (its input line has the focus) stands for its window.
    const auto& menuBars = TheState().menuBars;
    if (std::find(menuBars.begin(), menuBars.end(), front) != menuBars.end())
        front = GetWindow(front, GW_OWNER);
    if (front && IsWindow(front) && !IsShellWindow(front)) {
        int length = GetWindowTextLength(front);
        // The extra place holds the NUL that GetWindowText writes; the second resize cuts back to
        // the count returned. "Notes" goes to 6 characters, then 5.
        content.title.resize(static_cast<std::size_t>(std::max(length, 0)) + 1);
        content.title.resize(static_cast<std::size_t>(GetWindowText(front, content.title.data(), length + 1)));
        const auto& done = TheState().doneDialogs;
        if (std::find(done.begin(), done.end(), front) != done.end())
            content.doneTarget = front;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    content.time = Format(u"%d:%02d", now.wHour, now.wMinute);
    return content;
}

// Caches one font and rebuilds it when the device's dpi changes. Callers share the handle: they
// must not delete it, and must deselect it before a later call can replace it.
HFONT TitleFont()
{
    static int dpi = 0;
    static HFONT font = nullptr;
    if (dpi != gdi::DeviceScreen().dpi || !font) {
        dpi = gdi::DeviceScreen().dpi;
        if (font)
            DeleteObject(font);
        font = CreateFont(-menu::Scale(13), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
    }
    return font;
}

int TextWidth(HDC dc, const std::u16string& text)
{
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The Done button's place: the right end of the strip.
RECT DoneRect(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, TitleFont());
    // Measured in the font Paint uses, so the tap area matches the drawn button. If Scale returned
    // its argument, a 30 pixel text in a 240 pixel strip would give a button from 191 to 237.
    int width = TextWidth(dc, u"Done") + 2 * menu::Scale(8);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    int inset = menu::Scale(3);
    return RECT{client.right - width - inset, client.top + inset, client.right - inset, client.bottom - inset};
}

void Paint(HWND hwnd, HDC dc)
{
    const Content& content = Bar().shown;
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_ACTIVECAPTION));
    HGDIOBJ oldFont = SelectObject(dc, TitleFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    int padding = menu::Scale(6);
    // The free right edge, which moves left as the button and then the time are placed; the title
    // gets the rest. With padding 6, width 240, no button and a time 28 wide, it goes from 234 to
    // 200.
    int right = client.right - padding;
    if (content.doneTarget) {
        RECT done = DoneRect(hwnd);
        if (Bar().donePress.Inside()) {
            FillRect(dc, &done, GetSysColorBrush(COLOR_CAPTIONTEXT));
            SetTextColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
        } else {
            FrameRect(dc, &done, GetSysColorBrush(COLOR_CAPTIONTEXT));
        }
        DrawText(dc, u"Done", -1, &done, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        right = done.left - padding;
    }
    RECT time{client.left, client.top, right, client.bottom};
    DrawText(dc, content.time.c_str(), static_cast<int>(content.time.size()), &time,
             DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
    right -= TextWidth(dc, content.time) + padding;
    // The max keeps the rectangle from inverting when button and time use up the strip.
    RECT title{client.left + padding, client.top, std::max(client.left + padding, right), client.bottom};
    DrawText(dc, content.title.c_str(), static_cast<int>(content.title.size()), &title,
             DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
}

void OnPress(HWND hwnd, POINT point)
{
    TaskBarState& bar = Bar();
    RECT done = DoneRect(hwnd);
    if (!bar.shown.doneTarget || !PtInRect(&done, point))
        return;
    bar.pressedTarget = bar.shown.doneTarget;
    bar.donePress.Begin(hwnd, done);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Ends the press wherever the finger lifts, but sends the command just when that is inside the
// button. IsWindow is asked because the dialog may have closed meanwhile, and posting lets this
// procedure return before IDOK is handled.
void OnRelease(HWND hwnd, POINT point)
{
    TaskBarState& bar = Bar();
    if (!bar.donePress.Pressed())
        return;
    bool inside = bar.donePress.End(point);
    HWND target = bar.pressedTarget;
    bar.pressedTarget = nullptr;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (inside && target && IsWindow(target))
        PostMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDOK), 0), 0);
}

LRESULT TaskBarProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(hwnd, &paint);
        Paint(hwnd, dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    // Paint fills the whole client area, so a separate erase would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        if (wParam == RefreshTimer)
            Refresh();
        return 0;
    case WM_LBUTTONDOWN:
        OnPress(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnRelease(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        if (Bar().donePress.Move(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_CAPTURECHANGED:
        if (Bar().donePress.Cancel())
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, RefreshTimer);
        // Bar() outlives the window, so a strip created later must not inherit its press or
        // content.
        Bar() = TaskBarState{};
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace shell {

HWND CreateTaskBar()
{
    RECT strip = ScreenRect();
    strip.bottom = strip.top + TaskBarHeight();
    HWND hwnd = CreateStripWindow(TaskBarClassName, TaskBarProcedure, strip);
    if (!hwnd)
        return nullptr;
    // Filled before the window is shown, so the first paint already has its content.
    Bar().shown = CurrentContent();
    SetTimer(hwnd, RefreshTimer, RefreshInterval, nullptr);
    if (!TheState().taskBarHidden)
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

void UpdateTaskBar()
{
    HWND hwnd = TheState().taskBar;
    if (!hwnd || !IsWindow(hwnd))
        return;
    Content content = CurrentContent();
    if (content == Bar().shown)
        return;
    Bar().shown = std::move(content);
    InvalidateRect(hwnd, nullptr, FALSE);
}

} // namespace shell

BOOL SHFullScreen(HWND hwnd, DWORD state)
{
    if (!IsWindow(hwnd))
        return FALSE;
    EnsureStarted();
    State& shell = TheState();
    // Show bits are tested after hide bits, so a call with both (0x0003 for the task bar) ends up
    // showing. With neither, the earlier setting stays.
    if (state & SHFS_HIDETASKBAR)
        shell.taskBarHidden = true;
    if (state & SHFS_SHOWTASKBAR)
        shell.taskBarHidden = false;
    if (state & SHFS_HIDESIPBUTTON)
        shell.sipButtonHidden = true;
    if (state & SHFS_SHOWSIPBUTTON)
        shell.sipButtonHidden = false;
    if (shell.taskBar && IsWindow(shell.taskBar))
        ShowWindow(shell.taskBar, shell.taskBarHidden ? SW_HIDE : SW_SHOWNOACTIVATE);
    if (state & (SHFS_HIDESIPBUTTON | SHFS_SHOWSIPBUTTON)) {
        for (HWND menuBar : shell.menuBars)
            InvalidateRect(menuBar, nullptr, FALSE);
    }
    // Comes after the flags are set, because full-screen dialogs follow the visible desktop, which
    // depends on taskBarHidden.
    Refresh();
    return TRUE;
}

} // namespace win
