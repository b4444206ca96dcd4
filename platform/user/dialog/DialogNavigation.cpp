// The dialog manager's keyboard interface: the Tab order, groups moved through with the arrows,
// Enter for the default button and Escape for Cancel.
//
// The order is the order the controls were made in, going into child windows that hold controls of
// their own (WS_EX_CONTROLPARENT, such as DS_CONTROL pages), so Tab goes through a page as if its
// controls were the dialog's.

#include "platform/user/dialog/DialogInternal.h"
#include "platform/user/dialog/MessageBox.h"

#include "platform/base/Utf16.h"

#include <vector>

namespace win {

namespace dialog {

namespace {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)); }

bool IsControlParent(HWND hwnd) { return (ExStyleOf(hwnd) & WS_EX_CONTROLPARENT) != 0; }

// Shown and enabled as far as the dialog goes: the dialog itself may still be hidden (during
// WM_INITDIALOG), its controls count as shown when they and their parents up to it are.
bool IsUsable(HWND control) { return (StyleOf(control) & WS_VISIBLE) && IsWindowEnabled(control); }

void CollectItems(HWND parent, std::vector<HWND>& items)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsControlParent(child)) {
            if (IsUsable(child))
                CollectItems(child, items);
        } else {
            items.push_back(child);
        }
    }
}

std::vector<HWND> ItemsOf(HWND dialog)
{
    std::vector<HWND> items;
    CollectItems(dialog, items);
    return items;
}

// The dialog item a window belongs to: itself, or the control it is part of (a combo box's edit).
HWND ItemOf(HWND dialog, HWND hwnd)
{
    while (hwnd && hwnd != dialog) {
        HWND parent = GetParent(hwnd);
        if (parent == dialog || (parent && IsControlParent(parent) && IsChild(dialog, parent)))
            return hwnd;
        hwnd = parent;
    }
    return nullptr;
}

int IndexOf(const std::vector<HWND>& items, HWND item)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == item)
            return static_cast<int>(i);
    }
    return -1;
}

// Only one dialog message is being handled by the dialog manager per nesting level: the one it
// dispatches itself must not come back to it through the dispatch filter.
thread_local const MSG* dispatching = nullptr;
thread_local std::vector<HWND> modalDialogs;

bool IsShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

void MoveFocus(HWND root, HWND target)
{
    if (!target)
        return;
    if (IsDialogWindow(root))
        SendMessage(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    else
        SetDialogFocus(root, target);
}

void MoveInGroup(HWND root, HWND from, bool previous)
{
    HWND next = GetNextDlgGroupItem(root, from, previous ? TRUE : FALSE);
    if (!next || next == ItemOf(root, from))
        return;
    // An automatic radio button moved onto clicks itself as it gets the focus.
    MoveFocus(root, next);
}

void SendCommand(HWND root, int id, HWND control)
{
    HWND target = control ? GetParent(control) : root;
    SendMessage(target ? target : root, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0),
                reinterpret_cast<LPARAM>(control));
}

void PressDefault(HWND root, HWND focus, LRESULT code)
{
    if (focus != root && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
        SendCommand(root, GetDlgCtrlID(focus), focus);
        return;
    }
    LRESULT answer = SendMessage(root, DM_GETDEFID, 0, 0);
    int id = HIWORD(static_cast<std::uintptr_t>(answer)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(answer))
                                                                       : IDOK;
    HWND button = GetDlgItem(root, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendCommand(root, id, button);
}

bool HandleKeyDown(HWND root, const MSG& msg)
{
    if (msg.message == WM_SYSKEYDOWN && msg.hwnd != root)
        return false;
    LRESULT code = msg.hwnd == root ? 0 : DialogCodeOf(msg.hwnd, &msg);
    if (code & DLGC_WANTMESSAGE)
        return false;
    switch (msg.wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB)
            return false;
        HWND from = ItemOf(root, msg.hwnd);
        MoveFocus(root, GetNextDlgTabItem(root, from, IsShiftDown() ? TRUE : FALSE));
        return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (code & DLGC_WANTARROWS)
            return false;
        if (msg.hwnd != root)
            MoveInGroup(root, msg.hwnd, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
        return true;
    case VK_RETURN:
        PressDefault(root, msg.hwnd, code);
        return true;
    case VK_ESCAPE:
        SendCommand(root, IDCANCEL, GetDlgItem(root, IDCANCEL));
        return true;
    default:
        return false;
    }
}

// Whether the text marks `letter` as its mnemonic ("&Yes" for Y), in any case.
bool HasMnemonic(HWND control, char16_t letter)
{
    char16_t text[128] = {};
    int length = GetWindowText(control, text, 128);
    for (int i = 0; i + 1 < length; ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return FoldCase(text[i + 1]) == FoldCase(letter);
    }
    return false;
}

// A letter typed where no control takes characters chooses the control it is the mnemonic of: a
// button is clicked, a label gives the focus to the control after it.
bool HandleMnemonic(HWND root, char16_t letter)
{
    for (HWND item : ItemsOf(root)) {
        if (!IsUsable(item) || !HasMnemonic(item, letter))
            continue;
        LRESULT code = DialogCodeOf(item);
        if (code & DLGC_STATIC) {
            MoveFocus(root, GetNextDlgTabItem(root, item, FALSE));
        } else if (code & DLGC_BUTTON) {
            if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
                MoveFocus(root, item);
            SendMessage(item, BM_CLICK, 0, 0);
        } else {
            MoveFocus(root, item);
        }
        return true;
    }
    return false;
}

// The characters of the navigation keys are the dialog manager's too, unless the control takes the
// key itself; so are mnemonics where the control takes no characters.
bool HandleChar(HWND root, const MSG& msg)
{
    LRESULT code = msg.hwnd == root ? 0 : DialogCodeOf(msg.hwnd, &msg);
    if (code & DLGC_WANTMESSAGE)
        return false;
    if (msg.wParam == VK_TAB)
        return !(code & DLGC_WANTTAB);
    if (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)
        return true;
    if (code & DLGC_WANTCHARS || msg.wParam < u' ')
        return false;
    return HandleMnemonic(root, static_cast<char16_t>(msg.wParam));
}

bool HandleKey(HWND root, const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return HandleKeyDown(root, msg);
    case WM_CHAR:
        return HandleChar(root, msg);
    default:
        return false;
    }
}

