/*
 * Drives a list view with three columns through window messages and keeps no copy of its rows, so
 * each answer comes from the control's present state. SetUpColumns comes first; then Insert adds a
 * row with its label and a caller-defined value, and SetText fills the other columns using the row
 * number Insert returned. Row numbers are positions, not lasting identities, and shift when rows
 * are deleted.
 */
#include "src/dialogs/ReportList.h"

#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/ListView.h"

#include <algorithm>

namespace quillon {

namespace {

// The second column's width at 96 dots per inch.
constexpr int SecondColumnWidth = 40;

// The item points into `storage`, so the caller must keep that string alive and unchanged until
// the message has been sent.
win::LVITEM TextItem(int column, std::u16string_view text, std::u16string& storage)
{
    storage.assign(text);
    win::LVITEM item{};
    item.mask = win::LVIF_TEXT;
    item.iSubItem = column;
    item.pszText = storage.data();
    return item;
}

} // namespace

void ReportList::SetUpColumns(const std::array<const char16_t*, 3>& titles)
{
    win::SendMessage(hwnd, win::LVM_SETEXTENDEDLISTVIEWSTYLE, win::LVS_EX_FULLROWSELECT, win::LVS_EX_FULLROWSELECT);
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    // Room for a vertical scroll bar is set aside at once, so that its later appearance does not
    // make the columns too wide. A client width of 317 with a 17 pixel bar leaves 300, shared as
    // 180, 40 and 80 at 96 dots per inch.
    int room = client.right - client.left - win::GetSystemMetrics(win::SM_CXVSCROLL);
    int first = room * 60 / 100;
    int second = win::controls::ScaleToScreen(SecondColumnWidth);
    const int widths[3] = {first, second, room - first - second};
    for (int i = 0; i < 3; ++i) {
        std::u16string title(titles[static_cast<std::size_t>(i)]);
        win::LVCOLUMN column{};
        column.mask = win::LVCF_FMT | win::LVCF_WIDTH | win::LVCF_TEXT | win::LVCF_SUBITEM;
        column.fmt = win::LVCFMT_LEFT;
        // In a very narrow list the last width can turn negative: a room of 50 gives 30, 40 and
        // -20, which becomes 0.
        column.cx = std::max(0, widths[i]);
        column.pszText = title.data();
        column.iSubItem = i;
        win::SendMessage(hwnd, win::LVM_INSERTCOLUMN, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(&column));
    }
}

int ReportList::Count() const { return static_cast<int>(win::SendMessage(hwnd, win::LVM_GETITEMCOUNT, 0, 0)); }

// Asks for a place after the last row and returns the row the control really used, or -1 when it
// failed.
int ReportList::Insert(std::u16string_view label, win::LPARAM value)
{
    std::u16string storage;
    win::LVITEM item = TextItem(0, label, storage);
    item.mask |= win::LVIF_PARAM;
    item.iItem = Count();
    item.lParam = value;
    return static_cast<int>(win::SendMessage(hwnd, win::LVM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(&item)));
}

void ReportList::SetText(int row, int column, std::u16string_view text)
{
    std::u16string storage;
    win::LVITEM item = TextItem(column, text, storage);
    win::SendMessage(hwnd, win::LVM_SETITEMTEXT, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(&item));
}

std::u16string ReportList::GetText(int row, int column) const
{
    // Grows until the text fits with room to spare, which tells it was not cut.
    for (std::size_t size = 256;; size *= 2) {
        std::u16string text(size, u'\0');
        win::LVITEM item{};
        item.iSubItem = column;
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(size);
        auto length = static_cast<std::size_t>(std::max<win::LRESULT>(
            0, win::SendMessage(hwnd, win::LVM_GETITEMTEXT, static_cast<win::WPARAM>(row), reinterpret_cast<win::LPARAM>(&item))));
        // A text of 255 characters exactly fills the first buffer of 256 with its null and cannot
        // be told from a cut one, so it is read again with 512.
        if (length + 1 < size) {
            text.resize(length);
            return text;
        }
    }
}

// Returns 0 for a row that does not exist, which looks the same as a stored 0.
win::LPARAM ReportList::GetValue(int row) const
{
    win::LVITEM item{};
    item.mask = win::LVIF_PARAM;
    item.iItem = row;
    if (!win::SendMessage(hwnd, win::LVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(&item)))
        return 0;
    return item.lParam;
}

void ReportList::SetValue(int row, win::LPARAM value)
{
    win::LVITEM item{};
    item.mask = win::LVIF_PARAM;
    item.iItem = row;
    item.lParam = value;
    win::SendMessage(hwnd, win::LVM_SETITEM, 0, reinterpret_cast<win::LPARAM>(&item));
}

// Later rows move up by one, so several rows are best deleted from the last to the first: once row
// 2 is gone, the old row 5 is row 4.
void ReportList::Delete(int row) { win::SendMessage(hwnd, win::LVM_DELETEITEM, static_cast<win::WPARAM>(row), 0); }

void ReportList::DeleteAll() { win::SendMessage(hwnd, win::LVM_DELETEALLITEMS, 0, 0); }

void ReportList::SetRedraw(bool on)
{
    win::SendMessage(hwnd, win::WM_SETREDRAW, on ? win::TRUE : win::FALSE, 0);
    // Changes made while drawing was off were not painted, so the whole list has to be
    // invalidated.
    if (on)
        win::InvalidateRect(hwnd, nullptr, win::FALSE);
}

std::vector<int> ReportList::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = -1;;) {
        // The search begins after the given row, so -1 finds the first one and each hit leads on
        // to the next. The rows come out in ascending order.
        row = static_cast<int>(win::SendMessage(hwnd, win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(row), win::LVNI_SELECTED));
        if (row < 0)
            return rows;
        rows.push_back(row);
    }
}

int ReportList::FocusedRow() const
{
    return static_cast<int>(win::SendMessage(hwnd, win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(-1), win::LVNI_FOCUSED));
}

// The focus can rest on a row that is not selected, for instance after a Ctrl+click deselects it;
// the result is then -1, unlike FocusedRow.
int ReportList::FocusedSelectedRow() const
{
    return static_cast<int>(
        win::SendMessage(hwnd, win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(-1), win::LVNI_FOCUSED | win::LVNI_SELECTED));
}

int ReportList::RowAt(win::POINT screen) const
{
    win::LVHITTESTINFO hit{};
    hit.pt = screen;
    // The hit test expects client coordinates; a point on no row gives -1.
    win::ScreenToClient(hwnd, &hit.pt);
    return static_cast<int>(win::SendMessage(hwnd, win::LVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&hit)));
}

void ReportList::EditLabel(int row)
{
    // FALSE rules out a partly visible row, so the list scrolls until the label to be edited is
    // entirely in view.
    win::SendMessage(hwnd, win::LVM_ENSUREVISIBLE, static_cast<win::WPARAM>(row), win::FALSE);
    win::SendMessage(hwnd, win::LVM_EDITLABEL, static_cast<win::WPARAM>(row), 0);
}

} // namespace quillon
