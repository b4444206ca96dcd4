// The standard scroll bars of windows: their state, their look, and the stylus on them.

#include "platform/user/ScrollBar.h"

#include "platform/user/GdiBridge.h"
#include "platform/user/ScrollBarParts.h"
#include "platform/user/Window.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowInput.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace win {

using namespace user;

namespace {

// Keeps the range, page and position of a window's standard bars in its WindowRecord, draws the
// bars, and turns stylus presses into WM_VSCROLL and WM_HSCROLL requests. PressScrollBar starts a
// gesture in the thread's Tracking, RepeatRequest repeats arrow and page presses from a timer, and
// TrackScrollBar follows the stylus and ends the gesture. None of the three sets the position: the
// window does that by calling SetScrollInfo or SetScrollPos when a request reaches it. Records are
// read and changed under TableLock, which is released before a message is sent or drawing starts,
// because a window procedure may call back into these functions.
constexpr UINT FirstRepeatDelay = ScrollRepeatDelay;
constexpr UINT RepeatInterval = ScrollRepeatInterval;
// A window timer of the window manager's own; its procedure runs instead of the window's.
constexpr UINT_PTR RepeatTimerId = 0xFFFF5C01;

// Anything but SB_VERT gives WS_HSCROLL, so callers rule out SB_CTL and SB_BOTH first.
DWORD StyleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }
// Also guards the index into record->scroll, which has entries for these two bars.
bool IsStandardBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

int HighestPosition(const ScrollBarState& state) { return HighestScrollPosition(state); }

// True when the page doesn't hold the whole range. For 0..99 the span is 99: a page of 100 needs
// no bar, a page of 99 does. Without a page, a range of more than one position is enough.
bool NeedsScrolling(const ScrollBarState& state)
{
    long long span = static_cast<long long>(state.max) - state.min;
    return state.page == 0 ? span > 0 : static_cast<long long>(state.page) <= span;
}

using Part = ScrollBarPart;
using BarLayout = ScrollBarParts;

// With TableLock held. The parts of a bar in the window's own coordinates.
BarLayout Layout(const WindowRecord& record, int bar)
{
    return LayOutScrollBar(ScrollBarStrip(record, bar), bar == SB_VERT, record.scroll[bar]);
}

Part PartAt(const BarLayout& layout, POINT point) { return ScrollBarPartAt(layout, point); }

WORD RequestFor(Part part) { return ScrollRequestFor(part); }

// The stylus working a bar. One stylus: one bar at a time, on the thread that routes its input.
struct Tracking {
    bool active = false;
    HWND hwnd = nullptr;
    int bar = SB_VERT;
    // The part first pressed; it stays the same when the stylus slides elsewhere, and PartAt tells
    // what is under it now.
    Part part = Part::None;
    // Where the stylus is, in the window's own coordinates.
    POINT point{};
    // From the thumb's start to the stylus, along the bar, when the thumb was taken.
    LONG grab = 0;
};

// One per thread, so it needs no lock. Look reads the drawing thread's copy, which is the right
// one because DrawFrameIfDirty draws only the caller's own windows.
thread_local Tracking tracking;

void SendRequest(HWND hwnd, int bar, WORD request, int position = 0)
{
    // The message has 16 bits for the position, so 70000 arrives as 4464. During a drag the window
    // can get the full value from GetScrollInfo with SIF_TRACKPOS.
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(request, static_cast<WORD>(position)), 0);
}

// Marks a window's bars for drawing and draws them now when the window is the caller's.
void Redraw(HWND hwnd)
{
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record || !IsShown(record))
            return;
        if (!(record->style & (WS_VSCROLL | WS_HSCROLL)))
            return;
        // The invalid area and erase flag are passed back as they are, so only the frame's dirty
        // mark changes.
        SetUpdate(record, record->invalid, record->erase, true);
    }
    DrawFrameIfDirty(hwnd);
}

