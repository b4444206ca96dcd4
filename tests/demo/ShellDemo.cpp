// A small program to look at the shell with: the task bar, a menu bar with a drop-down menu, the
// input panel, tap-and-hold, and a window of coloured text. Not part of the product.
//
//   shell_demo [--quit-after MILLISECONDS] [--open-menu] [--keyboard]
//
// With --quit-after it ends by itself (taking a screenshot to QUILLON_SCREENSHOT when set);
// --open-menu opens the drop-down menu first, so the picture shows it; --keyboard starts with the
// input panel up.

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/user/Window.h"
#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuResource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace win;

// Runs one window whose state lives in the shared `demo` struct, with the window procedure as the
// hub. Choices from the menu bar arrive as WM_COMMAND and those from the tap-and-hold menu as a
// return value, and both end in OnCommand, which changes `demo` and then asks for a repaint or a
// new layout. Paint and OnInitMenu only read that state, so text and check marks follow it. The
// backend, the resources and the shell have to be set up in that order before the window is
// created, because WM_CREATE already builds the menu bar.
constexpr int DemoMenu = 1;
constexpr int DemoMenuBar = 1;
constexpr UINT DemoButton = 1001, ClearButton = 1002;
constexpr UINT CommandKeyboard = 101, CommandFullScreen = 102, CommandSmall = 103, CommandLarge = 104, CommandExit = 105;
constexpr UINT_PTR QuitTimer = 1;
constexpr UINT OpenMenuMessage = WM_APP + 1;

// `backend` is borrowed from the unique_ptr in main. `menuBar` is filled in during WM_CREATE,
// while `window` is set only after CreateWindowEx returns, so handlers use the hwnd they are
// passed. `cleared` counts text lines and grows by six, one whole round of Paint.
struct Demo {
    sdl::SdlBackend* backend = nullptr;
    HWND window = nullptr;
    HWND menuBar = nullptr;
    bool fullScreen = false;
    bool large = false;
    int cleared = 0;
} demo;

void RegisterResources()
{
    // The top level holds a single popup, which is why both places that track this menu take
    // GetSubMenu(menu, 0).
    RegisterMenuResource(DemoMenu, {MenuPopup(u"Demo", {
                                       MenuCommand(u"&Keyboard", CommandKeyboard),
                                       MenuCommand(u"&Full Screen", CommandFullScreen),
                                       MenuSeparator(),
                                       MenuPopup(u"&Text Size", {MenuCommand(u"&Small", CommandSmall), MenuCommand(u"&Large", CommandLarge)}),
                                       MenuCommand(u"Grayed", 999, MF_GRAYED),
                                       MenuSeparator(),
                                       MenuCommand(u"E&xit", CommandExit),
                                   })});
    MenuBarTemplate bar;
    bar.menu = DemoMenu;
    // The first button drops down submenu 0 of the menu above; the second has NOMENU and sends its
    // own id as a command.
    bar.buttons = {MenuBarButtonTemplate{DemoButton, I_IMAGENONE, TBSTATE_ENABLED, TBSTYLE_DROPDOWN, u"Demo", 0},
                   MenuBarButtonTemplate{ClearButton, I_IMAGENONE, TBSTATE_ENABLED, TBSTYLE_BUTTON, u"Clear", NOMENU}};
    RegisterMenuBarResource(DemoMenuBar, bar);
}

