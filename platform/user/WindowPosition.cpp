// Position, size and z-order of windows, their coordinates, hit testing, and the screen's metrics.

#include "platform/user/Window.h"
#include "platform/user/WindowActivation.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DeviceScreen.h"

#include <algorithm>

namespace win {

using namespace user;

namespace {

// A length at 96 dots per inch, on the device screen.
int Scaled(int value) { return (value * gdi::DeviceScreen().dpi + 48) / 96; }

// Children do not count as topmost even with the style set, since the two bands exist only among
// top-level windows. The record must not be null.
bool IsTopmost(const WindowRecord* record) { return !record->IsChild() && (record->exStyle & WS_EX_TOPMOST); }

// With TableLock held. Moves a window in its siblings' z-order; top-level windows keep the topmost
// ones above the rest. Returns whether anything changed.
bool Restack(WindowRecord* record, HWND insertAfter)
{
    // Index 0 is the front of the z-order; hit testing walks these lists in the same direction.
    std::vector<HWND>* siblings = &TheTable().topLevel;
    if (record->IsChild()) {
        WindowRecord* parent = FindRecord(record->parent);
        if (!parent)
            return false;
        siblings = &parent->children;
    }
    // Once the window is taken out of the list it could not be found as its own predecessor, so
    // this request changes nothing.
    if (insertAfter == record->handle)
        return false;
    std::vector<HWND> before = *siblings;
    DWORD exStyleBefore = record->exStyle;
    if (!record->IsChild()) {
        // The style must change before the band is worked out below, which depends on it. HWND_TOP
        // or a sibling's handle leaves the window in its present band.
        if (insertAfter == HWND_TOPMOST)
            record->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM)
            record->exStyle &= ~WS_EX_TOPMOST;
    }
    // Taken out first, so the band limits and the sibling's index are counted without the window
    // itself.
    std::erase(*siblings, record->handle);
    // The band a top-level window may stand in: topmost windows first, then the others.
    std::size_t bandStart = 0;
    std::size_t bandEnd = siblings->size();
    if (!record->IsChild()) {
        std::size_t topmostCount = 0;
        // Counting up to the first ordinary window is enough because topmost windows form an
        // unbroken run at the front. Each insertion below keeps that order.
        while (topmostCount < siblings->size() && IsTopmost(FindRecord((*siblings)[topmostCount])))
            ++topmostCount;
        if (IsTopmost(record))
            bandEnd = topmostCount;
        else
            bandStart = topmostCount;
    }
    std::size_t at = bandStart;
    if (insertAfter == HWND_BOTTOM) {
        at = bandEnd;
    } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
        auto sibling = std::find(siblings->begin(), siblings->end(), insertAfter);
        // With T1, T2, A, B in the list (T1 and T2 topmost), placing B after T1 gives index 1,
        // which is raised to the band's start at 2: T1, T2, B, A. An unknown sibling puts the
        // window at the front of its band.
        if (sibling != siblings->end())
            at = std::clamp<std::size_t>(static_cast<std::size_t>(sibling - siblings->begin()) + 1, bandStart, bandEnd);
    }
    siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(at), record->handle);
    // The style can change while the order does not, as when a lone window becomes topmost, and
    // that counts as a change too.
    return *siblings != before || record->exStyle != exStyleBefore;
}

// Looks at the window's own WS_VISIBLE only. Callers come down from the top-level window, so the
// ancestors have been tested already.
bool Hittable(const WindowRecord* record) { return record && (record->style & WS_VISIBLE) && !record->destroying; }

// With TableLock held: the deepest shown, enabled descendant under a point in the window's own
// coordinates (the window itself when none is).
WindowRecord* Descend(WindowRecord* record, POINT point)
{
    // Points on the scroll bar strips belong to the window itself, even where a child's rectangle
    // reaches under them.
    if (!Contains(ClientArea(*record), point))
        return record;
    for (HWND hwnd : record->children) {
        WindowRecord* child = FindRecord(hwnd);
        if (!Hittable(child) || (child->style & WS_DISABLED) || !Contains(child->rect, point))
            continue;
        // The first match from the front is final; siblings behind it are not tried. For a child
        // at 30, 20 the point 50, 60 becomes 20, 40 in the child's coordinates.
        return Descend(child, POINT{point.x - child->rect.left, point.y - child->rect.top});
    }
    return record;
}

} // namespace

namespace user {

bool SubtractRect(RECT& from, const RECT& cut)
{
    RECT overlap = IntersectRects(from, cut);
    if (IsEmptyRect(overlap))
        return true;
    // The rest is a rectangle only if the overlap spans one full dimension and touches an edge.
    // From 0, 0, 100, 100 a cut of 0, 0, 100, 30 leaves 0, 30, 100, 100. A cut of 20, 0, 60, 30
    // would leave an L or U shape, and a band across the middle two pieces, so both return false.
    bool fullWidth = overlap.left == from.left && overlap.right == from.right;
    bool fullHeight = overlap.top == from.top && overlap.bottom == from.bottom;
    if (fullWidth && fullHeight) {
        from = RECT{};
    } else if (fullWidth && overlap.top == from.top) {
        from.top = overlap.bottom;
    } else if (fullWidth && overlap.bottom == from.bottom) {
        from.bottom = overlap.top;
    } else if (fullHeight && overlap.left == from.left) {
        from.left = overlap.right;
    } else if (fullHeight && overlap.right == from.right) {
        from.right = overlap.left;
    } else {
        return false;
    }
    return true;
}

int ScrollBarBreadth(int bar) { return GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL); }

