/*
 * Builds a combo box into the shell's menu bar and steers the bar and the box's edit field through
 * subclass procedures. Create stores the main window and its command first, then makes the box and
 * hooks the two windows. The static stubs find the object through the window's user data and call
 * EditProc or MenuBarProc, which handle some messages and leave the others to the saved
 * procedures. The main window learns of Enter, tab keys, close and help by message. The input
 * panel's last reported state is kept in sipOn and applied again when the bar is activated.
 */
#include "src/ui/InputBar.h"

#include "src/ui/EditMenu.h"
#include "src/ui/TabStrip.h"

#include "platform/base/LastError.h"
#include "platform/base/Trace.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Sip.h"
#include "platform/user/Input.h"
#include "platform/user/controls/ComboBox.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/dialog/Dialog.h"


namespace quillon {

namespace {

using win::HWND;
using win::LRESULT;

// The combo box's list drops this many rows.
constexpr int DroppedRows = 6;

// The input bar that subclassed a window is kept in the window's user data (the edit control and
// the menu bar leave it to the program); it is cleared when the input bar lets the window go, which
// is what keeps a message from reaching a deleted input bar.
InputBar* OwnerOf(HWND hwnd) { return reinterpret_cast<InputBar*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA)); }

void SetOwner(HWND hwnd, InputBar* owner)
{
    win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(owner));
}

// Clears the slot only while it still names this input bar, so another owner's entry is left
// alone.
void ForgetOwner(HWND hwnd, const InputBar* owner)
{
    if (hwnd && win::IsWindow(hwnd) && OwnerOf(hwnd) == owner)
        SetOwner(hwnd, nullptr);
}

win::WNDPROC Subclass(HWND hwnd, win::WNDPROC procedure)
{
    return reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(procedure)));
}

} // namespace

InputBar::InputBar() { TRACE(u"InputBar(0x%08X)::InputBar()", this); }

InputBar::~InputBar()
{
    TRACE(u"InputBar(0x%08X)::~InputBar()", this);
    Unsubclass();
}

// The procedures go back before the owners are cleared: a stub that finds no owner passes messages
// to DefWindowProc, past the control's own code. The handles are nulled last, so a second call
// does nothing.
void InputBar::Unsubclass()
{
    if (edit && editProc && win::IsWindow(edit))
        Subclass(edit, editProc);
    if (menuBar && menuBarProc && win::IsWindow(menuBar))
        Subclass(menuBar, menuBarProc);
    ForgetOwner(edit, this);
    ForgetOwner(menuBar, this);
    edit = nullptr;
    menuBar = nullptr;
    editProc = nullptr;
    menuBarProc = nullptr;
}

win::HRESULT InputBar::Create(HWND bar, HWND mainWindow, win::UINT command)
{
    TRACE(u"InputBar(0x%08X)::Create(0x%08X, 0x%08X, %u)", this, bar, mainWindow, command);
    mainWnd = mainWindow;
    sendCommand = command;
    menuBar = bar;
    // The bar takes the keyboard focus for its input line.
    auto exStyle = static_cast<win::DWORD>(win::GetWindowLong(menuBar, win::GWL_EXSTYLE));
    win::SetWindowLong(menuBar, win::GWL_EXSTYLE,
                       static_cast<win::LONG>(exStyle & ~(win::WS_EX_NOACTIVATE | win::WS_EX_TOOLWINDOW)));
    win::HRESULT result = CreateComboBox();
    // The owner is set before the stub is installed, so the first message through it already finds
    // the object.
    SetOwner(menuBar, this);
    menuBarProc = Subclass(menuBar, &MenuBarProcStub);
    return result;
}

