// The up-down control and its buddy edit.

#include "platform/user/controls/UpDown.h"

#include "platform/user/controls/ControlSupport.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

namespace win::controls {

namespace {

// Implements a pair of arrows that steps a number within a range and can keep that number as text
// in a neighbouring window. UpDownProcedure creates an UpDownState per window and passes messages
// to the handlers below it. Taps, timer ticks and the buddy's arrow keys all meet in Step, which
// reads the buddy, asks the parent, moves the position, writes it back and reports it. Since the
// parent's answer may destroy the control, state is fetched again from the window handle after
// such calls. The links to hooked buddies live in one table outside the windows.
constexpr UINT_PTR RepeatTimer = 1;
// A held arrow steps again after a pause, then steadily.
constexpr UINT RepeatDelay = 400;
constexpr UINT RepeatInterval = 100;

enum class Arrow { None, Up, Down };

struct UpDownState {
    explicit UpDownState(HWND window) : hwnd(window) {}

    HWND hwnd;
    HWND buddy = nullptr;
    // The up arrow steps towards `upper`, whichever side of `lower` it lies.
    int lower = 100;
    int upper = 0;
    // Stays between the two ends of the range: every writer clamps it, wraps it or checks it
    // first.
    int pos = 0;
    // Cleared when the press ends. Whether the stylus is still over the arrow is a separate
    // question, answered by `press.Inside()`.
    Arrow pressed = Arrow::None;
    PressTracker press;
};

// Null before WM_NCCREATE and again from WM_NCDESTROY on, which is how callers holding only a
// handle learn that the control is gone.
UpDownState* StateOf(HWND hwnd) { return reinterpret_cast<UpDownState*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

DWORD Style(const UpDownState& s) { return StyleOf(s.hwnd); }
bool Horizontal(const UpDownState& s) { return (Style(s) & UDS_HORZ) != 0; }
int Lowest(const UpDownState& s) { return std::min(s.lower, s.upper); }
int Highest(const UpDownState& s) { return std::max(s.lower, s.upper); }
// Takes a long long so that a parsed number can be tested before it is narrowed to int.
bool InRange(const UpDownState& s, long long value) { return value >= Lowest(s) && value <= Highest(s); }
bool BuddyShowsNumber(const UpDownState& s) { return s.buddy && (Style(s) & UDS_SETBUDDYINT); }

// The buddy's number: optional sign, decimal digits, thousands separators anywhere between them,
// blanks around. Anything else, or a number beyond what an int holds, is no number.
std::optional<long long> ParseNumber(const std::u16string& text)
{
    std::size_t at = text.find_first_not_of(u" \t");
    std::size_t end = text.find_last_not_of(u" \t");
    // A blank text ends here, before `at` is used as an index.
    if (at == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[at] == u'-' || text[at] == u'+') {
        negative = text[at] == u'-';
        ++at;
    }
    long long value = 0;
    bool digits = false;
    for (; at <= end; ++at) {
        char16_t c = text[at];
        if (c == u',' && digits)
            continue;
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        digits = true;
        // The limit is 2147483648, one more than the largest int, so that -2147483648 can still be
        // read; the sign is applied later. Checking after each digit also keeps a long row of
        // digits from overflowing `value`.
        if (value > 0x80000000LL)
            return std::nullopt;
    }
    // Refuses a lone sign and a trailing comma: "1,234" gives 1234, but "1,234," gives nothing.
    if (!digits || text[end] == u',')
        return std::nullopt;
    value = negative ? -value : value;
    // Only the positive 2147483648 is caught here; with a minus sign it fits an int.
    if (value > 0x7FFFFFFFLL)
        return std::nullopt;
    return value;
}

std::u16string FormatNumber(int value, bool thousands)
{
    // Widened before negating, because the lowest int has no positive counterpart in an int.
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
    std::u16string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is at i = 1 (six left) and i = 4 (three left), giving "1,234,567". The sign is
        // added last so that it doesn't count as a digit.
        if (thousands && i > 0 && (digits.size() - i) % 3 == 0)
            text += u',';
        text += static_cast<char16_t>(digits[i]);
    }
    return value < 0 ? u"-" + text : text;
}

std::u16string TextOf(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    // One unit more than the length leaves room for the terminating zero, which the resize below
    // drops again.
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    int copied = GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

void ShowInBuddy(const UpDownState& s)
{
    if (!BuddyShowsNumber(s))
        return;
    std::u16string text = FormatNumber(s.pos, !(Style(s) & UDS_NOTHOUSANDS));
    // Unchanged text is not set again: the edit would report a change that did not happen.
    if (TextOf(s.buddy) != text)
        SetWindowText(s.buddy, text.c_str());
}

// Takes a number typed into the buddy as the position. False when the buddy holds none within the
// range; the position is then left as it was.
bool ReadBuddy(UpDownState& s)
{
    // Without a buddy that shows the number there is nothing to read, and the stored position
    // counts as valid.
    if (!BuddyShowsNumber(s))
        return true;
    std::optional<long long> number = ParseNumber(TextOf(s.buddy));
    if (!number || !InRange(s, *number))
        return false;
    s.pos = static_cast<int>(*number);
    return true;
}

// Clamps instead of refusing, and returns the position held before. A number typed into the buddy
// but not yet read is overwritten and does not show in that result.
int SetPosition(UpDownState& s, int position)
{
    int old = s.pos;
    s.pos = std::clamp(position, Lowest(s), Highest(s));
    ShowInBuddy(s);
    return old;
}

void SetRange(UpDownState& s, int lower, int upper)
{
    s.lower = lower;
    s.upper = upper;
    // A position that still fits is left alone and the buddy isn't rewritten; otherwise it moves
    // to the nearer end.
    if (!InRange(s, s.pos))
        SetPosition(s, s.pos);
}

// The buddy's keys. Buddies are subclassed through this table, which outlives every window: a
// buddy destroyed first unhooks itself on WM_NCDESTROY, an up-down destroyed first marks its link
// dead (the buddy may have been subclassed again since, so its procedure can't always be restored).
struct BuddyLink {
    WNDPROC previous;
    HWND updown;
};

// Keyed by the buddy, so a buddy has one link at most and its arrow keys go to one up-down at a
// time.
std::unordered_map<HWND, BuddyLink>& BuddyLinks()
{
    static std::unordered_map<HWND, BuddyLink> links;
    return links;
}

void Step(HWND hwnd, Arrow arrow);
void EndSteps(HWND hwnd);

LRESULT BuddyProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto found = BuddyLinks().find(hwnd);
    if (found == BuddyLinks().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Copied, not referenced: Step can run the parent's code, which may change the table, and the
    // WM_NCDESTROY branch erases the entry while `previous` is still needed for the call below.
    BuddyLink link = found->second;
    bool arrowKey = wParam == VK_UP || wParam == VK_DOWN;
    if (link.updown && arrowKey && (message == WM_KEYDOWN || message == WM_KEYUP)) {
        if (message == WM_KEYDOWN)
            Step(link.updown, wParam == VK_UP ? Arrow::Up : Arrow::Down);
        else
            EndSteps(link.updown);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        BuddyLinks().erase(hwnd);
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(link.previous));
        if (UpDownState* updown = link.updown ? StateOf(link.updown) : nullptr)
            updown->buddy = nullptr;
    }
    LRESULT answer = CallWindowProc(link.previous, hwnd, message, wParam, lParam);
    // Asks a dialog to leave the arrow keys to the buddy; otherwise it would use them to move the
    // focus.
    if (message == WM_GETDLGCODE && link.updown)
        answer |= DLGC_WANTARROWS;
    return answer;
}

void HookBuddy(const UpDownState& s)
{
    auto found = BuddyLinks().find(s.buddy);
    // A buddy that is already hooked only gets a new owner. Hooking it twice could store
    // BuddyProcedure as its own `previous`, and the call to it would then never end.
    if (found != BuddyLinks().end()) {
        found->second.updown = s.hwnd;
        return;
    }
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(s.buddy, GWLP_WNDPROC));
    BuddyLinks()[s.buddy] = BuddyLink{previous, s.hwnd};
    SetWindowLongPtr(s.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProcedure));
}