// The bar's style changed, and with it the client area.
void FrameChanged(HWND hwnd)
{
    RECT client{};
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record)
            return;
        // The client area has gained or lost a strip, so everything in the window is painted
        // again, not just the bar.
        InvalidateWhole(record);
        client = ClientArea(*record);
    }
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(Width(client)), static_cast<WORD>(Height(client))));
}

// The position of a thumb whose start lies at `thumbStart` along the bar.
int PositionForThumb(const WindowRecord& record, int bar, LONG thumbStart)
{
    // Only the track and the length of the thumb count here, not where the layout puts it, so the
    // result doesn't depend on the previous trackPos.
    return ScrollPositionForThumb(Layout(record, bar), record.scroll[bar], thumbStart);
}

void RepeatRequest(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    // The gesture may have ended or moved to another window since the timer was set; a thumb drag
    // never repeats.
    if (!tracking.active || tracking.hwnd != hwnd || tracking.part == Part::Thumb) {
        KillTimer(hwnd, id);
        return;
    }
    // A page press repeats until the thumb reaches the stylus; an arrow while the stylus stays on it.
    Part under = Part::None;
    {
        std::lock_guard guard(TableLock());
        if (WindowRecord* record = FindRecord(hwnd))
            under = PartAt(Layout(*record, tracking.bar), tracking.point);
    }
    // Replaces the longer first delay with the repeat interval. It comes before the request so
    // that a KillTimer made while the window handles the request, as on release, isn't undone
    // afterwards. The timer also runs on while the stylus is off the part, so sliding back resumes
    // the repeat.
    SetTimer(hwnd, id, RepeatInterval, RepeatRequest);
    if (under == tracking.part)
        SendRequest(hwnd, tracking.bar, RequestFor(tracking.part));
}

void Look(const WindowRecord& record, int bar, std::vector<ScrollBarLook>& looks)
{
    BarLayout layout = Layout(record, bar);
    if (IsEmptyRect(layout.strip))
        return;
    bool pressedHere = tracking.active && tracking.hwnd == record.handle && tracking.bar == bar;
    // An arrow looks pressed only while the stylus is over it; sliding off releases the look but
    // not the gesture.
    Part under = pressedHere ? PartAt(layout, tracking.point) : Part::None;
    looks.push_back(ScrollBarLook{layout.vertical, layout.strip, layout.low, layout.high, layout.thumb, record.scroll[bar].disabled,
                                  pressedHere && tracking.part == Part::LowArrow && under == Part::LowArrow,
                                  pressedHere && tracking.part == Part::HighArrow && under == Part::HighArrow});
}

} // namespace

namespace user {

// Writes *bar only on a hit; a caller must not read it after false.
bool HitScrollBar(const WindowRecord& record, POINT inWindow, int* bar)
{
    for (int which : {SB_VERT, SB_HORZ}) {
        if (Contains(ScrollBarStrip(record, which), inWindow)) {
            *bar = which;
            return true;
        }
    }
    return false;
}

// Starts a gesture. A disabled bar, or a point on no part, leaves the tracking state untouched and
// sends nothing.
void PressScrollBar(HWND hwnd, int bar, POINT inWindow)
{
    Part part = Part::None;
    LONG grab = 0;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record || record->scroll[bar].disabled)
            return;
        BarLayout layout = Layout(*record, bar);
        part = PartAt(layout, inWindow);
        if (part == Part::Thumb) {
            // Keeps the thumb from jumping to the stylus: taken at 46 with its start at 40, grab
            // is 6, and a move to 60 puts the start at 54.
            grab = Along(inWindow, layout.vertical) - AlongStart(layout.thumb, layout.vertical);
            record->scroll[bar].tracking = true;
            // The drag starts from the current position, so a press without movement sends no
            // SB_THUMBTRACK.
            record->scroll[bar].trackPos = record->scroll[bar].pos;
        }
    }
    if (part == Part::None)
        return;
    // Set before the first request, because the window may handle input inside it and end the
    // gesture.
    tracking = Tracking{true, hwnd, bar, part, inWindow, grab};
    if (part != Part::Thumb) {
        SendRequest(hwnd, bar, RequestFor(part));
        // Looks again after the request: if the gesture ended meanwhile, a timer started now would
        // have nothing to repeat.
        if (tracking.active && tracking.hwnd == hwnd)
            SetTimer(hwnd, RepeatTimerId, FirstRepeatDelay, RepeatRequest);
    }
    Redraw(hwnd);
}

