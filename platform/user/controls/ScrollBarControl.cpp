// The scroll bar control (SB_CTL).

#include "platform/user/controls/ScrollBarControl.h"

#include "platform/user/GdiBridge.h"
#include "platform/user/ScrollBarParts.h"
#include "platform/user/controls/ControlSupport.h"

#include <algorithm>
#include <optional>

namespace win::controls {

namespace {

using user::ScrollBarPart;

// Turns stylus presses, drags and keys into WM_HSCROLL or WM_VSCROLL messages for the parent. The
// control does not scroll itself: a drag moves the track position, while the position proper
// changes only through the SBM_ messages, which all end in SetInfo. A press captures the stylus,
// sends its first request and lets a timer repeat it; EndPress closes it when the stylus lifts or
// the capture is lost. The state hangs on the window from WM_NCCREATE to WM_NCDESTROY. A parent
// may destroy the control while it handles a request, so the state must not be touched afterwards
// unless Request returned true.
constexpr UINT_PTR RepeatTimer = 1;

// One for each control window, allocated by the window procedure and deleted by it.
struct ScrollBarControlState {
    explicit ScrollBarControlState(HWND window) : hwnd(window) {}

    HWND hwnd;
    // The same record the window manager keeps for a window's own bars; the range starts at 0 to 100.
    user::ScrollBarState bar;
    // A set of ESB_DISABLE_ bits; the starting value has none set, so both arrows work.
    UINT disabledArrows = ESB_ENABLE_BOTH;
    bool focused = false;
    // The part the stylus went down on, where it is now, and from the thumb's start to the stylus
    // when it took the thumb.
    ScrollBarPart pressed = ScrollBarPart::None;
    POINT point{};
    LONG grab = 0;
};

// Null before WM_NCCREATE and after WM_NCDESTROY.
ScrollBarControlState* StateOf(HWND hwnd)
{
    return reinterpret_cast<ScrollBarControlState*>(GetWindowLongPtr(hwnd, ControlStateIndex));
}

bool Vertical(const ScrollBarControlState& s) { return (StyleOf(s.hwnd) & SBS_VERT) != 0; }

user::ScrollBarParts Parts(const ScrollBarControlState& s)
{
    RECT client{};
    GetClientRect(s.hwnd, &client);
    // Works on a copy, so a disabled window or two disabled arrows show in the layout without
    // being written into the kept record.
    user::ScrollBarState bar = s.bar;
    bar.disabled = bar.disabled || !IsWindowEnabled(s.hwnd) || s.disabledArrows == ESB_DISABLE_BOTH;
    return user::LayOutScrollBar(client, Vertical(s), bar);
}

// Parts other than the two arrows come out as false.
bool ArrowDisabled(const ScrollBarControlState& s, ScrollBarPart part)
{
    return (part == ScrollBarPart::LowArrow && (s.disabledArrows & ESB_DISABLE_LTUP)) ||
           (part == ScrollBarPart::HighArrow && (s.disabledArrows & ESB_DISABLE_RTDN));
}

// Tells the parent; false when the parent destroyed the control meanwhile.
bool Request(HWND hwnd, bool vertical, WORD request, int position = 0)
{
    // The message carries 16 bits of the position, so 70000 arrives as 4464. A parent with a
    // longer range can read the full track position during a drag through SBM_GETSCROLLINFO.
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(request, static_cast<WORD>(position)),
                    reinterpret_cast<LPARAM>(hwnd));
    return IsWindow(hwnd) != FALSE;
}

void Redraw(const ScrollBarControlState& s) { InvalidateRect(s.hwnd, nullptr, FALSE); }

bool NeedsScrolling(const user::ScrollBarState& bar)
{
    // Widened first, as the difference between two ints may not fit in an int.
    long long span = static_cast<long long>(bar.max) - bar.min;
    // A range of 0 to 100 holds 101 positions: a page of 100 still leaves something to scroll, a
    // page of 101 does not.
    return bar.page == 0 ? span > 0 : static_cast<long long>(bar.page) <= span;
}

// What SBM_SETSCROLLINFO and the shorter setters come to. Returns the position.
int SetInfo(ScrollBarControlState& s, const SCROLLINFO& info, bool redraw)
{
    user::ScrollBarState& bar = s.bar;
    // A range running backwards, or wider than positions can count, is ignored.
    if ((info.fMask & SIF_RANGE) && info.nMin <= info.nMax && static_cast<long long>(info.nMax) - info.nMin < 0x7FFFFFFFLL) {
        bar.min = info.nMin;
        bar.max = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        bar.page = info.nPage;
    if (info.fMask & SIF_POS)
        bar.pos = info.nPos;
    // Both ends count, so 0 to 100 makes 101 and a page of 150 is cut to that.
    long long rangeSize = static_cast<long long>(bar.max) - bar.min + 1;
    if (bar.page > rangeSize)
        bar.page = static_cast<UINT>(rangeSize);
    // Done after the range and the page have settled, and on each call, so a smaller range or a
    // larger page also pulls the old position back in.
    bar.pos = std::clamp(bar.pos, bar.min, user::HighestScrollPosition(bar));
    // Without SIF_DISABLENOSCROLL a new range or page enables the bar again; a call that sets the
    // position alone leaves this as it was.
    if (info.fMask & (SIF_RANGE | SIF_PAGE))
        bar.disabled = !NeedsScrolling(bar) && (info.fMask & SIF_DISABLENOSCROLL);
    if (redraw)
        Redraw(s);
    return bar.pos;
}

BOOL GetInfo(const ScrollBarControlState& s, SCROLLINFO* info)
{
    if (!info)
        return FALSE;
    // Fields not asked for keep whatever the caller had in them.
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.bar.min;
        info->nMax = s.bar.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.bar.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.bar.pos;
    // Outside a drag the track position is reported as the plain position.
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.bar.tracking ? s.bar.trackPos : s.bar.pos;
    return TRUE;
}

LRESULT OnSetPos(ScrollBarControlState& s, int position, bool redraw)
{
    // Callers of SBM_SETPOS get the former position, while SetInfo returns the new one.
    int old = s.bar.pos;
    SetInfo(s, SCROLLINFO{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0}, redraw);
    return old;
}

LRESULT OnSetRange(ScrollBarControlState& s, int minimum, int maximum, bool redraw)
{
    // Taken before the new range is applied, which may move the position.
    int old = s.bar.pos;
    SetInfo(s, SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0}, redraw);
    return old;
}

LRESULT OnGetRange(const ScrollBarControlState& s, int* minimum, int* maximum)
{
    // Either pointer may be null, and that end is then left out.
    if (minimum)
        *minimum = s.bar.min;
    if (maximum)
        *maximum = s.bar.max;
    return 0;
}

LRESULT OnEnableArrows(ScrollBarControlState& s, UINT flags)
{
    flags &= ESB_DISABLE_BOTH;
    // FALSE reports that nothing changed, and no redraw is asked for.
    if (flags == s.disabledArrows)
        return FALSE;
    s.disabledArrows = flags;
    Redraw(s);
    return TRUE;
}

void OnPaint(const ScrollBarControlState& s)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    if (!dc)
        return;
    user::ScrollBarParts parts = Parts(s);
    // During a press this is the part under the stylus now; an arrow is drawn pushed only while it
    // is both the pressed part and the one under the stylus.
    ScrollBarPart under = s.pressed != ScrollBarPart::None ? user::ScrollBarPartAt(parts, s.point) : ScrollBarPart::None;
    bool disabled = !IsWindowEnabled(s.hwnd) || s.bar.disabled || s.disabledArrows == ESB_DISABLE_BOTH;
    user::DrawScrollBar(dc, user::ScrollBarLook{parts.vertical, parts.strip, parts.low, parts.high, parts.thumb, disabled,
                                                s.pressed == ScrollBarPart::LowArrow && under == ScrollBarPart::LowArrow,
                                                s.pressed == ScrollBarPart::HighArrow && under == ScrollBarPart::HighArrow});
    if (!disabled) {
        // One arrow turned off alone: drawn again greyed.
        for (ScrollBarPart arrow : {ScrollBarPart::LowArrow, ScrollBarPart::HighArrow}) {
            if (!ArrowDisabled(s, arrow))
                continue;
            bool low = arrow == ScrollBarPart::LowArrow;
            RECT box = low ? parts.low : parts.high;
            UINT direction = parts.vertical ? (low ? DFCS_SCROLLUP : DFCS_SCROLLDOWN) : (low ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT);
            DrawFrameControl(dc, &box, DFC_SCROLL, direction | DFCS_INACTIVE);
        }
    }
    // The focus is shown on the thumb, so a bar without one shows none.
    if (s.focused && !IsRectEmpty(&parts.thumb)) {
        RECT focus = parts.thumb;
        int inset = std::max(2, ScaleToScreen(2));
        InflateRect(&focus, -inset, -inset);
        DrawFocusRect(dc, &focus);
    }
    EndPaint(s.hwnd, &paint);
}

