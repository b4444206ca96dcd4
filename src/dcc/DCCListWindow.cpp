/*
 * Lists the handler's DCC sessions in a list view, one row per session, and turns the user's
 * commands into calls on those sessions. Each row stores its session's pointer as item data; the
 * handler owns the session, so the row has to go before the session does. Creation builds a child
 * dialog with the controls and fills in the sessions that already exist, after which the handler
 * reports additions, changes and removals. The dialog's controls report to the dialog, which
 * passes their messages up to this window. A timer refreshes the progress texts while the list is
 * active and a transfer is connected. Calls into a session or the handler can destroy this object,
 * so the loops around them keep a copy of a shared flag and check it before going on.
 */
#include "src/dcc/DCCListWindow.h"

#include "src/dcc/DCCSession.h"
#include "src/dcc/DCCSessionHost.h"
#include "src/dcc/TransferProgressText.h"
#include "src/resources/ResourceIds.h"

#include "platform/base/Trace.h"
#include "platform/shell/Gesture.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/ListView.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuResource.h"

#include <algorithm>
#include <array>

namespace quillon {

namespace {

// These numbers serve both as the insertion order in SetUpList and as the subitem numbers in
// SetItemText, so the two uses must stay in step. Column 0 is the row's own text.
constexpr int ConnectionColumn = 0;
constexpr int StateColumn = 1;
constexpr int ProgressColumn = 2;

// Column widths at 96 dots per inch.
constexpr int ConnectionColumnWidth = 145;
constexpr int StateColumnWidth = 70;

// Twice a second is as often as a person reads a changing figure.
constexpr win::UINT_PTR ProgressTimer = 1;
constexpr win::UINT ProgressInterval = 500;

// The widest progress text the column is made for.
constexpr std::u16string_view WidestProgress = u"99% 999.9 MB, 999.9 MB/s";

std::u16string ProgressOf(const DCCSession& session)
{
    // A session that has no figures, such as a chat, leaves its cell empty.
    DCCProgress progress;
    if (!session.GetProgress(progress))
        return {};
    return TransferProgressText(progress, session.GetState() == DCCStateConnected);
}

bool IsRunningTransfer(const DCCSession& session)
{
    // Chats are left out even when connected: they report no progress, so a timer for them would
    // refresh nothing.
    return session.GetType() == DCCTypeSend && session.GetState() == DCCStateConnected;
}

bool IsFinished(const DCCSession& session)
{
    // These are the states that ClearFinished may remove. A request, a waiting offer or a
    // connected session is none of them and keeps its row.
    int state = session.GetState();
    return state == DCCStateError || state == DCCStateComplete || state == DCCStateClosed || state == DCCStateTimedOut;
}

// Wide enough for its widest text, but never wider than the screen, so that scrolling the list
// sideways always brings all of it into view.
int ProgressColumnWidth(win::HWND list)
{
    // This width stands when there is no device context or the text cannot be measured.
    int width = win::controls::ScaleToScreen(150);
    win::HDC dc = win::GetDC(list);
    if (dc) {
        auto font = reinterpret_cast<win::HFONT>(win::SendMessage(list, win::WM_GETFONT, 0, 0));
        win::controls::ScopedSelect select(dc, font ? font : win::controls::DialogFont());
        win::SIZE size{};
        if (win::GetTextExtentPoint32(dc, WidestProgress.data(), static_cast<int>(WidestProgress.size()), &size))
            width = size.cx + win::controls::ScaleToScreen(16);
        win::ReleaseDC(list, dc);
    }
    // At 96 dots per inch, a screen 240 pixels wide caps the column at 224.
    return std::min(width, win::GetSystemMetrics(win::SM_CXSCREEN) - win::controls::ScaleToScreen(16));
}

void InsertColumn(win::HWND list, int index, const char16_t* title, int width)
{
    // The column structure wants a writable pointer, hence the copy. The list view takes its own
    // copy of the title, so this one may go when the function returns.
    std::u16string text(title);
    win::LVCOLUMN column{};
    column.mask = win::LVCF_FMT | win::LVCF_WIDTH | win::LVCF_TEXT | win::LVCF_SUBITEM;
    column.fmt = win::LVCFMT_LEFT;
    column.cx = width;
    column.pszText = text.data();
    column.iSubItem = index;
    win::SendMessage(list, win::LVM_INSERTCOLUMN, static_cast<win::WPARAM>(index), reinterpret_cast<win::LPARAM>(&column));
}

void SetUpList(win::HWND list)
{
    // The first value is the mask and the second the setting, so only full-row selection changes
    // and other extended styles stay as they are.
    win::SendMessage(list, win::LVM_SETEXTENDEDLISTVIEWSTYLE, win::LVS_EX_FULLROWSELECT, win::LVS_EX_FULLROWSELECT);
    InsertColumn(list, ConnectionColumn, u"Connection", win::controls::ScaleToScreen(ConnectionColumnWidth));
    InsertColumn(list, StateColumn, u"State", win::controls::ScaleToScreen(StateColumnWidth));
    InsertColumn(list, ProgressColumn, u"Progress", ProgressColumnWidth(list));
}

// The content dialog's procedure: sets up the list, and hands what its controls report to the list
// window.
win::INT_PTR ContentProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // The window that owns the logic is this dialog's parent; nothing is decided here.
    switch (message) {
    case win::WM_INITDIALOG:
        SetUpList(win::GetDlgItem(dialog, IDC_DCC_LIST));
        return win::TRUE;
    case win::WM_NOTIFY:
        // A dialog procedure's return value only says whether the message was handled. The real
        // answer has to be stored in the dialog, or the 1 that OnNotify returns would never reach
        // the list.
        win::SetWindowLongPtr(dialog, win::DWLP_MSGRESULT,
                              win::SendMessage(win::GetParent(dialog), message, wParam, lParam));
        return win::TRUE;
    case win::WM_COMMAND:
        win::SendMessage(win::GetParent(dialog), message, wParam, lParam);
        return win::TRUE;
    default:
        return win::FALSE;
    }
}

} // namespace

