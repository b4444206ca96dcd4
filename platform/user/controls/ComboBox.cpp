// The combo box control: a drop-down list, with or without an edit field.
//
// The items live in a list box of the ListBox class, made hidden as a top-level pop-up that never
// takes activation; dropping down shows it below (or above) the box, where it holds the stylus until
// an item is picked or the person taps elsewhere. A drop-down combo box has an Edit child for
// typing, subclassed so the keys that work the list reach the combo box.

#include "platform/user/controls/ComboBox.h"

#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/controls/ListBox.h"

#include <algorithm>
#include <string>

namespace win::controls {

namespace {

// Rows shown when the combo box was made no taller than its box.
constexpr int DefaultDroppedRows = 6;

// How an open list goes away. Pick keeps the list's current selection and sends CBN_SELENDOK;
// Cancel puts back the selection from the opening and sends CBN_SELENDCANCEL; Quiet puts it back
// too but sends neither. All three end with CBN_CLOSEUP.
enum class Close { Pick, Cancel, Quiet };

// One per combo box window: allocated at WM_NCCREATE, kept in the window's ControlStateIndex slot
// and deleted at WM_NCDESTROY. The subclassed edit field has no state of its own and reaches this
// one through its parent.
struct ComboState {
    explicit ComboState(HWND window) : hwnd(window) {}