void OnLButtonDown(ScrollBarControlState& s, POINT point)
{
    user::ScrollBarParts parts = Parts(s);
    ScrollBarPart part = user::ScrollBarPartAt(parts, point);
    // A press between parts or on a greyed arrow starts nothing: no capture, no focus and no
    // message.
    if (part == ScrollBarPart::None || ArrowDisabled(s, part))
        return;
    HWND hwnd = s.hwnd;
    // Takes the focus only if the control is a tab stop.
    if (StyleOf(hwnd) & WS_TABSTOP)
        SetFocus(hwnd);
    s.pressed = part;
    s.point = point;
    SetCapture(hwnd);
    Redraw(s);
    if (part == ScrollBarPart::Thumb) {
        // With the thumb starting at 50 and the stylus at 57 this is 7; a move to 67 then asks for
        // a thumb start of 60, so the thumb does not jump under the stylus.
        s.grab = user::Along(point, parts.vertical) - user::AlongStart(parts.thumb, parts.vertical);
        s.bar.tracking = true;
        s.bar.trackPos = s.bar.pos;
        // The thumb sends nothing until it moves, and needs no repeat timer.
        return;
    }
    // The order of the test matters: the state may be read only if the control outlived the
    // message. The press may also have ended meanwhile, and then no timer must start.
    if (Request(hwnd, parts.vertical, user::ScrollRequestFor(part)) && s.pressed == part)
        SetTimer(hwnd, RepeatTimer, user::ScrollRepeatDelay, nullptr);
}