RECT WindowArea(const WindowRecord& record) { return RECT{0, 0, Width(record.rect), Height(record.rect)}; }

RECT ClientArea(const WindowRecord& record)
{
    RECT area = WindowArea(record);
    // Held at zero so that a window narrower than its bar gets an empty client area, not one whose
    // right edge lies left of its left edge.
    if (record.style & WS_VSCROLL)
        area.right = std::max<LONG>(0, area.right - ScrollBarBreadth(SB_VERT));
    if (record.style & WS_HSCROLL)
        area.bottom = std::max<LONG>(0, area.bottom - ScrollBarBreadth(SB_HORZ));
    return area;
}

RECT ScrollBarStrip(const WindowRecord& record, int bar)
{
    RECT client = ClientArea(record);
    RECT whole = WindowArea(record);
    // Both strips end at the client area, so with two bars the corner square belongs to neither.
    // At 100 by 80 with a breadth of 13, the vertical strip is 87, 0, 100, 67 and the horizontal
    // one 0, 67, 87, 80.
    if (bar == SB_VERT && (record.style & WS_VSCROLL))
        return RECT{client.right, 0, whole.right, client.bottom};
    if (bar == SB_HORZ && (record.style & WS_HSCROLL))
        return RECT{0, client.bottom, client.right, whole.bottom};
    return RECT{};
}

POINT OriginInRoot(const WindowRecord* record)
{
    POINT origin{0, 0};
    // Stops before adding the top-level window's own position, which OriginOnScreen does add. A
    // child at 10, 20 in a window at 100, 50 has the origin 10, 20 here and 110, 70 there.
    while (record && record->IsChild()) {
        origin.x += record->rect.left;
        origin.y += record->rect.top;
        record = FindRecord(record->parent);
    }
    return origin;
}

POINT OriginOnScreen(const WindowRecord* record)
{
    POINT origin{0, 0};
    while (record) {
        origin.x += record->rect.left;
        origin.y += record->rect.top;
        if (!record->IsChild())
            break;
        record = FindRecord(record->parent);
    }
    return origin;
}

bool IsShown(const WindowRecord* record)
{
    // A null record or a parent that no longer has one counts as not shown.
    while (record) {
        if (!(record->style & WS_VISIBLE) || record->destroying)
            return false;
        if (!record->IsChild())
            return true;
        record = FindRecord(record->parent);
    }
    return false;
}

bool IsEnabledRecord(const WindowRecord* record) { return record && !(record->style & WS_DISABLED); }

