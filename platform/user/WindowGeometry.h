#pragma once
// Inside the window manager: where windows and their parts are. With TableLock held.
//
// A window's own coordinates start at its top-left corner, where its client area starts too; the
// scroll bar strips lie right of and below the client area. A top-level window's surface uses its
// own coordinates, which are also the "root" coordinates of all its descendants.

#include "platform/user/Rect.h"
#include "platform/user/WindowTable.h"

namespace win::user {

inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }
// Value forms of the rectangle calls, for expressions.
inline bool IsEmptyRect(const RECT& r) { return IsRectEmpty(&r) != FALSE; }
inline RECT Offset(RECT r, LONG dx, LONG dy)
{
    OffsetRect(&r, dx, dy);
    return r;
}
inline bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }
inline RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT common{};
    IntersectRect(&common, &a, &b);
    return common;
}
// The smallest rectangle holding both; an empty one adds nothing.
inline RECT UniteRects(const RECT& a, const RECT& b)
{
    RECT both{};
    UnionRect(&both, &a, &b);
    return both;
}
// What is left of `from` without `cut` when that is a rectangle; `from` unchanged otherwise.
// Returns whether the cut was made (also when `cut` misses `from`).
bool SubtractRect(RECT& from, const RECT& cut);

// The breadth of a scroll bar strip: SB_VERT's width or SB_HORZ's height.
int ScrollBarBreadth(int bar);
// The whole window and its client area, in its own coordinates.
RECT WindowArea(const WindowRecord& record);
RECT ClientArea(const WindowRecord& record);
// A bar's strip in the window's own coordinates; empty when the window has no such bar.
RECT ScrollBarStrip(const WindowRecord& record, int bar);

// The window's top-left corner in its root's coordinates (0, 0 for a top-level window) and on the
// screen.
POINT OriginInRoot(const WindowRecord* record);
POINT OriginOnScreen(const WindowRecord* record);

// The window and all its parents have WS_VISIBLE and are not being destroyed.
bool IsShown(const WindowRecord* record);
bool IsEnabledRecord(const WindowRecord* record);

// The window under a point of the screen that stylus input goes to: the deepest shown, enabled
// one. A disabled top-level window hides what lies below it: null.
WindowRecord* HitTest(POINT point);

} // namespace win::user
