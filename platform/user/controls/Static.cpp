// The static control, and the icons it shows.

#include "platform/user/controls/Static.h"

#include "platform/base/LastError.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/user/controls/ControlSupport.h"

#include <map>
#include <mutex>
#include <string>

namespace win {

namespace {

// Keeps a table of icons behind opaque handles and runs the static window class, which shows a
// label, an icon or a bitmap. An icon enters the table as copies of the caller's bitmaps, is drawn
// through a memory DC, and can be registered under a number that LoadIcon looks up. The table is
// shared by the whole program under one mutex, while each static window has its own StaticState,
// created at WM_NCCREATE and deleted at WM_NCDESTROY. Messages change that state and invalidate
// the window, and WM_PAINT then draws from the state and the window's text.
struct Icon {
    OwnedBitmap color;
    OwnedBitmap mask;
    // Found through the resources: it lives for the rest of the run.
    bool shared = false;
};

// The mutex guards all three members. `icons` owns the pictures; `resources` only maps identifiers
// to handles, so each drawing or size query goes back through `icons`.
struct IconTable {
    std::mutex mutex;
    std::map<std::uintptr_t, Icon> icons;
    std::map<int, HICON> resources;
    // Handles are never given out twice, so a destroyed icon's handle reaches nothing.
    std::uintptr_t next = 0x1C0001;
};

// Never destroyed: icons may be drawn by windows that outlive static destruction order.
IconTable& Icons()
{
    static auto* table = new IconTable;
    return *table;
}

// A handle is only a key into the table. It points at nothing and must not be dereferenced.
std::uintptr_t ValueOf(HICON icon) { return reinterpret_cast<std::uintptr_t>(icon); }

// The caller owns the copy. A handle without a surface gives null.
HBITMAP CopyBitmap(HBITMAP source)
{
    gdi::Surface* pixels = gdi::SurfaceOfBitmap(source);
    return pixels ? gdi::CreateBitmapFromSurface(*pixels) : nullptr;
}

// {0, 0} stands for "no such bitmap"; FitToImage and DrawImage take an empty size as nothing to
// show.
SIZE SizeOf(HBITMAP bitmap)
{
    gdi::Surface* pixels = gdi::SurfaceOfBitmap(bitmap);
    return pixels ? SIZE{pixels->Width(), pixels->Height()} : SIZE{0, 0};
}

// Copies a bitmap into a part of `dc` with a raster operation, stretched as needed.
void Blit(HDC dc, const RECT& to, HDC memory, HBITMAP bitmap, DWORD rop)
{
    SIZE size = SizeOf(bitmap);
    HGDIOBJ old = SelectObject(memory, bitmap);
    StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, memory, 0, 0, size.cx, size.cy, rop);
    // The bitmap is taken out again so that it does not stay selected in `memory`, which
    // DrawIconEx uses for a second bitmap and then deletes.
    if (old)
        SelectObject(memory, old);
}

// Takes the table's lock itself, and std::mutex is not recursive, so code already holding the lock
// must call SizeOf on the entry instead, as DrawIconEx does. A destroyed icon gives {0, 0}.
SIZE IconSize(HICON icon)
{
    IconTable& table = Icons();
    std::lock_guard lock(table.mutex);
    auto found = table.icons.find(ValueOf(icon));
    return found == table.icons.end() ? SIZE{0, 0} : SizeOf(found->second.color.Get());
}

} // namespace

