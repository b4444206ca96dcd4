/*
 * Runs the window side of a dialog with two tabs: it builds the pages, keeps them sized, routes
 * their messages and shows pop-up menus. The pages are dialogs of their own under this one, and
 * PageProc sends what their controls report up to DialogProc, which hands it to OnNotify or
 * OnCommand. Answers to notifications travel back down the same way through DWLP_MSGRESULT. Each
 * tab item carries the control ID of its page, which ties the tab control to the windows made by
 * CreatePage.
 */
#include "src/dialogs/ChannelsDlg.h"

#include "src/irc/Session.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"

#include "platform/base/Trace.h"
#include "platform/shell/Gesture.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Sip.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/ListView.h"
#include "platform/user/controls/TabControl.h"
#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuResource.h"
#include "platform/user/menu/OwnedMenu.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quillon {

namespace {

using win::HWND;
using win::INT_PTR;

// The template lies in the module's own resource memory, so the caller must not free it. Null when
// the module has no dialog with this ID.
const win::DialogTemplate* LoadTemplate(win::HINSTANCE instance, int id)
{
    win::HRSRC resource = win::FindResource(instance, win::MAKEINTRESOURCE(static_cast<win::WORD>(id)), win::RT_DIALOG);
    if (!resource)
        return nullptr;
    return static_cast<const win::DialogTemplate*>(win::LockResource(win::LoadResource(instance, resource)));
}

} // namespace

ChannelsDlg::ChannelsDlg(Session& session, Options& options)
    : Dialog(nullptr, IDD_CHANNELS), session(session), options(options)
{
    TRACE(u"ChannelsDlg(0x%08X)::ChannelsDlg(0x%08X, 0x%08X)", this, &session, &options);
    session.AddSink(this);
}

ChannelsDlg::~ChannelsDlg()
{
    TRACE(u"ChannelsDlg(0x%08X)::~ChannelsDlg()", this);
    session.RemoveSink(this);
}

INT_PTR ChannelsDlg::DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_INITDIALOG:
        HandleShellMessage(message, wParam, lParam);
        OnInitDialog();
        return win::TRUE;
    case win::WM_COMMAND:
        return OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam)), win::HIWORD(static_cast<win::DWORD>(wParam)))
                   ? win::TRUE
                   : win::FALSE;
    case win::WM_NOTIFY: {
        // The return value of a dialog procedure only says that the message was handled, so the
        // answer itself goes into DWLP_MSGRESULT. It is stored after OnNotify has run, as messages
        // handled in the meantime may set the same slot.
        win::LRESULT result = OnNotify(*reinterpret_cast<const win::NMHDR*>(lParam));
        if (hwnd)
            win::SetWindowLongPtr(hwnd, win::DWLP_MSGRESULT, result);
        return win::TRUE;
    }
    case win::WM_SIZE:
        Layout();
        return win::TRUE;
    case win::WM_SETTINGCHANGE:
        // The dialog places itself here; the shell's own fitting would undo that.
        if (wParam == win::SPI_SETSIPINFO)
            OnSipChange();
        return win::TRUE;
    case win::WM_ACTIVATE:
        // The dialog manager still has to put the focus back.
        HandleShellMessage(message, wParam, lParam);
        return win::FALSE;
    default:
        return HandleShellMessage(message, wParam, lParam);
    }
}

