/*
 * Builds a dialog template in memory and supplies the dialog procedure that goes with it. A caller
 * creates the dialog from Template and Proc; WM_INITDIALOG then has FillLists load the controls,
 * and later WM_COMMAND messages either open a message box through ShowBox or end the dialog with
 * the id of the button. The control ids tie these parts together, since the template assigns them
 * and the other functions find controls by them. No state is kept outside the controls, and
 * nothing the user enters is read back.
 */
#pragma once
// A sample dialog with about thirty controls of every kind, used by the dialog demo, by the
// screenshot test and by the benchmark: edits (plain, password, number with an up-down), check
// boxes, radio buttons, combo boxes, a list box, a list view, a tab control, and buttons that open
// each kind of message box.

#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"

namespace sample_dialog {

using namespace win;

// Counting from 101 keeps these ids clear of IDOK and IDCANCEL, which are 1 and 2 and belong to
// the same dialog.
enum : int {
    Nick = 101,
    Password,
    Port,
    PortUpDown,
    Secure,
    Server,
    Charset,
    // The three alignment ids must stay consecutive and in this order, because CheckRadioButton in
    // FillLists treats them as a range.
    AlignLeft,
    AlignCentre,
    AlignRight,
    Logging,
    Beep,
    Away,
    Channels,
    Users,
    Pages,
    ShowInformation,
    ShowWarning,
    ShowQuestion,
    ShowError,
};

// Adds WS_VISIBLE for every control, so callers pass only the styles that differ. The template's
// fields come in another order than these parameters: the styles stand before the position.
inline DialogItemTemplate Control(const char16_t* className, int id, const char16_t* text, short x, short y, short cx,
                                  short cy, DWORD style, DWORD exStyle = 0)
{
    return DialogItemTemplate{className, text, id, WS_VISIBLE | style, exStyle, x, y, cx, cy};
}

// Labels share the id -1 because no code looks them up, and they are one text line (8 units) high.
inline DialogItemTemplate Label(const char16_t* text, short x, short y, short cx, DWORD align = SS_LEFT)
{
    return Control(WC_STATIC, -1, text, x, y, cx, 8, align);
}

// 136 x 196 dialog units: it fits the handheld's screen with the fonts of this machine.
inline DialogTemplate Template()
{
    const DWORD tab = WS_TABSTOP;
    DialogTemplate sample;
    // DS_SETFONT makes the font name and size below count, and dialog units are derived from that
    // font. DS_CENTER places the window, so no position is set.
    sample.style = WS_POPUP | DS_SETFONT | DS_CENTER;
    // The controls reach 106 + 28 = 134 across and 181 + 13 = 194 down, so another row needs a
    // larger cy.
    sample.cx = 136;
    sample.cy = 196;
    sample.caption = u"Sample dialog";
    sample.fontName = u"Tahoma";
    sample.pointSize = 8;
    // The order of the items is the tab order. The up-down must directly follow the Port edit,
    // because UDS_AUTOBUDDY pairs it with the control before it. WS_GROUP on AlignLeft opens the
    // radio group and WS_GROUP on Logging closes it; without the second, the group would run on
    // into the check boxes. A combo box's height of 60 includes its dropped list.
    sample.items = {
        Label(u"Connection settings", 4, 2, 128, SS_CENTER),
        Label(u"Nick:", 4, 14, 34),
        Control(WC_EDIT, Nick, u"quillon", 40, 12, 92, 12, tab | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL),
        Label(u"Password:", 4, 28, 34),
        Control(WC_EDIT, Password, u"secret", 40, 26, 92, 12, tab | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL),
        Label(u"Port:", 4, 42, 34),
        Control(WC_EDIT, Port, u"6667", 40, 40, 32, 12, tab | WS_BORDER | ES_NUMBER),
        Control(UPDOWN_CLASS, PortUpDown, u"", 72, 40, 10, 12,
                UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS),
        Control(WC_BUTTON, Secure, u"Use SSL", 86, 41, 46, 10, tab | BS_AUTOCHECKBOX),
        Label(u"Server:", 4, 56, 34),
        Control(WC_COMBOBOX, Server, u"", 40, 54, 92, 60, tab | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT | WS_VSCROLL),
        Label(u"Charset:", 4, 70, 34),
        Control(WC_COMBOBOX, Charset, u"", 40, 68, 92, 60, tab | CBS_DROPDOWNLIST | WS_VSCROLL),
        Label(u"Align:", 4, 84, 34),
        Control(WC_BUTTON, AlignLeft, u"Left", 40, 83, 28, 10, tab | WS_GROUP | BS_AUTORADIOBUTTON),
        Control(WC_BUTTON, AlignCentre, u"Centre", 70, 83, 34, 10, BS_AUTORADIOBUTTON),
        Control(WC_BUTTON, AlignRight, u"Right", 106, 83, 28, 10, BS_AUTORADIOBUTTON),
        Control(WC_BUTTON, Logging, u"Log", 4, 96, 40, 10, tab | WS_GROUP | BS_AUTOCHECKBOX),
        Control(WC_BUTTON, Beep, u"Beep", 46, 96, 40, 10, tab | BS_AUTOCHECKBOX),
        Control(WC_BUTTON, Away, u"Away", 88, 96, 44, 10, tab | BS_AUTOCHECKBOX | WS_DISABLED),
        Control(WC_LISTBOX, Channels, u"", 4, 108, 52, 40,
                tab | WS_GROUP | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER),
        Control(WC_LISTVIEW, Users, u"", 60, 108, 72, 40,
                tab | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER),
        Control(WC_TABCONTROL, Pages, u"", 4, 150, 128, 13, tab | TCS_BOTTOM),
        Control(WC_BUTTON, ShowInformation, u"Info", 4, 165, 30, 13, tab | WS_GROUP | BS_PUSHBUTTON),
        Control(WC_BUTTON, ShowWarning, u"Warn", 36, 165, 31, 13, tab | BS_PUSHBUTTON),
        Control(WC_BUTTON, ShowQuestion, u"Ask", 69, 165, 30, 13, tab | BS_PUSHBUTTON),
        Control(WC_BUTTON, ShowError, u"Error", 101, 165, 31, 13, tab | BS_PUSHBUTTON),
        Control(WC_BUTTON, IDOK, u"OK", 30, 181, 48, 13, tab | WS_GROUP | BS_DEFPUSHBUTTON),
        Control(WC_BUTTON, IDCANCEL, u"Cancel", 82, 181, 50, 13, tab | BS_PUSHBUTTON),
    };
    return sample;
}

// Dialog units across, in pixels.
inline int ScaleToColumns(HWND dialog, int units)
{
    // MapDialogRect scales horizontal values by a quarter of the font's base width. With a base
    // width of 6, 36 units become 54 pixels.
    RECT rect{0, 0, units, 0};
    MapDialogRect(dialog, &rect);
    return rect.right;
}

// Needs the controls to exist already, which is why Proc calls it on WM_INITDIALOG.
inline void FillLists(HWND dialog)
{
    for (const char16_t* server : {u"irc.libera.chat", u"irc.oftc.net", u"irc.example.net"})
        SendDlgItemMessage(dialog, Server, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server));
    // The server is set by its text because CBS_SORT decides the order in the list, so an index
    // would depend on the other entries.
    SetDlgItemText(dialog, Server, u"irc.example.net");
    for (const char16_t* charset : {u"UTF-8", u"Windows-1252", u"ISO-8859-15"})
        SendDlgItemMessage(dialog, Charset, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(charset));
    // This combo box is not sorted, so index 0 is the first string added, UTF-8.
    SendDlgItemMessage(dialog, Charset, CB_SETCURSEL, 0, 0);
    for (const char16_t* channel : {u"#quillon", u"#help", u"#debian", u"#c++", u"#linux", u"#games", u"#music"})
        SendDlgItemMessage(dialog, Channels, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(channel));
    // LBS_SORT puts #c++ first and #debian second, so index 1 selects #debian whatever the order
    // above. A new channel that sorts earlier would move the selection to another name.
    SendDlgItemMessage(dialog, Channels, LB_SETCURSEL, 1, 0);

