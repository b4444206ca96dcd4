// The input panel: its state, and a small keyboard whose taps type into the window with the focus.

#include "platform/shell/ShellState.h"
#include "platform/shell/Sip.h"

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Screen.h"
#include "platform/user/Window.h"
#include "platform/user/menu/MenuLayout.h"
#include "platform/user/menu/MenuWindow.h"

#include <string_view>

namespace win {

using namespace shell;

namespace {

constexpr const char16_t* SipClassName = u"SipWndClass";

// The keys, row by row; "\b" is backspace, "\r" Enter, " " the space bar.
constexpr std::u16string_view Rows[] = {u"1234567890", u"qwertyuiop", u"asdfghjkl\b", u"zxcvbnm,.\r", u" "};
constexpr int RowCount = sizeof Rows / sizeof Rows[0];

// The key under a point of the panel, as the text it types; empty for none.
struct Key {
    RECT rect;
    char16_t text;
};

// Keys are laid out on a grid of ten columns; the space bar spans the middle six.
Key KeyAt(const RECT& panel, int row, int column)
{
    int width = panel.right - panel.left;
    int height = panel.bottom - panel.top;
    int top = panel.top + row * height / RowCount;
    int bottom = panel.top + (row + 1) * height / RowCount;
    std::u16string_view keys = Rows[row];
    if (keys == u" ")
        return Key{RECT{panel.left + 2 * width / 10, top, panel.left + 8 * width / 10, bottom}, u' '};
    // Shorter rows are centred by half a key.
    int offset = keys.size() < 10 ? width / 20 : 0;
    int left = panel.left + offset + column * width / 10;
    int right = panel.left + offset + (column + 1) * width / 10;
    return Key{RECT{left, top, right, bottom}, keys[static_cast<std::size_t>(column)]};
}

std::u16string_view Label(char16_t key)
{
    switch (key) {
    case u'\b':
        return u"\u2190";
    case u'\r':
        return u"\u21B5";
    case u' ':
        return u"space";
    default:
        return {};
    }
}

void Paint(HWND hwnd, HDC dc)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ oldFont = SelectObject(dc, menu::MenuFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int gap = std::max(1, menu::Scale(1));
    for (int row = 0; row < RowCount; ++row) {
        for (std::size_t column = 0; column < Rows[row].size(); ++column) {
            Key key = KeyAt(client, row, static_cast<int>(column));
            RECT cap{key.rect.left + gap, key.rect.top + gap, key.rect.right - gap, key.rect.bottom - gap};
            FillRect(dc, &cap, GetSysColorBrush(COLOR_BTNFACE));
            std::u16string_view label = Label(key.text);
            std::u16string single(1, key.text);
            if (label.empty())
                label = single;
            DrawText(dc, label.data(), static_cast<int>(label.size()), &cap, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        }
    }
    SelectObject(dc, oldFont);
}

void OnTap(HWND hwnd, POINT point)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    for (int row = 0; row < RowCount; ++row) {
        for (std::size_t column = 0; column < Rows[row].size(); ++column) {
            Key key = KeyAt(client, row, static_cast<int>(column));
            if (point.x >= key.rect.left && point.x < key.rect.right && point.y >= key.rect.top && point.y < key.rect.bottom) {
                // Typed as the keyboard types: characters to the focus window.
                screen::InjectText(std::u16string_view(&key.text, 1));
                return;
            }
        }
    }
}

LRESULT SipProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(hwnd, &paint);
        Paint(hwnd, dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        OnTap(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Every top-level window hears of the change, the shell's own included.
BOOL BroadcastSipChange(HWND hwnd, LPARAM)
{
    SendMessage(hwnd, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    return TRUE;
}

} // namespace

namespace shell {

HWND CreateSipPanel()
{
    HWND hwnd = CreateStripWindow(SipClassName, SipProcedure, SipRect());
    if (hwnd && TheState().sipOn)
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

} // namespace shell

BOOL SipGetInfo(SIPINFO* info)
{
    if (!info || info->cbSize != sizeof(SIPINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const State& state = TheState();
    info->fdwFlags = (state.sipOn ? SIPF_ON : SIPF_OFF) | SIPF_DOCKED;
    info->rcVisibleDesktop = VisibleDesktop();
    info->rcSipRect = SipRect();
    info->dwImDataSize = 0;
    return TRUE;
}

BOOL SipShowIM(DWORD flags)
{
    if (flags != SIPF_ON && flags != SIPF_OFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EnsureStarted();
    State& state = TheState();
    bool on = flags == SIPF_ON;
    if (state.sipOn == on)
        return TRUE;
    state.sipOn = on;
    if (state.sipPanel && IsWindow(state.sipPanel))
        ShowWindow(state.sipPanel, on ? SW_SHOWNOACTIVATE : SW_HIDE);
    for (HWND menuBar : state.menuBars)
        InvalidateRect(menuBar, nullptr, FALSE);
    EnumWindows(BroadcastSipChange, 0);
    Refresh();
    return TRUE;
}

} // namespace win