INT_PTR ChannelsDlg::PageProc(HWND page, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_INITDIALOG:
        // A page takes no focus of its own.
        return win::FALSE;
    case win::WM_SIZE: {
        // Both pages share this procedure, so the list is found by trying the ID used on each of
        // them.
        HWND list = win::GetDlgItem(page, IDC_FAVOURITES);
        if (!list)
            list = win::GetDlgItem(page, IDC_CHANNEL_LIST);
        if (!list)
            return win::FALSE;
        // The same margin at the right and the bottom as at the left.
        win::RECT client{};
        win::GetClientRect(page, &client);
        win::RECT at{};
        win::GetWindowRect(list, &at);
        // Screen coordinates become page coordinates, the two points being the rectangle's
        // corners. The top left corner stays where it is: a list at 8, 30 on a page of 240 by 200
        // becomes 240 - 16 = 224 wide and 200 - 30 - 8 = 162 high. A page smaller than its margins
        // gives 0, not a negative size.
        win::MapWindowPoints(nullptr, page, reinterpret_cast<win::POINT*>(&at), 2);
        win::MoveWindow(list, at.left, at.top, std::max<int>(0, client.right - 2 * at.left),
                        std::max<int>(0, client.bottom - at.top - at.left), win::TRUE);
        return win::TRUE;
    }
    case win::WM_NOTIFY:
        // SendMessage returns what DialogProc stored as its message result. It has to be stored
        // again on the page, because the control that sent the notification gets its answer from
        // the page.
        win::SetWindowLongPtr(page, win::DWLP_MSGRESULT, win::SendMessage(win::GetParent(page), message, wParam, lParam));
        return win::TRUE;
    case win::WM_COMMAND:
        // Enter on a page must not end the dialog from inside it.
        if (win::LOWORD(static_cast<win::DWORD>(wParam)) == win::IDOK)
            return win::FALSE;
        win::SendMessage(win::GetParent(page), message, wParam, lParam);
        return win::TRUE;
    default:
        return win::FALSE;
    }
}

void ChannelsDlg::OnInitDialog()
{
    TRACE(u"ChannelsDlg(0x%08X)::OnInitDialog()", this);
    tabs = win::GetDlgItem(hwnd, IDC_CHANNELS_TABS);
    favouritesPage = CreatePage(IDD_CHANNELS_FAVOURITES, IDC_FAVOURITES_PAGE);
    listPage = CreatePage(IDD_CHANNELS_LIST, IDC_CHANNEL_LIST_PAGE);

    struct Tab {
        const char16_t* text;
        int page;
    };
    const Tab tabList[] = {{u"Favourites", IDC_FAVOURITES_PAGE}, {u"List", IDC_CHANNEL_LIST_PAGE}};
    for (int i = 0; i < 2; ++i) {
        // TCITEM takes a pointer to writable text, hence the copy. The control keeps its own copy
        // of the text, so this one may go at the end of each pass.
        std::u16string text(tabList[i].text);
        win::TCITEM item{};
        item.mask = win::TCIF_TEXT | win::TCIF_PARAM;
        item.pszText = text.data();
        item.lParam = tabList[i].page;
        win::SendMessage(tabs, win::TCM_INSERTITEM, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(&item));
    }
    // Runs once the tabs are in, since the display area depends on the height of the tab row.
    Layout();

    favourites = ReportList(win::GetDlgItem(favouritesPage, IDC_FAVOURITES));
    favourites.SetUpColumns({u"Channel", u"Auto", u"Key"});
    FillFavourites();

    EnableGetList(session.IsConnected());
    // The field is filled as an unsigned number, so a negative stored value shows as 0.
    win::SetDlgItemInt(listPage, IDC_MIN_USERS, static_cast<win::UINT>(std::max(0, options.ChannelListMinUsers)), win::FALSE);
    channels = ReportList(win::GetDlgItem(listPage, IDC_CHANNEL_LIST));
    channels.SetUpColumns({u"Channel", u"Users", u"Topic"});
    FillChannelList();

    ShowSelectedPage();
}

// The page gets pageId as its control ID so that ShowSelectedPage can find it with GetDlgItem.
// Null when the template is missing or the window could not be made; Layout and ShowSelectedPage
// then pass over the page.
HWND ChannelsDlg::CreatePage(int templateId, int pageId)
{
    const win::DialogTemplate* page = LoadTemplate(instance, templateId);
    if (!page)
        return nullptr;
    HWND created = win::CreateDialogIndirectParam(instance, page, hwnd, PageProc, 0);
    if (created)
        win::SetWindowLongPtr(created, win::GWLP_ID, pageId);
    return created;
}

