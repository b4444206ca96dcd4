#pragma once
// The window part of the list view, shared by its source files: the state each list view keeps, its
// layout (header, rows, columns) and the calls its painting and label editing make on it.

#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/ListView.h"
#include "platform/user/controls/ListViewModel.h"

#include <string>

namespace win::controls::listview {

struct State {
    explicit State(HWND window) : hwnd(window) {}

    HWND hwnd;
    ListViewModel model;
    ControlFont font;
    DWORD exStyle = 0;

    // The first row in view and how far the columns are scrolled to the left, in pixels.
    int top = 0;
    int xOffset = 0;
    int rowHeight = 1;
    int headerHeight = 0;

    bool redraw = true;
    bool focused = false;
    // What the bars were last set to (horizontal, vertical).
    struct Bar {
        bool known = false;
        int maximum = 0;
        int page = 0;
        int position = 0;
    };
    Bar bars[2];
    // Set while the scroll bars are being updated: the WM_SIZE they cause must not start again.
    bool updatingBars = false;

    // Where a Shift selection is measured from.
    int anchor = -1;

    // One press of the stylus on the rows, followed to its lift.
    bool pressing = false;
    int pressItem = -1;
    int pressSubItem = -1;
    // The item pressed was already selected among others: the selection becomes that item alone
    // only on a tap, as a hold keeps the selection for the context menu.
    bool selectOnLift = false;
    bool doubleTapped = false;
    UINT pressKeys = 0;
    DoubleTap doubleTap;

    // A press on a column header (LVS_NOSORTHEADER: none).
    PressTracker headerPress;
    int pressedColumn = -1;

    // The label being edited.
    HWND edit = nullptr;
    WNDPROC editProc = nullptr;
    int editItem = -1;
    std::u16string editOriginal;
    bool endingEdit = false;
};

State* StateOf(HWND hwnd);

inline DWORD Style(const State& s) { return StyleOf(s.hwnd); }
inline bool MultipleSelection(const State& s) { return !(Style(s) & LVS_SINGLESEL); }
inline bool FullRowSelect(const State& s) { return (s.exStyle & LVS_EX_FULLROWSELECT) != 0; }

// Layout, in client coordinates.
int BorderWidth(const State& s);
RECT Inner(const State& s);
RECT HeaderRect(const State& s);
RECT RowsRect(const State& s);
// Rows wholly in view; at least one, so paging always moves.
int PageRows(const State& s);
RECT RowRect(const State& s, int index);
// The column's left and right edges; the columns run on past the view when scrolled.
RECT ColumnRect(const State& s, int column);
// The column that shows the label (sub-item 0), or -1.
int LabelColumn(const State& s);
RECT CellRect(const State& s, int index, int column);
// Space left and right of the text in a cell.
int CellPadding();

// Invalidation; nothing while redrawing is off.
void InvalidateItem(const State& s, int index);
// From the row of `index` to the bottom of the view: the rows that move when items come or go.
void InvalidateFrom(const State& s, int index);
void InvalidateHeader(const State& s);

// Painting.
void Paint(State& s, HDC dc, const RECT& area);
// The width of a text in the list view's font.
int TextWidth(const State& s, std::u16string_view text);

// Label editing.
HWND BeginLabelEdit(State& s, int index);
enum class EndEdit { Accept, Cancel, AcceptIfChanged, Quietly };
void EndLabelEdit(State& s, EndEdit how);
// Sets an item's label, moving it to where it sorts, with LVN_ITEMCHANGING / LVN_ITEMCHANGED.
bool SetLabel(State& s, int index, std::u16string text);
// Keeps the indices the window holds (anchor, pressed and edited item) on their items.
void ItemMoved(State& s, int from, int to);
// Scrolls so that the item is wholly in view.
void EnsureVisible(State& s, int index);

} // namespace win::controls::listview