    HWND hwnd;
    HWND list = nullptr;
    HWND edit = nullptr;
    // The edit field's procedure from before it was subclassed. EditProcedure hands on to it
    // whatever the combo box does not take.
    WNDPROC editProcedure = nullptr;
    ControlFont font;
    // Height in pixels the window is held to, borders included. MeasureBox derives it from the
    // font, CB_SETITEMHEIGHT sets it directly, and FitBox enforces it.
    int boxHeight = 0;
    // The height the combo box was made with: its box and the list below it.
    int droppedHeight = 0;
    bool dropped = false;
    // List index that a cancel returns to, -1 for none. A pick is compared with it to decide
    // whether CBN_SELCHANGE is due.
    int selectionAtOpen = -1;
    // True while either the box or its edit field has the focus; a move between the two leaves it
    // unchanged.
    bool focused = false;
    // Set around FitBox's own resize, whose WM_SIZE comes back into FitBox.
    bool sizing = false;
    // Text the combo box puts in its edit field is not the person's typing.
    bool settingText = false;
    // The character of the Enter or Escape that closed the list is not typed.
    bool swallowChar = false;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, so both window procedures test it before use.
ComboState* StateOf(HWND hwnd) { return reinterpret_cast<ComboState*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

// The type is a value in the low two bits, not a flag: CBS_DROPDOWN (2) shares a bit with
// CBS_DROPDOWNLIST (3), so the whole field has to be compared.
bool IsDropDownList(const ComboState& s) { return (StyleOf(s.hwnd) & 0x3) == CBS_DROPDOWNLIST; }

// Without a list the answer is CB_ERR, negative like the list box's own errors, so callers need
// one test for both cases. OnDestroy relies on this once it has cleared the handle.
LRESULT ToList(const ComboState& s, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return s.list ? SendMessage(s.list, message, wParam, lParam) : CB_ERR;
}

int Selection(const ComboState& s) { return static_cast<int>(ToList(s, LB_GETCURSEL)); }

std::u16string ItemText(const ComboState& s, int index)
{
    LRESULT length = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0)
        return {};
    // LB_GETTEXT also writes a terminator, so the buffer has one unit more than the length and is
    // cut back afterwards: "Red" reports 3, is read into 4 units and returned as 3.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    ToList(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

int Border() { return std::max(1, ScaleToScreen(1)); }

RECT ClientRect(const ComboState& s)
{
    RECT r{};
    GetClientRect(s.hwnd, &r);
    return r;
}

// The arrow button sits inside the border at the right edge. With a client width of 100, a border
// of 1 and a scroll bar width of 16 it runs from 83 to 99. In a very narrow box the left edge
// stops at the border.
RECT ButtonRect(const ComboState& s)
{
    RECT r = ClientRect(s);
    int border = Border();
    int width = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{std::max<LONG>(border, r.right - border - width), border, r.right - border, r.bottom - border};
}

RECT TextRect(const ComboState& s)
{
    RECT r = ClientRect(s);
    int border = Border();
    return RECT{border, border, ButtonRect(s).left, r.bottom - border};
}

int FontHeight(const ComboState& s)
{
    HDC dc = GetDC(s.hwnd);
    TEXTMETRIC metrics{};
    {
        // The height depends on the font selected into the DC. The inner block destroys the
        // selection object before the DC is released.
        ScopedSelect select(dc, s.font.Usable());
        GetTextMetrics(dc, &metrics);
    }
    ReleaseDC(s.hwnd, dc);
    return metrics.tmHeight;
}

void Notify(const ComboState& s, WORD code) { NotifyParentCommand(s.hwnd, code); }

// ---- The box ----

void PlaceEdit(const ComboState& s)
{
    if (!s.edit)
        return;
    RECT text = TextRect(s);
    int inset = ScaleToScreen(2);
    // The inset is taken whole at the left and right but halved at the top and bottom. With an
    // inset of 2 the field starts 2 right and 1 down, and is 4 narrower and 2 lower than the text
    // area.
    SetWindowPos(s.edit, nullptr, text.left + inset, text.top + inset / 2, text.right - text.left - 2 * inset,
                 text.bottom - text.top - inset, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The combo box keeps the height of its box; what it was made taller by is the list's.
void FitBox(ComboState& s)
{
    RECT window{};
    GetWindowRect(s.hwnd, &window);
    int height = window.bottom - window.top;
    // A window made 200 high with a box of 24 records 200 as droppedHeight and shrinks to 24,
    // leaving 176 for the list. A height below the box is corrected as well, but the recorded list
    // height stays.
    if (height != s.boxHeight && !s.sizing) {
        if (height > s.boxHeight)
            s.droppedHeight = height;
        // SetWindowPos sends WM_SIZE before it returns. The flag keeps that nested call from
        // measuring and resizing again; it just places the edit field and repaints.
        s.sizing = true;
        SetWindowPos(s.hwnd, nullptr, 0, 0, window.right - window.left, s.boxHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        s.sizing = false;
    }
    PlaceEdit(s);
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

// Font height plus border and padding above and below: a 16 pixel font with a border of 1 and
// padding of 3 gives 16 + 2 * 4 = 24.
void MeasureBox(ComboState& s) { s.boxHeight = FontHeight(s) + 2 * (Border() + ScaleToScreen(3)); }

// Shows the selected item where the person reads the choice: the edit field or the box itself.
void ShowSelection(ComboState& s)
{
    if (s.edit) {
        int selected = Selection(s);
        std::u16string text = selected >= 0 ? ItemText(s, selected) : std::u16string();
        // The edit field's change notifications arrive while SetWindowText is still running. The
        // flag makes OnEditCommand drop them, so the parent gets no CBN_EDITCHANGE for text set
        // from the list.
        s.settingText = true;
        SetWindowText(s.edit, text.c_str());
        if (s.focused)
            SendMessage(s.edit, EM_SETSEL, 0, -1);
        s.settingText = false;
    }
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

void Paint(const ComboState& s, HDC dc)
{
    RECT client = ClientRect(s);
    bool enabled = IsWindowEnabled(s.hwnd) != FALSE;
    UINT message = IsDropDownList(s) ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT;
    // Grey text is set after this call so that it replaces whatever text colour the call left in
    // the DC.
    HBRUSH brush = ControlColors(s.hwnd, dc, message, COLOR_WINDOWTEXT, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));

    HBRUSH frame = GetSysColorBrush(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW);
    // FrameRect draws a line one pixel wide, so a thicker border is built from nested frames, each
    // one pixel further in.
    for (int inset = 0; inset < Border(); ++inset) {
        RECT edge = client;
        InflateRect(&edge, -inset, -inset);
        FrameRect(dc, &edge, frame);
    }
    RECT text = TextRect(s);
    FillRect(dc, &text, brush);
    if (IsDropDownList(s)) {
        RECT field = text;
        InflateRect(&field, -ScaleToScreen(2), -ScaleToScreen(2));
        // The highlight marks the box as the place the keys act on; it goes while the list is
        // down, and when the focus leaves or the box is disabled.
        bool highlighted = s.focused && !s.dropped && enabled;
        if (highlighted) {
            FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        int selected = Selection(s);
        if (selected >= 0) {
            std::u16string label = ItemText(s, selected);
            ScopedSelect font(dc, s.font.Usable());
            SetBkMode(dc, TRANSPARENT);
            RECT inside = field;
            inside.left += ScaleToScreen(2);
            DrawText(dc, label.c_str(), static_cast<int>(label.size()), &inside,
                     DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (highlighted)
            DrawFocusRect(dc, &field);
    }
    RECT button = ButtonRect(s);
    UINT state = DFCS_SCROLLCOMBOBOX | (s.dropped ? DFCS_PUSHED : 0u) | (enabled ? 0u : DFCS_INACTIVE);
    DrawFrameControl(dc, &button, DFC_SCROLL, state);
}

// ---- Dropping down ----

RECT ListPlace(const ComboState& s)
{
    RECT box{};
    GetWindowRect(s.hwnd, &box);
    int count = static_cast<int>(ToList(s, LB_GETCOUNT));
    int itemHeight = std::max(1, static_cast<int>(ToList(s, LB_GETITEMHEIGHT)));
    int frame = 2 * Border();
    // Space the creator left for the list. With droppedHeight 200, a box of 24, rows of 18 and a
    // frame of 2, room is 176 and (176 - 2) / 18 gives 9 rows. If not even one row fits,
    // DefaultDroppedRows is used instead.
    int room = s.droppedHeight - s.boxHeight;
    int fitting = room >= itemHeight + frame ? (room - frame) / itemHeight : DefaultDroppedRows;
    // Whole rows, unless the screen has no room for them.
    int rows = std::clamp(count, 1, std::max(1, fitting));
    // The row count follows the items but is at least 1, so an empty list still shows one blank
    // row. Four items of 18 with a frame of 2 make 74 pixels.
    int height = rows * itemHeight + frame;

    int screen = GetSystemMetrics(SM_CYSCREEN);
    int below = screen - box.bottom;
    int above = box.top;
    int top;
    // Below the box is preferred, then above; if neither holds the full height, the list is cut to
    // the larger side. On a screen 320 high with the box from 200 to 224, a list of 110 does not
    // fit the 96 below, so it opens above with its top at 90.
    if (height <= below) {
        top = box.bottom;
    } else if (height <= above) {
        top = box.top - height;
    } else if (below >= above) {
        height = std::max(0, below);
        top = box.bottom;
    } else {
        height = above;
        top = 0;
    }
    return RECT{box.left, top, box.right, top + height};
}

void Open(ComboState& s)
{
    // An already open list is left alone, which also keeps selectionAtOpen from being overwritten
    // by a half-made choice.
    if (s.dropped || !s.list || !IsWindowEnabled(s.hwnd))
        return;
    // Told first, so the parent can fill the list before it shows.
    Notify(s, CBN_DROPDOWN);
    // The list opens on the item equal to the typed text. Searching after -1 starts at the first
    // item; with no match the result is -1, and setting that clears the selection.
    if (s.edit) {
        int length = GetWindowTextLength(s.edit);
        std::u16string typed(static_cast<std::size_t>(length) + 1, u'\0');
        GetWindowText(s.edit, typed.data(), length + 1);
        typed.resize(static_cast<std::size_t>(length));
        LRESULT match = ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str()));
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(match));
    }
    // Taken after CBN_DROPDOWN and the match above, since both can move the selection. Picking the
    // item that was typed therefore counts as no change.
    s.selectionAtOpen = Selection(s);
    // Measured after CBN_DROPDOWN, so items the parent has just added count towards the height.
    RECT place = ListPlace(s);
    SetWindowPos(s.list, HWND_TOPMOST, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s.dropped = true;
    ToList(s, LBM_SETDROPPED, TRUE);
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

void CloseList(ComboState& s, Close how)
{
    if (!s.dropped)
        return;
    // Cleared before anything else, so a call that comes back here while the list is being hidden
    // or the parent is being told returns at once and nothing is notified twice.
    s.dropped = false;
    ToList(s, LBM_SETDROPPED, FALSE);
    ShowWindow(s.list, SW_HIDE);
    InvalidateRect(s.hwnd, nullptr, FALSE);
    if (how == Close::Pick) {
        // With an edit field the text is refreshed even for an unchanged selection, because the
        // typed text may differ from the item. CBN_SELCHANGE still needs a real change: opened on
        // 2 and picked 5 sends SELCHANGE, SELENDOK, CLOSEUP; picking 2 again leaves out SELCHANGE.
        if (Selection(s) != s.selectionAtOpen || s.edit) {
            ShowSelection(s);
            if (Selection(s) != s.selectionAtOpen)
                Notify(s, CBN_SELCHANGE);
        }
        Notify(s, CBN_SELENDOK);
    } else {
        // Keys or the stylus may have moved the list's selection while it was open. Putting back
        // -1 clears it. The edit field's text is not touched.
        if (Selection(s) != s.selectionAtOpen)
            ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s.selectionAtOpen));
        if (how == Close::Cancel)
            Notify(s, CBN_SELENDCANCEL);
    }
    Notify(s, CBN_CLOSEUP);
}

// Closing from the button or the keyboard counts as a pick, so a selection moved with the arrow
// keys is kept.
void Toggle(ComboState& s)
{
    if (s.dropped)
        CloseList(s, Close::Pick);
    else
        Open(s);
}

// ---- Focus, stylus and keys ----

void FocusIn(ComboState& s)
{
    // An edit field reports its focus twice, through WM_SETFOCUS in EditProcedure and through
    // EN_SETFOCUS. This test reduces the two to one CBN_SETFOCUS.
    if (s.focused)
        return;
    s.focused = true;
    if (s.edit)
        SendMessage(s.edit, EM_SETSEL, 0, -1);
    InvalidateRect(s.hwnd, nullptr, FALSE);
    Notify(s, CBN_SETFOCUS);
}

void FocusOut(ComboState& s, HWND gainer)
{
    // The gainer is the window taking the focus. A move between the box and its own edit field is
    // no loss; a null gainer is.
    if (!s.focused || (gainer && (gainer == s.hwnd || gainer == s.edit)))
        return;
    s.focused = false;
    // An open list is cancelled before the loss is reported, so the parent sees CBN_SELENDCANCEL,
    // CBN_CLOSEUP and then CBN_KILLFOCUS.
    CloseList(s, Close::Cancel);
    InvalidateRect(s.hwnd, nullptr, FALSE);
    Notify(s, CBN_KILLFOCUS);
}

void OnLButtonDown(ComboState& s, POINT p)
{
    // The focus moves first, so CBN_SETFOCUS reaches the parent before CBN_DROPDOWN. A drop-down
    // list then toggles from anywhere in the box, a box with an edit field just from its button.
    SetFocus(s.edit ? s.edit : s.hwnd);
    RECT button = ButtonRect(s);
    if (IsDropDownList(s) || PtInRect(&button, p))
        Toggle(s);
}

bool AltHeld() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }

bool IsListKey(UINT key)
{
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END;
}

// True when the key was the combo box's; the edit field leaves the rest to itself.
bool OnKey(ComboState& s, UINT key, bool system)
{
    // Keys pressed with Alt normally arrive as WM_SYSKEYDOWN, which is what system stands for;
    // AltHeld covers an arrow that comes as a plain WM_KEYDOWN while Alt is down.
    if (key == VK_F4 || ((system || AltHeld()) && (key == VK_DOWN || key == VK_UP))) {
        Toggle(s);
        return true;
    }
    if (s.dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        // The key press is followed by a WM_CHAR of its own. EditProcedure uses this flag to drop
        // it, so the edit field does not receive the Enter or Escape.
        s.swallowChar = true;
        CloseList(s, key == VK_RETURN ? Close::Pick : Close::Cancel);
        return true;
    }
    // Home and End belong to the edit field's caret while the list is closed.
    bool editKey = s.edit && !s.dropped && (key == VK_HOME || key == VK_END);
    if (IsListKey(key) && !editKey) {
        // The list handles the key even while hidden. A move made then comes back as
        // LBN_SELCHANGE, which OnListCommand turns into a choice.
        ToList(s, WM_KEYDOWN, key);
        return true;
    }
    return false;
}

LRESULT DialogCode(const ComboState& s, LRESULT base)
{
    // Asking for all keys while the list is open brings Enter and Escape to OnKey; otherwise a
    // dialog would take them for its default and cancel buttons. Once the list is closed the
    // dialog gets them again.
    return base | DLGC_WANTARROWS | (s.dropped ? DLGC_WANTALLKEYS : 0);
}

// The list's notifications: a change made by keys while closed is a choice at once.
void OnListCommand(ComboState& s, WORD code)
{
    // While the list is open a move is provisional: CloseList later compares it with
    // selectionAtOpen and notifies then.
    if (code == LBN_SELCHANGE && !s.dropped) {
        ShowSelection(s);
        Notify(s, CBN_SELCHANGE);
    }
}

void OnEditCommand(ComboState& s, WORD code)
{
    if (s.settingText)
        return;
    if (code == EN_CHANGE)
        Notify(s, CBN_EDITCHANGE);
    else if (code == EN_UPDATE)
        Notify(s, CBN_EDITUPDATE);
    else if (code == EN_SETFOCUS)
        FocusIn(s);
}

LRESULT EditProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComboState* state = StateOf(GetParent(hwnd));
    if (!state || !state->editProcedure)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ComboState& s = *state;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKey(s, static_cast<UINT>(wParam), message == WM_SYSKEYDOWN))
            return 0;
        break;
    case WM_CHAR:
        // Just the carriage return or escape character is dropped. Any other character clears the
        // flag, so a later Enter is not lost.
        if (s.swallowChar && (wParam == u'\r' || wParam == 0x1B)) {
            s.swallowChar = false;
            return 0;
        }
        s.swallowChar = false;
        break;
    case WM_GETDLGCODE:
        return DialogCode(s, CallWindowProc(s.editProcedure, hwnd, message, wParam, lParam));
    case WM_SETFOCUS: {
        // The field handles the focus itself first; FocusIn then selects the whole text and tells
        // the parent.
        LRESULT result = CallWindowProc(s.editProcedure, hwnd, message, wParam, lParam);
        FocusIn(s);
        return result;
    }
    case WM_KILLFOCUS: {
        LRESULT result = CallWindowProc(s.editProcedure, hwnd, message, wParam, lParam);
        FocusOut(s, reinterpret_cast<HWND>(wParam));
        return result;
    }
    default: break;
    }
    return CallWindowProc(s.editProcedure, hwnd, message, wParam, lParam);
}

// ---- Messages ----

LRESULT OnGetText(const ComboState& s, WPARAM capacity, char16_t* buffer)
{
    if (s.edit)
        return SendMessage(s.edit, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer));
    // Refusing a capacity of 0 matters for the subtraction below, which would wrap around to a
    // huge count.
    if (!buffer || capacity == 0)
        return 0;
    int selected = Selection(s);
    std::u16string text = selected >= 0 ? ItemText(s, selected) : std::u16string();
    // The capacity includes the terminator: "Green" with a capacity of 4 copies "Gre" and returns
    // 3.
    std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<LRESULT>(count);
}

LRESULT OnGetTextLength(const ComboState& s)
{
    if (s.edit)
        return SendMessage(s.edit, WM_GETTEXTLENGTH, 0, 0);
    int selected = Selection(s);
    return selected >= 0 ? static_cast<LRESULT>(ItemText(s, selected).size()) : 0;
}

LRESULT OnSetText(ComboState& s, const char16_t* text)
{
    if (s.edit)
        return SendMessage(s.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    // A drop-down list can only show one of its items.
    LRESULT found = text ? ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) : CB_ERR;
    // Text that matches no item leaves the current choice as it was.
    if (found < 0)
        return CB_ERR;
    ToList(s, LB_SETCURSEL, static_cast<WPARAM>(found));
    ShowSelection(s);
    return TRUE;
}

LRESULT OnSetCurSel(ComboState& s, WPARAM index)
{
    LRESULT result = ToList(s, LB_SETCURSEL, index);
    // Clearing the selection with -1 makes the list box return an error value although it did the
    // work, so -1 is accepted here as well. The caller still receives the list's own result.
    if (result >= 0 || static_cast<int>(index) == -1)
        ShowSelection(s);
    return result;
}

LRESULT OnSelectString(ComboState& s, WPARAM after, LPARAM text)
{
    LRESULT result = ToList(s, LB_SELECTSTRING, after, text);
    if (result >= 0)
        ShowSelection(s);
    return result;
}

LRESULT OnDeleteString(ComboState& s, WPARAM index)
{
    // Read before the deletion, which can change it. The box needs repainting just when the item
    // it shows was the one removed.
    int before = Selection(s);
    LRESULT result = ToList(s, LB_DELETESTRING, index);
    if (result >= 0 && before == static_cast<int>(index))
        InvalidateRect(s.hwnd, nullptr, FALSE);
    return result;
}

LRESULT OnResetContent(ComboState& s)
{
    // Closed while the items still exist, because closing may have to put the old selection back.
    // After the reset nothing is selected and ShowSelection blanks the text.
    CloseList(s, Close::Quiet);
    ToList(s, LB_RESETCONTENT);
    ShowSelection(s);
    return CB_OKAY;
}

LRESULT OnLimitText(const ComboState& s, WPARAM limit)
{
    if (!s.edit)
        return CB_ERR;
    SendMessage(s.edit, EM_LIMITTEXT, limit, 0);
    return TRUE;
}

LRESULT OnGetEditSel(const ComboState& s, WPARAM start, LPARAM end)
{
    if (!s.edit)
        return CB_ERR;
    return SendMessage(s.edit, EM_GETSEL, start, end);
}

LRESULT OnSetEditSel(const ComboState& s, LPARAM range)
{
    if (!s.edit)
        return CB_ERR;
    // Both ends are signed 16-bit values, and the start is widened with its sign. A range of
    // 0xFFFF0000 gives start 0 and end -1, which selects all the text.
    auto start = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(range)));
    auto end = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(range)));
    SendMessage(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(start)), end);
    return TRUE;
}

