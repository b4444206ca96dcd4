// Tap-and-hold recognition.

#include "platform/shell/Gesture.h"

#include "platform/user/Window.h"
#include "platform/user/menu/MenuLayout.h"

#include <cstdlib>

namespace win {

namespace {

constexpr UINT HoldMilliseconds = 500;
constexpr UINT LongHoldMilliseconds = 1000;
// How far the stylus may wander while held, at 96 dots per inch.
constexpr int HoldTolerance = 5;

enum class Outcome { Held, Lifted, Quit };

bool IsStylusMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

// Watches the stylus until it is held long enough, lifts or moves away. The message that ends the
// watch is put back for the window, as the press handler that called us would have seen it next.
Outcome Watch(POINT start, UINT delay)
{
    UINT_PTR timer = SetTimer(nullptr, 0, delay, nullptr);
    int tolerance = menu::Scale(HoldTolerance);
    Outcome outcome = Outcome::Lifted;
    for (;;) {
        MSG msg{};
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            outcome = Outcome::Quit;
            break;
        }
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
            outcome = Outcome::Held;
            break;
        }
        if (IsStylusMessage(msg.message)) {
            POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(msg.hwnd, &at);
            bool still = std::abs(at.x - start.x) <= tolerance && std::abs(at.y - start.y) <= tolerance;
            if (msg.message == WM_MOUSEMOVE && still)
                continue;
            PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(nullptr, timer);
    return outcome;
}

} // namespace

DWORD SHRecognizeGesture(SHRGINFO* info)
{
    if (!info || info->cbSize < sizeof(SHRGINFO) || !IsWindow(info->hwndClient))
        return 0;
    HWND client = info->hwndClient;
    POINT point = info->ptDown;
    ClientToScreen(client, &point);
    // A right-button press of the desktop mouse is a tap-and-hold already; with no stylus down
    // there is nothing to hold.
    bool held = GetKeyState(static_cast<int>(VK_RBUTTON)) < 0;
    if (!held && GetKeyState(static_cast<int>(VK_LBUTTON)) >= 0)
        return 0;
    if (!held)
        held = Watch(point, (info->dwFlags & SHRG_LONGDELAY) ? LongHoldMilliseconds : HoldMilliseconds) == Outcome::Held;
    if (!held || !IsWindow(client))
        return 0;
    if (info->dwFlags & SHRG_NOTIFYPARENT) {
        HWND parent = GetParent(client);
        NMRGINFO notice{};
        notice.hdr.hwndFrom = client;
        notice.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(client, GWLP_ID));
        notice.hdr.code = GN_CONTEXTMENU;
        notice.ptAction = point;
        SendMessage(parent ? parent : client, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
    }
    return GN_CONTEXTMENU;
}

} // namespace win
