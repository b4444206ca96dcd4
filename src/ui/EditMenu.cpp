/*
 * Runs a popup menu for edit controls and turns the chosen item into messages to the control. A
 * control gets there through the subclass procedure that AttachEditMenu installs, or through a
 * caller with its own procedure that hands the button press to ShowEditMenuOnHold. Both end in
 * ShowEditMenu, which passes the command to DoEditCommand and, for attribute codes, on to
 * InsertAttribute. The hold and the menu may process other messages, so the control is checked
 * with IsWindow after each.
 */
#include "src/ui/EditMenu.h"

#include "src/core/ControlCodes.h"
#include "src/resources/ResourceIds.h"
#include "src/ui/ColorChoosers.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/shell/Gesture.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/menu/MenuResource.h"
#include "platform/user/menu/OwnedMenu.h"

#include <map>
#include <string>

namespace quillon {

namespace {

using win::HWND;

struct Attachment {
    win::WNDPROC previous;
    bool colorsAllowed;
};

// The edit controls with the menu attached. The controls keep their own state in their user data,
// so the record lives here.
std::map<HWND, Attachment>& Attachments()
{
    static std::map<HWND, Attachment> attachments;
    return attachments;
}

struct Selection {
    win::DWORD start = 0;
    win::DWORD end = 0;
};

// The ends come back through the two pointers as full 32-bit values; the message's own result
// packs them into 16 bits each. Equal ends mean that there is only a caret.
Selection GetSelection(HWND edit)
{
    Selection selection;
    win::SendMessage(edit, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&selection.start),
                     reinterpret_cast<win::LPARAM>(&selection.end));
    return selection;
}

void SetCaret(HWND edit, win::DWORD at) { win::SendMessage(edit, win::EM_SETSEL, at, static_cast<win::LPARAM>(at)); }

// Inserts at the selection; not undoable.
void Insert(HWND edit, const std::u16string& text)
{
    win::SendMessage(edit, win::EM_REPLACESEL, win::FALSE, reinterpret_cast<win::LPARAM>(text.c_str()));
}

// Grays but never enables again, which is enough because ShowEditMenu loads a new menu each time.
void GrayWhen(win::HMENU menu, win::UINT item, win::UINT by, bool gray)
{
    if (gray)
        win::EnableMenuItem(menu, item, by | win::MF_GRAYED);
}

// Rewrites the whole text without its codes, whatever is selected. The buffer has one place more
// than the length for the terminator and is then cut to the count really copied.
void RemoveAll(HWND edit)
{
    int length = win::GetWindowTextLength(edit);
    if (length <= 0)
        return;
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    text.resize(static_cast<std::size_t>(win::GetWindowText(edit, text.data(), length + 1)));
    win::SetWindowText(edit, StripAttributes(text).c_str());
}

// An end of -1 selects up to the end of the text. The replacement passes TRUE, so unlike Insert it
// can be undone.
void ClearAll(HWND edit)
{
    win::SendMessage(edit, win::EM_SETSEL, 0, -1);
    win::SendMessage(edit, win::EM_REPLACESEL, win::TRUE, reinterpret_cast<win::LPARAM>(u""));
}

void DoEditCommand(HWND edit, win::UINT command)
{
    TRACE(u"DoEditCommand(0x%08X, %u)", edit, command);
    switch (command) {
    case ID_EDIT_CUT: win::SendMessage(edit, win::WM_CUT, 0, 0); break;
    case ID_EDIT_COPY: win::SendMessage(edit, win::WM_COPY, 0, 0); break;
    case ID_EDIT_PASTE: win::SendMessage(edit, win::WM_PASTE, 0, 0); break;
    case ID_EDIT_DELETE: win::SendMessage(edit, win::WM_CLEAR, 0, 0); break;
    case ID_EDIT_SELECTALL: win::SendMessage(edit, win::EM_SETSEL, 0, -1); break;
    case ID_EDIT_CLEAR: ClearAll(edit); break;
    case ID_EDIT_UNDO: win::SendMessage(edit, win::WM_UNDO, 0, 0); break;
    case ID_COLOR_BOLD: InsertAttribute(edit, command, CodeBold); break;
    case ID_COLOR_UNDERLINE: InsertAttribute(edit, command, CodeUnderline); break;
    case ID_COLOR_INVERSE: InsertAttribute(edit, command, CodeReverse); break;
    case ID_COLOR_NORMAL: InsertAttribute(edit, command, CodePlain); break;
    case ID_COLOR_CHOOSE: InsertAttribute(edit, command, CodeColor); break;
    case ID_COLOR_REMOVEALL: RemoveAll(edit); break;
    default: break;
    }
}

// Asks for the colour numbers that follow a colour code inserted at `codeAt`: the text colour,
// then, when one was chosen, the back colour.
void ChooseColorNumbers(HWND edit, win::DWORD codeAt)
{
    win::RECT place{};
    win::GetWindowRect(edit, &place);
    win::POINT corner{place.left, place.top};
    int color = 0;
    bool chosen = ChooseIrcColor(edit, color, corner, u"Text Color");
    // The numbers belong directly behind the code. With the code at 5 the caret goes to 6; colour
    // 4 is inserted as "4" and moves it to 7, where a back colour of 12 adds ",12".
    win::DWORD caret = codeAt + 1;
    win::SetFocus(edit);
    SetCaret(edit, caret);
    // After a cancel the colour code stays in the text, without a number.
    if (!chosen)
        return;
    std::u16string number = win::Format(u"%u", static_cast<unsigned>(color));
    Insert(edit, number);
    caret += static_cast<win::DWORD>(number.size());
    chosen = ChooseIrcColor(edit, color, corner, u"Back Color");
    win::SetFocus(edit);
    SetCaret(edit, caret);
    if (chosen)
        Insert(edit, win::Format(u",%u", static_cast<unsigned>(color)));
}

win::LRESULT AttachedEditProcedure(HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto found = Attachments().find(hwnd);
    if (found == Attachments().end())
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    // A copy: the menu's loop may see the control destroyed and its record erased.
    Attachment attachment = found->second;
    if (message == win::WM_LBUTTONDOWN) {
        if (ShowEditMenuOnHold(hwnd, lParam, attachment.colorsAllowed) || !win::IsWindow(hwnd))
            return 0;
    } else if (message == win::WM_DESTROY) {
        // The old procedure goes back before the record is erased, so later messages such as
        // WM_NCDESTROY reach it directly. WM_DESTROY itself still goes on to it below, through the
        // copy.
        win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(attachment.previous));
        Attachments().erase(hwnd);
    }
    return win::CallWindowProc(attachment.previous, hwnd, message, wParam, lParam);
}

} // namespace