win::HRESULT InputBar::CreateComboBox()
{
    int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
    // About two thirds of the screen: 240 pixels give 160, and 320 give 214 because 320 / 3 is cut
    // to 106.
    int width = screenWidth - screenWidth / 3;
    // For a separator the toolbar takes iBitmap as the width, so this reserves a gap for the box;
    // the gap's rectangle then tells where the box goes.
    win::TBBUTTON gap{};
    gap.iBitmap = width;
    gap.idCommand = IDC_INPUT;
    gap.fsStyle = win::TBSTYLE_SEP;
    win::SendMessage(menuBar, win::TB_INSERTBUTTON, 1, reinterpret_cast<win::LPARAM>(&gap));
    win::RECT room{};
    win::SendMessage(menuBar, win::TB_GETITEMRECT, 1, reinterpret_cast<win::LPARAM>(&room));
    int rowHeight = room.bottom - room.top;
    // The height given to a drop-down combo box includes its list, so a row of 26 pixels asks for
    // 156.
    comboBox = win::CreateWindowEx(0, win::WC_COMBOBOX, u"",
                                   win::WS_CHILD | win::WS_VISIBLE | win::CBS_DROPDOWN | win::CBS_AUTOHSCROLL | win::WS_VSCROLL,
                                   room.left, room.top, width, rowHeight * DroppedRows, menuBar,
                                   reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(IDC_INPUT)), nullptr, nullptr);
    if (!comboBox) {
        // Read before the delete message, which could overwrite the last error.
        win::HRESULT failure = win::HRESULT_FROM_WIN32(win::GetLastError());
        // No empty hole where the line would have been.
        win::SendMessage(menuBar, win::TB_DELETEBUTTON, 1, 0);
        return failure;
    }
    win::RECT box{};
    win::GetWindowRect(comboBox, &box);
    int boxHeight = box.bottom - box.top;
    // Centres the closed box in the row: with a row of 26 and a box of 22 it moves down by 2.
    win::MoveWindow(comboBox, room.left, room.top + (rowHeight - boxHeight) / 2, box.right - box.left, boxHeight, win::TRUE);
    edit = win::GetDlgItem(comboBox, win::IDC_COMBOBOX_EDIT);
    if (!edit)
        edit = win::GetWindow(comboBox, win::GW_CHILD);
    // The box exists, so this is no failure, but without an edit field EditProc never runs.
    if (!edit)
        return 0;
    win::SendMessage(edit, win::EM_LIMITTEXT, MaxInputLength, 0);
    SetOwner(edit, this);
    editProc = Subclass(edit, &EditProcStub);
    return 0;
}

void InputBar::RestoreSip()
{
    TRACE(u"InputBar(0x%08X)::RestoreSip()", this);
    // Until OnSipChange has had a report, sipOn is false and the panel is hidden.
    win::SipShowIM(sipOn ? win::SIPF_ON : win::SIPF_OFF);
}

std::u16string InputBar::GetInput()
{
    TRACE(u"InputBar(0x%08X)::GetInput()", this);
    if (!comboBox)
        return {};
    char16_t buffer[MaxInputRead + 1] = {};
    int length = win::GetWindowText(comboBox, buffer, MaxInputRead + 1);
    std::u16string text(buffer, static_cast<std::size_t>(std::max(length, 0)));
    if (text.empty())
        return text;
    // Each distinct line once, the newest last.
    LRESULT found = win::SendMessage(comboBox, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                     reinterpret_cast<win::LPARAM>(text.c_str()));
    // The search ignores case, so entering "Hi" drops an earlier "hi". The box is not sorted, so
    // the string added next lands at the end, where Up looks for it.
    if (found != win::CB_ERR)
        win::SendMessage(comboBox, win::CB_DELETESTRING, static_cast<win::WPARAM>(found), 0);
    win::SendMessage(comboBox, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
    return text;
}

void InputBar::ClearInput()
{
    TRACE(u"InputBar(0x%08X)::ClearInput()", this);
    if (!comboBox)
        return;
    // Without a current entry, Up recalls the newest line again.
    win::SendMessage(comboBox, win::CB_SETCURSEL, static_cast<win::WPARAM>(-1), 0);
    win::SetWindowText(comboBox, u"");
}

void InputBar::InsertInput(std::u16string_view text)
{
    TRACE(u"InputBar(0x%08X)::InsertInput(\"%s\")", this, text);
    if (!edit)
        return;
    // EM_REPLACESEL needs a terminated string, which a view does not promise.
    std::u16string copy(text);
    win::SendMessage(edit, win::EM_REPLACESEL, win::FALSE, reinterpret_cast<win::LPARAM>(copy.c_str()));
}

// A window procedure has to be a plain function, so the object comes from the user data. The
// comparison with edit turns away a handle that the object no longer holds.
LRESULT InputBar::EditProcStub(HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    InputBar* bar = OwnerOf(hwnd);
    if (!bar || bar->edit != hwnd)
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    return bar->EditProc(message, wParam, lParam);
}

LRESULT InputBar::MenuBarProcStub(HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    InputBar* bar = OwnerOf(hwnd);
    if (!bar || bar->menuBar != hwnd)
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    return bar->MenuBarProc(message, wParam, lParam);
}

LRESULT InputBar::EditProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // Kept: the window may be let go of while a message is handled.
    HWND hwnd = edit;
    win::WNDPROC previous = editProc;
    switch (message) {
    case win::WM_CHAR:
        if (wParam == u'\r') {
            // The main window reads and sends the line; the key itself never reaches the field.
            win::SendMessage(mainWnd, win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(sendCommand), 0), 0);
            return 0;
        }
        break;
    case win::WM_KEYDOWN:
        if (OnEditKeyDown(static_cast<win::UINT>(wParam)))
            return 0;
        break;
    case win::WM_LBUTTONDOWN:
        // The field can be destroyed while the menu is open, and then the press must not be passed
        // on.
        if (ShowEditMenuOnHold(hwnd, lParam, true) || !win::IsWindow(hwnd))
            return 0;
        break;
    // The saved procedure was copied above, so it still gets this message after the members are
    // cleared.
    case win::WM_NCDESTROY:
        // The field goes before the input bar does: nothing of it is left to restore.
        SetOwner(hwnd, nullptr);
        edit = nullptr;
        editProc = nullptr;
        comboBox = nullptr;
        break;
    default:
        break;
    }
    return win::CallWindowProc(previous, hwnd, message, wParam, lParam);
}