HICON CreateIconIndirect(const ICONINFO* info)
{
    if (!info || !gdi::SurfaceOfBitmap(info->hbmColor)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZE size = SizeOf(info->hbmColor);
    if (info->hbmMask) {
        SIZE maskSize = SizeOf(info->hbmMask);
        // Mask and picture are stretched into the same rectangle one after the other, so their
        // pixels line up only when both have the same size.
        if (maskSize.cx != size.cx || maskSize.cy != size.cy) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // The copies are made before the lock is taken, so other threads wait only for the insertion.
    Icon icon;
    icon.color.Reset(CopyBitmap(info->hbmColor));
    if (info->hbmMask)
        icon.mask.Reset(CopyBitmap(info->hbmMask));
    IconTable& table = Icons();
    std::lock_guard lock(table.mutex);
    std::uintptr_t value = table.next++;
    table.icons.emplace(value, std::move(icon));
    return reinterpret_cast<HICON>(value);
}

BOOL DestroyIcon(HICON icon)
{
    IconTable& table = Icons();
    std::lock_guard lock(table.mutex);
    auto found = table.icons.find(ValueOf(icon));
    if (found == table.icons.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A shared icon stays in the table and the call still succeeds. Otherwise erasing the entry
    // also ends the bitmaps it owns.
    if (!found->second.shared)
        table.icons.erase(found);
    return TRUE;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    IconTable& table = Icons();
    std::lock_guard lock(table.mutex);
    auto found = table.icons.find(ValueOf(icon));
    // Both checks come before the first write, so on failure `info` is left as it was.
    if (found == table.icons.end() || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Icon& entry = found->second;
    info->fIcon = TRUE;
    SIZE size = SizeOf(entry.color.Get());
    // The hotspot is not stored with the icon but worked out as its centre: a 32 x 32 icon answers
    // (16, 16).
    info->xHotspot = static_cast<DWORD>(size.cx / 2);
    info->yHotspot = static_cast<DWORD>(size.cy / 2);
    info->hbmColor = CopyBitmap(entry.color.Get());
    info->hbmMask = entry.mask ? CopyBitmap(entry.mask.Get()) : nullptr;
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags)
{
    IconTable& table = Icons();
    // Held until the drawing is done, because `entry` refers into the table and a DestroyIcon on
    // another thread could otherwise erase it midway.
    std::lock_guard lock(table.mutex);
    auto found = table.icons.find(ValueOf(icon));
    if (found == table.icons.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Icon& entry = found->second;
    SIZE size = SizeOf(entry.color.Get());
    // Width and height fall back to the icon's own size independently: width 16 and height 0 on a
    // 32 x 32 icon draws 16 x 32.
    RECT to{x, y, x + (width ? width : size.cx), y + (height ? height : size.cy)};
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return FALSE;
    bool masked = entry.mask && (flags & DI_MASK);
    // The mask keeps what lies under the transparent part; the picture, black there, goes over it.
    if (masked)
        Blit(dc, to, memory, entry.mask.Get(), (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    // With a mask the order matters. Where the mask is white, AND keeps the background and XOR
    // with black leaves it; where it is black, AND clears to 0 and XOR puts the picture's colour
    // there. Without a mask the picture is copied as an opaque rectangle.
    if (flags & DI_IMAGE)
        Blit(dc, to, memory, entry.color.Get(), masked ? SRCINVERT : SRCCOPY);
    DeleteDC(memory);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

void RegisterIconResource(int id, HICON icon)
{
    IconTable& table = Icons();
    std::lock_guard lock(table.mutex);
    auto found = table.icons.find(ValueOf(icon));
    // An unknown handle is ignored, so `resources` takes in only handles that are in the table.
    if (found == table.icons.end())
        return;
    // Nothing clears this flag, so DestroyIcon keeps the icon even after another one replaces it
    // under the same identifier.
    found->second.shared = true;
    table.resources[id] = icon;
}

HICON LoadIcon(HINSTANCE instance, const char16_t* name)
{
    // Stays -1 when the name is null, a lone "#" or a string without "#"; the lookup below then
    // fails like that of an unknown identifier.
    int id = -1;
    if (name && IS_INTRESOURCE(name)) {
        id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    } else if (name && name[0] == u'#' && name[1]) {
        // "#111" is read as 1, 11, 111. Any other character gives -1 and ends the loop, and the
        // bound is tested before multiplying, so the value cannot overflow an int.
        id = 0;
        for (const char16_t* c = name + 1; *c && id >= 0; ++c)
            id = (*c >= u'0' && *c <= u'9' && id < 0x10000) ? id * 10 + (*c - u'0') : -1;
    }
    IconTable& table = Icons();
    std::lock_guard lock(table.mutex);
    auto found = table.resources.find(id);
    if ((instance && instance != GetModuleHandle(nullptr)) || found == table.resources.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return found->second;
}

namespace controls {

namespace {

// One per window, reached through the window's extra data at ControlStateIndex.
struct StaticState {
    explicit StaticState(HWND window) : hwnd(window) {}

    HWND hwnd;
    ControlFont font;
    // Shown, not owned.
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
    DoubleTap doubleTap;
};

// Null before WM_NCCREATE has stored the state and again after WM_NCDESTROY has cleared it.
StaticState* StateOf(HWND hwnd) { return reinterpret_cast<StaticState*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

DWORD Type(const StaticState& s) { return StyleOf(s.hwnd) & SS_TYPEMASK; }
bool Notifies(const StaticState& s) { return (StyleOf(s.hwnd) & SS_NOTIFY) != 0; }

std::u16string TextOf(HWND hwnd)
{
    // One character more than the length leaves room for the terminator GetWindowText writes; the
    // resize then cuts the string to what was really copied.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

SIZE ImageSize(const StaticState& s)
{
    if (s.icon)
        return IconSize(s.icon);
    return s.bitmap ? SizeOf(s.bitmap) : SIZE{0, 0};
}

// Without SS_CENTERIMAGE the control takes the size of what it shows.
void FitToImage(const StaticState& s)
{
    SIZE size = ImageSize(s);
    if ((StyleOf(s.hwnd) & SS_CENTERIMAGE) || size.cx <= 0 || size.cy <= 0)
        return;
    SetWindowPos(s.hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An SS_ICON static's text names its icon among the program's resources.
void LoadIconNamed(StaticState& s, const char16_t* name)
{
    if (Type(s) != SS_ICON || !name || !name[0])
        return;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(s.hwnd, GWLP_HINSTANCE));
    // LoadIcon refuses an instance other than the program's own, so a control created with another
    // one tries again with null, which passes that test. If both fail, the previous icon is
    // dropped and nothing is shown.
    s.icon = LoadIcon(instance, name);
    if (!s.icon)
        s.icon = LoadIcon(nullptr, name);
    FitToImage(s);
}

LRESULT SetImage(StaticState& s, UINT kind, LPARAM handle)
{
    // A handle is accepted only if its kind matches the control's type; otherwise nothing changes
    // and the answer is 0. The previous handle goes back to the sender, since the control does not
    // delete it.
    LRESULT previous = 0;
    if (kind == IMAGE_ICON && Type(s) == SS_ICON) {
        previous = reinterpret_cast<LRESULT>(s.icon);
        s.icon = reinterpret_cast<HICON>(handle);
    } else if (kind == IMAGE_BITMAP && Type(s) == SS_BITMAP) {
        previous = reinterpret_cast<LRESULT>(s.bitmap);
        s.bitmap = reinterpret_cast<HBITMAP>(handle);
    } else {
        return 0;
    }
    FitToImage(s);
    InvalidateRect(s.hwnd, nullptr, FALSE);
    return previous;
}

LRESULT GetImage(const StaticState& s, UINT kind)
{
    if (kind == IMAGE_ICON)
        return reinterpret_cast<LRESULT>(s.icon);
    if (kind == IMAGE_BITMAP)
        return reinterpret_cast<LRESULT>(s.bitmap);
    return 0;
}

UINT TextFormat(DWORD style)
{
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so wrapping has to be switched
    // off here.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    return format;
}

void DrawImage(const StaticState& s, HDC dc, const RECT& client)
{
    SIZE size = ImageSize(s);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    POINT at{client.left, client.top};
    // A 32 x 32 image in a 100 x 40 control goes to (34, 4). An image larger than the control gets
    // a negative offset and is cut on both sides.
    if (StyleOf(s.hwnd) & SS_CENTERIMAGE)
        at = POINT{client.left + (client.right - client.left - size.cx) / 2,
                   client.top + (client.bottom - client.top - size.cy) / 2};
    if (s.icon) {
        DrawIcon(dc, at.x, at.y, s.icon);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, s.bitmap);
    BitBlt(dc, at.x, at.y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    if (old)
        SelectObject(memory, old);
    DeleteDC(memory);
}

void OnPaint(const StaticState& s)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(s.hwnd, &paint);
    RECT client{};
    GetClientRect(s.hwnd, &client);
    HBRUSH background = ControlColors(s.hwnd, dc, WM_CTLCOLORSTATIC, COLOR_STATICTEXT, COLOR_STATIC);
    FillRect(dc, &client, background);
    DWORD type = Type(s);
    if (type == SS_ICON || type == SS_BITMAP) {
        DrawImage(s, dc, client);
    } else {
        // Selected inside this block so that the old font is back in the DC before EndPaint.
        ScopedSelect font(dc, s.font.Usable());
        // Must follow ControlColors, which settles the text colour for the enabled state; grey
        // then replaces it.
        if (!IsWindowEnabled(s.hwnd))
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        std::u16string text = TextOf(s.hwnd);
        DrawText(dc, text.c_str(), -1, &client, TextFormat(StyleOf(s.hwnd)));
    }
    EndPaint(s.hwnd, &paint);
}

void OnCreate(StaticState& s, const CREATESTRUCT* create)
{
    if (create)
        LoadIconNamed(s, create->lpszName);
}

LRESULT OnSetText(StaticState& s, WPARAM wParam, LPARAM lParam)
{
    // The text is stored first, because OnPaint reads it back from the window rather than from the
    // state.
    LRESULT result = DefWindowProc(s.hwnd, WM_SETTEXT, wParam, lParam);
    LoadIconNamed(s, reinterpret_cast<const char16_t*>(lParam));
    InvalidateRect(s.hwnd, nullptr, FALSE);
    return result;
}

void OnLButtonDown(StaticState& s, POINT point)
{
    // Both button messages arrive here, and `doubleTap` alone decides whether this press counts as
    // the second of a pair.
    if (Notifies(s))
        NotifyParentCommand(s.hwnd, s.doubleTap.Press(point, 0) ? STN_DBLCLK : STN_CLICKED);
}

void OnEnable(StaticState& s, bool enabled)
{
    InvalidateRect(s.hwnd, nullptr, FALSE);
    if (Notifies(s))
        NotifyParentCommand(s.hwnd, enabled ? STN_ENABLE : STN_DISABLE);
}

void OnSetFont(StaticState& s, HFONT font, bool repaint)
{
    s.font.Set(font);
    if (repaint)
        InvalidateRect(s.hwnd, nullptr, FALSE);
}

LRESULT StaticProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(new StaticState(hwnd)));
    StaticState* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    StaticState& s = *state;
    switch (message) {
    case WM_CREATE: OnCreate(s, reinterpret_cast<const CREATESTRUCT*>(lParam)); return 0;
    case WM_NCDESTROY:
        // The pointer is cleared before the delete, so a later message finds no state and goes to
        // DefWindowProc.
        SetWindowLongPtr(hwnd, ControlStateIndex, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: OnPaint(s); return 0;
    // Claims the background is erased: OnPaint fills the whole client area itself, and erasing
    // first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return OnSetText(s, wParam, lParam);
    case WM_SETFONT:
        OnSetFont(s, reinterpret_cast<HFONT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)) != 0);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.Get());
    case WM_ENABLE: OnEnable(s, wParam != 0); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnLButtonDown(s, PointFromLParam(lParam)); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // STM_SETICON carries its handle in wParam, STM_SETIMAGE in lParam; both end in SetImage.
    case STM_SETICON: return SetImage(s, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETICON: return GetImage(s, IMAGE_ICON);
    case STM_SETIMAGE: return SetImage(s, static_cast<UINT>(wParam), lParam);
    case STM_GETIMAGE: return GetImage(s, static_cast<UINT>(wParam));
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

bool RegisterStaticClass() { return RegisterControlClass(WC_STATIC, StaticProcedure); }

} // namespace controls

} // namespace win