void UnhookBuddy(const UpDownState& s)
{
    auto found = BuddyLinks().find(s.buddy);
    // Another up-down may have taken the link over since; it then keeps it.
    if (found == BuddyLinks().end() || found->second.updown != s.hwnd)
        return;
    if (GetWindowLongPtr(s.buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(BuddyProcedure)) {
        SetWindowLongPtr(s.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.previous));
        BuddyLinks().erase(found);
    } else {
        found->second.updown = nullptr;
    }
}

// Moves to the buddy's right (or left) edge, as tall as the buddy, and narrows the buddy by the
// control's width.
void AlignToBuddy(const UpDownState& s)
{
    DWORD style = Style(s);
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    HWND parent = GetParent(s.hwnd);
    RECT buddy{};
    RECT own{};
    GetWindowRect(s.buddy, &buddy);
    GetWindowRect(s.hwnd, &own);
    // MoveWindow takes the parent's client coordinates, while GetWindowRect gives screen ones.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&buddy), 2);
    // Never wider than the buddy, so the buddy's remaining width can't go below zero.
    LONG width = std::min(own.right - own.left, buddy.right - buddy.left);
    LONG height = buddy.bottom - buddy.top;
    // With a buddy from 10 to 110 and a control 15 wide, the control lands at 95 and the buddy
    // keeps 10 to 95. On the left side the control takes 10 to 25 and the buddy 25 to 110.
    if (style & UDS_ALIGNRIGHT) {
        MoveWindow(s.hwnd, buddy.right - width, buddy.top, width, height, TRUE);
        MoveWindow(s.buddy, buddy.left, buddy.top, buddy.right - buddy.left - width, height, TRUE);
    } else {
        MoveWindow(s.hwnd, buddy.left, buddy.top, width, height, TRUE);
        MoveWindow(s.buddy, buddy.left + width, buddy.top, buddy.right - buddy.left - width, height, TRUE);
    }
}