DCCListWindow::DCCListWindow() = default;

// Callers further up the stack hold their own reference to the flag, so they can still read it,
// now false, after the object is gone.
DCCListWindow::~DCCListWindow() { *alive = false; }

void DCCListWindow::SetMainWindow(MainWindowServices* services) { mainWindow = services; }

void DCCListWindow::SetDCCHandler(DCCSessionHost* value) { handler = value; }

win::HRESULT DCCListWindow::Create()
{
    TRACE(u"DCCListWindow(0x%08X)::Create()", this);
    win::HWND parent = mainWindow ? mainWindow->GetHwnd() : nullptr;
    // A window destroyed while it is being made leaves the object to the caller.
    creating = true;
    // WM_CREATE is handled inside this call, so the rows are already there when it returns, while
    // the tab is not.
    win::HRESULT result = Window::Create(parent, u"DCC", win::WS_CHILD | win::WS_CLIPSIBLINGS, 0, win::CW_USEDEFAULT,
                                         win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT);
    creating = false;
    // Adding rows may have raised the activity already: with one session present it is 2, and the
    // new tab takes that colour at once.
    if (win::SUCCEEDED(result) && mainWindow) {
        mainWindow->AddWindowTab(*this);
        mainWindow->SetWindowTabColor(*this, activity);
    }
    return result;
}

