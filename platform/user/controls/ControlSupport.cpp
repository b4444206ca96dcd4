// What every control needs: notifying the parent, colours, fonts, press tracking.

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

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

int PointsToPixels(int points, int dpi) { return (points * dpi + 36) / 72; }

int ScreenDpi() { return gdi::DeviceScreen().dpi; }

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
    if (font_ && GetObjectType(font_) == OBJ_FONT)
        return font_;
    return DialogFont();
}

void PressTracker::Begin(HWND hwnd, const RECT& part)
{
    hwnd_ = hwnd;
    part_ = part;
    inside_ = true;
    SetCapture(hwnd);
}

bool PressTracker::Move(POINT client)
{
    if (!hwnd_)
        return false;
    bool inside = PtInRect(&part_, client) != FALSE;
    bool changed = inside != inside_;
    inside_ = inside;
    return changed;
}

bool PressTracker::End(POINT client)
{
    if (!hwnd_)
        return false;
    bool inside = PtInRect(&part_, client) != FALSE;
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    inside_ = false;
    // Cleared first: releasing sends WM_CAPTURECHANGED, which must find no press to cancel.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return inside;
}

bool PressTracker::Cancel()
{
    if (!hwnd_)
        return false;
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    inside_ = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return true;
}

} // namespace win::controls