bool BelongsTo(HWND root, HWND hwnd) { return hwnd && (hwnd == root || IsChild(root, hwnd)); }

BOOL ModalKeyFilter(const MSG* msg)
{
    if (msg == dispatching || modalDialogs.empty())
        return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR)
        return FALSE;
    HWND dialog = modalDialogs.back();
    if (!IsWindow(dialog) || !BelongsTo(dialog, msg->hwnd))
        return FALSE;
    return HandleKey(NavigationRoot(dialog), *msg) ? TRUE : FALSE;
}

} // namespace

HWND NavigationRoot(HWND dialog)
{
    while ((StyleOf(dialog) & WS_CHILD) && IsControlParent(dialog)) {
        HWND parent = GetParent(dialog);
        if (!parent || !(IsDialogWindow(parent) || IsControlParent(parent)))
            break;
        dialog = parent;
    }
    return dialog;
}

void PushModal(HWND dialog)
{
    modalDialogs.push_back(dialog);
    SetDispatchFilter(ModalKeyFilter);
}

void PopModal(HWND dialog)
{
    std::erase(modalDialogs, dialog);
    if (modalDialogs.empty())
        SetDispatchFilter(nullptr);
}

} // namespace dialog

using namespace dialog;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog))
        return nullptr;
    std::vector<HWND> items = ItemsOf(dialog);
    auto count = static_cast<int>(items.size());
    if (count == 0)
        return nullptr;
    int start = control ? IndexOf(items, ItemOf(dialog, control)) : -1;
    int step = previous ? -1 : 1;
    if (start < 0)
        start = previous ? 0 : count - 1;
    for (int i = 1; i <= count; ++i) {
        HWND candidate = items[static_cast<std::size_t>((start + step * i + count * 2) % count)];
        if ((StyleOf(candidate) & WS_TABSTOP) && IsUsable(candidate))
            return candidate;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog))
        return nullptr;
    std::vector<HWND> items = ItemsOf(dialog);
    int at = control ? IndexOf(items, ItemOf(dialog, control)) : -1;
    if (at < 0)
        return GetNextDlgTabItem(dialog, nullptr, previous);
    int first = at;
    while (first > 0 && !(StyleOf(items[static_cast<std::size_t>(first)]) & WS_GROUP))
        --first;
    int last = at + 1;
    while (last < static_cast<int>(items.size()) && !(StyleOf(items[static_cast<std::size_t>(last)]) & WS_GROUP))
        ++last;
    int size = last - first;
    int step = previous ? -1 : 1;
    for (int i = 1; i < size; ++i) {
        int index = first + ((at - first) + step * i + size * 2) % size;
        HWND candidate = items[static_cast<std::size_t>(index)];
        if (IsUsable(candidate))
            return candidate;
    }
    return items[static_cast<std::size_t>(at)];
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog))
        return FALSE;
    HWND root = NavigationRoot(dialog);
    if (!BelongsTo(root, msg->hwnd))
        return FALSE;
    if (HandleKey(root, *msg))
        return TRUE;
    const MSG* outer = std::exchange(dispatching, msg);
    TranslateMessage(msg);
    DispatchMessage(msg);
    dispatching = outer;
    return TRUE;
}

} // namespace win