win::LRESULT DCCListWindow::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_CREATE:
        return OnCreate();
    case win::WM_DESTROY:
        // The object may be gone after this.
        OnDestroy();
        return 0;
    case win::WM_SIZE:
        OnSize();
        return 0;
    case win::WM_ACTIVATE:
        // The low word holds the activation state; the high word tells whether the window is
        // minimized and is not wanted here.
        OnActivate(win::LOWORD(static_cast<win::DWORD>(wParam)));
        return 0;
    case win::WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const win::NMHDR*>(lParam));
    case win::WM_COMMAND:
        // Only the identifier counts, so the dialog's buttons and the context menu's items take
        // the same path.
        OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam)));
        return 0;
    case win::WM_TIMER:
        if (wParam == ProgressTimer)
            OnTimer();
        return 0;
    case win::WM_INITMENUPOPUP:
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

win::LRESULT DCCListWindow::OnCreate()
{
    // Loaded once and kept, because both the main window and DoMenu use it for as long as the
    // window lives.
    tabMenu.Reset(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDM_DCC_LIST_TAB))));
    win::HRSRC resource =
        win::FindResource(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDD_DCC_LIST)), win::RT_DIALOG);
    // The template is used straight from the resource in memory, which is why the dialog is made
    // with the indirect call.
    auto* content = resource ? static_cast<const win::DialogTemplate*>(win::LockResource(win::LoadResource(nullptr, resource)))
                             : nullptr;
    if (content)
        dialog = win::CreateDialogIndirectParam(nullptr, content, hwnd, ContentProc, 0);
    // The handler may have gathered sessions while no list was open. They get their rows here in
    // registry order; later ones come through AddSession.
    if (handler) {
        for (std::size_t i = 0; i < handler->GetSessionCount(); ++i) {
            if (DCCSession* session = handler->GetSession(i))
                AddSession(*session);
        }
    }
    return 0;
}

void DCCListWindow::OnSize()
{
    // Without the dialog there is nothing to lay out.
    if (!dialog)
        return;
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    win::SetWindowPos(dialog, nullptr, 0, 0, client.right, client.bottom, win::SWP_NOZORDER);
    // The list keeps its place and ends as far from the right and bottom edges as it is from the left.
    win::HWND list = List();
    win::RECT at{};
    // The rectangle comes in screen coordinates. Mapping its two corners into the dialog turns its
    // left and top into the margins used below.
    win::GetWindowRect(list, &at);
    win::MapWindowPoints(nullptr, dialog, reinterpret_cast<win::POINT*>(&at), 2);
    win::GetClientRect(dialog, &client);
    // With a client area of 240 by 268 and the list at 4, 60, the list becomes 240 - 8 = 232 wide
    // and 268 - 60 - 4 = 204 high. A window smaller than the margins gives 0, not a negative size.
    win::SetWindowPos(list, nullptr, 0, 0, std::max<int>(0, client.right - 2 * at.left),
                      std::max<int>(0, client.bottom - at.top - at.left), win::SWP_NOZORDER | win::SWP_NOMOVE);
}

void DCCListWindow::OnActivate(win::WORD state)
{
    // Clearing the flag first makes UpdateProgressTimer stop the timer, and lets later changes
    // colour the tab again.
    if (state == win::WA_INACTIVE) {
        active = false;
        UpdateProgressTimer();
        return;
    }
    if (state != win::WA_ACTIVE && state != win::WA_CLICKACTIVE)
        return;
    // Has to be set before the refresh at the end, since the timer is only started for an active
    // list.
    active = true;
    // The user is now looking at the list, so the count of unseen activity starts over.
    activity = 0;
    if (mainWindow) {
        mainWindow->SetWindowTabColor(*this, 0);
        mainWindow->SetWindowTabMenu(tabMenu.Get());
        mainWindow->SetCurrentTarget(u"");
    }
    // What changed while the list was hidden shows at once.
    OnTimer();
}