void ShowEditMenu(HWND edit, win::POINT screen, bool colorsAllowed)
{
    TRACE(u"ShowEditMenu(0x%08X, %d, %d, %d)", edit, screen.x, screen.y, colorsAllowed);
    win::OwnedMenu menu(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDM_EDIT))));
    win::HMENU popup = menu ? win::GetSubMenu(menu.Get(), 0) : nullptr;
    if (!popup)
        return;
    // The "Color" sub-menu is the first item.
    GrayWhen(popup, 0, win::MF_BYPOSITION, !colorsAllowed);
    GrayWhen(popup, ID_EDIT_UNDO, win::MF_BYCOMMAND, !win::SendMessage(edit, win::EM_CANUNDO, 0, 0));
    Selection selection = GetSelection(edit);
    for (win::UINT command : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE})
        GrayWhen(popup, command, win::MF_BYCOMMAND, selection.start == selection.end);
    // With TPM_RETURNCMD the chosen id is returned instead of sent as WM_COMMAND; 0 means that
    // nothing was chosen.
    auto command = static_cast<win::UINT>(
        win::TrackPopupMenuEx(popup, win::TPM_RETURNCMD | win::TPM_BOTTOMALIGN, screen.x, screen.y, edit, nullptr));
    menu.Reset();
    if (command && win::IsWindow(edit))
        DoEditCommand(edit, command);
}

bool AttachEditMenu(HWND edit, bool colorsAllowed)
{
    TRACE(u"AttachEditMenu(0x%08X, %d)", edit, colorsAllowed);
    // A second attachment would store AttachedEditProcedure as its own predecessor, and a message
    // passed on would then call it without end.
    if (!win::IsWindow(edit) || Attachments().contains(edit))
        return false;
    auto previous = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtr(edit, win::GWLP_WNDPROC));
    // Recorded before the procedure is swapped: a message that finds no record goes to
    // DefWindowProc, not to the edit control's own code.
    Attachments()[edit] = Attachment{previous, colorsAllowed};
    win::SetWindowLongPtr(edit, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&AttachedEditProcedure));
    return true;
}

bool ShowEditMenuOnHold(HWND edit, win::LPARAM lParam, bool colorsAllowed)
{
    win::POINT point{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    win::SHRGINFO gesture{sizeof(win::SHRGINFO), edit, point, win::SHRG_RETURNCMD};
    if (win::SHRecognizeGesture(&gesture) != win::GN_CONTEXTMENU)
        return false;
    // A control that vanished during the wait counts as used up, so the caller does not pass the
    // press on to it.
    if (!win::IsWindow(edit))
        return true;
    win::ClientToScreen(edit, &point);
    ShowEditMenu(edit, point, colorsAllowed);
    return true;
}

void InsertAttribute(HWND edit, win::UINT command, char16_t code)
{
    TRACE(u"InsertAttribute(0x%08X, %u, %d)", edit, command, code);
    Selection selection = GetSelection(edit);
    const std::u16string codeText(1, code);
    // The end first, so the start stays where it was.
    if (selection.start != selection.end && command != ID_COLOR_NORMAL) {
        SetCaret(edit, selection.end);
        Insert(edit, codeText);
    }
    // With "abcdef" and 2 to 5 selected, the closing code went in after "e" and this one goes in
    // before "c". Setting the caret also drops the selection, which Insert would otherwise
    // overwrite.
    SetCaret(edit, selection.start);
    Insert(edit, codeText);
    if (command == ID_COLOR_CHOOSE)
        ChooseColorNumbers(edit, selection.start);
}

} // namespace quillon