LRESULT OnSetItemHeight(ComboState& s, WPARAM which, LPARAM height)
{
    // An index of -1 means the box itself; any other sets the height of the list's rows.
    if (static_cast<int>(which) != -1)
        return ToList(s, LB_SETITEMHEIGHT, 0, height);
    int value = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(height)));
    if (value <= 0)
        return CB_ERR;
    // The value excludes the borders, as CB_GETITEMHEIGHT reports it: 20 with a border of 1 makes
    // a box of 22. It lasts until the next WM_SETFONT, when MeasureBox computes the height anew.
    s.boxHeight = value + 2 * Border();
    FitBox(s);
    return CB_OKAY;
}

LRESULT OnGetDroppedRect(const ComboState& s, RECT* rect)
{
    if (!rect)
        return CB_ERR;
    GetWindowRect(s.hwnd, rect);
    // The rectangle starts at the top of the box and uses the recorded height, not the place
    // ListPlace would choose. The larger value is taken because a combo box can be made lower than
    // its box.
    rect->bottom = rect->top + std::max(s.droppedHeight, s.boxHeight);
    return TRUE;
}

// Messages that leave the shown text alone map directly to their list box counterparts; those that
// may change it go through helpers that also refresh the box.
LRESULT ComboMessage(ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_ADDSTRING: return ToList(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return OnDeleteString(s, wParam);
    case CB_RESETCONTENT: return OnResetContent(s);
    case CB_GETCOUNT: return ToList(s, LB_GETCOUNT);
    case CB_GETCURSEL: return ToList(s, LB_GETCURSEL);
    case CB_SETCURSEL: return OnSetCurSel(s, wParam);
    case CB_GETLBTEXT: return ToList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(s, LB_GETTEXTLEN, wParam);
    case CB_FINDSTRING: return ToList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: return OnSelectString(s, wParam, lParam);
    case CB_GETITEMDATA: return ToList(s, LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA: return ToList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_LIMITTEXT: return OnLimitText(s, wParam);
    case CB_GETEDITSEL: return OnGetEditSel(s, wParam, lParam);
    case CB_SETEDITSEL: return OnSetEditSel(s, lParam);
    case CB_SHOWDROPDOWN:
        // A close asked for by the program puts the selection back and sends CBN_CLOSEUP, without
        // saying whether a choice was accepted or cancelled.
        if (wParam)
            Open(s);
        else
            CloseList(s, Close::Quiet);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: return OnGetDroppedRect(s, reinterpret_cast<RECT*>(lParam));
    case CB_SETITEMHEIGHT: return OnSetItemHeight(s, wParam, lParam);
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wParam) == -1 ? s.boxHeight - 2 * Border() : ToList(s, LB_GETITEMHEIGHT);
    default: return CB_ERR;
    }
}