// The tab control fills the dialog and the pages fill its display area.
void ChannelsDlg::Layout()
{
    // The handle is null until OnInitDialog has fetched it, and a WM_SIZE that comes earlier has
    // nothing to arrange.
    if (!tabs)
        return;
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    win::MoveWindow(tabs, 0, 0, client.right, client.bottom, win::TRUE);
    win::RECT area = client;
    // With FALSE the message turns the control's rectangle into the area left inside it for a
    // page. The control sits at 0, 0 of the dialog, so the result can be used directly as dialog
    // coordinates.
    win::SendMessage(tabs, win::TCM_ADJUSTRECT, win::FALSE, reinterpret_cast<win::LPARAM>(&area));
    for (HWND page : {favouritesPage, listPage}) {
        if (page)
            win::MoveWindow(page, area.left, area.top, std::max<int>(0, area.right - area.left),
                            std::max<int>(0, area.bottom - area.top), win::TRUE);
    }
}

// The visible desktop less the menu bar, which stays on screen below the dialog unless the input
// panel covers it.
void ChannelsDlg::OnSipChange()
{
    TRACE(u"ChannelsDlg(0x%08X)::OnSipChange()", this);
    win::SIPINFO info{};
    // SipGetInfo needs the structure's size filled in beforehand and fails without it.
    info.cbSize = sizeof info;
    if (!win::SipGetInfo(&info))
        return;
    const win::RECT& area = info.rcVisibleDesktop;
    int bottom = area.bottom;
    // With the panel down, a desktop from 26 to 320 and a bar 26 high give a bottom of 294 and a
    // height of 268. If no bar is found, the full area is used.
    if (!(info.fdwFlags & win::SIPF_ON)) {
        win::RECT bar{};
        if (HWND menuBar = win::SHFindMenuBar(hwnd); menuBar && win::GetWindowRect(menuBar, &bar))
            bottom -= bar.bottom - bar.top;
    }
    // A change of size brings WM_SIZE, through which Layout fits the tab control and the pages
    // again.
    win::MoveWindow(hwnd, area.left, area.top, area.right - area.left, std::max<int>(0, bottom - area.top), win::TRUE);
}

// Raises the page above the tab control, its sibling, which could otherwise cover it. The other
// page is not hidden here; OnNotify does that before the selection changes. With no tab selected
// the index is -1, TCM_GETITEM fails and nothing is shown.
void ChannelsDlg::ShowSelectedPage()
{
    auto index = static_cast<int>(win::SendMessage(tabs, win::TCM_GETCURSEL, 0, 0));
    win::TCITEM item{};
    item.mask = win::TCIF_PARAM;
    if (!win::SendMessage(tabs, win::TCM_GETITEM, static_cast<win::WPARAM>(index), reinterpret_cast<win::LPARAM>(&item)))
        return;
    if (HWND page = win::GetDlgItem(hwnd, static_cast<int>(item.lParam)))
        win::SetWindowPos(page, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_SHOWWINDOW);
}

