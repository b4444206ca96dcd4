// The list view control in report view: its messages, the stylus and the keys.

#include "platform/user/controls/ListView.h"

#include "platform/shell/Gesture.h"
#include "platform/user/controls/ListViewWindow.h"

#include <algorithm>
#include <memory>

namespace win::controls {

namespace listview {

namespace {

// Bits for uKeyFlags in the click notices, gathered in OnButtonDown while the keys are still as
// they were at the press.
constexpr UINT LVKF_ALT = 0x0001;
constexpr UINT LVKF_CONTROL = 0x0002;
constexpr UINT LVKF_SHIFT = 0x0004;
constexpr UINT KeyF2 = 0x71;

// GetKeyState sets the high bit of its short while the key is down, which makes the result
// negative.
bool KeyDown(UINT key) { return GetKeyState(static_cast<int>(key)) < 0; }

// Copies a text into a caller's buffer, cut to fit and ended with a NUL; returns the units copied.
int CopyOut(std::u16string_view text, char16_t* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // One unit is kept back for the NUL: "Hello" into a buffer of 4 copies "Hel", ends it and
    // returns 3.
    int count = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = u'\0';
    return count;
}

// ---- scrolling ----

int HighestTop(const State& s) { return std::max(0, s.model.Count() - PageRows(s)); }

// Pixels the columns stick out beyond the view: columns 300 wide in a view of 240 give 60, and
// columns that fit give 0.
int HighestXOffset(const State& s)
{
    RECT inner = Inner(s);
    return std::max(0, s.model.TotalWidth() - static_cast<int>(inner.right - inner.left));
}

// Sets a bar only when what it shows changed: a bar set is a bar drawn again.
void SetBar(State& s, int bar, int maximum, int page, int position)
{
    // Slot 1 remembers the vertical bar and slot 0 the horizontal one. The copy is written before
    // SetScrollInfo is called, so it is current for whatever that call sets off.
    State::Bar& kept = s.bars[bar == SB_VERT ? 1 : 0];
    if (kept.known && kept.maximum == maximum && kept.page == page && kept.position == position)
        return;
    kept = State::Bar{true, maximum, page, position};
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, maximum, static_cast<UINT>(page), position, 0};
    // Drawn with the next paint, so a burst of insertions draws the bar once.
    SetScrollInfo(s.hwnd, bar, &info, FALSE);
}

void UpdateScrollBars(State& s)
{
    // With redraw off the work waits for OnSetRedraw. The updatingBars flag stops a second run
    // from inside the first: a bar that comes or goes changes the client area, and the WM_SIZE for
    // that arrives while SetScrollInfo is still running.
    if (!s.redraw || (Style(s) & LVS_NOSCROLL) || s.updatingBars)
        return;
    s.updatingBars = true;
    // Twice: a bar that appears takes room from the other direction.
    for (int pass = 0; pass < 2; ++pass) {
        // Items may have gone or the view may have grown since the last call, so the kept position
        // is brought back into range before the bar is told of it.
        s.top = std::clamp(s.top, 0, HighestTop(s));
        // The range is in rows and counts from 0. With 25 items and 10 rows to a page the maximum
        // is 24, and the bar's furthest position is 24 - 10 + 1 = 15, the same as HighestTop.
        SetBar(s, SB_VERT, std::max(0, s.model.Count() - 1), PageRows(s), s.top);
        // Measured after the vertical bar is set, since that bar may just have taken some of the
        // width.
        RECT inner = Inner(s);
        s.xOffset = std::clamp(s.xOffset, 0, HighestXOffset(s));
        SetBar(s, SB_HORZ, std::max(0, s.model.TotalWidth() - 1), std::max<int>(0, inner.right - inner.left), s.xOffset);
    }
    s.updatingBars = false;
}

// Moves the view to a row and a pixel offset. Both are clamped here, so callers may ask for places
// beyond either end, as SB_BOTTOM does by passing the item count.
void ScrollTo(State& s, int top, int xOffset)
{
    top = std::clamp(top, 0, HighestTop(s));
    xOffset = std::clamp(xOffset, 0, HighestXOffset(s));
    if (top == s.top && xOffset == s.xOffset)
        return;
    // The edit would be left over the wrong row.
    EndLabelEdit(s, EndEdit::Cancel);
    bool sideways = xOffset != s.xOffset;
    s.top = top;
    s.xOffset = xOffset;
    // The new position is kept even with redraw off; OnSetRedraw later repaints the whole window
    // and sets the bars.
    if (!s.redraw)
        return;
    RECT rows = RowsRect(s);
    InvalidateRect(s.hwnd, &rows, FALSE);
    // The headings move with the columns, so they need drawing again for a sideways move but not
    // for a change of rows.
    if (sideways)
        InvalidateHeader(s);
    UpdateScrollBars(s);
}

// ---- notifications ----

NMLISTVIEW ListNotice(const State& s, int index)
{
    // An index that is no item, such as -1, gives a notice with lParam 0, which suits notices
    // about the whole list or a column.
    NMLISTVIEW notice{};
    notice.iItem = index;
    if (s.model.Valid(index))
        notice.lParam = s.model.At(index).param;
    return notice;
}

void NotifyItemChanged(State& s, int index, UINT changed, UINT before, UINT after)
{
    NMLISTVIEW notice = ListNotice(s, index);
    notice.uChanged = changed;
    notice.uOldState = before;
    notice.uNewState = after;
    NotifyParent(s.hwnd, notice.hdr, LVN_ITEMCHANGED);
}

// Asks the parent before anything changes; a nonzero answer refuses. The parent's code runs during
// the call and may delete items, so callers check the index again before they use it.
bool ItemChanging(State& s, int index, UINT changed, UINT before, UINT after)
{
    NMLISTVIEW notice = ListNotice(s, index);
    notice.uChanged = changed;
    notice.uOldState = before;
    notice.uNewState = after;
    return NotifyParent(s.hwnd, notice.hdr, LVN_ITEMCHANGING) == 0;
}

// ---- state changes ----

bool ChangeState(State& s, int index, UINT state, UINT mask);

void DeselectAllBut(State& s, int keep)
{
    // Each step asks the model afresh for the next selected item after i. An item whose change the
    // parent refuses stays selected and is passed over, so the walk still ends. A `keep` of -1
    // spares no item.
    for (int i = s.model.Next(-1, LVIS_SELECTED); i >= 0; i = s.model.Next(i, LVIS_SELECTED)) {
        if (i != keep)
            ChangeState(s, i, 0, LVIS_SELECTED);
    }
}

// Changes the state bits of `mask` with LVN_ITEMCHANGING (which may refuse) and LVN_ITEMCHANGED.
bool ChangeState(State& s, int index, UINT state, UINT mask)
{
    // Other state bits are dropped here, so a request for them alone counts as no change and
    // succeeds.
    mask &= LVIS_SELECTED | LVIS_FOCUSED;
    if (!s.model.Valid(index))
        return false;
    UINT before = s.model.State(index);
    // Bits outside the mask keep their value: a selected item given LVIS_FOCUSED with mask
    // LVIS_FOCUSED ends up selected and focused. Bits in `state` that the mask leaves out have no
    // effect.
    UINT after = (before & ~mask) | (state & mask);
    if (after == before)
        return true;
    // The focus is taken from its present holder first, with that item's own notices. The inner
    // call only clears a bit, so it enters neither this branch nor the next and goes no deeper.
    if ((after & LVIS_FOCUSED) && !(before & LVIS_FOCUSED) && s.model.FocusedItem() >= 0)
        ChangeState(s, s.model.FocusedItem(), 0, LVIS_FOCUSED);
    // Without multiple selection the others are deselected before this item is selected, so the
    // parent hears of the loss before the gain.
    if ((after & LVIS_SELECTED) && !(before & LVIS_SELECTED) && !MultipleSelection(s))
        DeselectAllBut(s, index);
    // Validity is tested on both sides of the question because the deselecting above and
    // ItemChanging itself both run the parent's code, which may shorten the list.
    if (!s.model.Valid(index) || !ItemChanging(s, index, LVIF_STATE, before, after) || !s.model.Valid(index))
        return false;
    // The old state told to the parent is the one SetState hands back at the moment of writing,
    // not the one read before the notices went out.
    before = s.model.SetState(index, after, LVIS_SELECTED | LVIS_FOCUSED);
    InvalidateItem(s, index);
    NotifyItemChanged(s, index, LVIF_STATE, before, after);
    return true;
}

// The item alone selected, focused, and where a Shift selection starts.
void SelectOnly(State& s, int index)
{
    // Others go first, then this one is selected and focused in one change, so the parent gets a
    // single pair of notices for it. The anchor moves even when the parent refuses the change.
    DeselectAllBut(s, index);
    ChangeState(s, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    s.anchor = index;
}

// Selects everything between two items, given in either order, and puts the focus on `to`. The
// anchor is left alone so that a further Shift press starts from the same item: from anchor 5,
// going to 2 selects 2 to 5, and then going to 7 clears 2 to 4 and selects 5 to 7.
void SelectRange(State& s, int from, int to)
{
    int low = std::min(from, to);
    int high = std::max(from, to);
    // Only items outside the range are cleared. Those inside that are already selected keep their
    // state and cause no notices.
    for (int i = s.model.Next(-1, LVIS_SELECTED); i >= 0; i = s.model.Next(i, LVIS_SELECTED)) {
        if (i < low || i > high)
            ChangeState(s, i, 0, LVIS_SELECTED);
    }
    for (int i = low; i <= high; ++i)
        ChangeState(s, i, LVIS_SELECTED, LVIS_SELECTED);
    ChangeState(s, to, LVIS_FOCUSED, LVIS_FOCUSED);
}

// ---- hit testing ----

struct Hit {
    int item = -1;
    // A position among the columns, not a subitem number; SubItemOf turns one into the other.
    int column = -1;
    UINT flags = LVHT_NOWHERE;
};

// Finds the row and column under a point in client coordinates. The stricter rules of LVM_HITTEST
// are laid over the result by ItemHit.
Hit HitTest(const State& s, POINT p)
{
    Hit hit;
    RECT inner = Inner(s);
    // The directions add up: a point beyond the top left corner gets both LVHT_TOLEFT and
    // LVHT_ABOVE.
    UINT outside = 0;
    if (p.x < inner.left)
        outside |= LVHT_TOLEFT;
    else if (p.x >= inner.right)
        outside |= LVHT_TORIGHT;
    if (p.y < inner.top)
        outside |= LVHT_ABOVE;
    else if (p.y >= inner.bottom)
        outside |= LVHT_BELOW;
    if (outside) {
        hit.flags = outside;
        return hit;
    }
    RECT rows = RowsRect(s);
    // A point inside the window but on the header is not in the rows, and comes back as nowhere
    // with no item.
    if (!PtInRect(&rows, p))
        return hit;
    // With top 10, rows starting at y 20 and a row height of 18, a point at y 60 gives 10 + 40 /
    // 18 = 12. The division relies on UpdateMetrics keeping rowHeight at 1 or more.
    int index = s.top + (p.y - rows.top) / s.rowHeight;
    if (!s.model.Valid(index))
        return hit;
    // The right edge is left out of each test, so a point on the border between two columns
    // belongs to the second alone.
    for (int c = 0; c < s.model.ColumnCount(); ++c) {
        RECT column = ColumnRect(s, c);
        if (p.x >= column.left && p.x < column.right)
            hit.column = c;
    }
    // Right of the last column the row is still given, with column -1 and LVHT_NOWHERE. ItemHit
    // and OnHitTest each turn that into a miss.
    hit.item = index;
    hit.flags = hit.column >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return hit;
}

// What LVM_HITTEST reports: outside the label column, a row counts only with full-row selection.
Hit ItemHit(const State& s, POINT p)
{
    Hit hit = HitTest(s, p);
    if (hit.item >= 0 && (hit.column < 0 || (!FullRowSelect(s) && hit.column != LabelColumn(s))))
        return Hit{-1, -1, LVHT_NOWHERE};
    return hit;
}

// A column may show any subitem, so its position cannot stand in for the subitem number. No column
// gives 0.
int SubItemOf(const State& s, int column) { return s.model.ValidColumn(column) ? s.model.ColumnAt(column).subItem : 0; }

// ---- creation and destruction ----

void UpdateMetrics(State& s)
{
    // The metrics are those of the font selected into the DC, so the control's font is put in
    // first. The inner block ends before ReleaseDC so that the font is out of the DC when it is
    // given back.
    HDC dc = GetDC(s.hwnd);
    TEXTMETRIC metrics{};
    {
        ScopedSelect select(dc, s.font.Usable());
        GetTextMetrics(dc, &metrics);
    }
    ReleaseDC(s.hwnd, dc);
    // Two scaled units above and below the text: a font 13 high gives 17 where scaling changes
    // nothing, and a header of 19. The floor of 1 matters because HitTest and OnScroll divide by
    // the height.
    s.rowHeight = std::max<int>(1, metrics.tmHeight + 2 * ScaleToScreen(2));
    s.headerHeight = (Style(s) & LVS_NOCOLUMNHEADER) ? 0 : metrics.tmHeight + 2 * ScaleToScreen(3);
}

LRESULT OnCreate(HWND hwnd)
{
    auto state = std::make_unique<State>(hwnd);
    DWORD style = StyleOf(hwnd);
    if (style & LVS_SORTASCENDING)
        state->model.SetOrder(ListViewModel::Order::Ascending);
    else if (style & LVS_SORTDESCENDING)
        state->model.SetOrder(ListViewModel::Order::Descending);
    // The pointer is stored before the bars are set, since setting them can send messages to this
    // window, whose handlers find the state through StateOf. From here the window owns the state,
    // until OnNcDestroy takes it back.
    SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(state.get()));
    State& s = *state.release();
    UpdateMetrics(s);
    UpdateScrollBars(s);
    return 0;
}

// At WM_DESTROY the child windows still exist, so a label edit can still be ended in the ordinary
// way.
void OnDestroy(State& s) { EndLabelEdit(s, EndEdit::Quietly); }

void OnNcDestroy(HWND hwnd)
{
    // Takes the ownership back. The state is freed on return, after the window's slot is zeroed,
    // so a later message finds no state and goes to DefWindowProc.
    std::unique_ptr<State> owned(StateOf(hwnd));
    SetWindowLongPtr(hwnd, ControlStateIndex, 0);
}

// ---- columns ----

LRESULT OnInsertColumn(State& s, int index, const LVCOLUMN* column)
{
    // A negative position is refused. Each field of the structure is read only when its mask bit
    // is set, and the others keep the defaults of Column.
    if (!column || index < 0)
        return -1;
    ListViewModel::Column added;
    if ((column->mask & LVCF_TEXT) && column->pszText)
        added.text = column->pszText;
    if (column->mask & LVCF_WIDTH)
        added.width = std::max(0, column->cx);
    if (column->mask & LVCF_FMT)
        added.format = column->fmt & LVCFMT_JUSTIFYMASK;
    // Without LVCF_SUBITEM a column shows the subitem with the number of its position, held to the
    // present column count: index 10 with three columns there gives subitem 3.
    added.subItem = (column->mask & LVCF_SUBITEM) ? std::max(0, column->iSubItem) : std::min(index, s.model.ColumnCount());
    int at = s.model.InsertColumn(index, std::move(added));
    UpdateScrollBars(s);
    if (s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
    return at;
}

LRESULT OnGetColumn(const State& s, int index, LVCOLUMN* column)
{
    // Only the fields named in the mask are filled; the rest of the caller's structure is left as
    // it was.
    if (!column || !s.model.ValidColumn(index))
        return FALSE;
    const auto& kept = s.model.ColumnAt(index);
    if (column->mask & LVCF_TEXT)
        CopyOut(kept.text, column->pszText, column->cchTextMax);
    if (column->mask & LVCF_WIDTH)
        column->cx = kept.width;
    if (column->mask & LVCF_FMT)
        column->fmt = kept.format;
    if (column->mask & LVCF_SUBITEM)
        column->iSubItem = kept.subItem;
    return TRUE;
}

LRESULT OnSetColumn(State& s, int index, const LVCOLUMN* column)
{
    if (!column || !s.model.ValidColumn(index))
        return FALSE;
    // A reference into the model, so the changes below take effect directly and the bars and the
    // window have to be brought up to date by hand afterwards.
    auto& kept = s.model.ColumnAt(index);
    if ((column->mask & LVCF_TEXT) && column->pszText)
        kept.text = column->pszText;
    if (column->mask & LVCF_WIDTH)
        kept.width = std::max(0, column->cx);
    if (column->mask & LVCF_FMT)
        kept.format = column->fmt & LVCFMT_JUSTIFYMASK;
    if (column->mask & LVCF_SUBITEM)
        kept.subItem = std::max(0, column->iSubItem);
    UpdateScrollBars(s);
    if (s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
    return TRUE;
}

LRESULT OnDeleteColumn(State& s, int index)
{
    if (!s.model.DeleteColumn(index))
        return FALSE;
    // The columns are now narrower in total, so the sideways offset may have to be pulled back as
    // well as the bar changed.
    UpdateScrollBars(s);
    if (s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
    return TRUE;
}

// The width that fits the widest text of the column. It measures the text of every item, so the
// cost grows with the length of the list. The heading counts only with `useHeader`.
int AutoWidth(const State& s, int column, bool useHeader)
{
    int subItem = s.model.ColumnAt(column).subItem;
    int widest = useHeader ? TextWidth(s, s.model.ColumnAt(column).text) : 0;
    for (int i = 0; i < s.model.Count(); ++i)
        widest = std::max(widest, TextWidth(s, s.model.Text(i, subItem)));
    int width = widest + 2 * CellPadding();
    // The last column fills what is left of the view, as a header stretched to the edge does.
    if (useHeader && column == s.model.ColumnCount() - 1) {
        RECT inner = Inner(s);
        // The width of all the other columns. If they take 180 of a view of 240, the last column
        // gets at least 60, or more when its text needs it.
        int before = s.model.TotalWidth() - s.model.ColumnAt(column).width;
        width = std::max<int>(width, inner.right - inner.left - before);
    }
    return width;
}

LRESULT OnSetColumnWidth(State& s, int index, int width)
{
    if (!s.model.ValidColumn(index))
        return FALSE;
    // The two automatic widths are negative values, so they have to be recognised before the clamp
    // below turns negatives into 0.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(s, index, width == LVSCW_AUTOSIZE_USEHEADER);
    s.model.ColumnAt(index).width = std::max(0, width);
    UpdateScrollBars(s);
    if (s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
    return TRUE;
}

// ---- items ----

LRESULT OnInsertItem(State& s, const LVITEM* item)
{
    // This message makes whole items; subitem texts are added later through OnSetItem or
    // OnSetItemText.
    if (!item || item->iSubItem != 0)
        return -1;
    std::u16string label = ((item->mask & LVIF_TEXT) && item->pszText) ? std::u16string(item->pszText) : std::u16string();
    LPARAM param = (item->mask & LVIF_PARAM) ? item->lParam : 0;
    // The state is cut down to the bits the caller's stateMask covers and the two kept here.
    UINT state = (item->mask & LVIF_STATE) ? (item->state & item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED)) : 0;
    // The old selection goes before the new item comes in already selected, so a single-selection
    // list does not hold two.
    if (state & LVIS_SELECTED && !MultipleSelection(s))
        DeselectAllBut(s, -1);
    // The model decides the final place, which in a sorted list need not be iItem. Everything
    // after this uses the index it returned.
    int index = s.model.Insert(item->iItem, std::move(label), param, state);
    if (index < 0)
        return -1;
    // These three are indexes kept between messages. Each has to follow its item when a row comes
    // in above it, and any index added to State needs the same here, in ItemErased and in
    // ItemMoved.
    s.anchor = s.model.AfterInsert(s.anchor, index);
    s.pressItem = s.model.AfterInsert(s.pressItem, index);
    s.editItem = s.model.AfterInsert(s.editItem, index);
    InvalidateFrom(s, index);
    UpdateScrollBars(s);
    // Told last, so a parent that asks about the list from its handler sees the item in place.
    NMLISTVIEW notice = ListNotice(s, index);
    NotifyParent(s.hwnd, notice.hdr, LVN_INSERTITEM);
    return index;
}

LRESULT OnGetItem(const State& s, LVITEM* item)
{
    if (!item || !s.model.Valid(item->iItem))
        return FALSE;
    if (item->mask & LVIF_TEXT)
        CopyOut(s.model.Text(item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_PARAM)
        item->lParam = s.model.At(item->iItem).param;
    // Only the bits asked for in stateMask are reported.
    if (item->mask & LVIF_STATE)
        item->state = s.model.State(item->iItem) & item->stateMask;
    return TRUE;
}

// Texts of subitem 0 go through SetLabel, which asks the parent and may move the item. Other
// subitems are changed without notices and leave the order as it is.
bool SetSubItemText(State& s, int index, int subItem, const char16_t* text)
{
    if (!s.model.Valid(index) || subItem < 0)
        return false;
    std::u16string value = text ? std::u16string(text) : std::u16string();
    if (subItem == 0)
        return SetLabel(s, index, std::move(value));
    if (s.model.Text(index, subItem) == value)
        return true;
    s.model.SetText(index, subItem, std::move(value));
    InvalidateItem(s, index);
    return true;
}

LRESULT OnSetItem(State& s, const LVITEM* item)
{
    if (!item || !s.model.Valid(item->iItem))
        return FALSE;
    int index = item->iItem;
    // The value comes first, then the state, then the text. The text must be last because a new
    // label can move the item in a sorted list, after which `index` would name another one. A
    // refusal stops the rest but does not undo what was already changed.
    if ((item->mask & LVIF_PARAM) && item->iSubItem == 0 && s.model.At(index).param != item->lParam) {
        UINT state = s.model.State(index);
        // Only the value changes, so the same state is given as old and new.
        if (!ItemChanging(s, index, LVIF_PARAM, state, state) || !s.model.Valid(index))
            return FALSE;
        s.model.SetParam(index, item->lParam);
        NotifyItemChanged(s, index, LVIF_PARAM, state, state);
    }
    if ((item->mask & LVIF_STATE) && item->iSubItem == 0 && !ChangeState(s, index, item->state, item->stateMask))
        return FALSE;
    if ((item->mask & LVIF_TEXT) && !SetSubItemText(s, index, item->iSubItem, item->pszText))
        return FALSE;
    return TRUE;
}

LRESULT OnGetItemText(const State& s, int index, LVITEM* item)
{
    if (!item || !s.model.Valid(index))
        return 0;
    // The result is the number of units copied without the NUL, after any cut to the buffer's
    // size.
    return CopyOut(s.model.Text(index, item->iSubItem), item->pszText, item->cchTextMax);
}

LRESULT OnSetItemText(State& s, int index, const LVITEM* item)
{
    if (!item)
        return FALSE;
    return SetSubItemText(s, index, item->iSubItem, item->pszText) ? TRUE : FALSE;
}

LRESULT OnSetItemState(State& s, int index, const LVITEM* item)
{
    if (!item)
        return FALSE;
    // For a single item the answer tells whether the change went through; for -1 it is TRUE even
    // if the parent refuses some of the changes.
    if (index != -1)
        return ChangeState(s, index, item->state, item->stateMask) ? TRUE : FALSE;
    // Every item. Clearing the selection walks only the selected ones.
    UINT mask = item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED);
    // This shortcut is only for a mask of LVIS_SELECTED alone. If the focus is in the mask too,
    // the loop over all items below does the work.
    if (mask == LVIS_SELECTED && !(item->state & LVIS_SELECTED)) {
        DeselectAllBut(s, -1);
        return TRUE;
    }
    for (int i = 0; i < s.model.Count(); ++i)
        ChangeState(s, i, item->state, mask);
    return TRUE;
}

// Called once the model has dropped the item, so that the kept indexes match the new numbering.
void ItemErased(State& s, int index)
{
    s.anchor = s.model.AfterErase(s.anchor, index);
    s.pressItem = s.model.AfterErase(s.pressItem, index);
    s.editItem = s.model.AfterErase(s.editItem, index);
}

LRESULT OnDeleteItem(State& s, int index)
{
    if (!s.model.Valid(index))
        return FALSE;
    // An edit on this item is closed while the item still exists; an edit on another item goes on,
    // and ItemErased moves its index.
    if (index == s.editItem)
        EndLabelEdit(s, EndEdit::Quietly);
    // Built and sent while the item is still in the model, so the parent gets its lParam and can
    // let go of whatever that refers to.
    NMLISTVIEW notice = ListNotice(s, index);
    NotifyParent(s.hwnd, notice.hdr, LVN_DELETEITEM);
    // The parent may have deleted it itself while told.
    if (!s.model.Valid(index))
        return FALSE;
    s.model.Erase(index);
    ItemErased(s, index);
    InvalidateFrom(s, index);
    UpdateScrollBars(s);
    return TRUE;
}

LRESULT OnDeleteAllItems(State& s)
{
    EndLabelEdit(s, EndEdit::Quietly);
    NMLISTVIEW all = ListNotice(s, -1);
    // A parent that answers TRUE wants no LVN_DELETEITEM for each.
    if (!NotifyParent(s.hwnd, all.hdr, LVN_DELETEALLITEMS)) {
        // The items are still in place while the parent is told of each, and the count is read
        // anew on every turn because its code runs in between.
        for (int i = 0; i < s.model.Count(); ++i) {
            NMLISTVIEW notice = ListNotice(s, i);
            NotifyParent(s.hwnd, notice.hdr, LVN_DELETEITEM);
        }
    }
    s.model.Clear();
    // No item is left for these to name. The sideways offset is not reset, as the columns remain.
    s.anchor = s.pressItem = s.editItem = -1;
    s.pressing = false;
    s.top = 0;
    if (s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
    UpdateScrollBars(s);
    return TRUE;
}

LRESULT OnGetNextItem(const State& s, int start, UINT flags)
{
    // Selection and focus are the only conditions looked at; other flags are ignored.
    UINT states = 0;
    if (flags & LVNI_SELECTED)
        states |= LVIS_SELECTED;
    if (flags & LVNI_FOCUSED)
        states |= LVIS_FOCUSED;
    return s.model.Next(start, states);
}

LRESULT OnFindItem(const State& s, int start, const LVFINDINFO* find)
{
    if (!find)
        return -1;
    // A search by value takes precedence: with LVFI_PARAM set, the text flags are not considered.
    bool wrap = (find->flags & LVFI_WRAP) != 0;
    if (find->flags & LVFI_PARAM)
        return s.model.FindParam(start, find->lParam, wrap);
    if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz)
        return s.model.FindText(start, find->psz, (find->flags & LVFI_PARTIAL) != 0, wrap);
    return -1;
}

LRESULT OnHitTest(const State& s, LVHITTESTINFO* info, bool subItems)
{
    if (!info)
        return -1;
    // LVM_SUBITEMHITTEST accepts any column, while LVM_HITTEST follows the label and full-row rule
    // of ItemHit.
    Hit hit = subItems ? HitTest(s, info->pt) : ItemHit(s, info->pt);
    info->flags = hit.flags;
    info->iItem = hit.item;
    info->iSubItem = hit.item >= 0 ? SubItemOf(s, hit.column) : 0;
    // To the right of the last column there is a row but no subitem, so this is reported as a
    // miss.
    if (subItems && hit.item >= 0 && hit.column < 0) {
        info->flags = LVHT_NOWHERE;
        info->iItem = -1;
    }
    return info->iItem;
}

LRESULT OnGetItemRect(const State& s, int index, RECT* rect)
{
    if (!rect || !s.model.Valid(index))
        return FALSE;
    // The caller passes the wanted part in rect->left, so it has to be read before the rectangle
    // is overwritten.
    int part = rect->left;
    RECT row = RowRect(s, index);
    int label = std::max(0, LabelColumn(s));
    switch (part) {
    // The width is that of all the columns, shifted by the scrolling, and may reach beyond the
    // view: an offset of 30 with columns 300 wide gives -30 to 270 for a row starting at 0.
    case LVIR_BOUNDS:
        *rect = RECT{row.left - s.xOffset, row.top, row.left - s.xOffset + s.model.TotalWidth(), row.bottom};
        return TRUE;
    // An empty rectangle at the left edge of the label, as no room is set aside for an icon.
    case LVIR_ICON: {
        RECT cell = CellRect(s, index, label);
        *rect = RECT{cell.left, cell.top, cell.left, cell.bottom};
        return TRUE;
    }
    // Without columns there is no cell to measure, so the answer is an empty rectangle at the left
    // of the row.
    case LVIR_LABEL:
        *rect = s.model.ColumnCount() ? CellRect(s, index, label) : RECT{row.left, row.top, row.left, row.bottom};
        return TRUE;
    case LVIR_SELECTBOUNDS:
        if (FullRowSelect(s))
            *rect = RECT{row.left - s.xOffset, row.top, row.left - s.xOffset + s.model.TotalWidth(), row.bottom};
        else
            *rect = s.model.ColumnCount() ? CellRect(s, index, label) : row;
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT OnGetSubItemRect(const State& s, int index, RECT* rect)
{
    if (!rect || !s.model.Valid(index))
        return FALSE;
    // The column comes in through rect->top and the part through rect->left, so both are read
    // before the result is written. Column 0 with LVIR_BOUNDS means the whole row.
    int column = rect->top;
    if (column == 0 && rect->left == LVIR_BOUNDS)
        return OnGetItemRect(s, index, rect);
    if (!s.model.ValidColumn(column))
        return FALSE;
    *rect = CellRect(s, index, column);
    return TRUE;
}

// With rows 20 high, 25 pixels down is (25 + 19) / 20 = 2 rows and 25 up is -2. No movement gives
// 0. Sideways the pixels are used as they are.
LRESULT OnScroll(State& s, int dx, int dy)
{
    // Pixels down become rows, at least one for any movement at all.
    int rows = dy > 0 ? (dy + s.rowHeight - 1) / s.rowHeight : -((-dy + s.rowHeight - 1) / s.rowHeight);
    ScrollTo(s, s.top + rows, s.xOffset + dx);
    return TRUE;
}

LRESULT OnSetExtendedStyle(State& s, DWORD mask, DWORD style)
{
    DWORD before = s.exStyle;
    // A mask of 0 means that all the bits are to be set from `style`. Otherwise bits outside the
    // mask stay, and the answer is the style as it was before.
    if (mask == 0)
        mask = 0xFFFFFFFF;
    s.exStyle = (s.exStyle & ~mask) | (style & mask);
    if (s.redraw && s.exStyle != before)
        InvalidateRect(s.hwnd, nullptr, FALSE);
    return static_cast<LRESULT>(before);
}

LRESULT OnRedrawItems(const State& s, int first, int last)
{
    // Only rows on view are touched, however long the range. The upper limit includes one row more
    // than a page, for a row cut off by the bottom edge.
    for (int i = std::max(first, s.top); i <= last && i <= s.top + PageRows(s); ++i)
        InvalidateItem(s, i);
    return TRUE;
}

// ---- the stylus ----

void NotifyClick(State& s, UINT code, int item, int subItem, POINT at, UINT keys)
{
    // Taps on empty space are told too, with iItem -1 and neither value nor state.
    NMITEMACTIVATE notice{};
    notice.iItem = item;
    notice.iSubItem = subItem;
    notice.ptAction = at;
    notice.uKeyFlags = keys;
    if (s.model.Valid(item)) {
        notice.lParam = s.model.At(item).param;
        notice.uNewState = notice.uOldState = s.model.State(item);
    }
    NotifyParent(s.hwnd, notice.hdr, code);
}

// True for any press on the header, even one that hits no column, so OnButtonDown does not go on
// to treat it as a press on the rows.
bool PressHeader(State& s, POINT p)
{
    RECT header = HeaderRect(s);
    if (!PtInRect(&header, p))
        return false;
    if (Style(s) & LVS_NOSORTHEADER)
        return true;
    for (int c = 0; c < s.model.ColumnCount(); ++c) {
        RECT column = ColumnRect(s, c);
        // Only the sides of the column's rectangle are used; top and bottom are replaced by the
        // header's.
        column.top = header.top;
        column.bottom = header.bottom;
        if (PtInRect(&column, p)) {
            s.pressedColumn = c;
            s.headerPress.Begin(s.hwnd, column);
            InvalidateHeader(s);
            break;
        }
    }
    return true;
}

// A press selects at once, so what the stylus holds is what a context menu acts on.
void SelectOnPress(State& s, int item, WPARAM keys, bool right)
{
    bool multiple = MultipleSelection(s);
    // Cleared at every press, so a selection put off by an earlier press cannot be carried out by
    // this one's lift.
    s.selectOnLift = false;
    if (item < 0) {
        // A press on empty space clears the selection, except a right press or, with multiple
        // selection, one with Ctrl or Shift held, where the user is still building a selection.
        if (!right && !(multiple && (keys & (MK_CONTROL | MK_SHIFT))))
            DeselectAllBut(s, -1);
        return;
    }
    bool selected = (s.model.State(item) & LVIS_SELECTED) != 0;
    if (multiple && (keys & MK_SHIFT) && !right) {
        // Without an earlier anchor the range starts and ends at the pressed item.
        if (s.anchor < 0)
            s.anchor = item;
        SelectRange(s, s.anchor, item);
    } else if (multiple && (keys & MK_CONTROL) && !right) {
        // Ctrl turns this item's selection round and leaves the others alone; the focus comes to
        // it either way.
        ChangeState(s, item, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        s.anchor = item;
    } else if (selected) {
        // Pressing one of several selected items keeps them all, so a context menu can act on the
        // group. If it turns out to be a plain tap, the lift reduces the selection to this item:
        // with three selected, all three stay until then.
        ChangeState(s, item, LVIS_FOCUSED, LVIS_FOCUSED);
        s.anchor = item;
        s.selectOnLift = !right && s.model.SelectedCount() > 1;
    } else {
        SelectOnly(s, item);
    }
    EnsureVisible(s, item);
}

void OnButtonDown(HWND hwnd, WPARAM keys, POINT p, bool right)
{
    State* s = StateOf(hwnd);
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    // Taking the focus ends a label edit, whose parent may have destroyed us.
    if (!IsWindow(hwnd) || !(s = StateOf(hwnd)))
        return;
    // Only the left button works the header; a right press there goes on as a press on no item.
    if (!right && PressHeader(*s, p))
        return;
    Hit hit = ItemHit(*s, p);
    if (!right)
        s->doubleTapped = s->doubleTap.Press(p, hit.item);
    SelectOnPress(*s, hit.item, keys, right);
    // The details are kept for OnLButtonUp, which sends the click with the item and keys of the
    // press rather than those of the lift.
    s->pressing = true;
    s->pressItem = hit.item;
    s->pressSubItem = hit.item >= 0 ? SubItemOf(*s, hit.column) : 0;
    s->pressKeys = ((keys & MK_CONTROL) ? LVKF_CONTROL : 0) | ((keys & MK_SHIFT) ? LVKF_SHIFT : 0) |
                   (KeyDown(VK_MENU) ? LVKF_ALT : 0);

    // This call runs its own message loop until it knows whether the stylus is being held, so the
    // selection and the press details must be complete before it.
    SHRGINFO gesture{sizeof(SHRGINFO), hwnd, p, SHRG_NOTIFYPARENT};
    DWORD result = SHRecognizeGesture(&gesture);
    // The gesture loop served messages, and the parent's context menu may have ended us.
    if (!IsWindow(hwnd) || !(s = StateOf(hwnd)))
        return;
    // A hold or a right press ends here: with `pressing` off the lift sends no click, and the
    // reset keeps this press from counting as the first half of a double tap.
    if (result == GN_CONTEXTMENU || right) {
        s->pressing = false;
        s->doubleTap.Reset();
        return;
    }
    // The lift comes to us wherever it happens.
    SetCapture(hwnd);
}

void OnLButtonUp(State& s, POINT p)
{
    if (s.pressedColumn >= 0) {
        int column = s.pressedColumn;
        // Cleared before End is called, so that a change of capture during it finds no pressed
        // column and does not cancel the press.
        s.pressedColumn = -1;
        bool clicked = s.headerPress.End(p);
        InvalidateHeader(s);
        if (clicked) {
            // No item is concerned, so iItem is -1 and iSubItem carries the position of the
            // column.
            NMLISTVIEW notice = ListNotice(s, -1);
            notice.iSubItem = column;
            notice.ptAction = p;
            NotifyParent(s.hwnd, notice.hdr, LVN_COLUMNCLICK);
        }
        return;
    }
    // A lift without a press of ours, or after the press was ended by a hold or a lost capture,
    // does nothing.
    if (!s.pressing)
        return;
    s.pressing = false;
    // Read before the capture goes: losing it ends the press and forgets the lift's selection.
    bool selectOnLift = s.selectOnLift;
    if (GetCapture() == s.hwnd)
        ReleaseCapture();
    int item = s.pressItem;
    // The item is checked because it may have been deleted between press and lift.
    if (selectOnLift && s.model.Valid(item))
        SelectOnly(s, item);
    s.selectOnLift = false;
    // Copied because a notice may destroy the window and free `s`. The test below compares only
    // the address of `s` and reads nothing from it.
    HWND hwnd = s.hwnd;
    if (s.doubleTapped) {
        NotifyClick(s, NM_DBLCLK, item, s.pressSubItem, p, s.pressKeys);
        // A double tap on empty space is told as NM_DBLCLK but activates nothing.
        if (item >= 0 && IsWindow(hwnd) && StateOf(hwnd) == &s)
            NotifyClick(s, LVN_ITEMACTIVATE, item, s.pressSubItem, p, s.pressKeys);
    } else {
        NotifyClick(s, NM_CLICK, item, s.pressSubItem, p, s.pressKeys);
    }
}

void OnMouseMove(State& s, POINT p)
{
    // Repaints only when Move reports a change, so a stylus sliding about does not redraw the
    // header each time.
    if (s.pressedColumn >= 0 && s.headerPress.Move(p))
        InvalidateHeader(s);
}

void OnCaptureChanged(State& s)
{
    // Losing the capture cancels the press: a lift that comes later sends no click and changes no
    // selection.
    s.pressing = false;
    s.selectOnLift = false;
    if (s.pressedColumn >= 0) {
        s.pressedColumn = -1;
        s.headerPress.Cancel();
        InvalidateHeader(s);
    }
}

// ---- the keys ----

int KeyTarget(const State& s, UINT key, int focus)
{
    // The caller has made sure there is at least one item; with none, `last` would be -1.
    int last = s.model.Count() - 1;
    int page = PageRows(s);
    switch (key) {
    case VK_UP: return focus < 0 ? 0 : std::max(0, focus - 1);
    case VK_DOWN: return focus < 0 ? 0 : std::min(last, focus + 1);
    case VK_HOME: return 0;
    case VK_END: return last;
    // A page key moves one row less than a page, which keeps a row of the old view in sight: with
    // 10 rows and the focus on 3, VK_NEXT goes to 12, or to the last item if that is nearer.
    case VK_PRIOR: return std::max(0, (focus < 0 ? 0 : focus) - (page - 1));
    case VK_NEXT: return std::min(last, (focus < 0 ? 0 : focus) + (page - 1));
    default: return -1;
    }
}

void OnKeyDown(State& s, UINT key)
{
    HWND hwnd = s.hwnd;
    NMLVKEYDOWN notice{};
    notice.wVKey = static_cast<WORD>(key);
    // The parent hears of each key before the list acts on it, and even when the list is empty. It
    // may destroy the window in answer, hence the test that follows.
    NotifyParent(hwnd, notice.hdr, LVN_KEYDOWN);
    if (!IsWindow(hwnd) || StateOf(hwnd) != &s || s.model.Count() == 0)
        return;
    int focus = s.model.FocusedItem();
    bool multiple = MultipleSelection(s);
    switch (key) {
    case VK_SPACE:
        if (focus < 0)
            return;
        // With multiple selection the space bar switches the focused item on and off; with single
        // selection it only selects.
        if (multiple)
            ChangeState(s, focus, (s.model.State(focus) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        else
            ChangeState(s, focus, LVIS_SELECTED, LVIS_SELECTED);
        s.anchor = focus;
        return;
    case KeyF2:
        if ((Style(s) & LVS_EDITLABELS) && focus >= 0)
            BeginLabelEdit(s, focus);
        return;
    case VK_RETURN: {
        // NM_RETURN goes out whether or not an item has the focus. The activation after it needs a
        // focused item and a window that outlived the first notice.
        NMHDR header{};
        NotifyParent(hwnd, header, NM_RETURN);
        if (focus >= 0 && IsWindow(hwnd) && StateOf(hwnd) == &s)
            NotifyClick(s, LVN_ITEMACTIVATE, focus, 0, POINT{}, 0);
        return;
    }
    default: break;
    }
    int target = KeyTarget(s, key, focus);
    if (target < 0)
        return;
    // Shift stretches the selection from the anchor, which stays put over repeated key presses. If
    // there is none yet, it starts at the item that had the focus.
    if (multiple && KeyDown(VK_SHIFT)) {
        if (s.anchor < 0)
            s.anchor = focus >= 0 ? focus : target;
        SelectRange(s, s.anchor, target);
    } else if (multiple && KeyDown(VK_CONTROL)) {
        // Ctrl moves the focus alone, so the user can reach a further item and select it with the
        // space bar while the selection stays.
        ChangeState(s, target, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(s, target);
    }
    EnsureVisible(s, target);
}

// ---- focus, size, scrolling, fonts ----

void OnFocus(State& s, bool focused)
{
    s.focused = focused;
    // The selection's colours and the focus rectangle change.
    if (s.redraw) {
        RECT rows = RowsRect(s);
        InvalidateRect(s.hwnd, &rows, FALSE);
    }
    NMHDR header{};
    NotifyParent(s.hwnd, header, focused ? NM_SETFOCUS : NM_KILLFOCUS);
}

void OnSize(State& s)
{
    // This size change comes from the bars being set. Only a repaint is needed, because the second
    // pass of UpdateScrollBars works with the new size.
    if (s.updatingBars) {
        if (s.redraw)
            InvalidateRect(s.hwnd, nullptr, FALSE);
        return;
    }
    UpdateScrollBars(s);
    if (s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
}

// The position carried by a scroll message has 16 bits, too few for more than 65,535 rows, so the
// full value is asked of the bar. If that fails, the present position is used.
int TrackPosition(HWND hwnd, int bar, WORD fallback)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &info) ? info.nTrackPos : fallback;
}

void OnVScroll(State& s, WORD request)
{
    int page = PageRows(s);
    int top = s.top;
    switch (request) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    // Beyond the end on purpose; ScrollTo brings it back to the last full page.
    case SB_BOTTOM: top = s.model.Count(); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = TrackPosition(s.hwnd, SB_VERT, static_cast<WORD>(top)); break;
    default: return;
    }
    ScrollTo(s, top, s.xOffset);
}

// Works in pixels where the vertical bar works in rows. A page is the width of the view, at least
// 1.
void OnHScroll(State& s, WORD request)
{
    RECT inner = Inner(s);
    int page = std::max<int>(1, inner.right - inner.left);
    int line = ScaleToScreen(16);
    int x = s.xOffset;
    switch (request) {
    case SB_LINELEFT: x -= line; break;
    case SB_LINERIGHT: x += line; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = s.model.TotalWidth(); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = TrackPosition(s.hwnd, SB_HORZ, static_cast<WORD>(x)); break;
    default: return;
    }
    ScrollTo(s, s.top, x);
}

void OnSetFont(State& s, HFONT font, bool redraw)
{
    s.font.Set(font);
    // The row height follows from the font and the number of rows on a page from the height, so
    // the metrics come before the bars.
    UpdateMetrics(s);
    UpdateScrollBars(s);
    if (redraw && s.redraw)
        InvalidateRect(s.hwnd, nullptr, FALSE);
}

void OnSetRedraw(State& s, bool on)
{
    if (on == s.redraw)
        return;
    s.redraw = on;
    if (!on)
        return;
    // Everything that was left undone while off, at once.
    UpdateScrollBars(s);
    InvalidateRect(s.hwnd, nullptr, TRUE);
}

void OnPaint(State& s)
{
    // BeginPaint and EndPaint run even with redraw off. They mark the window as painted; without
    // them WM_PAINT would keep coming back. What is not drawn now is made up for by OnSetRedraw.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    if (dc && s.redraw)
        Paint(s, dc, paint.rcPaint);
    EndPaint(s.hwnd, &paint);
}

template <class T>
T* Pointer(LPARAM lParam)
{
    return reinterpret_cast<T*>(lParam);
}

LRESULT ListMessage(State& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The cast keeps the sign, so an index of -1 arrives as -1, which OnSetItemState and
    // LVM_GETNEXTITEM rely on.
    int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case LVM_GETITEMCOUNT: return s.model.Count();
    case LVM_INSERTITEM: return OnInsertItem(s, Pointer<const LVITEM>(lParam));
    case LVM_GETITEM: return OnGetItem(s, Pointer<LVITEM>(lParam));
    case LVM_SETITEM: return OnSetItem(s, Pointer<const LVITEM>(lParam));
    case LVM_GETITEMTEXT: return OnGetItemText(s, index, Pointer<LVITEM>(lParam));
    case LVM_SETITEMTEXT: return OnSetItemText(s, index, Pointer<const LVITEM>(lParam));
    case LVM_SETITEMSTATE: return OnSetItemState(s, index, Pointer<const LVITEM>(lParam));
    case LVM_GETITEMSTATE:
        return s.model.Valid(index) ? static_cast<LRESULT>(s.model.State(index) & static_cast<UINT>(lParam)) : 0;
    case LVM_DELETEITEM: return OnDeleteItem(s, index);
    case LVM_DELETEALLITEMS: return OnDeleteAllItems(s);
    case LVM_GETNEXTITEM: return OnGetNextItem(s, index, static_cast<UINT>(lParam));
    case LVM_FINDITEM: return OnFindItem(s, index, Pointer<const LVFINDINFO>(lParam));
    case LVM_GETSELECTEDCOUNT: return s.model.SelectedCount();
    case LVM_HITTEST: return OnHitTest(s, Pointer<LVHITTESTINFO>(lParam), false);
    case LVM_SUBITEMHITTEST: return OnHitTest(s, Pointer<LVHITTESTINFO>(lParam), true);
    case LVM_GETITEMRECT: return OnGetItemRect(s, index, Pointer<RECT>(lParam));
    case LVM_GETSUBITEMRECT: return OnGetSubItemRect(s, index, Pointer<RECT>(lParam));
    case LVM_ENSUREVISIBLE:
        if (!s.model.Valid(index))
            return FALSE;
        EnsureVisible(s, index);
        return TRUE;
    case LVM_GETTOPINDEX: return s.top;
    case LVM_GETCOUNTPERPAGE: return PageRows(s);
    case LVM_SCROLL: return OnScroll(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
    case LVM_REDRAWITEMS: return OnRedrawItems(s, index, static_cast<int>(lParam));
    case LVM_UPDATE: InvalidateItem(s, index); return TRUE;
    case LVM_INSERTCOLUMN: return OnInsertColumn(s, index, Pointer<const LVCOLUMN>(lParam));
    case LVM_GETCOLUMN: return OnGetColumn(s, index, Pointer<LVCOLUMN>(lParam));
    case LVM_SETCOLUMN: return OnSetColumn(s, index, Pointer<const LVCOLUMN>(lParam));
    case LVM_DELETECOLUMN: return OnDeleteColumn(s, index);
    case LVM_GETCOLUMNWIDTH: return s.model.ValidColumn(index) ? s.model.ColumnAt(index).width : 0;
    // The width is in the low 16 bits, and the cast to short keeps its sign, so the negative
    // automatic widths reach OnSetColumnWidth intact.
    case LVM_SETCOLUMNWIDTH: return OnSetColumnWidth(s, index, static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lParam))));
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return OnSetExtendedStyle(s, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(s.exStyle);
    case LVM_EDITLABEL:
        // A negative index asks for no new edit but drops the one in progress.
        if (index < 0) {
            EndLabelEdit(s, EndEdit::Cancel);
            return 0;
        }
        return reinterpret_cast<LRESULT>(BeginLabelEdit(s, index));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(s.edit);
    case LVM_CANCELEDITLABEL: EndLabelEdit(s, EndEdit::Cancel); return 0;
    default: return DefWindowProc(s.hwnd, message, wParam, lParam);
    }
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
        return OnCreate(hwnd);
    // Messages sent before WM_CREATE and after WM_NCDESTROY find no state and get the default
    // treatment.
    State* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    State& s = *state;
    switch (message) {
    case WM_DESTROY: OnDestroy(s); return 0;
    case WM_NCDESTROY: OnNcDestroy(hwnd); return 0;
    case WM_PAINT: OnPaint(s); return 0;
    // Claims the background is done, so nothing is wiped before Paint draws, which would show as
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: OnSize(s); return 0;
    case WM_SETFOCUS: OnFocus(s, true); return 0;
    case WM_KILLFOCUS: OnFocus(s, false); return 0;
    case WM_ENABLE:
        if (s.redraw)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFONT: OnSetFont(s, reinterpret_cast<HFONT>(wParam), lParam != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.Get());
    case WM_SETREDRAW: OnSetRedraw(s, wParam != 0); return 0;
    // In a dialog, this leaves the arrow keys and characters to the list instead of moving between
    // the controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    // The system's double click counts as one more press; whether it is a double tap is decided by
    // the control's own doubleTap.
    case WM_LBUTTONDBLCLK: OnButtonDown(hwnd, wParam, PointFromLParam(lParam), false); return 0;
    case WM_RBUTTONDOWN: OnButtonDown(hwnd, wParam, PointFromLParam(lParam), true); return 0;
    case WM_LBUTTONUP: OnLButtonUp(s, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(s, PointFromLParam(lParam)); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(s); return 0;
    case WM_KEYDOWN: OnKeyDown(s, static_cast<UINT>(wParam)); return 0;
    case WM_VSCROLL: OnVScroll(s, LOWORD(wParam)); return 0;
    case WM_HSCROLL: OnHScroll(s, LOWORD(wParam)); return 0;
    default:
        if (message >= LVM_FIRST && message < LVM_FIRST + 0x100)
            return ListMessage(s, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

State* StateOf(HWND hwnd) { return reinterpret_cast<State*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

// Changes the label of an item with the parent's consent and moves it to where it now belongs. An
// unchanged text succeeds without notices.
bool SetLabel(State& s, int index, std::u16string text)
{
    if (!s.model.Valid(index))
        return false;
    if (s.model.Text(index, 0) == text)
        return true;
    UINT state = s.model.State(index);
    if (!ItemChanging(s, index, LVIF_TEXT, state, state) || !s.model.Valid(index))
        return false;
    s.model.SetText(index, 0, std::move(text));
    // From here the item may have another index, so the notice at the end uses `to`.
    int to = s.model.Resort(index);
    if (to != index) {
        ItemMoved(s, index, to);
        // All rows between the old and the new place shift, so drawing starts at the upper of the
        // two: a move from 7 to 2 redraws from 2 on.
        InvalidateFrom(s, std::min(index, to));
    } else {
        InvalidateItem(s, index);
    }
    NotifyItemChanged(s, to, LVIF_TEXT, state, state);
    return true;
}

// Keeps the anchor, the pressed item and the edited item on the same items after a move, where
// rows in between shift by one.
void ItemMoved(State& s, int from, int to)
{
    s.anchor = ListViewModel::AfterMove(s.anchor, from, to);
    s.pressItem = ListViewModel::AfterMove(s.pressItem, from, to);
    s.editItem = ListViewModel::AfterMove(s.editItem, from, to);
}

// Scrolls no further than needed. With 10 rows from top 0, item 12 gives a top of 12 - 10 + 1 = 3
// and becomes the last full row; an item above the view becomes the first.
void EnsureVisible(State& s, int index)
{
    if (!s.model.Valid(index))
        return;
    int page = PageRows(s);
    if (index < s.top)
        ScrollTo(s, index, s.xOffset);
    else if (index >= s.top + page)
        ScrollTo(s, index - page + 1, s.xOffset);
}

} // namespace listview

bool RegisterListViewClass() { return RegisterControlClass(WC_LISTVIEW, listview::Procedure); }

} // namespace win::controls