// Fits the window into the visible desktop. It reads the height of the menu bar, so it can run
// only after WM_CREATE has stored that handle.
void Layout(HWND hwnd)
{
    SHFullScreen(hwnd, demo.fullScreen ? SHFS_HIDETASKBAR : SHFS_SHOWTASKBAR);
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    SipGetInfo(&sip);
    RECT desktop = sip.rcVisibleDesktop;
    LONG bottom = desktop.bottom;
    // The bar's height is taken off only while the input panel is down; with the panel up, the
    // bottom of the visible desktop is used as it is. For example, a desktop from 26 to 320 with a
    // bar 26 high gives a bottom of 294 and a window height of 268.
    if (!(sip.fdwFlags & SIPF_ON)) {
        RECT bar{};
        GetWindowRect(demo.menuBar, &bar);
        bottom -= bar.bottom - bar.top;
    }
    MoveWindow(hwnd, desktop.left, desktop.top, desktop.right - desktop.left, bottom - desktop.top, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, HDC dc)
{
    struct Line {
        const char16_t* text;
        COLORREF color;
        COLORREF background;
    } lines[] = {
        {u"* Now talking in #quillon", RGB(0, 128, 0), RGB(255, 255, 255)},
        {u"<alice> the shell has a task bar", RGB(0, 0, 0), RGB(255, 255, 255)},
        {u"<bob> and a menu bar at the bottom", RGB(0, 0, 160), RGB(255, 255, 255)},
        {u"* carol waves", RGB(160, 0, 160), RGB(255, 255, 255)},
        {u" highlighted ", RGB(255, 255, 255), RGB(200, 0, 0)},
        {u"Hold the stylus here for a menu", RGB(128, 128, 128), RGB(255, 255, 255)},
    };
    RECT client{};
    GetClientRect(hwnd, &client);
    // A negative height asks for the character height rather than the cell height; the row step
    // below comes from the measured tmHeight instead.
    HFONT font = CreateFont(-(demo.large ? 36 : 26), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    int y = 8;
    for (int round = 0; round < 3 && y < client.bottom; ++round) {
        for (const Line& line : lines) {
            // The 6 must match the number of entries in `lines`. With `cleared` at 6, round 0 is
            // skipped (0 < 6) and round 1 is drawn (6 < 6 fails). A skipped round does not advance
            // y, so the rest moves up; at 18 nothing is drawn.
            if (round * 6 < demo.cleared)
                continue;
            SetTextColor(dc, line.color);
            SetBkColor(dc, line.background);
            RECT row{client.left, y, client.right, y + metrics.tmHeight};
            // ETO_OPAQUE fills the whole row with the background colour, including the margin left
            // of x = 8 and the space after the text.
            ExtTextOut(dc, 8, y, ETO_OPAQUE, &row, line.text, static_cast<UINT>(std::char_traits<char16_t>::length(line.text)), nullptr);
            y += metrics.tmHeight;
        }
    }
    // The font has to leave the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

void OnCommand(HWND hwnd, UINT command)
{
    switch (command) {
    // Only toggles the panel. The window is laid out again when WM_SETTINGCHANGE reports
    // SPI_SETSIPINFO.
    case CommandKeyboard: {
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        SipGetInfo(&sip);
        SipShowIM((sip.fdwFlags & SIPF_ON) ? SIPF_OFF : SIPF_ON);
        break;
    }
    case CommandFullScreen:
        demo.fullScreen = !demo.fullScreen;
        Layout(hwnd);
        break;
    case CommandSmall:
    case CommandLarge:
        demo.large = command == CommandLarge;
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case ClearButton:
        demo.cleared += 6;
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case CommandExit:
        DestroyWindow(hwnd);
        break;
    default:
        break;
    }
}

// Runs before a popup opens, for the bar's menu and the tap-and-hold menu alike, so the marks are
// derived from `demo` each time and OnCommand need not touch them.
void OnInitMenu(HMENU menu)
{
    CheckMenuItem(menu, CommandFullScreen, MF_BYCOMMAND | (demo.fullScreen ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, CommandSmall, MF_BYCOMMAND | (demo.large ? MF_UNCHECKED : MF_CHECKED));
    CheckMenuItem(menu, CommandLarge, MF_BYCOMMAND | (demo.large ? MF_CHECKED : MF_UNCHECKED));
}

// The time is up: a picture of what shows, then the end.
void OnQuitTimer(HWND hwnd)
{
    // A window timer repeats until killed.
    KillTimer(hwnd, QuitTimer);
    if (const char* path = std::getenv("QUILLON_SCREENSHOT"); path && *path)
        demo.backend->SaveScreenshot(path);
    // Comes after the screenshot, so that an open menu is still in the picture. The exit command
    // is posted, not called, so the window is not destroyed inside this handler.
    EndMenu();
    PostMessage(hwnd, WM_COMMAND, CommandExit, 0);
}

void OpenMenu(HWND hwnd)
{
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(DemoMenu));
    RECT button{};
    // The rectangle is in the menu bar's client coordinates, hence the conversion before tracking.
    // TPM_BOTTOMALIGN puts the menu's lower edge at the button's top, so it opens upwards.
    SendMessage(demo.menuBar, TB_GETRECT, DemoButton, reinterpret_cast<LPARAM>(&button));
    POINT corner{button.left, button.top};
    ClientToScreen(demo.menuBar, &corner);
    // Returns only once the menu has closed, so it can be destroyed right after. Without
    // TPM_RETURNCMD the choice reaches the window as WM_COMMAND.
    TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_BOTTOMALIGN, corner.x, corner.y, hwnd, nullptr);
    DestroyMenu(menu);
}

LRESULT DemoProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        SHMENUBARINFO bar{sizeof(SHMENUBARINFO), hwnd, 0, DemoMenuBar, nullptr, 0, 0, nullptr, 0};
        // Returning -1 from WM_CREATE makes CreateWindowEx return null, which main reports.
        if (!SHCreateMenuBar(&bar))
            return -1;
        demo.menuBar = bar.hwndMB;
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(hwnd, &paint);
        Paint(hwnd, dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_COMMAND:
        OnCommand(hwnd, LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        OnInitMenu(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETSIPINFO)
            Layout(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        SHRGINFO gesture{sizeof(SHRGINFO), hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, SHRG_RETURNCMD};
        // Any other result is a plain tap and does nothing.
        if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
            POINT at = gesture.ptDown;
            ClientToScreen(hwnd, &at);
            HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(DemoMenu));
            // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND, and 0 when the
            // menu is dismissed. OnCommand runs after DestroyMenu because the choice may be Exit,
            // which destroys the window.
            UINT chosen = static_cast<UINT>(TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_BOTTOMALIGN, at.x, at.y, hwnd, nullptr));
            DestroyMenu(menu);
            if (chosen)
                OnCommand(hwnd, chosen);
        }
        return 0;
    }
    case OpenMenuMessage:
        OpenMenu(hwnd);
        return 0;
    case WM_TIMER:
        if (wParam == QuitTimer)
            OnQuitTimer(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv)
{
    int quitAfter = 0;
    bool openMenu = false;
    bool keyboard = false;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value is ignored, and a value that atoi reads as 0 sets
        // no timer.
        if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc)
            quitAfter = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--open-menu") == 0)
            openMenu = true;
        else if (std::strcmp(argv[i], "--keyboard") == 0)
            keyboard = true;
    }
    std::string error;
    std::unique_ptr<sdl::SdlBackend> backend = sdl::SdlBackend::Create(error);
    if (!backend) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    demo.backend = backend.get();
    screen::SetBackend(backend.get());
    RegisterResources();
    shell::Start();

    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DemoProcedure;
    // A class background may be a system colour index plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = u"ShellDemo";
    RegisterClass(&windowClass);
    demo.window = CreateWindowEx(0, u"ShellDemo", u"Shell demo", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!demo.window) {
        std::fprintf(stderr, "shell_demo: the window could not be made\n");
        return 1;
    }
    Layout(demo.window);
    ShowWindow(demo.window, SW_SHOWNORMAL);
    if (keyboard)
        SipShowIM(SIPF_ON);
    // With no callback, the timer arrives as WM_TIMER in the window procedure.
    if (quitAfter > 0)
        SetTimer(demo.window, QuitTimer, static_cast<UINT>(quitAfter), nullptr);
    // Posted so that the menu opens from the message loop, after the window is shown and the quit
    // timer is set.
    if (openMenu)
        PostMessage(demo.window, OpenMenuMessage, 0, 0);

    MSG msg{};
    // Ends on WM_QUIT (0) and also on an error (-1). The exit code is the value given to
    // PostQuitMessage.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Undoes the setup in reverse; the backend is unregistered before its unique_ptr frees it on
    // return.
    shell::Stop();
    screen::SetBackend(nullptr);
    return static_cast<int>(msg.wParam);
}
