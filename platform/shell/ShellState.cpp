// The shell's state, the sizes of its strips, starting and stopping it.

#include "platform/shell/Shell.h"
#include "platform/shell/ShellState.h"

#include "platform/user/Window.h"
#include "platform/user/menu/MenuLayout.h"

#include <algorithm>

namespace win::shell {

namespace {

// The strips' heights at 96 dots per inch.
constexpr int TaskBarPixels = 26;
constexpr int MenuBarPixels = 26;
constexpr int SipPixels = 80;

// The IsWindow test matters in Stop: destroying one window also destroys those it owns, so a
// handle saved earlier may already be dead.
void DestroyIfWindow(HWND hwnd)
{
    if (hwnd && IsWindow(hwnd))
        DestroyWindow(hwnd);
}

} // namespace

State& TheState()
{
    static State state;
    return state;
}

void EnsureStarted()
{
    State& state = TheState();
    if (state.started)
        return;
    // Set before the windows are made, so a call that comes back here during their creation
    // returns instead of making a second pair.
    state.started = true;
    state.taskBar = CreateTaskBar();
    state.sipPanel = CreateSipPanel();
}

void Start() { EnsureStarted(); }

void Stop()
{
    State& state = TheState();
    // Walks a copy, so the loop stays valid even if destroying a bar changes state.menuBars.
    std::vector<HWND> menuBars = state.menuBars;
    for (HWND menuBar : menuBars)
        DestroyIfWindow(menuBar);
    DestroyIfWindow(state.taskBar);
    DestroyIfWindow(state.sipPanel);
    // Comes last, as the handles are read from the state above. It also clears started, so the
    // next EnsureStarted makes new windows.
    state = State{};
}

int TaskBarHeight() { return menu::Scale(TaskBarPixels); }
int MenuBarHeight() { return menu::Scale(MenuBarPixels); }
int SipHeight() { return menu::Scale(SipPixels); }

HWND CreateStripWindow(const char16_t* className, WNDPROC procedure, const RECT& where)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    // A second registration fails with "class exists", which is what later calls find.
    RegisterClass(&windowClass);
    return CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, className, u"", WS_POPUP, where.left,
                          where.top, where.right - where.left, where.bottom - where.top, nullptr, nullptr, nullptr,
                          nullptr);
}

RECT ScreenRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

RECT MenuBarRect()
{
    RECT screen = ScreenRect();
    return RECT{screen.left, screen.bottom - MenuBarHeight(), screen.right, screen.bottom};
}

// Stacked on the menu bar strip: with a screen 320 high and strips of 26 and 80, the menu bar
// spans 294 to 320 and the panel 214 to 294.
RECT SipRect()
{
    RECT menuBar = MenuBarRect();
    return RECT{menuBar.left, menuBar.top - SipHeight(), menuBar.right, menuBar.top};
}

RECT VisibleDesktop()
{
    const State& state = TheState();
    RECT desktop = ScreenRect();
    if (!state.taskBarHidden)
        desktop.top += TaskBarHeight();
    // With the panel up, the bottom edge is the panel's top (214 in the example at SipRect), which
    // leaves out the menu bar too. With it down, the menu bar strip still counts as visible
    // desktop.
    if (state.sipOn)
        desktop.bottom = SipRect().top;
    return desktop;
}

RECT DialogRect(bool leaveMenuBar)
{
    RECT desktop = VisibleDesktop();
    // Takes the strip off only while the panel is down, 320 becoming 294; with the panel up it
    // would be taken off twice, leaving a gap above the panel. The max keeps the height from going
    // negative on a very low screen.
    if (leaveMenuBar && !TheState().sipOn)
        desktop.bottom = std::max(desktop.top, desktop.bottom - MenuBarHeight());
    return desktop;
}

void Refresh()
{
    State& state = TheState();
    // Destroyed dialogs are dropped first, so the two updates below do not find their handles in
    // these lists.
    std::erase_if(state.doneDialogs, [](HWND hwnd) { return !IsWindow(hwnd); });
    std::erase_if(state.fullScreenDialogs, [](const State::FullScreenDialog& dialog) { return !IsWindow(dialog.hwnd); });
    SyncMenuBars();
    UpdateTaskBar();
}

} // namespace win::shell