void MakeParts(ComboState& s, const CREATESTRUCT& create)
{
    // Both classes have to be registered before the windows below can be created from them.
    RegisterListBoxClass();
    RegisterEditClass();
    // A scroll bar asked of the combo box is the list's; the box itself has none.
    DWORD asked = StyleOf(s.hwnd);
    if (asked & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLong(s.hwnd, GWL_STYLE, static_cast<LONG>(asked & ~(WS_VSCROLL | WS_HSCROLL)));
    // Kept before FitBox shrinks the window, since FitBox records a height just when it exceeds
    // the box.
    s.droppedHeight = create.cy;
    MeasureBox(s);
    DWORD style = StyleOf(s.hwnd);
    DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS |
                      ((style & CBS_SORT) ? LBS_SORT : 0) | ((style & CBS_DISABLENOSCROLL) ? LBS_DISABLENOSCROLL : 0);
    // Made without WS_VISIBLE and one pixel high; Open gives it its place and size each time it
    // shows. LBS_NOTIFY is what makes it send the selection changes OnListCommand waits for.
    s.list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, WC_LISTBOX, u"", listStyle, 0, 0,
                            std::max(1, create.cx), 1, s.hwnd,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(IDC_COMBOBOX_LIST)), nullptr, nullptr);
    if (s.list)
        SendMessage(s.list, LBM_ATTACHTOCOMBO, TRUE, reinterpret_cast<LPARAM>(s.hwnd));
    if (!IsDropDownList(s)) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        s.edit = CreateWindowEx(0, WC_EDIT, create.lpszName ? create.lpszName : u"", editStyle, 0, 0, 1, 1, s.hwnd,
                                reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(IDC_COMBOBOX_EDIT)), nullptr, nullptr);
        if (s.edit) {
            // The old procedure is saved before it is replaced, because EditProcedure needs it to
            // pass messages on. The field's 1 by 1 size is temporary; FitBox below places it.
            s.editProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtr(s.edit, GWLP_WNDPROC));
            SetWindowLongPtr(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProcedure));
        }
    }
    FitBox(s);
}

