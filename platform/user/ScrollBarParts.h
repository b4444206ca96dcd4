#pragma once
// Inside the window manager: the parts of a scroll bar (arrows, track, thumb) laid out along a
// strip, what lies under the stylus, and the position a dragged thumb stands for. The standard bars
// of windows and the scroll bar control share them, so both look and behave the same.

#include "platform/user/WindowTable.h"

namespace win::user {

// Auto-repeat of a held arrow or page press: a pause, then a steady rate.
constexpr UINT ScrollRepeatDelay = 350;
constexpr UINT ScrollRepeatInterval = 50;

enum class ScrollBarPart { None, LowArrow, HighArrow, PageLow, PageHigh, Thumb };

struct ScrollBarParts {
    bool vertical = true;
    RECT strip{};
    RECT low{};
    RECT high{};
    // Between the arrows.
    RECT track{};
    // Empty when the bar is disabled or the track has no room for one.
    RECT thumb{};
};

// The highest position: the page ends on the last item.
int HighestScrollPosition(const ScrollBarState& state);

LONG AlongStart(const RECT& r, bool vertical);
LONG AlongEnd(const RECT& r, bool vertical);
LONG Along(POINT p, bool vertical);

// The parts of a bar filling `strip`; the thumb stands at the tracked position while tracking.
ScrollBarParts LayOutScrollBar(const RECT& strip, bool vertical, const ScrollBarState& state);
ScrollBarPart ScrollBarPartAt(const ScrollBarParts& parts, POINT point);
// The request a press on a part sends (SB_ENDSCROLL for the thumb and for nothing).
WORD ScrollRequestFor(ScrollBarPart part);
// The position of a thumb whose start lies at `thumbStart` along the bar, rounded to the nearest.
int ScrollPositionForThumb(const ScrollBarParts& parts, const ScrollBarState& state, LONG thumbStart);

} // namespace win::user
