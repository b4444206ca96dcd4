// Editing a label in place: an "Edit" child over the label, watched through a subclass for Enter,
// Escape and the loss of the focus.

#include "platform/user/controls/Edit.h"
#include "platform/user/controls/ListViewWindow.h"

#include <algorithm>

namespace win::controls::listview {

namespace {

// Longest label an edit takes, as for a label typed anywhere else.
constexpr int MaxLabelLength = 260;

// The buffer has room for the terminator that GetWindowText writes, and the resize then cuts the
// string to the count really copied. A failed or empty read gives an empty string, since both
// counts are held at zero or more.
std::u16string TextOf(HWND hwnd)
{
    std::u16string text(static_cast<std::size_t>(std::max(0, GetWindowTextLength(hwnd))) + 1, u'\0');
    int length = GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(0, length)));
    return text;
}

LRESULT EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND list = GetParent(edit);
    // The state hangs on the parent list, not on the edit, so a list without state or without a
    // kept procedure falls back to DefWindowProc.
    State* s = list ? StateOf(list) : nullptr;
    WNDPROC original = s ? s->editProc : nullptr;
    if (!original)
        return DefWindowProc(edit, message, wParam, lParam);
    bool ours = s->edit == edit;
    switch (message) {
    case WM_GETDLGCODE:
        // Enter and Escape end the edit rather than the dialog.
        return CallWindowProc(original, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (ours && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            // Ending the edit destroys this window and may take the list's state with it, so the
            // handler returns at once and touches neither again.
            EndLabelEdit(*s, wParam == VK_RETURN ? EndEdit::Accept : EndEdit::Cancel);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that follow Enter and Escape are swallowed even when this edit is not the
        // current one, so the edit's own procedure does not get them.
        if (wParam == u'\r' || wParam == u'\n' || wParam == 0x1B) {
            if (ours)
                EndLabelEdit(*s, wParam == 0x1B ? EndEdit::Cancel : EndEdit::Accept);
            return 0;
        }
        break;
    case WM_KILLFOCUS: {
        // The edit handles the loss itself first, because EndLabelEdit destroys it; the result is
        // kept for the return.
        LRESULT result = CallWindowProc(original, edit, message, wParam, lParam);
        if (ours && reinterpret_cast<HWND>(wParam) != edit)
            EndLabelEdit(*s, EndEdit::AcceptIfChanged);
        return result;
    }
    default: break;
    }
    return CallWindowProc(original, edit, message, wParam, lParam);
}

} // namespace

HWND BeginLabelEdit(State& s, int index)
{
    // Kept apart from the state: ending an earlier edit notifies the parent, which may destroy the
    // list, and the checks below need the handle even then.
    HWND hwnd = s.hwnd;
    EndLabelEdit(s, EndEdit::AcceptIfChanged);
    if (!IsWindow(hwnd) || StateOf(hwnd) != &s || !s.model.Valid(index) || LabelColumn(s) < 0)
        return nullptr;
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    EnsureVisible(s, index);

    // A copy, because the notice needs a writable buffer and the parent may change the item while
    // it handles the notice.
    std::u16string label(s.model.Text(index, 0));
    NMLVDISPINFO notice{};
    notice.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    notice.item.iItem = index;
    notice.item.pszText = label.data();
    // Counts the terminator: a label of three characters gives 4.
    notice.item.cchTextMax = static_cast<int>(label.size()) + 1;
    notice.item.lParam = s.model.At(index).param;
    notice.item.state = s.model.State(index);
    notice.item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // A nonzero answer from the parent refuses the edit.
    if (NotifyParent(hwnd, notice.hdr, LVN_BEGINLABELEDIT))
        return nullptr;
    // The parent ran code of its own during the notice, so the window, its state and the index are
    // checked again.
    if (!IsWindow(hwnd) || StateOf(hwnd) != &s || !s.model.Valid(index))
        return nullptr;

    RECT cell = CellRect(s, index, LabelColumn(s));
    RECT rows = RowsRect(s);
    // The cell is cut to the visible rows. With rows from 0 to 240, a cell from 300 to 400 ends up
    // 240 - 300 = -60 wide, which the creation call below raises to 1.
    cell.left = std::max(cell.left, rows.left);
    cell.right = std::min(cell.right, rows.right);
    HWND edit = CreateWindowEx(0, WC_EDIT, label.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                               cell.left, cell.top, std::max<int>(1, cell.right - cell.left), cell.bottom - cell.top, hwnd,
                               nullptr, nullptr, nullptr);
    if (!edit)
        return nullptr;
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(s.font.Usable()), FALSE);
    SendMessage(edit, EM_LIMITTEXT, MaxLabelLength, 0);
    // The subclass goes on after the setup messages, and editProc and edit are both stored before
    // SetFocus, so EditProcedure knows the edit when the focus messages arrive.
    s.editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProcedure)));
    s.edit = edit;
    s.editItem = index;
    s.editOriginal = std::move(label);
    SendMessage(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    // Repaints the row now that editItem is set, as PaintRow leaves the focus rectangle off the
    // item being edited.
    InvalidateItem(s, index);
    return edit;
}