void OnSetFont(ComboState& s, HFONT font, bool repaint)
{
    s.font.Set(font);
    if (s.edit)
        SendMessage(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (s.list)
        SendMessage(s.list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Text height and row height follow the font, so the box is measured again after both parts
    // have it.
    MeasureBox(s);
    FitBox(s);
    if (repaint)
        InvalidateRect(s.hwnd, nullptr, FALSE);
}

void OnEnable(ComboState& s, bool enabled)
{
    // A disabled combo box cannot open its list, so one already open is cancelled here.
    if (!enabled)
        CloseList(s, Close::Cancel);
    if (s.edit)
        EnableWindow(s.edit, enabled ? TRUE : FALSE);
    InvalidateRect(s.hwnd, nullptr, FALSE);
}

void OnPaint(const ComboState& s)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(s.hwnd, &paint);
    if (dc)
        Paint(s, dc);
    EndPaint(s.hwnd, &paint);
}

void OnDestroy(ComboState& s)
{
    // The list is owned by the top-level window, which may outlive the combo box.
    if (s.list) {
        // The handle is cleared before the window is destroyed, so messages arriving during the
        // destruction no longer reach the dying list. The edit field is a child window and is
        // destroyed with the combo box.
        HWND list = s.list;
        s.dropped = false;
        s.list = nullptr;
        DestroyWindow(list);
    }
}

LRESULT OnCommand(ComboState& s, WPARAM wParam, LPARAM lParam)
{
    auto from = reinterpret_cast<HWND>(lParam);
    if (from && from == s.list)
        OnListCommand(s, HIWORD(wParam));
    else if (from && from == s.edit)
        OnEditCommand(s, HIWORD(wParam));
    return 0;
}

LRESULT ComboBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE comes before WM_CREATE, so the state exists when MakeParts runs. Anything sent
    // earlier finds no state and gets the default handling.
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(new ComboState(hwnd)));
    ComboState* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ComboState& s = *state;
    // The range covers the CB_ values from 0x0140 to 0x0158; numbers in it without a case get
    // CB_ERR. A new message outside this range would not reach ComboMessage.
    if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT) {
        LRESULT result = ComboMessage(s, message, wParam, lParam);
        // The program changed the items or the choice under an open list: what a cancel goes back
        // to is what the list shows now, not an index that may name another item.
        bool changes = message == CB_ADDSTRING || message == CB_INSERTSTRING || message == CB_DELETESTRING ||
                       message == CB_SETCURSEL || message == CB_SELECTSTRING;
        if (s.dropped && changes)
            s.selectionAtOpen = Selection(s);
        return result;
    }
    switch (message) {
    case WM_CREATE: MakeParts(s, *reinterpret_cast<const CREATESTRUCT*>(lParam)); return 0;
    case WM_DESTROY: OnDestroy(s); return 0;
    case WM_NCDESTROY:
        // The state has to last until here rather than WM_DESTROY, because the edit child is
        // destroyed in between and its procedure still uses it. The slot is cleared first so that
        // no later message finds a deleted state.
        SetWindowLongPtr(hwnd, ControlStateIndex, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: OnPaint(s); return 0;
    // Reported as erased because Paint covers the border, text area and button itself; erasing
    // first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: FitBox(s); return 0;
    case WM_SETFONT: OnSetFont(s, reinterpret_cast<HFONT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.Get());
    case WM_ENABLE: OnEnable(s, wParam != 0); return 0;
    case WM_SETTEXT: return OnSetText(s, reinterpret_cast<const char16_t*>(lParam));
    case WM_GETTEXT: return OnGetText(s, wParam, reinterpret_cast<char16_t*>(lParam));
    case WM_GETTEXTLENGTH: return OnGetTextLength(s);
    case WM_LBUTTONDOWN: OnLButtonDown(s, PointFromLParam(lParam)); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKey(s, static_cast<UINT>(wParam), message == WM_SYSKEYDOWN); return 0;
    case WM_CHAR:
        // A typed letter picks the next item starting with it.
        if (!s.edit && wParam >= u' ')
            ToList(s, WM_CHAR, wParam);
        return 0;
    case WM_SETFOCUS:
        // Handing the focus on makes the box lose it at once, but FocusOut sees the edit field as
        // the gainer and ignores that.
        if (s.edit)
            SetFocus(s.edit);
        else
            FocusIn(s);
        return 0;
    case WM_KILLFOCUS: FocusOut(s, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_GETDLGCODE: return DialogCode(s, DLGC_WANTCHARS);
    case WM_COMMAND: return OnCommand(s, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The edit field's colours are the parent's to give, as the combo box's own.
        return SendMessage(GetParent(hwnd), message, wParam, reinterpret_cast<LPARAM>(hwnd));
    // The attached list reports here how the person ended it: nonzero for a pick, zero for a
    // cancel.
    case LBM_DROPPEDRESULT: CloseList(s, wParam ? Close::Pick : Close::Cancel); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

bool RegisterComboBoxClass() { return RegisterControlClass(WC_COMBOBOX, ComboBoxProcedure); }

} // namespace win::controls
