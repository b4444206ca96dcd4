// The rectangle calls.

#include "platform/user/Rect.h"

#include <algorithm>

namespace win {

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

// A null pointer is caught by SetRect, so FALSE comes back from there.
BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* destination, const RECT* source)
{
    if (!destination || !source)
        return FALSE;
    *destination = *source;
    return TRUE;
}

// Inverted rectangles count as empty too, and so does null, which lets callers pass an optional
// rectangle straight in.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

// Compares edges, not covered area: two empty rectangles with different corners are unequal, and
// null equals nothing, not even null.
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    // With {0, 0, 10, 10} the point (9, 9) is inside and (10, 9) is not, so two rectangles sharing
    // an edge never both claim a point.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// Nothing is clamped: a width of 10 with dx -6 leaves left 6 and right 4, which IsRectEmpty then
// reports as empty.
BOOL InflateRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    // Built in a local, so the destination may be the same rectangle as a or b.
    RECT common{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&common)) {
        SetRectEmpty(destination);
        return FALSE;
    }
    *destination = common;
    return TRUE;
}

BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        SetRectEmpty(destination);
        return FALSE;
    }
    // An empty side is skipped rather than merged, or {0, 0, 0, 0} would stretch {50, 50, 60, 60}
    // back to the origin.
    if (IsRectEmpty(a)) {
        *destination = *b;
        return TRUE;
    }
    if (IsRectEmpty(b)) {
        *destination = *a;
        return TRUE;
    }
    *destination = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                        std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    RECT result = *a;
    RECT common{};
    if (IntersectRect(&common, a, b)) {
        // Tests the common part instead of b, since b may reach beyond a. Cutting {0, 0, 100, 20}
        // from {0, 0, 100, 50} leaves {0, 20, 100, 50}; a cut starting at left 10 spans neither
        // side, so a stays whole.
        bool spansWidth = common.left == a->left && common.right == a->right;
        bool spansHeight = common.top == a->top && common.bottom == a->bottom;
        if (spansWidth && common.top == a->top)
            result.top = common.bottom;
        else if (spansWidth && common.bottom == a->bottom)
            result.bottom = common.top;
        else if (spansHeight && common.left == a->left)
            result.left = common.right;
        else if (spansHeight && common.right == a->right)
            result.right = common.left;
    }
    // When b covers all of a, the first branch moves top down to bottom, and the empty result ends
    // up here.
    if (IsRectEmpty(&result)) {
        SetRectEmpty(destination);
        return FALSE;
    }
    *destination = result;
    return TRUE;
}

} // namespace win
