// The parts of a scroll bar and the stylus on them, shared by window bars and the control.

#include "platform/user/ScrollBarParts.h"

#include "platform/user/Window.h"
#include "platform/user/WindowGeometry.h"

#include <algorithm>

namespace win::user {

// Computes the geometry of a scroll bar without keeping any state: LayOutScrollBar splits a strip
// into arrows, track and thumb, ScrollBarPartAt and ScrollRequestFor turn a point into a request,
// and ScrollPositionForThumb maps a dragged thumb back to a position. Both directions rest on the
// same highest position, max less page plus one, so range 0..99 with page 10 ends at 90. The Along
// functions let one calculation serve both orientations. Callers fit the page to the range
// beforehand.
int HighestScrollPosition(const ScrollBarState& state) { return state.max - std::max(static_cast<int>(state.page) - 1, 0); }

LONG AlongStart(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }
LONG AlongEnd(const RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }
LONG Along(POINT p, bool vertical) { return vertical ? p.y : p.x; }

ScrollBarParts LayOutScrollBar(const RECT& strip, bool vertical, const ScrollBarState& state)
{
    ScrollBarParts parts;
    parts.vertical = vertical;
    parts.strip = strip;
    if (IsEmptyRect(strip))
        return parts;
    LONG start = AlongStart(strip, vertical);
    LONG end = AlongEnd(strip, vertical);
    // In a strip too short for two full arrows, each gets half and the track is empty.
    LONG arrow = std::min<LONG>(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), (end - start) / 2);
    auto span = [&](LONG from, LONG to) {
        return vertical ? RECT{strip.left, from, strip.right, to} : RECT{from, strip.top, to, strip.bottom};
    };
    parts.low = span(start, start + arrow);
    parts.high = span(end - arrow, end);
    parts.track = span(start + arrow, end - arrow);

    LONG trackLength = (end - arrow) - (start + arrow);
    LONG minimumThumb = std::max<LONG>(arrow / 2, 1);
    // The thumb stays empty, which makes ScrollBarPartAt answer None on the track.
    if (state.disabled || trackLength < minimumThumb)
        return parts;
    long long rangeSize = static_cast<long long>(state.max) - state.min + 1;
    // A track of 100 with range 0..99 and page 10 gives a thumb of 10.
    LONG thumbLength = state.page == 0 ? GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB)
                                       : static_cast<LONG>(trackLength * static_cast<long long>(state.page) / rangeSize);
    thumbLength = std::clamp(thumbLength, minimumThumb, trackLength);
    int position = state.tracking ? state.trackPos : state.pos;
    long long positions = static_cast<long long>(HighestScrollPosition(state)) - state.min;
    LONG offset = positions > 0 ? static_cast<LONG>((trackLength - thumbLength) * (static_cast<long long>(position) - state.min) / positions) : 0;
    // Clamped because trackPos isn't adjusted when the range changes during a drag.
    LONG thumbStart = start + arrow + std::clamp<LONG>(offset, 0, trackLength - thumbLength);
    parts.thumb = span(thumbStart, thumbStart + thumbLength);
    return parts;
}

ScrollBarPart ScrollBarPartAt(const ScrollBarParts& parts, POINT point)
{
    if (Contains(parts.low, point))
        return ScrollBarPart::LowArrow;
    if (Contains(parts.high, point))
        return ScrollBarPart::HighArrow;
    if (!Contains(parts.track, point) || IsEmptyRect(parts.thumb))
        return ScrollBarPart::None;
    if (Contains(parts.thumb, point))
        return ScrollBarPart::Thumb;
    // The point is on the track but off the thumb, so comparing with the thumb's start is enough.
    return Along(point, parts.vertical) < AlongStart(parts.thumb, parts.vertical) ? ScrollBarPart::PageLow
                                                                                  : ScrollBarPart::PageHigh;
}

WORD ScrollRequestFor(ScrollBarPart part)
{
    switch (part) {
    case ScrollBarPart::LowArrow:
        return SB_LINEUP;
    case ScrollBarPart::HighArrow:
        return SB_LINEDOWN;
    case ScrollBarPart::PageLow:
        return SB_PAGEUP;
    case ScrollBarPart::PageHigh:
        return SB_PAGEDOWN;
    // The thumb lands here too; its requests need a position and come from TrackScrollBar.
    default:
        return SB_ENDSCROLL;
    }
}

int ScrollPositionForThumb(const ScrollBarParts& parts, const ScrollBarState& state, LONG thumbStart)
{
    bool vertical = parts.vertical;
    LONG room = (AlongEnd(parts.track, vertical) - AlongStart(parts.track, vertical)) -
                (AlongEnd(parts.thumb, vertical) - AlongStart(parts.thumb, vertical));
    long long positions = static_cast<long long>(HighestScrollPosition(state)) - state.min;
    if (room <= 0 || positions <= 0)
        return state.min;
    LONG offset = std::clamp<LONG>(thumbStart - AlongStart(parts.track, vertical), 0, room);
    // Rounds to the nearest position: with room 50 and 90 positions, offset 10 gives (900 + 25) /
    // 50 = 18 above min.
    long long position = state.min + (offset * positions + room / 2) / room;
    return static_cast<int>(std::clamp<long long>(position, state.min, HighestScrollPosition(state)));
}

} // namespace win::user