bool IsTrackingScrollBar() { return tracking.active; }

// Follows the stylus for the bar that was pressed, even when it leaves the strip. Thumb moves
// become positions; for other parts only the point is updated, for RepeatRequest and Look to use.
void TrackScrollBar(POINT onScreen, bool released)
{
    if (!tracking.active)
        return;
    HWND hwnd = tracking.hwnd;
    int bar = tracking.bar;
    std::optional<int> moved;
    int position = 0;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record) {
            // The window was destroyed during the gesture, so there is nobody left to send
            // SB_ENDSCROLL to.
            tracking = Tracking{};
            return;
        }
        POINT origin = OriginOnScreen(record);
        tracking.point = POINT{onScreen.x - origin.x, onScreen.y - origin.y};
        ScrollBarState& state = record->scroll[bar];
        if (tracking.part == Part::Thumb) {
            int wanted = PositionForThumb(*record, bar, Along(tracking.point, bar == SB_VERT) - tracking.grab);
            // Several pixels may map to one position; the window hears only of changes.
            if (wanted != state.trackPos) {
                state.trackPos = wanted;
                moved = wanted;
            }
            position = state.trackPos;
            if (released)
                state.tracking = false;
        }
    }
    if (moved)
        SendRequest(hwnd, bar, SB_THUMBTRACK, *moved);
    if (released) {
        Part part = tracking.part;
        // Cleared before the closing requests, so the window's handlers and the redraw already see
        // the gesture as over.
        tracking = Tracking{};
        if (part == Part::Thumb)
            SendRequest(hwnd, bar, SB_THUMBPOSITION, position);
        else
            KillTimer(hwnd, RepeatTimerId);
        SendRequest(hwnd, bar, SB_ENDSCROLL);
    }
    Redraw(hwnd);
}

// Copies what it needs under the lock and draws after releasing it. Does nothing for a window of
// another thread, whose frame stays dirty for its owner.
void DrawFrameIfDirty(HWND hwnd)
{
    std::vector<ScrollBarLook> looks;
    RECT corner{};
    RECT strips{};
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record || !record->frameDirty || !OwnedByCaller(record))
            return;
        // The mark is cleared before drawing, so a change that comes in while drawing sets it
        // again and isn't lost.
        SetUpdate(record, record->invalid, record->erase, false);
        if (!IsShown(record))
            return;
        Look(*record, SB_VERT, looks);
        Look(*record, SB_HORZ, looks);
        RECT client = ClientArea(*record);
        RECT whole = WindowArea(*record);
        // Only two bars leave a square at the bottom right that belongs to neither strip nor
        // client area.
        if (looks.size() == 2)
            corner = RECT{client.right, client.bottom, whole.right, whole.bottom};
        for (const ScrollBarLook& look : looks)
            strips = UniteRects(strips, look.strip);
        strips = UniteRects(strips, corner);
    }
    if (looks.empty())
        return;
    // Limited to the strips: the client area and the children in it are not drawn over.
    HDC hdc = ContextOnWindow(hwnd, true, &strips);
    if (!hdc)
        return;
    for (const ScrollBarLook& look : looks)
        DrawScrollBar(hdc, look);
    if (!IsEmptyRect(corner))
        FillBackground(hdc, corner, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
    ReleaseDC(hwnd, hdc);
}

} // namespace user