HWND SetBuddy(UpDownState& s, HWND buddy)
{
    HWND old = s.buddy;
    // Must come before `s.buddy` changes, since UnhookBuddy finds the link through it.
    if (old)
        UnhookBuddy(s);
    // A handle that is no window, or the control itself, counts as no buddy.
    s.buddy = buddy && IsWindow(buddy) && buddy != s.hwnd ? buddy : nullptr;
    if (!s.buddy)
        return old;
    if (Style(s) & UDS_ARROWKEYS)
        HookBuddy(s);
    AlignToBuddy(s);
    ShowInBuddy(s);
    return old;
}

void Redraw(const UpDownState& s) { InvalidateRect(s.hwnd, nullptr, FALSE); }

// The message carries only the low 16 bits of the position: 70000 arrives as 4464. A parent with a
// larger range has to ask with UDM_GETPOS32.
void TellParent(HWND hwnd, WORD request, int position)
{
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(request, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(hwnd));
}

// One step of an arrow: the parent may refuse or change it; the position wraps or stops at the ends.
void Step(HWND hwnd, Arrow arrow)
{
    UpDownState* state = StateOf(hwnd);
    if (!state || !IsWindowEnabled(hwnd))
        return;
    // Starts from what was typed into the buddy; if that is no valid number, the step goes from
    // the last good position.
    ReadBuddy(*state);
    // With the default range, lower 100 and upper 0, this is -1, so the up arrow counts down from
    // 100 to 99.
    int towardsUpper = state->upper >= state->lower ? 1 : -1;
    NMUPDOWN note{};
    note.iPos = state->pos;
    note.iDelta = arrow == Arrow::Up ? towardsUpper : -towardsUpper;
    if (NotifyParent(hwnd, note.hdr, UDN_DELTAPOS) != 0)
        return;
    // The parent may have destroyed the control while it was asked.
    state = StateOf(hwnd);
    if (!state)
        return;
    UpDownState& s = *state;
    // Uses the position as it stands after the notification and the delta the parent may have
    // changed. The sum is a long long so that a large delta can't overflow.
    long long wanted = static_cast<long long>(s.pos) + note.iDelta;
    bool wrap = (Style(s) & UDS_WRAP) != 0;
    // Wrapping lands on the opposite end and drops the excess: in 0 to 10, position 9 with a delta
    // of 5 goes to 0, not 3.
    if (wanted > Highest(s))
        wanted = wrap ? Lowest(s) : Highest(s);
    else if (wanted < Lowest(s))
        wanted = wrap ? Highest(s) : Lowest(s);
    s.pos = static_cast<int>(wanted);
    ShowInBuddy(s);
    TellParent(hwnd, SB_THUMBPOSITION, s.pos);
}

