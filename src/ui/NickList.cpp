/*
 * Wraps a sorted list box and uses it as the only store of the entries: lookups read the texts
 * back by message, and mode symbols are stripped when a nickname is read, not when an entry is
 * added. Create puts SubclassProc in front of the control's own procedure, which is kept in the
 * window's user data, so that a held stylus can reach the parent as a context-menu notice. Since
 * the box sorts by itself, an index holds only until the next Add, Delete or Clear.
 */
#include "src/ui/NickList.h"

#include "platform/base/Utf16.h"
#include "platform/shell/Gesture.h"
#include "platform/user/controls/ListBox.h"
#include "platform/user/Messages.h"


namespace quillon {

bool NickList::Create(win::HWND parent)
{
    listBox = win::CreateWindowEx(0, win::WC_LISTBOX, u"Nickname List",
                                  win::WS_CHILD | win::WS_VISIBLE | win::WS_VSCROLL | win::LBS_SORT |
                                      win::LBS_NOINTEGRALHEIGHT,
                                  0, 0, 50, 240, parent,
                                  reinterpret_cast<win::HMENU>(static_cast<std::uintptr_t>(IDC_NICKLIST)), nullptr,
                                  nullptr);
    if (!listBox)
        return false;
    // The list box's own procedure goes into its user data and still handles every message.
    win::LONG_PTR original = win::GetWindowLongPtr(listBox, win::GWLP_WNDPROC);
    // Stored before the procedure is swapped, because SubclassProc reads it on its first message
    // and without it falls back to DefWindowProc.
    win::SetWindowLongPtr(listBox, win::GWLP_USERDATA, original);
    win::SetWindowLongPtr(listBox, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&SubclassProc));
    return true;
}

win::LRESULT NickList::SubclassProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto original = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (!original)
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    // The last message a window gets: the control's procedure is put back first and then handles
    // the message itself.
    if (message == win::WM_NCDESTROY) {
        win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(original));
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
        return win::CallWindowProc(original, hwnd, message, wParam, lParam);
    }
    win::LRESULT result = win::CallWindowProc(original, hwnd, message, wParam, lParam);
    if (message == win::WM_LBUTTONDOWN && win::IsWindow(hwnd)) {
        // The tapped entry is selected by now, so the parent's menu is for it.
        win::SHRGINFO gesture{sizeof(win::SHRGINFO), hwnd,
                              win::POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)},
                              win::SHRG_NOTIFYPARENT};
        win::SHRecognizeGesture(&gesture);
    }
    return result;
}

int NickList::GetCount() const
{
    return static_cast<int>(win::SendMessage(listBox, win::LB_GETCOUNT, 0, 0));
}

std::u16string NickList::GetEntry(int index) const
{
    win::LRESULT length = win::SendMessage(listBox, win::LB_GETTEXTLEN, static_cast<win::WPARAM>(index), 0);
    if (length < 0)
        return {};
    // LB_GETTEXT also writes a terminating null, so the buffer has one character more; the resize
    // below drops it, or empties the text on an error.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    win::LRESULT copied = win::SendMessage(listBox, win::LB_GETTEXT, static_cast<win::WPARAM>(index),
                                           reinterpret_cast<win::LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

std::u16string_view NickList::StripSymbols(std::u16string_view text) const
{
    // With the default symbols "@+alice" gives "alice", and an entry of symbols alone gives an
    // empty view. The result points into `text` and must not outlive it.
    std::size_t start = text.find_first_not_of(symbols);
    return start == std::u16string_view::npos ? std::u16string_view{} : text.substr(start);
}

std::u16string NickList::GetNickAt(int index) const { return std::u16string(StripSymbols(GetEntry(index))); }

int NickList::FindNick(std::u16string_view nick) const
{
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (win::EqualsNoCase(GetNickAt(i), nick))
            return i;
    }
    return -1;
}

int NickList::GetSelection() const
{
    win::LRESULT selected = win::SendMessage(listBox, win::LB_GETCURSEL, 0, 0);
    return selected == win::LB_ERR ? -1 : static_cast<int>(selected);
}

void NickList::Add(std::u16string_view entry)
{
    // A view need not end in a null, which LB_ADDSTRING requires, so a copy is passed.
    std::u16string text(entry);
    win::SendMessage(listBox, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
}

void NickList::Delete(int index)
{
    win::SendMessage(listBox, win::LB_DELETESTRING, static_cast<win::WPARAM>(index), 0);
}

void NickList::Clear() { win::SendMessage(listBox, win::LB_RESETCONTENT, 0, 0); }

} // namespace quillon