void OnMouseMove(ScrollBarControlState& s, POINT point)
{
    if (s.pressed == ScrollBarPart::None)
        return;
    user::ScrollBarParts parts = Parts(s);
    // Must be worked out before the new point replaces the old one.
    bool wasUnder = user::ScrollBarPartAt(parts, s.point) == s.pressed;
    s.point = point;
    if (s.pressed != ScrollBarPart::Thumb) {
        // Redraws only when the stylus crosses the edge of the pressed part, as the pushed look
        // changes just then.
        if (wasUnder != (user::ScrollBarPartAt(parts, point) == s.pressed))
            Redraw(s);
        return;
    }
    int wanted = user::ScrollPositionForThumb(parts, s.bar, user::Along(point, parts.vertical) - s.grab);
    // Moves too small to change the position send no message.
    if (wanted == s.bar.trackPos)
        return;
    // Stored before the parent is told, so that a parent asking for the track position gets the
    // new one.
    s.bar.trackPos = wanted;
    Redraw(s);
    Request(s.hwnd, parts.vertical, SB_THUMBTRACK, wanted);
}

// The press ends: lifted, or the capture lost.
void EndPress(ScrollBarControlState& s)
{
    ScrollBarPart part = s.pressed;
    // Makes a second call harmless, such as WM_CAPTURECHANGED after WM_LBUTTONUP.
    if (part == ScrollBarPart::None)
        return;
    // The handle and the direction are kept in locals, since the last message may go out after the
    // parent has done anything to the control.
    HWND hwnd = s.hwnd;
    bool vertical = Vertical(s);
    // Cleared first: releasing the capture comes back here as WM_CAPTURECHANGED.
    s.pressed = ScrollBarPart::None;
    s.bar.tracking = false;
    KillTimer(hwnd, RepeatTimer);
    // When the capture was lost to another window, there is nothing of ours to release.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    Redraw(s);
    // A drag reports its final position first; SB_ENDSCROLL then closes any kind of press,
    // provided the control still exists.
    if (part == ScrollBarPart::Thumb && !Request(hwnd, vertical, SB_THUMBPOSITION, s.bar.trackPos))
        return;
    Request(hwnd, vertical, SB_ENDSCROLL);
}