win::LRESULT DCCListWindow::OnNotify(const win::NMHDR& header)
{
    // Only the tap-and-hold on the list is of interest; other notifications get the neutral answer
    // 0.
    if (header.idFrom != IDC_DCC_LIST || header.code != win::GN_CONTEXTMENU)
        return 0;
    win::POINT at = reinterpret_cast<const win::NMRGINFO&>(header).ptAction;
    win::OwnedMenu menu(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDM_DCC_LIST))));
    // The choice comes back as WM_COMMAND, after the list has finished with the stylus.
    if (win::HMENU popup = win::GetSubMenu(menu.Get(), 0))
        win::TrackPopupMenuEx(popup, win::TPM_BOTTOMALIGN, at.x, at.y, hwnd, nullptr);
    // Reports the gesture as handled; ContentProc carries this value back to the list.
    return 1;
}

void DCCListWindow::OnDestroy()
{
    TRACE(u"DCCListWindow(0x%08X)::OnDestroy()", this);
    tabMenu.Reset();
    // Creation failed half-way: there is no tab yet, and the object stays with whoever called
    // Create, so it must not delete itself here.
    if (creating) {
        Window::OnDestroy();
        return;
    }
    // The tab refers to this object and therefore has to go before the delete at the end.
    if (mainWindow)
        mainWindow->RemoveWindowTab(*this);
    // The handler drops its pointer here, so that later session reports do not reach a deleted
    // list.
    if (handler)
        handler->OnListWindowDestroyed();
    Window::OnDestroy();
    delete this;
}

void DCCListWindow::DoMenu(win::POINT screen)
{
    win::HMENU popup = win::GetSubMenu(tabMenu.Get(), 0);
    if (!popup)
        return;
    // The menu runs its own message loop, in which the window can be destroyed. The copy of the
    // flag tells so afterwards, and is tested before any member.
    std::shared_ptr<bool> stillAlive = alive;
    auto command = static_cast<win::UINT>(
        win::TrackPopupMenuEx(popup, win::TPM_RETURNCMD | win::TPM_BOTTOMALIGN, screen.x, screen.y, hwnd, nullptr));
    // Hiding the list destroys this object.
    if (*stillAlive && command == ID_DCC_HIDELIST && handler)
        handler->ShowList(false);
}

void DCCListWindow::OnCommand(win::UINT command)
{
    // Each button of the dialog has a counterpart in the context menu with its own identifier;
    // both lead to the same action. Hiding the list is not among them, because DoMenu gets that
    // choice as a return value.
    switch (command) {
    case IDC_DCC_CHAT:
        OfferToUser(true);
        break;
    case IDC_DCC_SEND:
        OfferToUser(false);
        break;
    case IDC_DCC_ACCEPT:
    case ID_DCCLIST_ACCEPT:
        AcceptSelected();
        break;
    case IDC_DCC_CLOSE:
    case ID_DCCLIST_CLOSE:
        CloseItems(win::LVNI_SELECTED);
        break;
    case IDC_DCC_CLOSEALL:
    case ID_DCCLIST_CLOSEALL:
        CloseItems(win::LVNI_ALL);
        break;
    case IDC_DCC_CLEAR:
    case ID_DCCLIST_CLEAR:
        ClearFinished();
        break;
    default:
        break;
    }
}

void DCCListWindow::OfferToUser(bool chat)
{
    // Holds 511 characters and the terminator; longer input is cut. It starts zeroed, so a failed
    // read counts as no nickname.
    std::array<char16_t, 512> buffer{};
    win::GetDlgItemText(dialog, IDC_DCC_USER, buffer.data(), static_cast<int>(buffer.size()));
    std::u16string_view nick(buffer.data());
    // A nickname has no blanks: those around it are typing slips.
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    // Two spaces, "anna" and a tab come out as "anna": two steps here and one in the loop below.
    // Input of blanks alone ends up empty and offers nothing.
    while (!nick.empty() && blank(nick.front()))
        nick.remove_prefix(1);
    while (!nick.empty() && blank(nick.back()))
        nick.remove_suffix(1);
    if (nick.empty() || !handler)
        return;
    std::u16string user(nick);
    // Either may run a modal loop (the file dialog) in which this window can go.
    if (chat)
        handler->Chat(user);
    else
        handler->Send(user);
}