// Stores the fields named in fMask, then brings page and position into range, and shows or hides
// the bar when range or page was given. A position alone never changes the style.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
    if (!info || !IsStandardBar(bar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool frameChanged = false;
    bool shown = false;
    int position = 0;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return 0;
        ScrollBarState& state = record->scroll[bar];
        state.known = true;
        // A range running backwards, or wider than positions can count, is ignored.
        if ((info->fMask & SIF_RANGE) && info->nMin <= info->nMax &&
            static_cast<long long>(info->nMax) - info->nMin < 0x7FFFFFFFLL) {
            state.min = info->nMin;
            state.max = info->nMax;
        }
        if (info->fMask & SIF_PAGE)
            state.page = info->nPage;
        if (info->fMask & SIF_POS)
            state.pos = info->nPos;
        long long rangeSize = static_cast<long long>(state.max) - state.min + 1;
        // Must come before the clamp below: with page at most the range size, the highest position
        // can't fall under min, which std::clamp requires. For 0..9 a page of 25 becomes 10,
        // leaving 0 as the only position.
        if (state.page > rangeSize)
            state.page = static_cast<UINT>(rangeSize);
        state.pos = std::clamp(state.pos, state.min, HighestPosition(state));
        position = state.pos;
        if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
            DWORD before = record->style;
            bool needed = NeedsScrolling(state);
            bool keep = needed || (info->fMask & SIF_DISABLENOSCROLL);
            // Range 0..9 with page 10 needs no bar: with SIF_DISABLENOSCROLL it stays shown but
            // disabled, otherwise its style bit goes.
            state.disabled = !needed && keep;
            if (keep)
                record->style |= StyleBit(bar);
            else
                record->style &= ~StyleBit(bar);
            frameChanged = record->style != before;
        }
        shown = (record->style & StyleBit(bar)) != 0;
        // Marked even when redraw is false, so the new look appears whenever the frame is next
        // drawn.
        if (shown && IsShown(record))
            SetUpdate(record, record->invalid, record->erase, true);
    }
    // WM_SIZE may make the window call SetScrollInfo again; the position returned is still the one
    // stored by this call.
    if (frameChanged)
        FrameChanged(hwnd);
    if (redraw && shown)
        DrawFrameIfDirty(hwnd);
    return position;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (bar == SB_CTL)
        return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    if (!info || !IsStandardBar(bar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    const ScrollBarState& state = record->scroll[bar];
    // A hidden bar still answers once its state has been set; the call fails only for a bar that
    // was never set up nor shown.
    if (!state.known && !(record->style & StyleBit(bar))) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = state.min;
        info->nMax = state.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = state.page;
    if (info->fMask & SIF_POS)
        info->nPos = state.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = state.tracking ? state.trackPos : state.pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw)
{
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(position), redraw));
    // Read before the change; 0 when the bar has no information.
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw)
{
    if (bar == SB_CTL) {
        SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
        if (redraw)
            InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    // Page and position are kept, but SetScrollInfo fits both to the new range.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum)
{
    if (!minimum || !maximum) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL) {
        SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum), reinterpret_cast<LPARAM>(maximum));
        return TRUE;
    }
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &info)) {
        *minimum = *maximum = 0;
        return FALSE;
    }
    *minimum = info.nMin;
    *maximum = info.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (!IsStandardBar(bar) && bar != SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : StyleBit(bar);
    bool changed = false;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        DWORD before = record->style;
        if (show)
            record->style |= bits;
        else
            record->style &= ~bits;
        for (int which : {SB_HORZ, SB_VERT}) {
            // From now on GetScrollInfo answers for the bar, even if this call hides it.
            if (bits & StyleBit(which))
                record->scroll[which].known = true;
        }
        changed = record->style != before;
    }
    if (changed)
        FrameChanged(hwnd);
    return TRUE;
}

} // namespace win
