// The list box control.

#include "platform/user/controls/ListBox.h"

#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/ListItems.h"

#include <algorithm>
#include <memory>

namespace win::controls {

namespace {

// Owner-drawn rows may be at most this tall, as everywhere else.
constexpr int MaxItemHeight = 255;

// Everything one list box remembers. It is allocated at WM_NCCREATE, reached through StateOf on
// each message and deleted at WM_NCDESTROY. Items are named by index throughout, so each insertion
// or removal has to shift `selected` and `caret` and keep `top` in range.
struct ListBoxState {
    explicit ListBoxState(HWND window) : hwnd(window) {}

    HWND hwnd;
    ListItems items;
    // -1 means no selection; otherwise a valid index into `items`.
    int selected = -1;
    // The item that carries the focus rectangle and that the keys move from.
    int caret = 0;
    // The first row shown, kept between 0 and HighestTop. Whatever changes the item count, the row
    // height or the window's size has to clamp it again.
    int top = 0;
    // At least 1 at all times, because PageRows, RowAt and FitHeight divide by it.
    int itemHeight = 1;
    // Set by LB_SETITEMHEIGHT or the owner: a change of font then leaves it alone.
    bool heightFixed = false;
    ControlFont font;
    // While false, nothing is invalidated, painted or sent to the scroll bar; OnSetRedraw catches
    // up when it turns true.
    bool redraw = true;
    // Made with WS_VSCROLL: the window manager takes the style away while the bar is not needed.
    bool hasBar = false;
    bool focused = false;
    // Set while FitHeight resizes the window, so that the WM_SIZE this causes does not start
    // another fit.
    bool sizing = false;

    // One press of the stylus on the items, and the selection it started from.
    bool pressing = false;
    int selectionAtPress = -1;
    DoubleTap doubleTap;