WindowRecord* HitTest(POINT point)
{
    for (HWND hwnd : TheTable().topLevel) {
        WindowRecord* record = FindRecord(hwnd);
        if (!Hittable(record) || !Contains(record->rect, point))
            continue;
        // A disabled top-level window ends the search, whereas Descend passes over a disabled
        // child and lets what lies behind it, or the parent, take the point.
        if (record->style & WS_DISABLED)
            return nullptr;
        return Descend(record, POINT{point.x - record->rect.left, point.y - record->rect.top});
    }
    return nullptr;
}

} // namespace user

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    bool moved = false;
    bool sized = false;
    bool hidden = false;
    bool activate = false;
    RECT rect{};
    RECT client{};
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        if (!OwnedByCaller(record)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // The old rectangle and visibility are kept from before the change; they decide below what
        // was uncovered and what must paint.
        RECT old = record->rect;
        bool wasShown = IsShown(record);
        // Putting the old values back in makes the comparisons below report no move or no new
        // size, so the matching messages are left out too.
        if (flags & SWP_NOMOVE) {
            x = old.left;
            y = old.top;
        }
        if (flags & SWP_NOSIZE) {
            width = Width(old);
            height = Height(old);
        }
        // Negative sizes become zero before the rectangle is built, so its right and bottom never
        // lie before its left and top.
        width = std::max(width, 0);
        height = std::max(height, 0);
        rect = RECT{x, y, x + width, y + height};
        moved = rect.left != old.left || rect.top != old.top;
        sized = Width(rect) != Width(old) || Height(rect) != Height(old);
        record->rect = rect;
        bool restacked = !(flags & SWP_NOZORDER) && Restack(record, insertAfter);
        if (flags & SWP_SHOWWINDOW)
            record->style |= WS_VISIBLE;
        // Applied last, so hiding wins when both flags are given. No WM_SHOWWINDOW is sent for
        // either, unlike in ShowWindow.
        if (flags & SWP_HIDEWINDOW)
            record->style &= ~WS_VISIBLE;
        bool shown = IsShown(record);
        hidden = wasShown && !shown;
        WindowRecord* parent = record->IsChild() ? FindRecord(record->parent) : nullptr;
        // Done even with SWP_NOREDRAW, because a hidden window must not keep an update area.
        if (hidden)
            ForgetUpdates(record);
        if (!(flags & SWP_NOREDRAW)) {
            // A child that moved exposes its old place in the parent and paints wholly at the new
            // one. A top-level window that only moved or changed its z-order needs no painting,
            // since its surface keeps its own coordinates; the screen is just composed again.
            if (hidden) {
                ExposeArea(parent, old);
            } else if (shown && !wasShown) {
                InvalidateWhole(record);
            } else if (shown && record->IsChild() && (moved || sized)) {
                ExposeArea(parent, old);
                InvalidateWhole(record);
            } else if (shown && record->IsChild() && restacked) {
                // Raised, it covers its siblings; lowered, they cover it: all that lies there paints.
                ExposeArea(parent, rect);
            } else if (shown && sized) {
                InvalidateWhole(record);
            }
        }
        // Not tied to SWP_NOREDRAW: that flag holds back the window's painting, not the composing
        // of the screen.
        if (!record->IsChild() && (wasShown || shown) && (moved || sized || restacked || hidden || shown != wasShown))
            MarkScreenDirty();
        // Worked out while the lock is held. The handlers called below may destroy the window, so
        // from there on only these copies and the handle are used.
        client = ClientArea(*record);
        activate = !(flags & SWP_NOACTIVATE) && !record->IsChild() && !(record->exStyle & WS_EX_NOACTIVATE) &&
                   (record->style & WS_VISIBLE);
    }
    // Coordinates are cut to 16 bits: a left of -5 travels as 0xFFFB, and the receiver has to read
    // it as a signed word. For a child they are relative to the parent.
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
    if (sized)
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(Width(client)), static_cast<WORD>(Height(client))));
    if (flags & SWP_HIDEWINDOW)
        ReleaseActivation(hwnd);
    else if (activate)
        Activate(hwnd, WA_ACTIVE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // The null `insertAfter` equals HWND_TOP, so without SWP_NOZORDER every move would also raise
    // the window.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    // A child's stored rectangle is relative to its parent, so the screen position is summed up
    // through the ancestors.
    POINT origin = OriginOnScreen(record);
    *rect = Offset(WindowArea(*record), origin.x, origin.y);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    *rect = ClientArea(*record);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    const gdi::DeviceScreenInfo& screen = gdi::DeviceScreen();
    switch (index) {
    case SM_CXSCREEN:
        return screen.width;
    case SM_CYSCREEN:
        return screen.height;
    // Wide enough for a stylus on a handheld screen.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        // Adding half of 96 before the division rounds to the nearest pixel: 13 gives 20 at 144
        // dots per inch, where the exact value is 19.5.
        return Scaled(13);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return Scaled(4);
    case SM_CXDRAG:
    case SM_CYDRAG:
        return Scaled(4);
    default:
        return 0;
    }
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    if (!point)
        return FALSE;
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    POINT origin = OriginOnScreen(record);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    if (!point)
        return FALSE;
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    POINT origin = OriginOnScreen(record);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT fromOrigin{0, 0};
    POINT toOrigin{0, 0};
    {
        // Both origins are read under one lock, so no window can move between the two lookups. A
        // null handle keeps the origin 0, 0, the screen's.
        std::lock_guard guard(TableLock());
        if (from) {
            WindowRecord* record = FindRecordOrFail(from);
            if (!record)
                return 0;
            fromOrigin = OriginOnScreen(record);
        }
        if (to) {
            WindowRecord* record = FindRecordOrFail(to);
            if (!record)
                return 0;
            toOrigin = OriginOnScreen(record);
        }
    }
    // From a window at 100, 50 to one at 30, 70 the offset is 70, -20, so the point 5, 5 becomes
    // 75, -15. The result then holds 70 in its low word and 0xFFEC in its high word.
    LONG dx = fromOrigin.x - toOrigin.x;
    LONG dy = fromOrigin.y - toOrigin.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Two windows with the same origin also give 0, the value returned on failure; the cleared
    // error code lets a caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT point)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = HitTest(point);
    return record ? record->handle : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(parent);
    // The whole window is tested, scroll bar strips included, while HitTest lets children answer
    // only inside the client area.
    if (!record || !Contains(WindowArea(*record), point))
        return nullptr;
    // Only direct children are looked at, front to back. One skipped by the flags lets a sibling
    // behind it answer, or in the end the parent.
    for (HWND hwnd : record->children) {
        WindowRecord* child = FindRecord(hwnd);
        if (!child || child->destroying || !Contains(child->rect, point))
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED))
            continue;
        return hwnd;
    }
    return parent;
}

} // namespace win