    HWND users = GetDlgItem(dialog, Users);
    // The first value is the mask and the second the new bits, so other extended styles stay as
    // they are.
    SendMessage(users, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const char16_t* columns[] = {u"Nick", u"Mode"};
    const int widths[] = {ScaleToColumns(dialog, 36), ScaleToColumns(dialog, 22)};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMN column{};
        // The mask names the fields that hold data; a field set without its flag would be ignored.
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = widths[i];
        column.pszText = const_cast<char16_t*>(columns[i]);
        SendMessage(users, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    const char16_t* people[][2] = {{u"alice", u"@"}, {u"bob", u"+"}, {u"carol", u""}, {u"dave", u""}};
    for (int i = 0; i < 4; ++i) {
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<char16_t*>(people[i][0]);
        SendMessage(users, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        LVITEM mode{};
        // The second column's text needs a message of its own, because inserting an item fills
        // only column 0. The row goes in the first parameter, so the item must be there already.
        mode.iSubItem = 1;
        mode.pszText = const_cast<char16_t*>(people[i][1]);
        SendMessage(users, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&mode));
    }

    for (const char16_t* page : {u"General", u"Colours", u"DCC"}) {
        TCITEM tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<char16_t*>(page);
        // An index beyond the last tab appends, so the pages keep the order of the list.
        SendDlgItemMessage(dialog, Pages, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&tab));
    }
    // The low word is the maximum and the high word the minimum. The range comes before the
    // position, because a position outside the range is moved to its nearest end.
    SendDlgItemMessage(dialog, PortUpDown, UDM_SETRANGE, 0, MAKELPARAM(9999, 1));
    // UDS_SETBUDDYINT also writes this number into the Port edit, over the template's text, so the
    // two should agree.
    SendDlgItemMessage(dialog, PortUpDown, UDM_SETPOS, 0, MAKELPARAM(6667, 0));
    CheckRadioButton(dialog, AlignLeft, AlignRight, AlignLeft);
    CheckDlgButton(dialog, Logging, BST_CHECKED);
}

// Each box is modal, so the call returns only when the user has answered; the answer is dropped.
// Other ids do nothing.
inline void ShowBox(HWND dialog, int id)
{
    switch (id) {
    case ShowInformation:
        MessageBox(dialog, u"The settings were saved.", u"Information", MB_OK | MB_ICONINFORMATION);
        break;
    case ShowWarning:
        MessageBox(dialog, u"The nick is already in use. Try another one?", u"Warning",
                   MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        break;
    case ShowQuestion:
        MessageBox(dialog, u"Leave all channels and disconnect?", u"Question", MB_YESNO | MB_ICONQUESTION);
        break;
    case ShowError:
        MessageBox(dialog, u"Could not connect to irc.example.net: the connection was refused.", u"Error",
                   MB_RETRYCANCEL | MB_ICONERROR);
        break;
    default:
        break;
    }
}

inline INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        FillLists(dialog);
        // TRUE lets the dialog manager put the focus on the first tab stop, the Nick edit.
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            // The button's id becomes the dialog's result. Enter and Escape also arrive here, as
            // IDOK and IDCANCEL.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case ShowInformation:
        case ShowWarning:
        case ShowQuestion:
        case ShowError:
            // The high word is the notification code. Other notifications from these buttons count
            // as handled but open no box.
            if (HIWORD(wParam) == BN_CLICKED)
                ShowBox(dialog, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace sample_dialog
