#pragma once
// Points, sizes and rectangles, shared by the window manager and drawing.

#include "platform/base/Types.h"

namespace win {

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// Right and bottom are exclusive.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

} // namespace win
