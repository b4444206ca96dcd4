// The window of an open pop-up menu: made, shown and painted here; the tracker does the rest.

#include "platform/user/menu/MenuWindow.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"

#include <algorithm>

namespace win::menu {

namespace {

// Shows an open pop-up in a window that draws from an OpenPopup whose address is kept in the
// window's user data. CreatePopupWindow registers the class when first needed, makes the window,
// stores that link and then shows it; PopupProcedure reads the link at each WM_PAINT and hands the
// layout to Paint. The link is a plain pointer, so the OpenPopup must keep its address until the
// link is cleared. Measuring and painting share one cached font, which keeps drawn text in step
// with measured widths.
constexpr const char16_t* PopupClassName = u"#32768";

struct FontCache {
    int dpi = 0;
    HFONT font = nullptr;
    int lineHeight = 0;
};

FontCache& Fonts()
{
    static FontCache cache;
    int dpi = gdi::DeviceScreen().dpi;
    if (cache.dpi != dpi || !cache.font) {
        // The font lives until the resolution changes: menus open and close too often to make it
        // each time.
        if (cache.font)
            DeleteObject(cache.font);
        // A negative height asks for a character height, which leaves out the internal leading; a
        // positive one would give the cell height and smaller letters.
        cache.font = CreateFont(-ScaleForDpi(12, dpi), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
        cache.dpi = dpi;
        // Cleared so that a failed GetTextMetrics reaches the fallback below instead of keeping
        // the height of the previous resolution.
        cache.lineHeight = 0;
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, cache.font);
        TEXTMETRIC metrics{};
        if (GetTextMetrics(dc, &metrics))
            cache.lineHeight = metrics.tmHeight;
        // The font must be out of the device context before the context is released, since the
        // cache may later delete the font.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        if (cache.lineHeight <= 0)
            cache.lineHeight = ScaleForDpi(15, dpi);
    }
    return cache;
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF color)
{
    // In a box 20 wide and 24 high at the origin, size is 10, left 5 and top 7, so the stroke runs
    // from (5, 12) down to (8, 17) and up to (15, 7).
    int size = std::min(box.right - box.left, box.bottom - box.top) / 2;
    int left = box.left + (box.right - box.left - size) / 2;
    int top = box.top + (box.bottom - box.top - size) / 2;
    POINT points[] = {{left, top + size / 2}, {left + size / 3, top + size}, {left + size, top}};
    HPEN pen = CreatePen(PS_SOLID, std::max(1, Scale(2)), color);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A small triangle pointing right, centred in the box.
void DrawSubMenuArrow(HDC dc, const RECT& box, HBRUSH brush)
{
    int half = Scale(4);
    int centreY = (box.top + box.bottom) / 2;
    int left = box.left + (box.right - box.left - half) / 2;
    // Draws one-pixel columns that shrink towards the tip: with half at 4 they are 8, 6, 4 and 2
    // pixels high.
    for (int dx = 0; dx < half; ++dx) {
        RECT column{left + dx, centreY - (half - dx), left + dx + 1, centreY + (half - dx)};
        FillRect(dc, &column, brush);
    }
}

void PaintItem(HDC dc, const ShownItem& item, bool selected, const MenuMetrics& metrics)
{
    const RECT& r = item.rect;
    if (item.separator) {
        int thickness = std::max(1, Scale(1));
        // Taking the thickness off before halving centres the line: between 20 and 28 with
        // thickness 1, y is 23.
        int y = (r.top + r.bottom - thickness) / 2;
        RECT line{r.left + metrics.itemPadding, y, r.right - metrics.itemPadding, y + thickness};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    }
    if (selected)
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Grayed is tested first, so a selected grayed item keeps its gray text on the highlight bar.
    // The check mark and arrow use the same colour index as the text.
    int colorIndex = item.grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    SetTextColor(dc, GetSysColor(colorIndex));
    RECT text{r.left + metrics.checkColumn, r.top, r.right - metrics.arrowColumn, r.bottom};
    // DT_NOPREFIX draws an ampersand in the text as it is, without taking it for a mnemonic
    // marker.
    DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (item.checked)
        DrawCheckMark(dc, RECT{r.left, r.top, r.left + metrics.checkColumn, r.bottom}, GetSysColor(colorIndex));
    if (item.subMenu)
        DrawSubMenuArrow(dc, RECT{r.right - metrics.arrowColumn, r.top, r.right, r.bottom}, GetSysColorBrush(colorIndex));
}

void Paint(HWND hwnd, HDC dc, const OpenPopup& popup)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    // Covers the whole client area, because WM_ERASEBKGND leaves the background to this function.
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    MenuMetrics metrics = MenuMetrics::ForDpi(gdi::DeviceScreen().dpi);
    for (std::size_t i = 0; i < popup.layout.items.size(); ++i)
        PaintItem(dc, popup.layout.items[i], static_cast<int>(i) == popup.selected, metrics);
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    // FrameRect draws a line one unit thick, so a wider border is built from nested frames. They
    // come after the items and stay on top of a highlight that reaches the edge.
    for (int inset = 0; inset < metrics.border; ++inset) {
        RECT edge{client.left + inset, client.top + inset, client.right - inset, client.bottom - inset};
        FrameRect(dc, &edge, frame);
    }
    SelectObject(dc, oldFont);
}

LRESULT PopupProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint and EndPaint run even when the link is null: without them the area would stay
        // invalid and WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &paint);
        // The tracker clears the link before it lets go of the pop-up.
        if (auto* popup = reinterpret_cast<const OpenPopup*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)))
            Paint(hwnd, dc, *popup);
        EndPaint(hwnd, &paint);
        return 0;
    }
    // Reports the background as erased, which avoids a flash between erasing and painting.
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