void DCCListWindow::AcceptSelected()
{
    std::shared_ptr<bool> stillAlive = alive;
    // The search looks behind the given row, so -1 makes it begin with row 0.
    int item = -1;
    while ((item = static_cast<int>(win::SendMessage(List(), win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(item),
                                                     win::LVNI_SELECTED))) >= 0) {
        DCCSession* session = SessionAt(item);
        // A selection may mix all kinds of rows; those that are not open requests are passed over.
        if (!session || session->GetState() != DCCStateRequest)
            continue;
        // Accepting a file asks where to save it: rows may come and go meanwhile.
        session->Accept();
        if (!*stillAlive)
            return;
        // The search goes on from wherever the row is now. If row 3 has vanished, stepping back to
        // 2 makes the next search look at 3 again, where the following row has moved up.
        int now = FindItem(*session);
        item = now >= 0 ? now : item - 1;
    }
}

void DCCListWindow::CloseItems(win::UINT which)
{
    std::shared_ptr<bool> stillAlive = alive;
    int item = -1;
    while ((item = static_cast<int>(
                win::SendMessage(List(), win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(item), which))) >= 0) {
        // Read before the row is deleted, because the row is what holds the pointer. Closing can
        // make the handler remove the session; its report to RemoveSession then simply finds no
        // row.
        DCCSession* session = SessionAt(item);
        win::SendMessage(List(), win::LVM_DELETEITEM, static_cast<win::WPARAM>(item), 0);
        // The next row moved up into this place.
        --item;
        // The session may be destroyed by this call, as a refused file offer is, so its pointer is
        // not used again.
        if (session)
            session->Close();
        if (!*stillAlive)
            return;
    }
    // The last running transfer may have been among the closed rows.
    UpdateProgressTimer();
}

void DCCListWindow::ClearFinished()
{
    std::shared_ptr<bool> stillAlive = alive;
    int item = -1;
    while ((item = static_cast<int>(
                win::SendMessage(List(), win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(item), win::LVNI_ALL))) >= 0) {
        DCCSession* session = SessionAt(item);
        // Rows still in use stay, and the search moves on past them.
        if (!session || !IsFinished(*session))
            continue;
        win::SendMessage(List(), win::LVM_DELETEITEM, static_cast<win::WPARAM>(item), 0);
        --item;
        // This destroys the session in the handler's registry. Its row is gone already, so no row
        // is left pointing at it.
        if (handler)
            handler->RemoveSession(session);
        if (!*stillAlive)
            return;
    }
}

void DCCListWindow::AddSession(DCCSession& session)
{
    win::HWND list = List();
    std::u16string description = session.GetDescription();
    win::LVITEM item{};
    item.mask = win::LVIF_TEXT | win::LVIF_PARAM;
    // The present count is the index just behind the last row, so new sessions are appended.
    item.iItem = static_cast<int>(win::SendMessage(list, win::LVM_GETITEMCOUNT, 0, 0));
    item.pszText = description.data();
    // The pointer is the row's key: FindItem searches for it and SessionAt reads it back.
    item.lParam = reinterpret_cast<win::LPARAM>(&session);
    int index = static_cast<int>(win::SendMessage(list, win::LVM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(&item)));
    if (index >= 0)
        ShowState(index, session);
    // A new session counts for more than a change to a known one, which raises only 1.
    RaiseActivity(2);
    UpdateProgressTimer();
}

void DCCListWindow::UpdateSession(DCCSession& session)
{
    // A session may report a change while CloseItems is closing it, when its row is already
    // deleted. Such a report is dropped.
    int item = FindItem(session);
    if (item < 0)
        return;
    // The first column keeps the text the row was made with.
    ShowState(item, session);
    RaiseActivity(1);
    UpdateProgressTimer();
}

