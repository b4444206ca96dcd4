// The tab control, its tabs along the bottom as on a handheld.

#include "platform/user/controls/TabControl.h"

#include "platform/user/controls/ControlSupport.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace win::controls {

namespace {

// The frame around the display area: DrawEdge's two rings.
constexpr int FrameWidth = 2;

// Runs a tab control: one row of labelled tabs beside a framed display area, with two arrows when
// the tabs do not fit. Each window has a TabControlState holding the tabs, the selected index and
// the first tab shown. Positions are not stored but worked out from these and the measured text,
// so painting and hit testing share the same rectangles. A change to the tabs or the font must
// therefore measure again where text changed, then clamp the scroll position, then repaint. Taps
// and keys select through SelectAsPerson, which asks the parent first, while TCM_SETCURSEL selects
// without telling it.
struct Tab {
    std::u16string text;
    LPARAM param = 0;
    // The text's width with the font in use.
    int textWidth = 0;
};

// None stands both for "the point is on no arrow" and for "no arrow is held".
enum class ScrollArrow { None, Left, Right };

// `selected` and `first` are indexes into `tabs`, so inserting or deleting a tab has to shift
// both.
struct TabControlState {
    explicit TabControlState(HWND window) : hwnd(window) {}

    HWND hwnd;
    std::vector<Tab> tabs;
    // -1 when no tab is selected, as after the selected one was deleted.
    int selected = -1;
    // The first tab shown when the row is scrolled.
    int first = 0;
    ControlFont font;
    // Set by Measure and at least 1, so the row keeps a height even if the font reports none.
    int textHeight = 1;
    bool focused = false;
    // Says which arrow was pressed; `press` says whether the stylus is still on it. An arrow is
    // drawn pushed only when both agree.
    ScrollArrow pressedArrow = ScrollArrow::None;
    PressTracker press;
};

TabControlState* StateOf(HWND hwnd) { return reinterpret_cast<TabControlState*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

bool AtBottom(const TabControlState& s) { return (StyleOf(s.hwnd) & TCS_BOTTOM) != 0; }
// The index check used before `tabs` is accessed for an index from a message; it refuses -1 too.
bool Valid(const TabControlState& s, int index) { return index >= 0 && index < static_cast<int>(s.tabs.size()); }

// Lengths at the screen's resolution: the text's margins in a tab, and how much the selected tab
// stands out from the others.
// Tight enough that six short labels fit across a handheld's screen.
int PaddingX() { return ScaleToScreen(3) + 1; }
int PaddingY() { return ScaleToScreen(3); }
// At least 2 pixels, so the selected tab stands out at low resolutions too.
int Lift() { return std::max(2, ScaleToScreen(2)); }

int TabHeight(const TabControlState& s) { return s.textHeight + 2 * PaddingY(); }
// The row is one Lift taller than a tab, room that only the selected tab fills. With text 13 high,
// padding 3 and Lift 2, a tab is 19 high and the row 21.
int RowHeight(const TabControlState& s) { return TabHeight(s) + Lift(); }
int TabWidth(const Tab& tab) { return tab.textWidth + 2 * PaddingX(); }

RECT Client(const TabControlState& s)
{
    RECT client{};
    GetClientRect(s.hwnd, &client);
    return client;
}

// Geometry is worked out with the row at the bottom and mirrored for a row at the top.
RECT Placed(const TabControlState& s, RECT r)
{
    if (AtBottom(s))
        return r;
    // Mirrors top and bottom about the client height: in a client area 100 high, a rectangle from
    // 80 to 98 becomes one from 2 to 20. Left and right stay as they are.
    LONG height = Client(s).bottom;
    return RECT{r.left, height - r.bottom, r.right, height - r.top};
}

// The framed area above the row.
RECT FrameRect(const TabControlState& s)
{
    RECT client = Client(s);
    return Placed(s, RECT{0, 0, client.right, std::max<LONG>(0, client.bottom - RowHeight(s))});
}

// Refreshes the text height and every tab's width for the current font. It must run after a font
// change or a change of text, before ClampFirst or any rectangle is used. Deleting a tab needs no
// call, as the other widths still hold.
void Measure(TabControlState& s)
{
    HDC dc = GetDC(nullptr);
    {
        // The inner block ends the selection before ReleaseDC, so the DC is given back with its
        // old font.
        ScopedSelect select(dc, s.font.Usable());
        TEXTMETRIC metrics{};
        GetTextMetrics(dc, &metrics);
        s.textHeight = std::max<int>(1, metrics.tmHeight);
        for (Tab& tab : s.tabs) {
            SIZE size{};
            GetTextExtentPoint32(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
            tab.textWidth = size.cx;
        }
    }
    ReleaseDC(nullptr, dc);
}

// As wide as a tab is high, which makes the arrow boxes square.
int ArrowWidth(const TabControlState& s) { return TabHeight(s); }

// From the left edge to where the tabs start, unscrolled.
int RowStart() { return Lift(); }

int TotalWidth(const TabControlState& s)
{
    int total = RowStart();
    for (const Tab& tab : s.tabs)
        total += TabWidth(tab);
    return total;
}

// Compares with the full client width, not with TabsRight, which itself depends on this answer.
bool NeedsArrows(const TabControlState& s) { return TotalWidth(s) > Client(s).right; }

// The part of the row the tabs may use: all of it, or all but the arrows.
LONG TabsRight(const TabControlState& s)
{
    LONG width = Client(s).right;
    // With a client area 200 wide and tabs 20 high, the arrows take 40 and the tabs end at 160.
    // The limit stops at 0 in a very narrow control.
    return NeedsArrows(s) ? std::max<LONG>(0, width - 2 * ArrowWidth(s)) : width;
}

LONG TabLeft(const TabControlState& s, int index)
{
    // The tab at `first` stands at RowStart and the others are laid out from it in both
    // directions. With RowStart 2, widths 40, 50 and 30 and `first` 1, tab 1 is at 2, tab 2 at 52
    // and tab 0 at -38, off the left edge.
    LONG x = RowStart();
    int from = std::min(index, s.first);
    int to = std::max(index, s.first);
    LONG span = 0;
    for (int i = from; i < to; ++i)
        span += TabWidth(s.tabs[static_cast<std::size_t>(i)]);
    return index >= s.first ? x + span : x - span;
}

// A tab as it stands when not selected, in client coordinates.
RECT TabRect(const TabControlState& s, int index)
{
    LONG bottom = Client(s).bottom;
    LONG left = TabLeft(s, index);
    // Ends one Lift short of the client edge. `index` must be valid, since the tab's width is read
    // without a check.
    RECT r{left, bottom - RowHeight(s), left + TabWidth(s.tabs[static_cast<std::size_t>(index)]), bottom - Lift()};
    return Placed(s, r);
}

// The selected tab: wider, and reaching over the frame into the display area so the two join.
RECT SelectedRect(const TabControlState& s, int index)
{
    LONG bottom = Client(s).bottom;
    LONG left = TabLeft(s, index);
    // Grows by Lift on both sides and up to the client edge, and covers the frame's edge by
    // FrameWidth. It overlaps its neighbours, so painting draws it last and HitTest tries it
    // first.
    RECT r{left - Lift(), bottom - RowHeight(s) - FrameWidth, left + TabWidth(s.tabs[static_cast<std::size_t>(index)]) + Lift(),
           bottom};
    return Placed(s, r);
}

RECT ArrowRect(const TabControlState& s, ScrollArrow arrow)
{
    LONG right = Client(s).right;
    LONG bottom = Client(s).bottom;
    LONG width = ArrowWidth(s);
    // The two boxes stand side by side at the right end, Left before Right, starting where
    // TabsRight ends the tabs.
    LONG left = arrow == ScrollArrow::Left ? right - 2 * width : right - width;
    return Placed(s, RECT{left, bottom - RowHeight(s), left + width, bottom - Lift()});
}

// The row, with the edge of the frame the selected tab reaches over: all a change of selection
// or focus repaints, so the pages over the display area are left alone.
RECT RowArea(const TabControlState& s)
{
    RECT client = Client(s);
    return Placed(s, RECT{0, std::max<LONG>(0, client.bottom - RowHeight(s) - FrameWidth), client.right, client.bottom});
}

void RedrawRow(const TabControlState& s)
{
    RECT row = RowArea(s);
    InvalidateRect(s.hwnd, &row, FALSE);
}

void RedrawAll(const TabControlState& s) { InvalidateRect(s.hwnd, nullptr, FALSE); }

bool CanScrollLeft(const TabControlState& s) { return s.first > 0; }
bool CanScrollRight(const TabControlState& s)
{
    // True while the last tab's right edge lies beyond the room for tabs. ClampFirst uses the same
    // test to find how far back the row may go.
    return !s.tabs.empty() && TabRect(s, static_cast<int>(s.tabs.size()) - 1).right > TabsRight(s);
}

// Keeps the scrolled row sensible after tabs or sizes changed: no room wasted at the end.
void ClampFirst(TabControlState& s)
{
    // The lower bound of 0 also covers an empty control, where the size less one would be -1.
    s.first = std::clamp(s.first, 0, std::max(0, static_cast<int>(s.tabs.size()) - 1));
    if (!NeedsArrows(s)) {
        s.first = 0;
        return;
    }
    // Steps back while the last tab still fits, and undoes the step that pushes it out. With
    // RowStart 2, six tabs of 40 and room for 130, `first` 5 goes back to 3, where the last tab
    // ends at 122; at 2 it would end at 162.
    while (s.first > 0) {
        int before = s.first;
        --s.first;
        if (CanScrollRight(s)) {
            s.first = before;
            break;
        }
    }
}

void EnsureVisible(TabControlState& s, int index)
{
    if (!Valid(s, index) || !NeedsArrows(s))
        return;
    // A tab left of the visible part becomes the first one shown; the loop below then has nothing
    // to do.
    if (index < s.first)
        s.first = index;
    // Scrolls only as far as needed. With RowStart 2, tabs of 40 and room for 130, showing tab 4
    // from `first` 0 stops at 2, where it ends at 122. The bound at `index` ends the loop for a
    // tab wider than the room.
    while (s.first < index && TabRect(s, index).right > TabsRight(s))
        ++s.first;
}

int HitTest(const TabControlState& s, POINT point)
{
    // Tabs may run on under the arrows, where they are clipped when painted, so a point there must
    // not reach them.
    if (point.x >= TabsRight(s))
        return -1;
    // The selected tab stands over its neighbours.
    if (Valid(s, s.selected)) {
        RECT r = SelectedRect(s, s.selected);
        if (PtInRect(&r, point))
            return s.selected;
    }
    for (int i = 0; i < static_cast<int>(s.tabs.size()); ++i) {
        RECT r = TabRect(s, i);
        if (PtInRect(&r, point))
            return i;
    }
    return -1;
}

ScrollArrow ArrowAt(const TabControlState& s, POINT point)
{
    // Without this check the arrows' rectangles would catch taps on tabs, since ArrowRect gives a
    // place even when no arrows are shown.
    if (!NeedsArrows(s))
        return ScrollArrow::None;
    for (ScrollArrow arrow : {ScrollArrow::Left, ScrollArrow::Right}) {
        RECT r = ArrowRect(s, arrow);
        if (PtInRect(&r, point))
            return arrow;
    }
    return ScrollArrow::None;
}

// As the person selects: the parent may refuse.
void SelectAsPerson(HWND hwnd, int index)
{
    TabControlState* state = StateOf(hwnd);
    // Choosing the tab already selected ends here, so the parent gets no notification for it.
    if (!state || !Valid(*state, index) || index == state->selected)
        return;
    NMHDR header{};
    // Any answer but 0 keeps the old selection.
    if (NotifyParent(hwnd, header, TCN_SELCHANGING) != 0)
        return;
    // The parent may have changed the tabs, or destroyed the control, while it was asked.
    state = StateOf(hwnd);
    if (!state || !Valid(*state, index))
        return;
    // The state is complete and the row invalidated before TCN_SELCHANGE goes out, so the parent's
    // handler sees the new selection. Nothing touches the state after that call, as the handler
    // may destroy the control.
    state->selected = index;
    EnsureVisible(*state, index);
    RedrawRow(*state);
    NMHDR changed{};
    NotifyParent(hwnd, changed, TCN_SELCHANGE);
}

// Painting.

void PaintTab(const TabControlState& s, HDC dc, int index, bool enabled)
{
    bool selected = index == s.selected;
    RECT r = selected ? SelectedRect(s, index) : TabRect(s, index);
    RECT edge = r;
    // The side towards the display area gets no edge, so the selected tab opens into it. BF_MIDDLE
    // fills the inside, which covers what lies beneath the selected tab.
    DrawEdge(dc, &edge, EDGE_RAISED, (AtBottom(s) ? BF_BOTTOM : BF_TOP) | BF_LEFT | BF_RIGHT | BF_MIDDLE);
    // The label sits in the tab's own height; the selected tab's reach over the frame is left out.
    RECT label = r;
    if (selected) {
        if (AtBottom(s))
            label.top += FrameWidth;
        else
            label.bottom -= FrameWidth;
    }
    const Tab& tab = s.tabs[static_cast<std::size_t>(index)];
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawText(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (selected && s.focused) {
        RECT focus = label;
        InflateRect(&focus, -std::max(2, ScaleToScreen(2)), -std::max(2, ScaleToScreen(2)));
        DrawFocusRect(dc, &focus);
    }
}

void PaintArrows(const TabControlState& s, HDC dc, bool enabled)
{
    for (ScrollArrow arrow : {ScrollArrow::Left, ScrollArrow::Right}) {
        RECT box = ArrowRect(s, arrow);
        // An arrow that can scroll no further is drawn inactive; OnLButtonDown applies the same
        // tests before it scrolls.
        bool usable = enabled && (arrow == ScrollArrow::Left ? CanScrollLeft(s) : CanScrollRight(s));
        UINT state = (arrow == ScrollArrow::Left ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT) | (usable ? 0 : DFCS_INACTIVE);
        if (s.pressedArrow == arrow && s.press.Inside())
            state |= DFCS_PUSHED;
        DrawFrameControl(dc, &box, DFC_SCROLL, state);
    }
}

void OnPaint(const TabControlState& s)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    if (!dc)
        return;
    bool enabled = IsWindowEnabled(s.hwnd) != FALSE;
    RECT client = Client(s);
    RECT frame = FrameRect(s);
    // The row's background, outside the frame; the inside of the frame belongs to the pages.
    RECT row = Placed(s, RECT{0, std::max<LONG>(0, client.bottom - RowHeight(s)), client.right, client.bottom});
    FillRect(dc, &row, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);

    ScopedSelect select(dc, s.font.Usable());
    SetBkMode(dc, TRANSPARENT);
    // The clip keeps tabs out of the arrows' boxes. It is undone by RestoreDC before the arrows
    // are painted, or they would be clipped away.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, TabsRight(s), client.bottom);
    for (int i = 0; i < static_cast<int>(s.tabs.size()); ++i) {
        if (i != s.selected)
            PaintTab(s, dc, i, enabled);
    }
    // Painted after the others because it overlaps its neighbours on both sides.
    if (Valid(s, s.selected))
        PaintTab(s, dc, s.selected, enabled);
    RestoreDC(dc, saved);
    if (NeedsArrows(s))
        PaintArrows(s, dc, enabled);
    EndPaint(s.hwnd, &paint);
}

// Messages.

void OnCreate(TabControlState& s) { Measure(s); }

void OnSetFont(TabControlState& s, HFONT font, bool redraw)
{
    s.font.Set(font);
    Measure(s);
    ClampFirst(s);
    // The whole control is redrawn, not just the row: a new text height moves the edge between row
    // and frame.
    if (redraw)
        RedrawAll(s);
}

void OnSize(TabControlState& s)
{
    ClampFirst(s);
    // After ClampFirst, since a narrower control may have pushed the selected tab out of view.
    // With nothing selected the call does nothing.
    EnsureVisible(s, s.selected);
    RedrawAll(s);
}

void OnFocus(TabControlState& s, bool focused)
{
    s.focused = focused;
    RedrawRow(s);
}

void OnLButtonDown(TabControlState& s, POINT point)
{
    // Copied because SetFocus below sends messages whose handlers may destroy the control and `s`
    // with it; from there on only the handle is used, and SelectAsPerson looks the state up again.
    HWND hwnd = s.hwnd;
    if (ScrollArrow arrow = ArrowAt(s, point); arrow != ScrollArrow::None) {
        bool usable = arrow == ScrollArrow::Left ? CanScrollLeft(s) : CanScrollRight(s);
        if (!usable)
            return;
        // Scrolls on the press, by one tab; lifting the stylus only ends the pushed look. The
        // selection does not change, so the selected tab may scroll out of view.
        s.first += arrow == ScrollArrow::Left ? -1 : 1;
        s.pressedArrow = arrow;
        s.press.Begin(hwnd, ArrowRect(s, arrow));
        RedrawRow(s);
        return;
    }
    int index = HitTest(s, point);
    if (index < 0)
        return;
    if (!(StyleOf(hwnd) & TCS_FOCUSNEVER))
        SetFocus(hwnd);
    SelectAsPerson(hwnd, index);
}

void OnMouseMove(TabControlState& s, POINT point)
{
    // Repaints only when the tracker reports a change, not on each move.
    if (s.press.Move(point))
        RedrawRow(s);
}

void EndPress(TabControlState& s, std::optional<POINT> liftedAt)
{
    // Also called for WM_CAPTURECHANGED when no arrow is held, and then there is nothing to undo.
    if (!s.press.Pressed())
        return;
    // A lift has a point; a lost capture has none and cancels the press.
    if (liftedAt)
        s.press.End(*liftedAt);
    else
        s.press.Cancel();
    s.pressedArrow = ScrollArrow::None;
    RedrawRow(s);
}

void OnKeyDown(TabControlState& s, UINT key)
{
    int count = static_cast<int>(s.tabs.size());
    if (count == 0)
        return;
    // With nothing selected the keys count from tab 0, so Left or Home then selects tab 0.
    int from = Valid(s, s.selected) ? s.selected : 0;
    int to = from;
    switch (key) {
    // The ends do not wrap: Left on the first tab gives the same index again, which SelectAsPerson
    // ignores.
    case VK_LEFT: to = std::max(0, from - 1); break;
    case VK_RIGHT: to = std::min(count - 1, from + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return;
    }
    SelectAsPerson(s.hwnd, to);
}

LRESULT OnInsertItem(TabControlState& s, int index, const TCITEM* item)
{
    if (!item || index < 0)
        return -1;
    // An index past the end appends; a negative one was refused above.
    index = std::min(index, static_cast<int>(s.tabs.size()));
    Tab tab;
    if ((item->mask & TCIF_TEXT) && item->pszText)
        tab.text = item->pszText;
    if (item->mask & TCIF_PARAM)
        tab.param = item->lParam;
    // The tab moves into the vector, so references to tabs taken before this line no longer hold.
    s.tabs.insert(s.tabs.begin() + index, std::move(tab));
    // The first tab is selected from the start; later ones keep the selected tab selected.
    if (s.tabs.size() == 1)
        s.selected = 0;
    else if (index <= s.selected)
        ++s.selected;
    // Keeps the same tab at the left edge when the new one goes in before it. A tab inserted
    // exactly at `first` becomes the first one shown.
    if (index < s.first)
        ++s.first;
    Measure(s);
    ClampFirst(s);
    RedrawRow(s);
    return index;
}

LRESULT OnDeleteItem(TabControlState& s, int index)
{
    if (!Valid(s, index))
        return FALSE;
    s.tabs.erase(s.tabs.begin() + index);
    // Deleting the selected tab leaves none selected; no neighbour takes over and the parent is
    // not notified. Deleting tab 1 while tab 3 is selected makes that one tab 2.
    if (index == s.selected)
        s.selected = -1;
    else if (index < s.selected)
        --s.selected;
    if (index < s.first)
        --s.first;
    ClampFirst(s);
    RedrawRow(s);
    return TRUE;
}

LRESULT OnDeleteAll(TabControlState& s)
{
    s.tabs.clear();
    s.selected = -1;
    s.first = 0;
    RedrawRow(s);
    return TRUE;
}

LRESULT OnGetItem(const TabControlState& s, int index, TCITEM* item)
{
    if (!item || !Valid(s, index))
        return FALSE;
    const Tab& tab = s.tabs[static_cast<std::size_t>(index)];
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // cchTextMax counts the terminator, so a buffer of 4 receives at most three characters:
        // "Notes" comes back as "Not".
        std::size_t count = std::min(tab.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::copy_n(tab.text.data(), count, item->pszText);
        item->pszText[count] = u'\0';
    }
    if (item->mask & TCIF_PARAM)
        item->lParam = tab.param;
    return TRUE;
}

LRESULT OnSetItem(TabControlState& s, int index, const TCITEM* item)
{
    if (!item || !Valid(s, index))
        return FALSE;
    Tab& tab = s.tabs[static_cast<std::size_t>(index)];
    if (item->mask & TCIF_PARAM)
        tab.param = item->lParam;
    if (item->mask & TCIF_TEXT) {
        // A null text with TCIF_TEXT set empties the label.
        tab.text = item->pszText ? item->pszText : u"";
        // The new text may change the width of the row, and with it the need for arrows and the
        // furthest scroll position.
        Measure(s);
        ClampFirst(s);
        RedrawRow(s);
    }
    return TRUE;
}

LRESULT OnSetCurSel(TabControlState& s, int index)
{
    if (!Valid(s, index))
        return -1;
    // The sender gets the previous index, -1 if there was none. An invalid index also answers -1
    // and keeps the selection.
    int previous = s.selected;
    s.selected = index;
    EnsureVisible(s, index);
    RedrawRow(s);
    return previous;
}

LRESULT OnAdjustRect(const TabControlState& s, bool larger, RECT* rect)
{
    if (!rect)
        return 0;
    // The display area lies inside the frame, which leaves the row to one side.
    int row = RowHeight(s);
    // One formula serves both ways: 1 shrinks the control's rectangle to the display area, -1
    // grows a display area to the control around it. With the row at the bottom and 21 high, (0,
    // 0, 200, 100) becomes (2, 2, 198, 77), and back.
    int sign = larger ? -1 : 1;
    rect->left += sign * FrameWidth;
    rect->right -= sign * FrameWidth;
    rect->top += sign * (FrameWidth + (AtBottom(s) ? 0 : row));
    rect->bottom -= sign * (FrameWidth + (AtBottom(s) ? row : 0));
    return 0;
}

LRESULT OnGetItemRect(const TabControlState& s, int index, RECT* rect)
{
    if (!rect || !Valid(s, index))
        return FALSE;
    *rect = TabRect(s, index);
    return TRUE;
}

LRESULT OnHitTest(const TabControlState& s, TCHITTESTINFO* info)
{
    if (!info)
        return -1;
    // The same test taps use, so a point over the arrows or outside the tabs answers -1 with
    // TCHT_NOWHERE.
    int index = HitTest(s, info->pt);
    info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
    return index;
}

LRESULT TabMessage(TabControlState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Taken from wParam for all messages, though some do not use it; a sender's -1 arrives as -1
    // and fails the index checks.
    int index = static_cast<int>(wParam);
    switch (message) {
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(s.tabs.size());
    case TCM_INSERTITEM: return OnInsertItem(s, index, reinterpret_cast<const TCITEM*>(lParam));
    case TCM_DELETEITEM: return OnDeleteItem(s, index);
    case TCM_DELETEALLITEMS: return OnDeleteAll(s);
    case TCM_GETITEM: return OnGetItem(s, index, reinterpret_cast<TCITEM*>(lParam));
    case TCM_SETITEM: return OnSetItem(s, index, reinterpret_cast<const TCITEM*>(lParam));
    case TCM_GETITEMRECT: return OnGetItemRect(s, index, reinterpret_cast<RECT*>(lParam));
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: return s.selected;
    case TCM_SETCURSEL: return OnSetCurSel(s, index);
    // Unlike TCM_SETCURSEL, this asks and notifies the parent. The parent may destroy the control
    // meanwhile, so `s` is not used afterwards.
    case TCM_SETCURFOCUS: SelectAsPerson(s.hwnd, index); return 0;
    case TCM_HITTEST: return OnHitTest(s, reinterpret_cast<TCHITTESTINFO*>(lParam));
    case TCM_ADJUSTRECT: return OnAdjustRect(s, wParam != 0, reinterpret_cast<RECT*>(lParam));
    case TCM_GETROWCOUNT: return 1;
    default: return DefWindowProc(s.hwnd, message, wParam, lParam);
    }
}

LRESULT TabControlProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is made with the window's first creation message; anything that comes earlier
    // finds none and goes to DefWindowProc.
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(new TabControlState(hwnd)));
    TabControlState* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    TabControlState& s = *state;
    if (message >= TCM_FIRST && message < TCM_FIRST + 0x100)
        return TabMessage(s, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: OnCreate(s); return 0;
    case WM_NCDESTROY:
        // Cleared before the delete, so that SelectAsPerson, waiting on the parent's answer, finds
        // null instead of a dead state.
        SetWindowLongPtr(hwnd, ControlStateIndex, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: OnPaint(s); return 0;
    // Nothing to erase: the row is painted whole, and the display area is the pages'.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: OnSize(s); return 0;
    case WM_ENABLE: RedrawRow(s); return 0;
    case WM_SETFONT: OnSetFont(s, reinterpret_cast<HFONT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.Get());
    case WM_LBUTTONDOWN:
    // Treated as another press, so quick taps on an arrow scroll once each.
    case WM_LBUTTONDBLCLK: OnLButtonDown(s, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(s, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: EndPress(s, PointFromLParam(lParam)); return 0;
    case WM_CAPTURECHANGED: EndPress(s, std::nullopt); return 0;
    case WM_KEYDOWN: OnKeyDown(s, static_cast<UINT>(wParam)); return 0;
    case WM_SETFOCUS: OnFocus(s, true); return 0;
    case WM_KILLFOCUS: OnFocus(s, false); return 0;
    // Asks the dialog to leave the arrow keys to the control, since OnKeyDown moves the selection
    // with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

bool RegisterTabControlClass() { return RegisterControlClass(WC_TABCONTROL, TabControlProcedure, CS_DBLCLKS); }

} // namespace win::controls