bool RegisterPopupClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASS windowClass{};
    windowClass.style = CS_GLOBALCLASS;
    windowClass.lpfnWndProc = PopupProcedure;
    windowClass.lpszClassName = PopupClassName;
    // A failed registration leaves the flag false, so the next pop-up tries again.
    registered = RegisterClass(&windowClass) != 0;
    return registered;
}

} // namespace

HFONT MenuFont() { return Fonts().font; }

int MenuLineHeight() { return Fonts().lineHeight; }

// Measures on the screen's device context, so it needs no pop-up window and can serve the layout
// before one exists. The result stays 0 if the measurement fails.
int MenuTextWidth(std::u16string_view text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    SIZE size{};
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

HWND CreatePopupWindow(OpenPopup& popup, const RECT& where)
{
    if (!RegisterPopupClass())
        return nullptr;
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, PopupClassName, u"", WS_POPUP,
                               where.left, where.top, where.right - where.left, where.bottom - where.top, nullptr,
                               nullptr, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    // Linked before the window is shown, so that its first paint already finds the items.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&popup));
    popup.window = hwnd;
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

bool ItemRectOnScreen(HWND window, int index, RECT& out)
{
    auto* popup = reinterpret_cast<const OpenPopup*>(GetWindowLongPtr(window, GWLP_USERDATA));
    RECT where{};
    if (!popup || index < 0 || static_cast<std::size_t>(index) >= popup->layout.items.size() || !GetWindowRect(window, &where))
        return false;
    // Item rectangles count from the window's corner: a left of 2 and top of 22 in a window at
    // (100, 50) become 102 and 72.
    out = popup->layout.items[static_cast<std::size_t>(index)].rect;
    out.left += where.left;
    out.right += where.left;
    out.top += where.top;
    out.bottom += where.top;
    return true;
}

void InvalidateItem(const OpenPopup& popup, int index)
{
    // An index of -1, meaning no selection, is ignored, so callers can pass the old and new
    // selection without testing them.
    if (popup.window && index >= 0 && static_cast<std::size_t>(index) < popup.layout.items.size())
        InvalidateRect(popup.window, &popup.layout.items[static_cast<std::size_t>(index)].rect, FALSE);
}

} // namespace win::menu