void DCCListWindow::RemoveSession(DCCSession& session)
{
    int item = FindItem(session);
    if (item >= 0)
        win::SendMessage(List(), win::LVM_DELETEITEM, static_cast<win::WPARAM>(item), 0);
    // Done even when the row had been deleted beforehand by CloseItems or ClearFinished.
    RaiseActivity(1);
    UpdateProgressTimer();
}

void DCCListWindow::OnTimer()
{
    // Only the progress column is rewritten; a change of state arrives through UpdateSession.
    // OnActivate calls this too, without any timer.
    int count = static_cast<int>(win::SendMessage(List(), win::LVM_GETITEMCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        if (DCCSession* session = SessionAt(item))
            SetItemText(item, ProgressColumn, ProgressOf(*session));
    }
    UpdateProgressTimer();
}

void DCCListWindow::UpdateProgressTimer()
{
    // Decides afresh from the rows whether the timer is needed, so callers may call it after any
    // change without knowing what the change was. One running transfer is enough to end the
    // search.
    bool wanted = false;
    if (active && hwnd) {
        int count = static_cast<int>(win::SendMessage(List(), win::LVM_GETITEMCOUNT, 0, 0));
        for (int item = 0; item < count && !wanted; ++item) {
            DCCSession* session = SessionAt(item);
            wanted = session && IsRunningTransfer(*session);
        }
    }
    // Leaving a running timer alone matters: setting it again would restart its interval, and
    // frequent updates could keep it from ever firing.
    if (wanted == timerRunning)
        return;
    // If no timer could be had the flag stays false, and the next call tries again.
    if (wanted)
        timerRunning = win::SetTimer(hwnd, ProgressTimer, ProgressInterval, nullptr) != 0;
    else {
        win::KillTimer(hwnd, ProgressTimer);
        timerRunning = false;
    }
}

void DCCListWindow::RaiseActivity(std::int32_t level)
{
    // The level only rises until the list is activated: a change of level 1 after a new session of
    // level 2 leaves the tab as it is.
    if (active || activity >= level)
        return;
    activity = level;
    // While the window is made its tab does not exist yet; Create colours it.
    if (mainWindow && !creating)
        mainWindow->SetWindowTabColor(*this, level);
}

void DCCListWindow::ShowState(int item, const DCCSession& session)
{
    SetItemText(item, StateColumn, DCCStateName(session.GetState()));
    SetItemText(item, ProgressColumn, ProgressOf(session));
}

// Null until OnCreate has made the dialog.
win::HWND DCCListWindow::List() const { return dialog ? win::GetDlgItem(dialog, IDC_DCC_LIST) : nullptr; }

int DCCListWindow::FindItem(const DCCSession& session) const
{
    // Searches from the first row by comparing the stored pointers; the result is -1 when no row
    // has this one.
    win::LVFINDINFO find{};
    find.flags = win::LVFI_PARAM;
    find.lParam = reinterpret_cast<win::LPARAM>(&session);
    return static_cast<int>(win::SendMessage(List(), win::LVM_FINDITEM, static_cast<win::WPARAM>(-1),
                                             reinterpret_cast<win::LPARAM>(&find)));
}

DCCSession* DCCListWindow::SessionAt(int item) const
{
    win::LVITEM record{};
    record.mask = win::LVIF_PARAM;
    record.iItem = item;
    // The list view refuses an index that has no row, which becomes null here.
    if (!win::SendMessage(List(), win::LVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(&record)))
        return nullptr;
    return reinterpret_cast<DCCSession*>(record.lParam);
}

void DCCListWindow::SetItemText(int item, int column, const std::u16string& text)
{
    // The list view's structure takes a writable pointer, so the text is copied first. The row
    // travels in the message itself and only the column in the record.
    std::u16string storage(text);
    win::LVITEM record{};
    record.iSubItem = column;
    record.pszText = storage.data();
    win::SendMessage(List(), win::LVM_SETITEMTEXT, static_cast<win::WPARAM>(item), reinterpret_cast<win::LPARAM>(&record));
}

} // namespace quillon