bool InputBar::OnEditKeyDown(win::UINT key)
{
    if ((key == win::VK_LEFT || key == win::VK_RIGHT) && win::GetWindowTextLength(edit) == 0) {
        // Left sends 0 and Right 1. The key still goes on to the field, where an empty line leaves
        // the caret nowhere to move.
        win::SendMessage(mainWnd, WM_SWITCH_TAB, key == win::VK_LEFT ? 0 : 1, 0);
        return false;
    }
    // Only without a current entry: with three lines in the history, Up selects index 2 and is
    // used up, or the box would act on it too and move on to index 1. With a current entry, or an
    // empty history, the box handles the key itself.
    if (key == win::VK_UP && win::SendMessage(comboBox, win::CB_GETCURSEL, 0, 0) == win::CB_ERR) {
        LRESULT count = win::SendMessage(comboBox, win::CB_GETCOUNT, 0, 0);
        if (count >= 1) {
            win::SendMessage(comboBox, win::CB_SETCURSEL, static_cast<win::WPARAM>(count - 1), 0);
            return true;
        }
    }
    return false;
}

LRESULT InputBar::MenuBarProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    HWND hwnd = menuBar;
    win::WNDPROC previous = menuBarProc;
    switch (message) {
    case win::WM_SETTINGCHANGE:
        if (wParam == win::SPI_SETSIPINFO)
            OnSipChange();
        break;
    case win::WM_ACTIVATE: {
        // The bar's own handling first: it would otherwise take the focus from the line.
        LRESULT result = win::CallWindowProc(previous, hwnd, message, wParam, lParam);
        // The owner is checked again because the bar may have been let go during the call. A
        // deactivation leaves the focus and the panel alone.
        if (win::LOWORD(static_cast<win::DWORD>(wParam)) != win::WA_INACTIVE && OwnerOf(hwnd) == this)
            OnMenuBarActivate();
        return result;
    }
    // Posted, not sent, so the main window acts on it later from its message queue. Returning 0
    // keeps the bar from closing itself on WM_CLOSE.
    case win::WM_CLOSE:
    case win::WM_HELP:
        win::PostMessage(mainWnd, message, wParam, lParam);
        return 0;
    case win::WM_NCDESTROY:
        SetOwner(hwnd, nullptr);
        menuBar = nullptr;
        menuBarProc = nullptr;
        break;
    default:
        break;
    }
    return win::CallWindowProc(previous, hwnd, message, wParam, lParam);
}

void InputBar::OnSipChange()
{
    win::SIPINFO info{};
    info.cbSize = sizeof info;
    // When the query fails, sipOn keeps the last known state.
    if (win::SipGetInfo(&info))
        sipOn = (info.fdwFlags & win::SIPF_ON) != 0;
}

void InputBar::OnMenuBarActivate()
{
    RestoreSip();
    // The edit field is missing when the box could not be made or the field was destroyed; then
    // only the panel is restored.
    if (edit)
        win::SetFocus(edit);
}

} // namespace quillon