    // A list dropped down by a combo box.
    HWND combo = nullptr;
    // While true the list holds the capture and stylus messages go to the Dropped functions
    // instead of the ordinary press handling.
    bool dropped = false;
    // Set only by a press that began on the rows while dropped down; without it a release chooses
    // nothing.
    bool pressInList = false;
    bool pressOnBar = false;
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it; the
// procedure then falls back to DefWindowProc.
ListBoxState* StateOf(HWND hwnd) { return reinterpret_cast<ListBoxState*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

DWORD Style(const ListBoxState& s) { return StyleOf(s.hwnd); }
bool OwnerDrawn(const ListBoxState& s) { return (Style(s) & LBS_OWNERDRAWFIXED) != 0; }
// An owner-drawn list without LBS_HASSTRINGS keeps no text: InsertAt then stores the message's
// lParam as the item's data.
bool HasStrings(const ListBoxState& s) { return !OwnerDrawn(s) || (Style(s) & LBS_HASSTRINGS); }
// A list attached to a combo box reports even without LBS_NOTIFY.
bool Notifies(const ListBoxState& s) { return (Style(s) & LBS_NOTIFY) || s.combo; }

int BorderWidth(const ListBoxState& s)
{
    bool framed = (Style(s) & WS_BORDER) || (GetWindowLong(s.hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    return framed ? std::max(1, ScaleToScreen(1)) : 0;
}

// The client area inside the border: where the rows are.
RECT Inner(const ListBoxState& s)
{
    RECT r{};
    GetClientRect(s.hwnd, &r);
    int border = BorderWidth(s);
    InflateRect(&r, -border, -border);
    // In a window smaller than its two borders the deflated rectangle turns inside out; this keeps
    // the height from going negative.
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// Rows wholly in view; at least one, so paging always moves.
int PageRows(const ListBoxState& s)
{
    RECT inner = Inner(s);
    // With 100 pixels inside and rows of 16 this gives 6; the 4 pixels left over are a partial row
    // and do not count.
    return std::max(1, static_cast<int>(inner.bottom - inner.top) / s.itemHeight);
}

// The last scroll position that still fills the page: 20 items at 6 rows a page give 14, and 4
// items give 0.
int HighestTop(const ListBoxState& s) { return std::max(0, s.items.Count() - PageRows(s)); }

// Works for indices outside the list too. Rows before `top` land above the inner area, and the
// index equal to the item count gives the spot just below the last row, which Paint uses to find
// the empty rest.
RECT ItemRect(const ListBoxState& s, int index)
{
    RECT inner = Inner(s);
    int y = inner.top + (index - s.top) * s.itemHeight;
    return RECT{inner.left, y, inner.right, y + s.itemHeight};
}

// The row under a point of the client area, valid or not; floor division keeps rows above the list
// negative.
int RowAt(const ListBoxState& s, POINT p)
{
    RECT inner = Inner(s);
    int dy = p.y - inner.top;
    // With rows of 16, a dy of -1 or -16 gives -1 and -17 gives -2. Plain division would turn -1
    // into 0 and take a point above the list for the first row.
    int row = dy >= 0 ? dy / s.itemHeight : -((-dy + s.itemHeight - 1) / s.itemHeight);
    return s.top + row;
}

int ItemAt(const ListBoxState& s, POINT p)
{
    // Points on the border count as no item, like points below the last one.
    RECT inner = Inner(s);
    if (!PtInRect(&inner, p))
        return -1;
    int index = RowAt(s, p);
    return s.items.Valid(index) ? index : -1;
}

int FontItemHeight(const ListBoxState& s)
{
    HDC dc = GetDC(s.hwnd);
    TEXTMETRIC metrics{};
    {
        // The inner scope puts the old font back before the context is released.
        ScopedSelect select(dc, s.font.Usable());
        GetTextMetrics(dc, &metrics);
    }
    ReleaseDC(s.hwnd, dc);
    return std::max<int>(1, metrics.tmHeight + 2 * ScaleToScreen(1));
}

void UpdateScrollBar(const ListBoxState& s)
{
    if (!s.redraw || !s.hasBar)
        return;
    // The range ends at the last index, inclusive, and the page is counted in rows, so the bar's
    // furthest position is the same as HighestTop: 20 items and a page of 6 give 19 - 6 + 1 = 14.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, s.items.Count() - 1),
                    static_cast<UINT>(PageRows(s)), s.top, 0};
    if (Style(s) & LBS_DISABLENOSCROLL)
        info.fMask |= SIF_DISABLENOSCROLL;
    // Drawn with the next paint: a burst of changes draws the bar once.
    SetScrollInfo(s.hwnd, SB_VERT, &info, FALSE);
}

void InvalidateAll(const ListBoxState& s)
{
    if (s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
}

void InvalidateItem(const ListBoxState& s, int index)
{
    if (!s.redraw || !s.items.Valid(index))
        return;
    RECT r = ItemRect(s, index);
    RECT inner = Inner(s);
    RECT visible{};
    if (IntersectRect(&visible, &r, &inner))
        InvalidateRect(s.hwnd, &visible, FALSE);
}

// From an item's row to the bottom: what moves when items are put in or taken out.
void InvalidateFrom(const ListBoxState& s, int index)
{
    if (!s.redraw)
        return;
    RECT inner = Inner(s);
    // For an item scrolled off above, the row's top lies over the inner area; taking the larger
    // value then repaints all visible rows, since they all shift.
    RECT r{inner.left, std::max<LONG>(inner.top, ItemRect(s, index).top), inner.right, inner.bottom};
    if (r.top < r.bottom)
        InvalidateRect(s.hwnd, &r, FALSE);
}

void SetTop(ListBoxState& s, int top)
{
    // Callers may pass positions out of range, such as one before the first row or the item count
    // itself, and rely on this clamp.
    top = std::clamp(top, 0, HighestTop(s));
    if (top == s.top)
        return;
    s.top = top;
    InvalidateAll(s);
    UpdateScrollBar(s);
}

void EnsureVisible(ListBoxState& s, int index)
{
    if (!s.items.Valid(index))
        return;
    // Scrolls as little as possible: with 6 rows a page and the top at 0, item 9 moves the top to
    // 4, so that it becomes the last full row.
    if (index < s.top)
        SetTop(s, index);
    else if (index >= s.top + PageRows(s))
        SetTop(s, index - PageRows(s) + 1);
}

void Notify(const ListBoxState& s, WORD code)
{
    // An attached list reports to its combo box, not to its window parent.
    if (s.combo) {
        auto id = static_cast<WORD>(GetWindowLongPtr(s.hwnd, GWLP_ID));
        SendMessage(s.combo, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(s.hwnd));
        return;
    }
    NotifyParentCommand(s.hwnd, code);
}

// Returns whether the selection changed; the person's changes are told to the parent.
bool Select(ListBoxState& s, int index, bool byUser)
{
    if (index == s.selected)
        return false;
    // The old selection and the old caret row are marked before the fields change, since
    // afterwards their indices are lost. An index of -1 is ignored by InvalidateItem, and clearing
    // the selection leaves the caret where it was.
    InvalidateItem(s, s.selected);
    InvalidateItem(s, s.caret);
    s.selected = index;
    if (index >= 0)
        s.caret = index;
    InvalidateItem(s, index);
    EnsureVisible(s, index);
    // Told last, when selection, caret and scroll position are all settled, so that a parent
    // asking for the selection in its handler gets the new one.
    if (byUser && Notifies(s))
        Notify(s, LBN_SELCHANGE);
    return true;
}

// Integral height: the list shrinks to show no partial row, unless told not to.
void FitHeight(ListBoxState& s)
{
    if ((Style(s) & LBS_NOINTEGRALHEIGHT) || s.combo || s.sizing)
        return;
    RECT inner = Inner(s);
    int height = inner.bottom - inner.top;
    // With 100 pixels inside and rows of 16, `extra` is 4. It is taken off the full window height,
    // so the borders keep their size. A list lower than one row is left alone.
    int extra = height % s.itemHeight;
    if (extra == 0 || height < s.itemHeight)
        return;
    RECT window{};
    GetWindowRect(s.hwnd, &window);
    s.sizing = true;
    SetWindowPos(s.hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.sizing = false;
}

void SetItemHeight(ListBoxState& s, int height)
{
    s.itemHeight = std::max(1, height);
    // The fit comes first because it may change how many rows a page has, and the clamp of `top`
    // depends on that.
    FitHeight(s);
    s.top = std::clamp(s.top, 0, HighestTop(s));
    UpdateScrollBar(s);
    InvalidateAll(s);
}

// ---- Painting ----

void PaintItem(const ListBoxState& s, HDC dc, int index, COLORREF text, COLORREF background, bool enabled)
{
    RECT r = ItemRect(s, index);
    bool selected = index == s.selected;
    bool focusShown = s.focused && index == s.caret && !s.dropped;
    if (OwnerDrawn(s)) {
        // The owner paints the whole row, background included. It is asked for a full draw each
        // time, with the selected, focus and disabled states passed as flags.
        DRAWITEMSTRUCT draw{ODT_LISTBOX,
                            static_cast<UINT>(GetWindowLongPtr(s.hwnd, GWLP_ID)),
                            static_cast<UINT>(index),
                            ODA_DRAWENTIRE,
                            (selected ? ODS_SELECTED : 0u) | (focusShown ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                            s.hwnd,
                            dc,
                            r,
                            s.items.At(index).data};
        SendMessage(GetParent(s.hwnd), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    COLORREF fill = background;
    COLORREF ink = text;
    if (selected) {
        fill = GetSysColor(enabled ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW);
        ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SetBkColor(dc, fill);
    SetTextColor(dc, ink);
    const std::u16string& label = s.items.At(index).text;
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    int y = r.top + (s.itemHeight - metrics.tmHeight) / 2;
    // ETO_OPAQUE fills the row's rectangle along with the text, so the row needs no separate
    // erasing.
    ExtTextOut(dc, r.left + ScaleToScreen(3), y, ETO_OPAQUE | ETO_CLIPPED, &r, label.data(),
               static_cast<UINT>(label.size()), nullptr);
    if (focusShown)
        DrawFocusRect(dc, &r);
}

void Paint(const ListBoxState& s, HDC dc, const RECT& area)
{
    RECT client{};
    GetClientRect(s.hwnd, &client);
    bool enabled = IsWindowEnabled(s.hwnd) != FALSE;
    // A dropped-down list asks the combo box's parent, as the combo box's own list.
    HBRUSH brush = ControlColors(s.combo ? s.combo : s.hwnd, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOWTEXT,
                                 enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Read back from the context after ControlColors, because the parent may have set colours of
    // its own there. PaintItem changes both for selected rows, so the originals are handed to it
    // each time.
    COLORREF text = GetTextColor(dc);
    COLORREF background = GetBkColor(dc);
    ScopedSelect font(dc, s.font.Usable());
    SetBkMode(dc, OPAQUE);

    HBRUSH frame = GetSysColorBrush(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW);
    for (int inset = 0; inset < BorderWidth(s); ++inset) {
        RECT edge = client;
        InflateRect(&edge, -inset, -inset);
        FrameRect(dc, &edge, frame);
    }
    RECT inner = Inner(s);
    // One row beyond the full page, to cover a partial row at the bottom.
    int last = std::min(s.items.Count(), s.top + PageRows(s) + 1);
    // Starts at the first row the update area touches; an area beginning in the border gives a row
    // before `top`, which the maximum corrects.
    int first = std::max(s.top, RowAt(s, POINT{inner.left, area.top}));
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    for (int index = first; index < last && ItemRect(s, index).top < area.bottom; ++index)
        PaintItem(s, dc, index, text, background, enabled);
    SelectClipRgn(dc, nullptr);
    // The space below the last item. WM_ERASEBKGND paints nothing, so old pixels would stay here
    // if it were not filled.
    RECT rest{inner.left, std::max<LONG>(inner.top, ItemRect(s, s.items.Count()).top), inner.right, inner.bottom};
    if (rest.top < rest.bottom)
        FillRect(dc, &rest, brush);
    // An empty list with the focus shows it on the first row.
    if (s.focused && s.items.Count() == 0 && !s.dropped && !OwnerDrawn(s)) {
        RECT r = ItemRect(s, 0);
        IntersectRect(&r, &r, &inner);
        DrawFocusRect(dc, &r);
    }
}

// ---- The handlers ----

LRESULT InsertAt(ListBoxState& s, int index, const char16_t* text, LPARAM lParam)
{
    bool strings = HasStrings(s);
    // Null text is refused only where text is kept; otherwise lParam is plain data and zero is a
    // valid value.
    if (strings && !text)
        return LB_ERR;
    std::u16string label = strings ? std::u16string(text) : std::u16string();
    auto data = strings ? 0 : static_cast<std::uintptr_t>(lParam);
    // -2 is what LB_ADDSTRING passes to mean that the list picks the place: sorted when LBS_SORT
    // is set and there is text to compare, otherwise at the end.
    if (index == -2)
        index = (Style(s) & LBS_SORT) && strings ? s.items.SortedPosition(label) : s.items.Count();
    index = s.items.Insert(index, std::move(label), data);
    if (index < 0)
        return LB_ERR;
    // The selection stays with its item: with item 3 selected, an insertion at 2 or at 3 makes it
    // 4.
    if (s.selected >= index)
        ++s.selected;
    // The count already includes the new item. The first item of an empty list must not push the
    // caret from 0 to 1, where there is no item.
    if (s.caret >= index && s.items.Count() > 1)
        ++s.caret;
    UpdateScrollBar(s);
    InvalidateFrom(s, index);
    return index;
}

LRESULT OnDeleteString(ListBoxState& s, int index)
{
    if (!s.items.Valid(index))
        return LB_ERR;
    InvalidateFrom(s, index);
    s.items.Erase(index);
    if (s.selected == index)
        s.selected = -1;
    else if (s.selected > index)
        --s.selected;
    // A caret after the removed item follows its own item down. A caret on the removed item stays
    // on the one that takes its place, or steps back if it was the last; an emptied list leaves it
    // at 0.
    if (s.caret > index || s.caret >= s.items.Count())
        s.caret = std::max(0, s.caret - 1);
    // Removal can leave the top too far down: at 14 with 20 items and 6 rows a page, one removal
    // lowers the highest top to 13.
    int top = std::clamp(s.top, 0, HighestTop(s));
    if (top != s.top) {
        s.top = top;
        InvalidateAll(s);
    }
    UpdateScrollBar(s);
    return s.items.Count();
}

LRESULT OnResetContent(ListBoxState& s)
{
    // A tap on the old contents and one on the new are taps on two different items.
    s.doubleTap.Reset();
    s.items.Clear();
    s.selected = -1;
    s.caret = 0;
    s.top = 0;
    UpdateScrollBar(s);
    InvalidateAll(s);
    return LB_OKAY;
}

LRESULT OnGetText(const ListBoxState& s, int index, char16_t* buffer)
{
    if (!s.items.Valid(index) || !buffer)
        return LB_ERR;
    const std::u16string& text = s.items.At(index).text;
    // The caller's buffer must hold the text and its terminator, one unit more than LB_GETTEXTLEN
    // answers; no size is passed to check against.
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return static_cast<LRESULT>(text.size());
}

LRESULT OnSetCurSel(ListBoxState& s, int index)
{
    if (index != -1 && !s.items.Valid(index))
        return LB_ERR;
    Select(s, index, false);
    // Clearing the selection answers LB_ERR although it succeeds, as LB_SETCURSEL is defined to
    // do.
    return index == -1 ? LB_ERR : index;
}

LRESULT OnFind(const ListBoxState& s, int after, const char16_t* text, bool exact)
{
    if (!text)
        return LB_ERR;
    int found = exact ? s.items.FindExact(after, text) : s.items.FindPrefix(after, text);
    return found >= 0 ? found : LB_ERR;
}

LRESULT OnSelectString(ListBoxState& s, int after, const char16_t* text)
{
    LRESULT found = OnFind(s, after, text, false);
    if (found >= 0)
        Select(s, static_cast<int>(found), false);
    return found;
}

LRESULT OnSetTopIndex(ListBoxState& s, int index)
{
    if (index < 0 || (index >= s.items.Count() && index != 0))
        return LB_ERR;
    SetTop(s, index);
    return LB_OKAY;
}

LRESULT OnGetItemRect(const ListBoxState& s, int index, RECT* rect)
{
    // Index 0 is accepted for an empty list and gives the place its first row would take.
    if (!rect || (!s.items.Valid(index) && !(index == 0 && s.items.Count() == 0)))
        return LB_ERR;
    *rect = ItemRect(s, index);
    return LB_OKAY;
}

LRESULT OnItemFromPoint(const ListBoxState& s, POINT p)
{
    if (s.items.Count() == 0)
        return MAKELONG(0, 1);
    RECT inner = Inner(s);
    int row = RowAt(s, p);
    int index = std::clamp(row, 0, s.items.Count() - 1);
    // The nearest item goes in the low word and 1 in the high word when the point was not on it.
    // With 3 items, a point on the fifth row position gives row 4, index 2 and the flag set.
    bool outside = !PtInRect(&inner, p) || row != index;
    return MAKELONG(static_cast<WORD>(index), outside ? 1 : 0);
}

LRESULT OnSetItemHeight(ListBoxState& s, int height)
{
    if (height <= 0 || height > MaxItemHeight)
        return LB_ERR;
    s.heightFixed = true;
    SetItemHeight(s, height);
    return LB_OKAY;
}

void OnSetFont(ListBoxState& s, HFONT font, bool repaint)
{
    s.font.Set(font);
    if (!s.heightFixed)
        SetItemHeight(s, FontItemHeight(s));
    if (repaint)
        InvalidateAll(s);
}

void OnSetRedraw(ListBoxState& s, bool on)
{
    if (on == s.redraw)
        return;
    s.redraw = on;
    // What changed while off is shown at once, in one paint.
    if (on) {
        s.top = std::clamp(s.top, 0, HighestTop(s));
        UpdateScrollBar(s);
        InvalidateAll(s);
    }
}

void OnPaint(const ListBoxState& s)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(s.hwnd, &paint);
    // BeginPaint and EndPaint run even with redrawing off: they validate the window, which would
    // otherwise keep receiving WM_PAINT.
    if (dc && s.redraw)
        Paint(s, dc, paint.rcPaint);
    EndPaint(s.hwnd, &paint);
}

void OnSize(ListBoxState& s)
{
    FitHeight(s);
    s.top = std::clamp(s.top, 0, HighestTop(s));
    UpdateScrollBar(s);
    InvalidateAll(s);
}

void OnVScroll(ListBoxState& s, WORD request)
{
    switch (request) {
    case SB_LINEUP: SetTop(s, s.top - 1); break;
    case SB_LINEDOWN: SetTop(s, s.top + 1); break;
    case SB_PAGEUP: SetTop(s, s.top - PageRows(s)); break;
    case SB_PAGEDOWN: SetTop(s, s.top + PageRows(s)); break;
    case SB_TOP: SetTop(s, 0); break;
    case SB_BOTTOM: SetTop(s, s.items.Count()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The full position, beyond what the request's 16 bits carry.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        if (GetScrollInfo(s.hwnd, SB_VERT, &info))
            SetTop(s, info.nTrackPos);
        break;
    }
    default: break;
    }
}

// Follows the stylus on the rows while pressed: above or below the list it scrolls one row at a time.
void TrackTo(ListBoxState& s, POINT p)
{
    if (s.items.Count() == 0)
        return;
    RECT inner = Inner(s);
    int index;
    // Above or below the rows, the target is the row just out of view on that side, and Select
    // scrolls it in, one row for each mouse message.
    if (p.y < inner.top)
        index = std::max(0, s.top - 1);
    else if (p.y >= inner.bottom)
        index = std::min(s.items.Count() - 1, s.top + PageRows(s));
    else
        index = std::clamp(RowAt(s, p), 0, s.items.Count() - 1);
    // Silent while the stylus moves; EndPress reports the final result once.
    Select(s, index, false);
}

void EndPress(ListBoxState& s)
{
    if (!s.pressing)
        return;
    // Cleared before notifying, so that a capture change arriving during or after the notification
    // finds no press to end. A drag that returns to the item it started from reports nothing.
    s.pressing = false;
    if (s.selected != s.selectionAtPress && Notifies(s))
        Notify(s, LBN_SELCHANGE);
}

// ---- A list dropped down by a combo box: it holds the stylus while open ----

void TellCombo(const ListBoxState& s, bool picked)
{
    if (s.combo)
        SendMessage(s.combo, LBM_DROPPEDRESULT, picked ? TRUE : FALSE, 0);
}

// The bar strip right of the rows belongs to the window manager, which cannot work it while the
// list holds the stylus: the arrows move a row, the track jumps to the spot.
void PressBar(ListBoxState& s, POINT p, bool first)
{
    RECT window{};
    GetWindowRect(s.hwnd, &window);
    int height = window.bottom - window.top;
    // In a very low window the two arrows share the height, so they never overlap.
    int arrow = std::min(GetSystemMetrics(SM_CYVSCROLL), height / 2);
    if (p.y < arrow) {
        // Only the press itself moves a row; the moves that follow come here with `first` false
        // and would otherwise scroll on with each small motion.
        if (first)
            SetTop(s, s.top - 1);
    } else if (p.y >= height - arrow) {
        if (first)
            SetTop(s, s.top + 1);
    } else {
        int track = std::max(1, height - 2 * arrow);
        // Puts the spot in the middle of the page. With a height of 132, arrows of 16, 50 items
        // and a page of 10, a press at 66 gives 50 * 50 / 100 - 5 = 20.
        SetTop(s, (p.y - arrow) * s.items.Count() / track - PageRows(s) / 2);
    }
}

void DroppedPress(ListBoxState& s, POINT p)
{
    RECT client{};
    GetClientRect(s.hwnd, &client);
    RECT window{};
    GetWindowRect(s.hwnd, &window);
    RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
    // The capture brings presses from outside the window here too; such a press closes the list
    // without a choice.
    if (!PtInRect(&whole, p)) {
        TellCombo(s, false);
        return;
    }
    if (!PtInRect(&client, p)) {
        s.pressOnBar = true;
        PressBar(s, p, true);
        return;
    }
    s.pressInList = true;
    int index = ItemAt(s, p);
    if (index >= 0)
        Select(s, index, false);
}

void DroppedMove(ListBoxState& s, POINT p)
{
    if (s.pressOnBar) {
        PressBar(s, p, false);
        return;
    }
    // Off the items the last selection stays, so sliding past the edge does not clear it.
    int index = ItemAt(s, p);
    if (index >= 0)
        Select(s, index, false);
}

void DroppedRelease(ListBoxState& s, POINT p)
{
    bool wasInList = s.pressInList;
    s.pressInList = false;
    s.pressOnBar = false;
    // The lift of the tap that opened the list is not a choice.
    if (wasInList && ItemAt(s, p) >= 0)
        TellCombo(s, true);
}

void SetDropped(ListBoxState& s, bool dropped)
{
    if (dropped == s.dropped)
        return;
    // Set before the capture is released: the WM_CAPTURECHANGED that follows must not look like
    // someone else taking the stylus, or the combo box would be told of a dismissal.
    s.dropped = dropped;
    s.pressInList = false;
    s.pressOnBar = false;
    if (dropped) {
        // The list was sized just now: the choice shows on the first page, or near the middle.
        int page = PageRows(s);
        // With a page of 8, selection 5 gives top 0 and selection 20 gives top 16. No selection,
        // -1, also starts at the top.
        SetTop(s, s.selected < page ? 0 : s.selected - page / 2);
        SetCapture(s.hwnd);
    } else if (GetCapture() == s.hwnd) {
        ReleaseCapture();
    }
}

// ---- Stylus, keys, focus ----

void OnLButtonDown(ListBoxState& s, POINT p)
{
    if (s.dropped) {
        DroppedPress(s, p);
        return;
    }
    if (GetFocus() != s.hwnd)
        SetFocus(s.hwnd);
    int index = ItemAt(s, p);
    // The item index serves as the part, so two quick taps on different rows are not a double tap.
    bool doubleTap = s.doubleTap.Press(p, index);
    // Taken before Select changes the selection, since EndPress compares against it to decide
    // whether to notify.
    s.selectionAtPress = s.selected;
    s.pressing = true;
    SetCapture(s.hwnd);
    if (index >= 0)
        Select(s, index, false);
    if (doubleTap && index >= 0 && Notifies(s))
        Notify(s, LBN_DBLCLK);
}

void OnMouseMove(ListBoxState& s, POINT p, WPARAM buttons)
{
    if (s.dropped) {
        if (buttons & MK_LBUTTON)
            DroppedMove(s, p);
        return;
    }
    if (s.pressing)
        TrackTo(s, p);
}

void OnLButtonUp(ListBoxState& s, POINT p)
{
    if (s.dropped) {
        DroppedRelease(s, p);
        return;
    }
    if (!s.pressing)
        return;
    // Ends the press before the capture goes, so that the WM_CAPTURECHANGED from ReleaseCapture
    // finds nothing left to report.
    EndPress(s);
    if (GetCapture() == s.hwnd)
        ReleaseCapture();
}

void OnCaptureChanged(ListBoxState& s)
{
    if (s.dropped) {
        // Someone else took the stylus: the list cannot stay open without it.
        s.dropped = false;
        TellCombo(s, false);
        return;
    }
    EndPress(s);
}

int KeyTarget(const ListBoxState& s, UINT key)
{
    int count = s.items.Count();
    // Keys move from the selection, or from the caret when there is none. In that case the first
    // Up or Down selects the caret's item itself instead of stepping past it.
    int from = s.selected >= 0 ? s.selected : s.caret;
    bool none = s.selected < 0;
    // One row less than a page, so that a row of the old view stays visible: 6 rows move by 5.
    int page = std::max(1, PageRows(s) - 1);
    switch (key) {
    case VK_UP: return none ? from : from - 1;
    case VK_DOWN: return none ? from : from + 1;
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    case VK_PRIOR: return from - page;
    case VK_NEXT: return from + page;
    default: return -2;
    }
}

void OnKeyDown(ListBoxState& s, UINT key)
{
    if (s.items.Count() == 0)
        return;
    int target = KeyTarget(s, key);
    if (target == -2)
        return;
    target = std::clamp(target, 0, s.items.Count() - 1);
    // If the target was already selected, Select does nothing, so a selection scrolled out of view
    // has to be brought back here.
    if (!Select(s, target, true))
        EnsureVisible(s, target);
}

void OnChar(ListBoxState& s, char16_t c)
{
    if (c < u' ' || !HasStrings(s))
        return;
    char16_t letter[] = {c, u'\0'};
    // The search is given the selected item as its starting point, or -1 when there is none, and a
    // hit counts as the person's change, so it is reported.
    int found = s.items.FindPrefix(s.selected >= 0 ? s.selected : -1, letter);
    if (found >= 0)
        Select(s, found, true);
}

void OnFocus(ListBoxState& s, bool gained)
{
    s.focused = gained;
    InvalidateItem(s, s.caret);
    // An empty list shows its focus rectangle where no item exists, which InvalidateItem would
    // skip.
    if (s.items.Count() == 0)
        InvalidateAll(s);
    if (!s.combo)
        Notify(s, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

void OnCreate(ListBoxState& s)
{
    s.hasBar = (Style(s) & WS_VSCROLL) != 0;
    if (s.combo == nullptr && OwnerDrawn(s)) {
        // The owner is offered the font's row height and may change it. The answer is held between
        // 1 and MaxItemHeight and then counts as fixed, so WM_SETFONT does not replace it.
        MEASUREITEMSTRUCT measure{ODT_LISTBOX, static_cast<UINT>(GetWindowLongPtr(s.hwnd, GWLP_ID)), 0, 0,
                                  static_cast<UINT>(FontItemHeight(s)), 0};
        SendMessage(GetParent(s.hwnd), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        s.heightFixed = true;
        s.itemHeight = std::clamp(static_cast<int>(measure.itemHeight), 1, MaxItemHeight);
    } else {
        s.itemHeight = FontItemHeight(s);
    }
    s.redraw = !(Style(s) & LBS_NOREDRAW);
    FitHeight(s);
    UpdateScrollBar(s);
}

// ---- The procedure ----

LRESULT ListMessage(ListBoxState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Narrowed through a signed type so that an index of -1 arrives as -1.
    auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    auto* text = reinterpret_cast<const char16_t*>(lParam);
    switch (message) {
    case LB_ADDSTRING: return InsertAt(s, -2, text, lParam);
    case LB_INSERTSTRING: return InsertAt(s, index, text, lParam);
    case LB_DELETESTRING: return OnDeleteString(s, index);
    case LB_RESETCONTENT: return OnResetContent(s);
    case LB_GETTEXT: return OnGetText(s, index, reinterpret_cast<char16_t*>(lParam));
    case LB_GETTEXTLEN: return s.items.Valid(index) ? static_cast<LRESULT>(s.items.At(index).text.size()) : LB_ERR;
    case LB_GETCOUNT: return s.items.Count();
    case LB_GETCURSEL: return s.selected;
    case LB_SETCURSEL: return OnSetCurSel(s, index);
    case LB_GETSEL: return s.items.Valid(index) ? (index == s.selected ? 1 : 0) : LB_ERR;
    case LB_FINDSTRING: return OnFind(s, index, text, false);
    case LB_FINDSTRINGEXACT: return OnFind(s, index, text, true);
    case LB_SELECTSTRING: return OnSelectString(s, index, text);
    case LB_GETITEMDATA: return s.items.Valid(index) ? static_cast<LRESULT>(s.items.At(index).data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!s.items.Valid(index))
            return LB_ERR;
        s.items.SetData(index, static_cast<std::uintptr_t>(lParam));
        return TRUE;
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX: return OnSetTopIndex(s, index);
    case LB_GETITEMHEIGHT: return s.itemHeight;
    // Only the low word counts, read as signed, so a negative height is refused by
    // OnSetItemHeight.
    case LB_SETITEMHEIGHT: return OnSetItemHeight(s, static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))));
    case LB_GETITEMRECT: return OnGetItemRect(s, index, reinterpret_cast<RECT*>(lParam));
    case LB_ITEMFROMPOINT: return OnItemFromPoint(s, PointFromLParam(lParam));
    case LB_GETCARETINDEX: return s.caret;
    case LB_SETCARETINDEX:
        if (!s.items.Valid(index))
            return LB_ERR;
        // Both the old and the new caret row are repainted, because the focus rectangle moves
        // between them; the selection does not change.
        InvalidateItem(s, s.caret);
        s.caret = index;
        InvalidateItem(s, index);
        EnsureVisible(s, index);
        return LB_OKAY;
    default: return LB_ERR;
    }
}

LRESULT ListBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state must exist before any other message is handled. The message then goes on to
    // DefWindowProc through the default case, whose answer lets creation continue.
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(new ListBoxState(hwnd)));
    ListBoxState* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ListBoxState& s = *state;
    // List box messages are picked out by their number range; those in the range without a case
    // answer LB_ERR.
    if (message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT)
        return ListMessage(s, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: OnCreate(s); return 0;
    case WM_NCDESTROY:
        // Cleared before the delete, so that a message arriving later finds no state rather than a
        // dangling pointer.
        SetWindowLongPtr(hwnd, ControlStateIndex, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: OnPaint(s); return 0;
    // Claims the background is done, which avoids flicker; Paint covers the border, the rows and
    // the rest itself.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: OnSize(s); return 0;
    case WM_SETFONT: OnSetFont(s, reinterpret_cast<HFONT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.Get());
    case WM_SETREDRAW: OnSetRedraw(s, wParam != 0); return 0;
    case WM_ENABLE: InvalidateAll(s); return 0;
    case WM_VSCROLL: OnVScroll(s, LOWORD(wParam)); return 0;
    case WM_LBUTTONDOWN:
    // Treated as an ordinary press, since DoubleTap does the counting.
    case WM_LBUTTONDBLCLK: OnLButtonDown(s, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(s, PointFromLParam(lParam), wParam); return 0;
    case WM_LBUTTONUP: OnLButtonUp(s, PointFromLParam(lParam)); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(s); return 0;
    case WM_KEYDOWN: OnKeyDown(s, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: OnChar(s, static_cast<char16_t>(wParam)); return 0;
    case WM_SETFOCUS: OnFocus(s, true); return 0;
    case WM_KILLFOCUS: OnFocus(s, false); return 0;
    // Keeps the dialog manager from using the arrow keys and typed characters for its own
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LBM_ATTACHTOCOMBO: s.combo = wParam ? reinterpret_cast<HWND>(lParam) : nullptr; return 0;
    case LBM_SETDROPPED: SetDropped(s, wParam != 0); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

bool RegisterListBoxClass() { return RegisterControlClass(WC_LISTBOX, ListBoxProcedure, CS_DBLCLKS); }

} // namespace win::controls