void EndSteps(HWND hwnd)
{
    if (UpDownState* state = StateOf(hwnd))
        TellParent(hwnd, SB_ENDSCROLL, state->pos);
}

// The arrows split the client area at its middle; an odd unit goes to the second half. In a
// horizontal control Down is on the left and Up on the right.
RECT ArrowRect(const UpDownState& s, Arrow arrow)
{
    RECT client{};
    GetClientRect(s.hwnd, &client);
    if (Horizontal(s)) {
        LONG middle = client.right / 2;
        return arrow == Arrow::Down ? RECT{0, 0, middle, client.bottom} : RECT{middle, 0, client.right, client.bottom};
    }
    LONG middle = client.bottom / 2;
    return arrow == Arrow::Up ? RECT{0, 0, client.right, middle} : RECT{0, middle, client.right, client.bottom};
}

void OnCreate(UpDownState& s)
{
    // The automatic buddy is the window just before this one in the z-order, so the program has to
    // create the edit first.
    if (Style(s) & UDS_AUTOBUDDY)
        SetBuddy(s, GetWindow(s.hwnd, GW_HWNDPREV));
}

void OnPaint(const UpDownState& s)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    if (!dc)
        return;
    UINT inactive = IsWindowEnabled(s.hwnd) ? 0 : DFCS_INACTIVE;
    bool horizontal = Horizontal(s);
    for (Arrow arrow : {Arrow::Up, Arrow::Down}) {
        RECT box = ArrowRect(s, arrow);
        UINT direction = horizontal ? (arrow == Arrow::Up ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                                    : (arrow == Arrow::Up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        UINT pushed = s.pressed == arrow && s.press.Inside() ? DFCS_PUSHED : 0;
        DrawFrameControl(dc, &box, DFC_SCROLL, direction | inactive | pushed);
    }
    EndPaint(s.hwnd, &paint);
}

void OnLButtonDown(UpDownState& s, POINT point)
{
    RECT up = ArrowRect(s, Arrow::Up);
    // Whatever lies outside the up arrow counts as the down arrow, so a press always picks one.
    Arrow arrow = PtInRect(&up, point) ? Arrow::Up : Arrow::Down;
    HWND hwnd = s.hwnd;
    if (s.buddy)
        SetFocus(s.buddy);
    s.pressed = arrow;
    s.press.Begin(hwnd, ArrowRect(s, arrow));
    Redraw(s);
    // The first step comes at once, before the timer is set. `s` may be gone afterwards, hence the
    // copied handle and the fresh lookup, which also skips the timer if the press ended meanwhile.
    Step(hwnd, arrow);
    if (UpDownState* state = StateOf(hwnd); state && state->press.Pressed())
        SetTimer(hwnd, RepeatTimer, RepeatDelay, nullptr);
}

void OnMouseMove(UpDownState& s, POINT point)
{
    if (s.press.Move(point))
        Redraw(s);
}

// Serves both a lift, with its point, and a lost capture, without one. If both arrive for one
// press, the later one finds nothing pressed and the parent isn't told twice.
void EndPress(UpDownState& s, std::optional<POINT> liftedAt)
{
    if (!s.press.Pressed())
        return;
    if (liftedAt)
        s.press.End(*liftedAt);
    else
        s.press.Cancel();
    s.pressed = Arrow::None;
    KillTimer(s.hwnd, RepeatTimer);
    Redraw(s);
    // Last, because the parent's handler may destroy the control and `s` with it.
    EndSteps(s.hwnd);
}

void OnTimer(UpDownState& s, UINT_PTR id)
{
    if (id != RepeatTimer)
        return;
    if (!s.press.Pressed()) {
        KillTimer(s.hwnd, RepeatTimer);
        return;
    }
    // Setting the same timer again replaces the first long delay with the short interval. It is
    // done before Step, after which the control may no longer exist.
    SetTimer(s.hwnd, RepeatTimer, RepeatInterval, nullptr);
    // Held but slid off the arrow: waits until the stylus comes back.
    if (s.press.Inside())
        Step(s.hwnd, s.pressed);
}

LRESULT OnGetPos32(UpDownState& s, BOOL* error)
{
    // If the buddy holds no valid number, `error` becomes TRUE and the last good position is still
    // returned.
    bool valid = ReadBuddy(s);
    if (error)
        *error = valid ? FALSE : TRUE;
    return s.pos;
}

LRESULT OnGetPos(UpDownState& s)
{
    bool valid = ReadBuddy(s);
    // The high word is the error flag: position 5 gives 5, or 0x00010005 when the buddy's text is
    // not valid.
    return MAKELONG(static_cast<WORD>(s.pos), valid ? 0 : 1);
}

LRESULT OnGetRange32(const UpDownState& s, int* lower, int* upper)
{
    if (lower)
        *lower = s.lower;
    if (upper)
        *upper = s.upper;
    return 0;
}

void OnDestroy(UpDownState& s)
{
    if (s.buddy)
        UnhookBuddy(s);
    s.buddy = nullptr;
}

LRESULT UpDownProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Created on WM_NCCREATE so that WM_CREATE already finds it; the message then goes on to
    // DefWindowProc through the default case.
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(new UpDownState(hwnd)));
    UpDownState* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    UpDownState& s = *state;
    // The 16-bit messages carry signed values, so the words pass through short: 0xFFFF means -1.
    auto low = [&] { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))); };
    auto high = [&] { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lParam))); };
    switch (message) {
    case WM_CREATE: OnCreate(s); return 0;
    case WM_DESTROY: OnDestroy(s); return 0;
    case WM_NCDESTROY:
        // The slot is cleared before the delete, so that StateOf gives null and not a dangling
        // pointer.
        SetWindowLongPtr(hwnd, ControlStateIndex, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: OnPaint(s); return 0;
    // Nothing to erase, since the two arrows cover the whole client area; this also avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_ENABLE: Redraw(s); return 0;
    case WM_LBUTTONDOWN:
    // The second of two quick taps can arrive as a double click, and it must step as well.
    case WM_LBUTTONDBLCLK: OnLButtonDown(s, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(s, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: EndPress(s, PointFromLParam(lParam)); return 0;
    case WM_CAPTURECHANGED: EndPress(s, std::nullopt); return 0;
    case WM_TIMER: OnTimer(s, wParam); return 0;
    // The low word holds the upper end and the high word the lower, the same order UDM_GETRANGE
    // returns.
    case UDM_SETRANGE: SetRange(s, high(), low()); return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(s.upper), static_cast<WORD>(s.lower));
    case UDM_SETRANGE32: SetRange(s, static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case UDM_GETRANGE32: return OnGetRange32(s, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
    case UDM_SETPOS: return SetPosition(s, low());
    case UDM_GETPOS: return OnGetPos(s);
    case UDM_SETPOS32: return SetPosition(s, static_cast<int>(lParam));
    case UDM_GETPOS32: return OnGetPos32(s, reinterpret_cast<BOOL*>(lParam));
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s.buddy);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

bool RegisterUpDownClass() { return RegisterControlClass(UPDOWN_CLASS, UpDownProcedure); }

} // namespace win::controls