win::LRESULT ChannelsDlg::OnNotify(const win::NMHDR& header)
{
    switch (header.idFrom) {
    case IDC_CHANNELS_TABS:
        if (header.code == win::TCN_SELCHANGING) {
            for (HWND page : {favouritesPage, listPage}) {
                if (page && win::IsWindowVisible(page))
                    win::ShowWindow(page, win::SW_HIDE);
            }
        } else if (header.code == win::TCN_SELCHANGE) {
            ShowSelectedPage();
            // Favourites made on the List page show on the Favourites page.
            FillFavourites();
        }
        // For TCN_SELCHANGING, 0 allows the change; any other value would keep the old tab
        // selected.
        return 0;
    case IDC_FAVOURITES:
        switch (header.code) {
        case win::GN_CONTEXTMENU:
            OnFavouritesHold(reinterpret_cast<const win::NMRGINFO&>(header).ptAction);
            // A nonzero answer tells the control that the hold gesture has been dealt with.
            return 1;
        case win::LVN_ENDLABELEDIT: {
            // The text pointer is null when the user cancelled the edit, and it is passed on like
            // that.
            const auto& info = reinterpret_cast<const win::NMLVDISPINFO&>(header);
            return OnEndLabelEdit(info.item.iItem, info.item.pszText);
        }
        case win::LVN_ITEMCHANGED:
            // Changes of state include moves of the focus and the selection; changes that touch
            // only a row's text are ignored.
            if (reinterpret_cast<const win::NMLISTVIEW&>(header).uChanged & win::LVIF_STATE)
                ShowFocusedKey();
            return 0;
        default:
            return 0;
        }
    case IDC_CHANNEL_LIST:
        if (header.code == win::GN_CONTEXTMENU) {
            OnChannelListHold(reinterpret_cast<const win::NMRGINFO&>(header).ptAction);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// True means the command was recognised, even when nothing was done: a button's codes other than
// BN_CLICKED are dropped that way.
bool ChannelsDlg::OnCommand(int id, win::WORD code)
{
    TRACE(u"ChannelsDlg(0x%08X)::OnCommand(%d, %u)", this, id, code);
    switch (id) {
    case win::IDOK:
        OnOk();
        return true;
    case win::IDCANCEL:
        win::EndDialog(hwnd, win::IDCANCEL);
        return true;
    case IDC_GET_LIST:
        if (code == win::BN_CLICKED)
            GetList();
        return true;
    case IDC_FAVOURITE_SET_KEY:
        if (code == win::BN_CLICKED)
            SetKey();
        return true;
    case ID_FAVOURITE_JOIN:
    case ID_FAVOURITE_NEW:
    case ID_FAVOURITE_DELETE:
    case ID_FAVOURITE_RENAME:
    case ID_FAVOURITE_AUTOJOIN:
        OnFavouritesCommand(static_cast<win::UINT>(id));
        return true;
    case ID_CHANNELLIST_JOIN:
    case ID_CHANNELLIST_CLEAR:
    case ID_CHANNELLIST_FAVOURITE:
    case ID_CHANNELLIST_AUTOJOIN:
        OnChannelListCommand(static_cast<win::UINT>(id));
        return true;
    default:
        return false;
    }
}

void ChannelsDlg::OnOk()
{
    TRACE(u"ChannelsDlg(0x%08X)::OnOk()", this);
    // The count is unsigned but stored signed, so it is capped first: 3000000000 is stored as
    // 2147483647 instead of turning negative.
    options.ChannelListMinUsers =
        static_cast<std::int32_t>(std::min<win::UINT>(MinUsers(), std::numeric_limits<std::int32_t>::max()));
    win::EndDialog(hwnd, win::IDOK);
}

void ChannelsDlg::TrackMenu(int menuId, win::POINT screen, std::initializer_list<MenuItemState> items)
{
    // The pop-up belongs to this loaded menu, which therefore has to live until TrackPopupMenuEx
    // returns.
    win::OwnedMenu menu(win::LoadMenu(instance, win::MAKEINTRESOURCE(static_cast<win::WORD>(menuId))));
    win::HMENU popup = win::GetSubMenu(menu.Get(), 0);
    // Also the way out when the menu resource could not be loaded, as a null menu has no pop-up.
    if (!popup)
        return;
    for (const MenuItemState& item : items) {
        // Both states are set outright for each listed command, whatever the resource says;
        // commands that are not listed keep the resource's state.
        win::EnableMenuItem(popup, item.command, win::MF_BYCOMMAND | (item.enabled ? win::MF_ENABLED : win::MF_GRAYED));
        win::CheckMenuItem(popup, item.command, win::MF_BYCOMMAND | (item.checked ? win::MF_CHECKED : win::MF_UNCHECKED));
    }
    win::TrackPopupMenuEx(popup, win::TPM_BOTTOMALIGN, screen.x, screen.y, hwnd, nullptr);
}

} // namespace quillon
