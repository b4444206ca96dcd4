/*
 * Runs the Options dialog as a frame around six child pages, of which the selected tab's page is
 * shown and scrolled when it is too tall. The constructor makes the page objects; WM_INITDIALOG
 * then creates their windows, gives each a tab and fills them. What a page's controls report goes
 * through PageProc back into DialogProc, which offers it to the pages in turn. Each tab item
 * carries its page's window, and that is how the current page is found. OK first checks the pages
 * and only then has them read their controls, so a refusal keeps the dialog open.
 */
#include "src/dialogs/OptionsDlg.h"

#include "src/core/ProductInfo.h"
#include "src/dialogs/OptionsAboutPage.h"
#include "src/dialogs/OptionsControlIds.h"
#include "src/dialogs/OptionsDccPage.h"
#include "src/dialogs/OptionsDisplayPage.h"
#include "src/dialogs/OptionsFormatPage.h"
#include "src/dialogs/OptionsIdentPage.h"
#include "src/dialogs/OptionsServerPage.h"
#include "src/resources/ResourceIds.h"

#include "platform/base/Trace.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Sip.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/controls/TabControl.h"
#include "platform/user/dialog/MessageBox.h"

#include <algorithm>

namespace quillon {

namespace {

// Matched by index with the page objects made in the constructor: a page added or moved there
// needs the same change here.
const char16_t* const TabNames[] = {u"Server", u"Display", u"Format", u"Ident", u"DCC", u"About"};

} // namespace

OptionsDlg::OptionsDlg(Options& options) : Dialog(nullptr, IDD_OPTIONS)
{
    TRACE(u"OptionsDlg(0x%08X)::OptionsDlg()", this);
    // The windows of these pages come later, in OnInitDialog; until then GetHwnd is tested before
    // a page is used.
    pages = {std::make_unique<OptionsServerPage>(options), std::make_unique<OptionsDisplayPage>(options),
             std::make_unique<OptionsFormatPage>(options), std::make_unique<OptionsIdentPage>(options),
             std::make_unique<OptionsDccPage>(options),    std::make_unique<OptionsAboutPage>(options)};
}

OptionsDlg::~OptionsDlg()
{
    TRACE(u"OptionsDlg(0x%08X)::~OptionsDlg()", this);
    // The pages die with the dialog window; should one outlive this object, it must not reach it.
    for (const auto& page : pages) {
        // Also passes over a page whose window was never created.
        if (win::IsWindow(page->GetHwnd()))
            win::SetWindowLongPtr(page->GetHwnd(), win::GWLP_USERDATA, 0);
    }
}

win::INT_PTR OptionsDlg::DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_INITDIALOG:
        OnInitDialog(wParam, lParam);
        return win::TRUE;
    case win::WM_COMMAND:
        // Commands of the dialog itself and, by way of PageProc, those of the pages' controls both
        // end up here.
        return OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam)), win::HIWORD(static_cast<win::DWORD>(wParam)));
    case win::WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const win::NMHDR*>(lParam));
    case win::WM_DRAWITEM:
        return OnDrawItem(*reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam));
    case win::WM_VSCROLL:
        OnVScroll(win::LOWORD(static_cast<win::DWORD>(wParam)), win::HIWORD(static_cast<win::DWORD>(wParam)),
                  reinterpret_cast<win::HWND>(lParam));
        return win::TRUE;
    case win::WM_SIZE:
        OnSize();
        return win::TRUE;
    case win::WM_SETTINGCHANGE:
        // Other setting changes do not affect the dialog's size.
        if (wParam == win::SPI_SETSIPINFO)
            OnSipChanged();
        return win::TRUE;
    default:
        // The dialog manager still does its part (keeping the focus across activations).
        HandleShellMessage(message, wParam, lParam);
        return win::FALSE;
    }
}

