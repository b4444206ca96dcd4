#pragma once
// The rectangle calls of the window manager. Right and bottom are exclusive, so a rectangle whose
// right is not beyond its left (or bottom beyond top) is empty and holds no point.

#include "platform/base/Geometry.h"

namespace win {

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* destination, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
// Grows the rectangle by dx on the left and right and dy on top and bottom (shrinks for negative).
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// The common part; empty (and FALSE) when the two do not meet.
BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty one counts for nothing.
BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b);
// The part of `a` outside `b`, when that is a rectangle; otherwise `a` itself.
BOOL SubtractRect(RECT* destination, const RECT* a, const RECT* b);

} // namespace win