void OnTimer(ScrollBarControlState& s, UINT_PTR id)
{
    if (id != RepeatTimer)
        return;
    // A tick that arrives when nothing repeats stops the timer.
    if (s.pressed == ScrollBarPart::None || s.pressed == ScrollBarPart::Thumb) {
        KillTimer(s.hwnd, RepeatTimer);
        return;
    }
    // Setting the same timer again replaces it, so the longer first delay gives way to the repeat
    // interval. Done before the request, after which the control may be gone.
    SetTimer(s.hwnd, RepeatTimer, user::ScrollRepeatInterval, nullptr);
    // An arrow repeats while the stylus stays on it; the track until the thumb reaches the stylus.
    user::ScrollBarParts parts = Parts(s);
    if (user::ScrollBarPartAt(parts, s.point) == s.pressed)
        Request(s.hwnd, parts.vertical, user::ScrollRequestFor(s.pressed));
}

std::optional<WORD> RequestForKey(UINT key)
{
    switch (key) {
    case VK_UP:
    // SB_LINEUP and SB_LINELEFT share a value, as do the other pairs, so one table serves both
    // directions.
    case VK_LEFT: return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return std::nullopt;
    }
}

void OnKey(ScrollBarControlState& s, UINT key, bool down)
{
    std::optional<WORD> request = RequestForKey(key);
    // Keys without a request send nothing on release either.
    if (!request || !IsWindowEnabled(s.hwnd))
        return;
    // Each press asks; letting go ends the scrolling, as lifting the stylus does.
    Request(s.hwnd, Vertical(s), down ? *request : SB_ENDSCROLL);
}

void OnFocus(ScrollBarControlState& s, bool focused)
{
    s.focused = focused;
    Redraw(s);
}

LRESULT ScrollBarControlProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message then runs on to DefWindowProc in the switch, whose answer lets the creation go
    // ahead.
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(new ScrollBarControlState(hwnd)));
    ScrollBarControlState* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ScrollBarControlState& s = *state;
    switch (message) {
    case WM_NCDESTROY:
        // Cleared before the delete, so a message arriving later finds no state and gets the
        // default handling.
        SetWindowLongPtr(hwnd, ControlStateIndex, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: OnPaint(s); return 0;
    // Claims the background as erased and leaves the drawing to OnPaint, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_ENABLE: Redraw(s); return 0;
    case WM_LBUTTONDOWN:
    // The second of two quick taps arrives as a double click and must count as a press, or rapid
    // tapping on an arrow would lose steps.
    case WM_LBUTTONDBLCLK: OnLButtonDown(s, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(s, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: EndPress(s); return 0;
    case WM_TIMER: OnTimer(s, wParam); return 0;
    case WM_KEYDOWN: OnKey(s, static_cast<UINT>(wParam), true); return 0;
    case WM_KEYUP: OnKey(s, static_cast<UINT>(wParam), false); return 0;
    case WM_SETFOCUS: OnFocus(s, true); return 0;
    case WM_KILLFOCUS: OnFocus(s, false); return 0;
    // Keeps a dialog from taking the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: return OnSetPos(s, static_cast<int>(wParam), lParam != 0);
    case SBM_GETPOS: return s.bar.pos;
    case SBM_SETRANGE: return OnSetRange(s, static_cast<int>(wParam), static_cast<int>(lParam), false);
    case SBM_SETRANGEREDRAW: return OnSetRange(s, static_cast<int>(wParam), static_cast<int>(lParam), true);
    case SBM_GETRANGE: return OnGetRange(s, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
    case SBM_SETSCROLLINFO: {
        auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        // Without a record nothing is set, and the current position is returned.
        return info ? SetInfo(s, *info, wParam != 0) : s.bar.pos;
    }
    case SBM_GETSCROLLINFO: return GetInfo(s, reinterpret_cast<SCROLLINFO*>(lParam));
    case SBM_ENABLE_ARROWS: return OnEnableArrows(s, static_cast<UINT>(wParam));
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, which the procedure treats as another
// press.
bool RegisterScrollBarControlClass() { return RegisterControlClass(WC_SCROLLBAR, ScrollBarControlProcedure, CS_DBLCLKS); }

} // namespace win::controls
