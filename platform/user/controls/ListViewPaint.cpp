// The list view's layout and painting: the header row, then only the rows in view.

#include "platform/user/controls/ListViewWindow.h"

#include <algorithm>

namespace win::controls::listview {

// Layout is worked out afresh from the client rectangle at each call: the border comes off first,
// then the header, and the rows get what is left. Row positions follow from the first row in view
// and the row height, column positions from the scroll offset and the widths of the columns
// before. Invalidation and painting share these rectangles, so what is marked dirty is what gets
// drawn. Paint clips to the inside, draws the header if the area touches it, then the rows the
// area meets, and fills the space below them.
int BorderWidth(const State& s)
{
    // The border lies inside the client area, so the layout has to leave room for it.
    bool framed = (Style(s) & WS_BORDER) || (GetWindowLong(s.hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    return framed ? std::max(1, ScaleToScreen(1)) : 0;
}

RECT Inner(const State& s)
{
    RECT r{};
    GetClientRect(s.hwnd, &r);
    int border = BorderWidth(s);
    InflateRect(&r, -border, -border);
    // A window smaller than its border would come out inverted: 1 pixel wide with a border of 1
    // gives left 1 and right 0, corrected to an empty rectangle.
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    return r;
}

RECT HeaderRect(const State& s)
{
    RECT inner = Inner(s);
    // In a window lower than the header, the header is cut at the inner bottom and RowsRect comes
    // out empty.
    return RECT{inner.left, inner.top, inner.right, std::min<LONG>(inner.bottom, inner.top + s.headerHeight)};
}

RECT RowsRect(const State& s)
{
    RECT inner = Inner(s);
    inner.top = HeaderRect(s).bottom;
    return inner;
}

int PageRows(const State& s)
{
    RECT rows = RowsRect(s);
    // A row cut off at the bottom is not counted: 100 pixels at 16 a row give 6. The row height
    // must not be zero.
    return std::max(1, static_cast<int>(rows.bottom - rows.top) / s.rowHeight);
}

RECT RowRect(const State& s, int index)
{
    RECT rows = RowsRect(s);
    // With row 10 at the top and 16 pixels a row, row 12 starts 32 pixels below the header. Rows
    // above the top get positions above the view, so callers clip.
    int y = rows.top + (index - s.top) * s.rowHeight;
    return RECT{rows.left, y, rows.right, y + s.rowHeight};
}

RECT ColumnRect(const State& s, int column)
{
    RECT inner = Inner(s);
    // Scrolled by 30 with widths 50 and 80, column 1 runs from 20 to 100. The index must be valid.
    int x = inner.left - s.xOffset;
    for (int c = 0; c < column; ++c)
        x += s.model.ColumnAt(c).width;
    return RECT{x, inner.top, x + s.model.ColumnAt(column).width, inner.bottom};
}

// Goes by the sub-item a column shows, not by its position, so the label need not be in the first
// column.
int LabelColumn(const State& s)
{
    for (int c = 0; c < s.model.ColumnCount(); ++c) {
        if (s.model.ColumnAt(c).subItem == 0)
            return c;
    }
    return -1;
}

RECT CellRect(const State& s, int index, int column)
{
    RECT row = RowRect(s, index);
    RECT span = ColumnRect(s, column);
    return RECT{span.left, row.top, span.right, row.bottom};
}

int CellPadding() { return ScaleToScreen(6); }

void InvalidateItem(const State& s, int index)
{
    // The row just after the whole ones may be partly in view, hence the comparison with > rather
    // than >=. With row 10 on top and 6 whole rows, row 16 is still invalidated and 17 is not.
    if (!s.redraw || index < s.top || index > s.top + PageRows(s))
        return;
    RECT row = RowRect(s, index);
    InvalidateRect(s.hwnd, &row, FALSE);
}

void InvalidateFrom(const State& s, int index)
{
    if (!s.redraw || index > s.top + PageRows(s))
        return;
    RECT rows = RowsRect(s);
    // An index scrolled off above counts as the first row in view.
    rows.top = std::max(rows.top, RowRect(s, std::max(index, s.top)).top);
    InvalidateRect(s.hwnd, &rows, FALSE);
}

void InvalidateHeader(const State& s)
{
    // Without a header there is nothing to mark.
    if (!s.redraw || s.headerHeight == 0)
        return;
    RECT header = HeaderRect(s);
    InvalidateRect(s.hwnd, &header, FALSE);
}

int TextWidth(const State& s, std::u16string_view text)
{
    HDC dc = GetDC(s.hwnd);
    SIZE size{};
    {
        // The inner block ends the font's selection before the DC is released.
        ScopedSelect select(dc, s.font.Usable());
        GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
    }
    ReleaseDC(s.hwnd, dc);
    return size.cx;
}

namespace {

UINT Alignment(int format)
{
    // The mask drops format bits that have nothing to do with alignment.
    switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
    }
}

// Measures with the font already selected into the DC, which Paint sees to; TextWidth fetches a DC
// and selects the font itself.
int Measure(HDC dc, std::u16string_view text)
{
    SIZE size{};
    GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void DrawCellText(HDC dc, std::u16string_view text, RECT cell, int format)
{
    int padding = CellPadding();
    cell.left += padding;
    cell.right -= padding;
    // A column no wider than its two paddings shows no text.
    if (cell.right <= cell.left || text.empty())
        return;
    // DT_NOPREFIX keeps an ampersand in a label as a plain character.
    DrawText(dc, text.data(), static_cast<int>(text.size()), &cell,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | Alignment(format));
}

void PaintHeader(const State& s, HDC dc, bool enabled)
{
    RECT header = HeaderRect(s);
    if (header.bottom <= header.top)
        return;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    int shift = std::max(1, ScaleToScreen(1));
    int right = header.left;
    for (int c = 0; c < s.model.ColumnCount(); ++c) {
        RECT column = ColumnRect(s, c);
        column.top = header.top;
        column.bottom = header.bottom;
        // Noted before columns out of view are skipped, so the filler after the loop starts at the
        // true end of the columns.
        right = column.right;
        if (column.right <= header.left || column.left >= header.right)
            continue;
        // The button comes up again when the stylus slides off it, though the press goes on.
        bool pushed = c == s.pressedColumn && s.headerPress.Inside();
        FillRect(dc, &column, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = column;
        DrawEdge(dc, &edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // The text moves with the pushed button, while the button's face stays in place.
        RECT text = column;
        if (pushed)
            OffsetRect(&text, shift, shift);
        const auto& kept = s.model.ColumnAt(c);
        DrawCellText(dc, kept.text, text, kept.format);
    }
    // The header runs on past the last column as an empty button.
    if (right < header.right) {
        RECT rest{std::max(right, header.left), header.top, header.right, header.bottom};
        FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
}

void PaintRow(const State& s, HDC dc, int index, bool enabled)
{
    RECT row = RowRect(s, index);
    FillRect(dc, &row, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    UINT state = s.model.State(index);
    // Unfocused, the selection shows only with LVS_SHOWSELALWAYS, and then in grey.
    bool shown = enabled && (state & LVIS_SELECTED) && (s.focused || (Style(s) & LVS_SHOWSELALWAYS));
    int highlight = s.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
    int highlightText = s.focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    int label = LabelColumn(s);
    bool fullRow = FullRowSelect(s);

    RECT focusRect{};
    if (fullRow && s.model.ColumnCount() > 0) {
        // The bar reaches from the first column to the last, not to the edge of the window.
        focusRect = RECT{ColumnRect(s, 0).left, row.top, ColumnRect(s, s.model.ColumnCount() - 1).right, row.bottom};
        if (shown)
            FillRect(dc, &focusRect, GetSysColorBrush(highlight));
    }
    for (int c = 0; c < s.model.ColumnCount(); ++c) {
        RECT cell = CellRect(s, index, c);
        // Cells out of view are skipped. Without full-row selection, this leaves focusRect empty
        // when the label is scrolled away, and no focus rectangle is drawn.
        if (cell.right <= row.left || cell.left >= row.right)
            continue;
        const auto& column = s.model.ColumnAt(c);
        std::u16string_view text = s.model.Text(index, column.subItem);
        bool highlighted = shown && (fullRow || c == label);
        if (highlighted && !fullRow) {
            // Only the label itself is marked.
            RECT mark = cell;
            // A text 40 wide with a padding of 6 gets a mark of 52, or the cell's width if that is
            // less.
            mark.right = std::min<LONG>(cell.right, cell.left + Measure(dc, text) + 2 * CellPadding());
            FillRect(dc, &mark, GetSysColorBrush(highlight));
            focusRect = mark;
        } else if (c == label && !fullRow) {
            // An unmarked label still needs its rectangle, as an item can have the focus without
            // being selected.
            focusRect = cell;
            focusRect.right = std::min<LONG>(cell.right, cell.left + Measure(dc, text) + 2 * CellPadding());
        }
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlighted ? highlightText : COLOR_WINDOWTEXT));
        DrawCellText(dc, text, cell, column.format);
    }
    // The item being edited goes without a focus rectangle, as the edit lies over its label.
    if (s.focused && enabled && (state & LVIS_FOCUSED) && index != s.editItem && !IsRectEmpty(&focusRect))
        DrawFocusRect(dc, &focusRect);
}

void PaintBorder(const State& s, HDC dc)
{
    if (BorderWidth(s) == 0)
        return;
    RECT client{};
    GetClientRect(s.hwnd, &client);
    // The client edge wins when both border styles are set.
    if (GetWindowLong(s.hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
        DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    } else {
        int width = BorderWidth(s);
        // FrameRect draws a frame one pixel thick, so a wider border is built from nested ones.
        for (int i = 0; i < width; ++i) {
            FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&client, -1, -1);
        }
    }
}

} // namespace

void Paint(State& s, HDC dc, const RECT& area)
{
    bool enabled = IsWindowEnabled(s.hwnd) != FALSE;
    // Stays selected for the whole paint; Measure and DrawCellText depend on it.
    ScopedSelect font(dc, s.font.Usable());
    SetBkMode(dc, TRANSPARENT);
    // Drawn before the clip below, which shuts the border out.
    PaintBorder(s, dc);

    // Saves the clip region, so that RestoreDC can undo both narrowings at the end.
    int saved = SaveDC(dc);
    RECT inner = Inner(s);
    IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    RECT header = HeaderRect(s);
    RECT meets{};
    if (IntersectRect(&meets, &header, &area))
        PaintHeader(s, dc, enabled);

    RECT rows = RowsRect(s);
    // Narrowed again so that a row cannot paint over the header.
    IntersectClipRect(dc, rows.left, rows.top, rows.right, rows.bottom);
    // With rows starting at 20, 16 pixels a row and row 10 on top, an area from 52 to 84 gives 10
    // + 32 / 16 = 12 as the first row and 10 + 63 / 16 = 13 as the last. The 1 is taken off
    // because the bottom edge is exclusive; otherwise row 14 would be drawn too.
    int first = s.top + std::max(0, static_cast<int>(area.top - rows.top) / s.rowHeight);
    int last = s.top + std::max(0, static_cast<int>(area.bottom - rows.top - 1) / s.rowHeight);
    // An empty list makes this -1, so the loop does not run.
    last = std::min(last, s.model.Count() - 1);
    for (int i = first; i <= last; ++i)
        PaintRow(s, dc, i, enabled);
    // What lies below the last item.
    RECT below = rows;
    // When the area starts below the last item, `first` is beyond last + 1 and the fill starts at
    // that row instead.
    below.top = std::max(rows.top, RowRect(s, std::max(first, last + 1)).top);
    if (below.top < below.bottom)
        FillRect(dc, &below, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    RestoreDC(dc, saved);
}

} // namespace win::controls::listview
