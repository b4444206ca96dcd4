#pragma once
// Inside the window manager: the few drawing calls it makes itself (contexts onto surfaces,
// backgrounds, scroll bars), in one place.

#include "platform/user/WindowTypes.h"

#include "platform/gdi/Surface.h"

namespace win::user {

// A context whose (0, 0) lies at `origin` of the surface and that draws only inside `clip`, given
// in the surface's coordinates.
HDC OpenSurfaceContext(gdi::Surface* surface, POINT origin, const RECT& clip);
void CloseSurfaceContext(HDC hdc);

// Fills with a class background brush: a brush, or a system colour index + 1. False for none.
bool FillBackground(HDC hdc, const RECT& rect, HBRUSH brush);

// The parts of one scroll bar, in the coordinates of the context it is drawn in.
struct ScrollBarLook {
    bool vertical;
    RECT strip;
    RECT lowArrow;  // up or left
    RECT highArrow; // down or right
    RECT thumb;     // empty when there is no room for one, or the bar is disabled
    bool disabled;
    bool lowPressed;
    bool highPressed;
};
void DrawScrollBar(HDC hdc, const ScrollBarLook& look);

} // namespace win::user
