// What every control needs: notifying the parent, colours, fonts, press tracking.

#include "platform/user/controls/ControlSupport.h"

#include "platform/base/LastError.h"

#include <cstdlib>

namespace win::controls {

// Registers control classes and gives the controls their shared services: messages to the parent,
// paint colours, the dialog font and the counting of double taps. Notifications and colour
// requests are sent, not posted, so the parent's handler has run by the time the call returns.
// ControlFont::Usable falls back on DialogFont, which keeps one font and makes another when the
// resolution changes.
bool RegisterControlClass(const char16_t* className, WNDPROC procedure, UINT style)
{
    WNDCLASS windowClass{};
    windowClass.style = CS_GLOBALCLASS | style;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    return RegisterClass(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void NotifyParentCommand(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    auto id = static_cast<WORD>(GetWindowLongPtr(control, GWLP_ID));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, NMHDR& header, UINT code)
{
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(control, GWLP_ID));
    header.code = code;
    HWND parent = GetParent(control);
    if (!parent)
        return 0;
    return SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

HBRUSH ControlColors(HWND control, HDC dc, UINT message, int text, int background)
{
    SetTextColor(dc, GetSysColor(text));
    SetBkColor(dc, GetSysColor(background));
    HWND parent = GetParent(control);
    if (parent) {
        auto answer = SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
        if (answer)
            return reinterpret_cast<HBRUSH>(answer);
        // A parent that declined may still have changed the colours: the defaults hold.
        SetTextColor(dc, GetSysColor(text));
        SetBkColor(dc, GetSysColor(background));
    }
    return GetSysColorBrush(background);
}

// Adding half the divisor rounds to the nearest pixel: 8 points at 96 dpi give (768 + 36) / 72 =
// 11.
int PointsToPixels(int points, int dpi) { return (points * dpi + 36) / 72; }

int ScreenDpi() { return gdi::DeviceScreen().dpi; }

// Rounds to nearest like PointsToPixels: 2 at 120 dpi gives (240 + 48) / 96 = 3.
int ScaleToScreen(int value) { return (value * ScreenDpi() + 48) / 96; }

HFONT DialogFont()
{
    struct Cache {
        int dpi = 0;
        HFONT font = nullptr;
    };
    static Cache cache;
    int dpi = ScreenDpi();
    if (!cache.font || cache.dpi != dpi) {
        // The old font is left alone: controls may still hold it, and a change of resolution
        // happens only between tests.
        cache.font = CreateFont(-PointsToPixels(8, dpi), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                                u"Tahoma");
        cache.dpi = dpi;
    }
    return cache.font;
}

HFONT ControlFont::Usable() const
{
    // The object type is asked on each call, because the owner can delete the font at any time
    // without telling the control.
    if (font_ && GetObjectType(font_) == OBJ_FONT)
        return font_;
    return DialogFont();
}

bool DoubleTap::Press(POINT client, int part)
{
    LONG now = GetMessageTime();
    bool near = std::abs(client.x - point_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                std::abs(client.y - point_.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    // A negative interval, from a message time that went back, does not count as close.
    bool second = armed_ && part == part_ && near && now - time_ >= 0 && now - time_ <= DoubleTapTime;
    // A completed double tap disarms the count, so a third quick press is a first press again and
    // cannot make a second double tap with the one before it.
    armed_ = !second;
    time_ = now;
    point_ = client;
    part_ = part;
    return second;
}

} // namespace win::controls