void EndLabelEdit(State& s, EndEdit how)
{
    // Destroying the edit and moving the focus can lead back here through WM_KILLFOCUS; endingEdit
    // makes such a nested call return without a second notice.
    if (!s.edit || s.endingEdit)
        return;
    s.endingEdit = true;
    HWND hwnd = s.hwnd;
    HWND edit = s.edit;
    int index = s.editItem;
    // Read while the edit still exists; the text is needed for the comparison and the notice after
    // the window is gone.
    std::u16string text = TextOf(edit);
    // Leaving the edit with its text untouched counts as a cancel, whereas Enter accepts even an
    // unchanged label.
    bool cancel = how == EndEdit::Cancel || how == EndEdit::Quietly ||
                  (how == EndEdit::AcceptIfChanged && text == s.editOriginal);
    // Asked before the edit is destroyed, so that focus which has already gone elsewhere is not
    // pulled back to the list.
    bool hadFocus = GetFocus() == edit;

    // The edit goes first, with its own procedure back, so nothing reaches it half torn down.
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.editProc));
    s.edit = nullptr;
    s.editItem = -1;
    s.editOriginal.clear();
    DestroyWindow(edit);
    s.editProc = nullptr;
    if (hadFocus && how != EndEdit::Quietly)
        SetFocus(hwnd);
    // Our state is gone with the window if a procedure on the way destroyed it.
    if (!IsWindow(hwnd) || StateOf(hwnd) != &s)
        return;
    // A quiet end stops here: no repaint, no LVN_ENDLABELEDIT and no change to the label.
    if (how == EndEdit::Quietly) {
        s.endingEdit = false;
        return;
    }
    InvalidateItem(s, index);

    NMLVDISPINFO notice{};
    notice.item.mask = LVIF_TEXT;
    notice.item.iItem = index;
    // A null text tells the parent that the edit was cancelled.
    notice.item.pszText = cancel ? nullptr : text.data();
    notice.item.cchTextMax = static_cast<int>(text.size()) + 1;
    // The item may have been deleted while it was edited; the notice then goes out with a zero
    // lParam.
    if (s.model.Valid(index))
        notice.item.lParam = s.model.At(index).param;
    LRESULT accepted = NotifyParent(hwnd, notice.hdr, LVN_ENDLABELEDIT);
    if (!IsWindow(hwnd) || StateOf(hwnd) != &s)
        return;
    s.endingEdit = false;
    // The label changes only if the parent answered nonzero, and the index is checked again
    // because the parent may have deleted items meanwhile.
    if (accepted && !cancel && s.model.Valid(index)) {
        // The parent may have changed the text it was shown.
        SetLabel(s, index, std::u16string(notice.item.pszText ? notice.item.pszText : u""));
    }
}

} // namespace win::controls::listview