win::INT_PTR OptionsDlg::PageProc(win::HWND page, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (message == win::WM_INITDIALOG) {
        // The lParam is the OptionsDlg that OnInitDialog gave to Create. Keeping it with the
        // window lets this static procedure find its object for later messages.
        win::SetWindowLongPtr(page, win::GWLP_USERDATA, lParam);
        // The focus stays where it is: a page is made hidden.
        return win::FALSE;
    }
    // Null for messages that come before WM_INITDIALOG, such as WM_SETFONT, and again once the
    // destructor has cleared it.
    auto* owner = reinterpret_cast<OptionsDlg*>(win::GetWindowLongPtr(page, win::GWLP_USERDATA));
    if (!owner)
        return win::FALSE;
    // Controls send these to their parent, which is the page, so the dialog would not hear of them
    // unless they were passed on.
    switch (message) {
    case win::WM_COMMAND:
    case win::WM_NOTIFY:
    case win::WM_DRAWITEM:
    case win::WM_MEASUREITEM:
        return owner->DialogProc(message, wParam, lParam);
    default:
        return win::FALSE;
    }
}

void OptionsDlg::OnInitDialog(win::WPARAM wParam, win::LPARAM lParam)
{
    TRACE(u"OptionsDlg(0x%08X)::OnInitDialog()", this);
    HandleShellMessage(win::WM_INITDIALOG, wParam, lParam);
    // A null tabs handle means "not set up yet" to OnSize and CurrentPage, so it is set only after
    // the shell has sized the dialog.
    tabs = win::GetDlgItem(hwnd, IDC_OPTIONS_TABS);
    scrollBar = win::GetDlgItem(hwnd, IDC_OPTIONS_SCROLLBAR);
    pageHost = win::GetDlgItem(hwnd, IDC_OPTIONS_PAGEHOST);
    // The tab control spans the dialog beneath the page host and the scroll bar; it must neither
    // cover them nor paint over them.
    win::SetWindowLongPtr(tabs, win::GWL_STYLE, win::GetWindowLongPtr(tabs, win::GWL_STYLE) | win::WS_CLIPSIBLINGS);
    win::SetWindowPos(tabs, win::HWND_BOTTOM, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    FitTabControl();

    for (std::size_t i = 0; i < PageCount; ++i) {
        OptionsPage& page = *pages[i];
        // A page whose window cannot be made gets no tab, and is left out again when the pages are
        // filled, checked and read.
        if (!page.Create(hwnd, pageHost, &OptionsDlg::PageProc, reinterpret_cast<win::LPARAM>(this)))
            continue;
        win::TCITEM tab{};
        tab.mask = win::TCIF_TEXT | win::TCIF_PARAM;
        tab.pszText = const_cast<char16_t*>(TabNames[i]);
        // CurrentPage reads the window back from here, so no separate table from tabs to pages is
        // needed.
        tab.lParam = reinterpret_cast<win::LPARAM>(page.GetHwnd());
        win::SendMessage(tabs, win::TCM_INSERTITEM, i, reinterpret_cast<win::LPARAM>(&tab));
    }
    // Pages are filled whether or not they will ever be shown, because OnOK reads them all: an
    // unfilled page would write its blank controls into the options.
    for (const auto& page : pages) {
        if (page->GetHwnd())
            page->Fill();
    }
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first page has to be shown by hand.
    win::SendMessage(tabs, win::TCM_SETCURSEL, 0, 0);
    ShowPage(CurrentPage());
}

bool OptionsDlg::OnCommand(int id, win::WORD code)
{
    switch (id) {
    case win::IDOK:
        OnOK();
        return true;
    case win::IDCANCEL:
        win::EndDialog(hwnd, win::IDCANCEL);
        return true;
    default:
        // Stops at the first page that returns true; with no taker the command is reported as not
        // handled.
        return std::any_of(pages.begin(), pages.end(), [&](const auto& page) { return page->OnCommand(id, code); });
    }
}

bool OptionsDlg::OnNotify(const win::NMHDR& header)
{
    if (header.hwndFrom != tabs)
        return false;
    // At this point the old tab is still selected, so CurrentPage is the page being left; by
    // TCN_SELCHANGE it is the new one.
    if (header.code == win::TCN_SELCHANGING) {
        if (win::HWND page = CurrentPage())
            win::ShowWindow(page, win::SW_HIDE);
    } else if (header.code == win::TCN_SELCHANGE) {
        ShowPage(CurrentPage());
    }
    // Nothing refuses a change of tab.
    win::SetWindowLongPtr(hwnd, win::DWLP_MSGRESULT, win::FALSE);
    // TRUE tells the dialog manager to take the answer from DWLP_MSGRESULT, where FALSE lets the
    // selection change.
    return true;
}

bool OptionsDlg::OnDrawItem(const win::DRAWITEMSTRUCT& item)
{
    return std::any_of(pages.begin(), pages.end(), [&](const auto& page) { return page->OnDrawItem(item); });
}

void OptionsDlg::OnVScroll(win::WORD request, int position, win::HWND bar)
{
    win::HWND page = CurrentPage();
    if (bar != scrollBar || !page)
        return;
    win::SCROLLINFO info{sizeof info, win::SIF_ALL, 0, 0, 0, 0, 0};
    win::GetScrollInfo(scrollBar, win::SB_CTL, &info);
    // Positions are pixels of the page above the visible part, so a line step moves the page by
    // one pixel and a page step by the height of the room.
    int wanted = info.nPos;
    switch (request) {
    case win::SB_LINEUP: wanted -= 1; break;
    case win::SB_LINEDOWN: wanted += 1; break;
    case win::SB_PAGEUP: wanted -= static_cast<int>(info.nPage); break;
    case win::SB_PAGEDOWN: wanted += static_cast<int>(info.nPage); break;
    case win::SB_THUMBPOSITION: wanted = position + info.nMin; break;
    case win::SB_THUMBTRACK: wanted = position; break;
    case win::SB_TOP: wanted = info.nMin; break;
    case win::SB_BOTTOM: wanted = info.nMax; break;
    // Requests such as SB_ENDSCROLL ask for no movement.
    default: return;
    }
    info.fMask = win::SIF_POS;
    info.nPos = wanted;
    // The bar keeps the position within its range; the page follows what it kept.
    win::SetScrollInfo(scrollBar, win::SB_CTL, &info, win::TRUE);
    // With a page of 300 pixels in a room of 200, a page down from 0 wants 200, but the bar keeps
    // 100; the page's top then goes to -100 and its last line meets the bottom of the room.
    win::GetScrollInfo(scrollBar, win::SB_CTL, &info);
    win::SetWindowPos(page, nullptr, 0, -info.nPos, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void OptionsDlg::OnSize()
{
    // SHInitDialog sizes the dialog before the tabs and pages exist.
    if (!tabs)
        return;
    FitTabControl();
    // The room has changed, so the need for a scroll bar is worked out again; this also returns
    // the page to its top.
    if (win::HWND page = CurrentPage())
        ShowPage(page);
}

void OptionsDlg::OnSipChanged()
{
    TRACE(u"OptionsDlg(0x%08X)::OnSipChanged()", this);
    win::SIPINFO sip{};
    // SipGetInfo needs the structure's size filled in beforehand.
    sip.cbSize = sizeof sip;
    if (!win::SipGetInfo(&sip))
        return;
    win::RECT area = sip.rcVisibleDesktop;
    // With the panel down the visible desktop reaches the bottom of the screen, under the menu
    // bar; the dialog ends above the bar so its tabs stay in sight.
    if (!(sip.fdwFlags & win::SIPF_ON)) {
        // A visible area from 26 to 320 with a bar 26 high ends at 294. The std::max keeps the
        // bottom from rising above the top, and without a menu bar the area stays as it is.
        win::RECT bar{};
        if (win::HWND menuBar = win::SHFindMenuBar(hwnd); menuBar && win::GetWindowRect(menuBar, &bar))
            area.bottom = std::max(area.top, area.bottom - (bar.bottom - bar.top));
    }
    // A changed size brings WM_SIZE, and OnSize then refits the tabs and the page.
    win::MoveWindow(hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, win::TRUE);
}

void OptionsDlg::OnOK()
{
    TRACE(u"OptionsDlg(0x%08X)::OnOK()", this);
    // This loop has to finish before the first Read: the pages write to the same options, and a
    // refusal halfway would leave some of them changed.
    for (std::size_t i = 0; i < PageCount; ++i) {
        if (!pages[i]->GetHwnd())
            continue;
        if (auto refusal = pages[i]->Check()) {
            ShowRefusal(i, *refusal);
            return;
        }
    }
    for (const auto& page : pages) {
        if (page->GetHwnd())
            page->Read();
    }
    win::EndDialog(hwnd, win::IDOK);
}

void OptionsDlg::ShowRefusal(std::size_t index, const OptionsPage::Refusal& refusal)
{
    // Does by hand what OnNotify does for a tap on a tab, since a selection set by message sends
    // no notifications. The old page must be hidden before the selection moves, while CurrentPage
    // still finds it.
    if (win::SendMessage(tabs, win::TCM_GETCURSEL, 0, 0) != static_cast<win::LRESULT>(index)) {
        if (win::HWND page = CurrentPage())
            win::ShowWindow(page, win::SW_HIDE);
        win::SendMessage(tabs, win::TCM_SETCURSEL, index, 0);
        ShowPage(CurrentPage());
    }
    // Comes before the focus is set, because the box takes the focus while it is open.
    win::MessageBox(hwnd, refusal.reason.c_str(), std::u16string(ProductName).c_str(), win::MB_ICONEXCLAMATION);
    win::HWND control = win::GetDlgItem(pages[index]->GetHwnd(), refusal.control);
    // A combo box takes the typing in its edit field.
    if (win::HWND field = win::GetWindow(control, win::GW_CHILD))
        control = field;
    win::SetFocus(control);
    // Selects the whole text, so that typing replaces the refused value.
    win::SendMessage(control, win::EM_SETSEL, 0, -1);
}

void OptionsDlg::FitTabControl()
{
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    win::MoveWindow(tabs, 0, 0, client.right, client.bottom, win::TRUE);
}

win::HWND OptionsDlg::CurrentPage() const
{
    if (!tabs)
        return nullptr;
    auto selected = win::SendMessage(tabs, win::TCM_GETCURSEL, 0, 0);
    // The tab control answers -1 when no tab is selected, as when no page could be created.
    if (selected < 0)
        return nullptr;
    win::TCITEM tab{};
    tab.mask = win::TCIF_PARAM;
    if (!win::SendMessage(tabs, win::TCM_GETITEM, static_cast<win::WPARAM>(selected), reinterpret_cast<win::LPARAM>(&tab)))
        return nullptr;
    return reinterpret_cast<win::HWND>(tab.lParam);
}

void OptionsDlg::ShowPage(win::HWND page)
{
    // Callers pass CurrentPage() straight in, which may be null.
    if (!page)
        return;
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    // The tabs' display area, in the dialog (the tab control sits at its top-left corner).
    win::RECT display{};
    win::GetClientRect(tabs, &display);
    // With FALSE the message turns the control's whole rectangle into the area left beside the
    // tabs, in place.
    win::SendMessage(tabs, win::TCM_ADJUSTRECT, win::FALSE, reinterpret_cast<win::LPARAM>(&display));
    // The page host runs from the dialog's top to the bottom of the display area: that is the room
    // a page has, and what scrolls when the page is taller.
    int room = std::max<int>(0, display.bottom);
    win::RECT pageRect{};
    win::GetWindowRect(page, &pageRect);
    // Screen coordinates serve here, as only the difference is used.
    int pageHeight = pageRect.bottom - pageRect.top;

    if (pageHeight > room) {
        int barWidth = win::GetSystemMetrics(win::SM_CXVSCROLL);
        win::MoveWindow(pageHost, 0, 0, std::max<int>(0, client.right - barWidth), room, win::TRUE);
        win::MoveWindow(scrollBar, client.right - barWidth, 0, barWidth, room, win::TRUE);
        // The range ends at the page's last pixel and the thumb stands for the room, which makes
        // pageHeight - room the furthest position: 100 for a page of 300 in a room of 200.
        // OnVScroll relies on these values.
        win::SCROLLINFO info{sizeof info, win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS, 0, pageHeight - 1,
                             static_cast<win::UINT>(room), 0, 0};
        win::SetScrollInfo(scrollBar, win::SB_CTL, &info, win::TRUE);
        win::ShowWindow(scrollBar, win::SW_SHOW);
    } else {
        win::ShowWindow(scrollBar, win::SW_HIDE);
        win::MoveWindow(pageHost, 0, 0, client.right, room, win::TRUE);
    }
    // Back to the top, in step with the bar's position 0. The page is shown only after this, so it
    // does not appear first at its old scroll offset.
    win::SetWindowPos(page, nullptr, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    win::ShowWindow(page, win::SW_SHOW);
}

} // namespace quillon
