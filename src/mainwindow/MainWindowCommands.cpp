// The main window's commands: the IRC menu and its adjustment, the window menus from the tab strip
// and the send button, help, the welcome text, and the typed input with its slash commands.

#include "src/mainwindow/MainWindow.h"

#include "src/core/ProductInfo.h"
#include "src/dialogs/ChannelsDlg.h"
#include "src/dialogs/OptionsDlg.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/display/DisplayResources.h"
#include "src/settings/HostName.h"
#include "src/settings/Options.h"
#include "src/ui/DisplayWindow.h"
#include "src/ui/LaunchFailure.h"
#include "src/ui/text/InputWords.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/shell/Gesture.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/TaskBar.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"
#include "platform/user/menu/Menu.h"

#include <array>

namespace quillon {

namespace {

// A public site that explains IRC and lists networks and their servers.
constexpr std::u16string_view IrcHelpSite = u"https://www.irchelp.org/";

// Appends the pieces in order with nothing between them, so the callers put the spaces into the
// pieces themselves.
std::u16string Joined(std::initializer_list<std::u16string_view> parts)
{
    std::u16string text;
    for (std::u16string_view part : parts)
        text.append(part);
    return text;
}

} // namespace

// Writes to defaultWindow unchecked, so the status window must exist before this runs. A start
// connection is looked at first because it is used instead of the stored host: with both present,
// only its "Connecting to" line appears. The two lines about adding a server appear only when
// neither exists.
void MainWindow::AddWelcomeText()
{
    defaultWindow->AddLine(Joined({u"Welcome to ", ProductVersionText}));
    if (startConnection) {
        defaultWindow->AddLine(Joined({u"Connecting to ", startConnection->host, u"..."}));
        return;
    }
    if (g_options.CurrentHost()) {
        defaultWindow->AddLine(u"Tap the IRC menu below, and choose Connect to go online.");
        return;
    }
    defaultWindow->AddLine(u"Tap the IRC menu below, and choose Options to add a server.");
    defaultWindow->AddLine(
        Joined({u"Visit ", IrcHelpSite, u" if you don't know the name of the server you wish to connect to."}));
}

void MainWindow::OnCommand(win::UINT command)
{
    TRACE(u"MainWindow(0x%08X)::OnCommand(%u)", this, command);
    switch (command) {
    // Returning here keeps the tab strip's own WM_COMMAND from falling through to the forwarding
    // below the switch.
    case IDC_TABSTRIP:
        return;
    case ID_IRC_EXIT:
        // Posted rather than sent, so the window closes only after this command's handling has
        // returned.
        win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
        return;
    case ID_IRC_CONNECT:
        // The same test picks the menu text in OnInitMenuPopup, so the command does what the item
        // says. While a reconnect is waiting the item therefore reads Disconnect and ends the
        // wait.
        if (IsConnectionActive())
            Disconnect();
        else
            Connect();
        return;
    case DefaultActionCommand:
        OnSendInput();
        return;
    case ID_VIEW_HIDE:
        win::SetWindowPos(hwnd, win::HWND_BOTTOM, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_HIDEWINDOW);
        return;
    case ID_VIEW_FULLSCREEN:
        g_options.FullScreen = !g_options.FullScreen;
        Relayout();
        return;
    case ID_HELP:
        ShowHelp();
        return;
    case ID_VIEW_DCCLIST:
        if (dccHandler)
            dccHandler->ShowList(!dccHandler->IsListShown());
        return;
    case ID_IRC_CHANNELS:
        RunChannelsDialog();
        return;
    case ID_IRC_OPTIONS:
        RunOptionsDialog();
        return;
    default:
        break;
    }
    // The "Server" menu's commands belong to the status window, the first tab.
    if (TabOwner* first = tabStrip.GetTabOwner(0))
        win::SendMessage(first->GetHwnd(), win::WM_COMMAND, command, 0);
}

void MainWindow::SaveDialogSettings(const Options& edited)
{
    // The assignment must come first: ApplyLimits and SaveSettings both work from g_options, not
    // from `edited`.
    g_options = edited;
    ApplyLimits();
    SaveSettings(hwnd);
}

void MainWindow::RunOptionsDialog()
{
    // The dialog edits a copy: Cancel leaves the settings as they were.
    Options copy(g_options);
    win::SHFullScreen(hwnd, win::SHFS_SHOWTASKBAR);
    OptionsDlg dialog(copy);
    if (dialog.DoModal(hwnd) == win::IDOK) {
        SaveDialogSettings(copy);
        // Runs after the settings were replaced, since it compares the new IdentEnable with what
        // the server is doing. Switching ident on while offline starts nothing here, because a
        // start also needs fConnected.
        if (identServer) {
            if (g_options.IdentEnable && fConnected && !identServer->IsRunning())
                identServer->Start(g_options.IdentPort, g_options.IdentUser);
            else if (!g_options.IdentEnable && identServer->IsRunning())
                identServer->Stop();
        }
        // A text that is not empty tells what was refused and is only shown: the settings stay
        // saved and the layout below still runs. The rebuild comes before Relayout so that the
        // windows refresh their look with the new resources.
        if (std::u16string refusal = RebuildDisplayResources(); !refusal.empty())
            win::MessageBox(hwnd, refusal.c_str(), std::u16string(ProductName).c_str(), win::MB_ICONWARNING);
    }
    // Needed after Cancel as well, because the taskbar was brought up before the dialog opened.
    Relayout();
}

void MainWindow::RunChannelsDialog()
{
    if (!session)
        return;
    // The dialog edits a copy: Cancel leaves the settings as they were.
    Options copy(g_options);
    win::SHFullScreen(hwnd, win::SHFS_SHOWTASKBAR);
    ChannelsDlg dialog(*session, copy);
    if (dialog.DoModal(hwnd) == win::IDOK)
        SaveDialogSettings(copy);
}

void MainWindow::OnInitMenuPopup(win::HMENU popup)
{
    const bool open = IsConnectionActive();
    // GetMenuState gives -1 for an item the menu does not contain. A popup without the Connect
    // item is not the IRC menu and must stay untouched, above all because the last line changes
    // whatever stands at position 0.
    if (win::GetMenuState(popup, ID_IRC_CONNECT, win::MF_BYCOMMAND) == static_cast<win::UINT>(-1))
        return;
    win::ModifyMenu(popup, ID_IRC_CONNECT, win::MF_BYCOMMAND | win::MF_STRING, ID_IRC_CONNECT,
                    open ? u"Dis&connect" : u"&Connect");
    win::CheckMenuItem(popup, ID_VIEW_FULLSCREEN,
                       win::MF_BYCOMMAND | (g_options.FullScreen ? win::MF_CHECKED : win::MF_UNCHECKED));
    bool listShown = dccHandler && dccHandler->IsListShown();
    win::CheckMenuItem(popup, ID_VIEW_DCCLIST, win::MF_BYCOMMAND | (listShown ? win::MF_CHECKED : win::MF_UNCHECKED));
    // The placeholder is there only until the first opening. Replacing it once and then finding it
    // gone keeps later openings from inserting a second Server submenu.
    if (win::GetMenuState(popup, ID_IRC_SERVER_PLACEHOLDER, win::MF_BYCOMMAND) != static_cast<win::UINT>(-1)) {
        win::DeleteMenu(popup, ID_IRC_SERVER_PLACEHOLDER, win::MF_BYCOMMAND);
        // The status window's menu, shared: the IRC menu holds it without owning it.
        win::InsertMenu(popup, 0, win::MF_BYPOSITION | win::MF_POPUP | win::MF_STRING,
                        reinterpret_cast<win::UINT_PTR>(win::GetSubMenu(serverMenu.Get(), 0)), u"&Server");
    }
    // Position 0 is the Server submenu inserted above. It is addressed by position because a popup
    // entry has no command ID of its own here.
    win::EnableMenuItem(popup, 0, win::MF_BYPOSITION | (open ? win::MF_ENABLED : win::MF_GRAYED));
}

win::LRESULT MainWindow::OnNotify(const win::NMHDR& header)
{
    if (header.idFrom == IDC_TABSTRIP && header.code == win::GN_CONTEXTMENU) {
        // The notification carries the point of the tap, which is handed on as the place for the
        // selected window's menu.
        if (TabOwner* selected = SelectedWindow())
            selected->DoMenu(reinterpret_cast<const win::NMRGINFO&>(header).ptAction);
        return 0;
    }
    if (header.hwndFrom == menuBar && header.code == win::TBN_CUSTHELP) {
        // The menu of the send button needs both a live connection and a menu set through
        // SetWindowTabMenu. Otherwise only the button's state is restored below.
        if (fConnected && tabMenu) {
            win::RECT button{};
            win::SendMessage(menuBar, win::TB_GETRECT, DefaultActionCommand, reinterpret_cast<win::LPARAM>(&button));
            win::POINT at{button.left, button.top};
            // TB_GETRECT answers in the toolbar's client coordinates, while a menu is placed in
            // screen coordinates. The button's top left corner is therefore converted first.
            win::ClientToScreen(menuBar, &at);
            if (TabOwner* selected = SelectedWindow())
                selected->DoMenu(at);
        }
        // The bar can be destroyed while the menu is up, so its handle is tested again before the
        // button is set back to enabled and not pressed.
        if (menuBar && win::IsWindow(menuBar))
            win::SendMessage(menuBar, win::TB_SETSTATE, DefaultActionCommand, win::MAKELPARAM(win::TBSTATE_ENABLED, 0));
    }
    return 0;
}

void MainWindow::ShowHelp()
{
    OpenHelp(hwnd, HelpPage);
}

// Typed input.

void MainWindow::OnSendInput()
{
    // An empty line is no slash command either, so it also goes on to the selected window's
    // default action.
    if (ProcessSlashCommand())
        return;
    if (TabOwner* selected = SelectedWindow())
        selected->DoDefaultAction();
}

// Splits the line into the word after the slash and the rest, then looks the word up in the table.
// A line starting with a slash is always consumed: it is cleared and true is returned even if the
// command failed or there is no session. OnSendInput relies on this to keep commands from being
// sent as chat.
bool MainWindow::ProcessSlashCommand()
{
    std::u16string line = GetInput();
    if (line.empty() || line.front() != u'/')
        return false;
    // The line starts with the slash, so the first word has at least one character and substr(1)
    // cannot throw. The result is a view into `line`, which must stay unchanged until the lookup
    // and the raw send are done.
    std::u16string_view command = InputWord(line, 0).substr(1);
    const std::u16string arguments(InputFromWord(line, 1));
    // A copy, because a handler such as the one for /close can change currentTarget while it still
    // uses the name.
    const std::u16string target = currentTarget;
    // May be null. The handlers that talk to the server test it, while /connect, /server or /exit
    // work without a session.
    Session* s = session;

    using Handler = void (*)(MainWindow&, Session*, const std::u16string&, const std::u16string&);
    // The handlers capture nothing, which lets them be plain function pointers in a table built
    // once. All they need arrives as parameters: the window, the session, the arguments and the
    // current target.
    struct Entry {
        std::u16string_view name;
        Handler run;
    };
    // The size must match the number of entries. A spare entry would have an empty name and a null
    // handler, and a lone "/" gives an empty command that would match it.
    static const std::array<Entry, 19> table{{
        {u"quit",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             if (s)
                 s->Quit(a.empty() ? g_options.QuitMsg : a);
         }},
        {u"part",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string& t) {
             // The first word is always taken as the channel: "/part #a bye now" leaves #a with
             // "bye now", and only a bare "/part" leaves the current target.
             std::u16string_view channel = InputWord(a, 0);
             if (s)
                 s->Part(channel.empty() ? std::u16string_view(t) : channel, InputFromWord(a, 1));
         }},
        {u"say",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string& t) {
             if (s)
                 s->Privmsg(t, a);
         }},
        {u"msg",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             if (s)
                 s->Privmsg(InputWord(a, 0), InputFromWord(a, 1));
         }},
        {u"query", [](MainWindow& m, Session*, const std::u16string& a, const std::u16string&) { m.OpenQuery(InputWord(a, 0)); }},
        {u"close", [](MainWindow& m, Session*, const std::u16string&, const std::u16string& t) { m.CloseQuery(t); }},
        {u"me",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string& t) {
             if (s)
                 s->Action(t, a);
         }},
        {u"kick",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             // "/kick #a bob too loud" passes "#a", "bob" and "too loud". The current target is
             // not filled in, so the channel has to be typed.
             if (s)
                 s->Kick(InputWord(a, 0), InputWord(a, 1), InputFromWord(a, 2));
         }},
        {u"invite",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string& t) {
             // "/invite bob" invites to the current target, "/invite bob #a" to #a.
             std::u16string_view channel = InputWord(a, 1);
             if (s)
                 s->Invite(InputWord(a, 0), channel.empty() ? std::u16string_view(t) : channel);
         }},
        {u"notice",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             if (s)
                 s->Notice(InputWord(a, 0), InputFromWord(a, 1));
         }},
        {u"topic",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             // Unlike /part, this has no fallback to the current target: the first word is the
             // channel and the rest the text.
             if (s)
                 s->Topic(InputWord(a, 0), InputFromWord(a, 1));
         }},
        {u"raw",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             if (s)
                 s->Raw(a);
         }},
        {u"away",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             if (s)
                 s->Away(InputFromWord(a, 0));
         }},
        {u"ping",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             if (s)
                 s->CtcpPing(InputWord(a, 0));
         }},
        {u"ctcp",
         [](MainWindow&, Session* s, const std::u16string& a, const std::u16string&) {
             if (s)
                 s->Ctcp(InputWord(a, 0), InputWord(a, 1), InputFromWord(a, 2));
         }},
        {u"exit",
         [](MainWindow& m, Session*, const std::u16string&, const std::u16string&) {
             // Posted, so the input is still cleared below before the window handles the close.
             win::PostMessage(m.GetHwnd(), win::WM_CLOSE, 0, 0);
         }},
        {u"connect", [](MainWindow& m, Session*, const std::u16string&, const std::u16string&) { m.Connect(); }},
        {u"disconnect", [](MainWindow& m, Session*, const std::u16string&, const std::u16string&) { m.Disconnect(); }},
        {u"server",
         [](MainWindow& m, Session*, const std::u16string& a, const std::u16string&) { m.RunServerCommand(a); }},
    }};
    for (const Entry& entry : table) {
        // Letter case does not matter, so "/QUIT" and "/quit" run the same entry.
        if (win::EqualsNoCase(command, entry.name)) {
            entry.run(*this, s, arguments, target);
            ClearInput();
            return true;
        }
    }
    // Not ours: the rest of the line goes to the server as it was typed.
    if (s)
        s->Raw(std::u16string_view(line).substr(1));
    ClearInput();
    return true;
}

// Checks everything before it changes anything: a refused name or port leaves the settings and the
// connection as they were and only adds a line to the status window. After that the order is
// fixed: store the server, drop the start connection, disconnect, connect.
void MainWindow::RunServerCommand(std::u16string_view arguments)
{
    // "-tls" in front, as irssi's /connect takes it.
    std::size_t word = 0;
    bool tlsFlag = false;
    // Each flag moves `word` on, so the later words are counted from the server: in "-tls host
    // extra" the server is word 1 and "extra" is word 2.
    while (win::EqualsNoCase(InputWord(arguments, word), u"-tls")) {
        tlsFlag = true;
        ++word;
    }
    std::u16string_view typed = InputWord(arguments, word);
    if (HostNameFault fault = CheckServerTextCharacters(typed); fault != HostNameFault::None) {
        defaultWindow->AddLine(Joined({u"/server: ", HostNameFaultText(fault)}));
        return;
    }
    ServerUrlText url = ParseServerUrl(typed);
    ServerAddressText& address = url.address;
    // An empty name passes this test and is left to CheckHostName below.
    if (!typed.empty() && !address.Usable()) {
        defaultWindow->AddLine(u"/server: give the server as HOST, HOST:PORT or [ADDRESS]:PORT, with a port from 1 "
                               u"to 65535.");
        return;
    }
    // The server joins the settings, which must be able to keep its name.
    if (HostNameFault fault = CheckHostName(address.host); fault != HostNameFault::None) {
        defaultWindow->AddLine(Joined({u"/server: ", HostNameFaultText(fault)}));
        return;
    }
    Options::ServerTls tls = Options::ServerTls::Unchanged;
    if (tlsFlag || url.scheme == ServerScheme::Ircs)
        tls = Options::ServerTls::Tls;
    else if (url.scheme == ServerScheme::Irc)
        tls = Options::ServerTls::Plain;
    if (!address.hasPort) {
        // A known server without a port keeps its own, unless TLS is turned on or off: then the
        // standard port of the new choice.
        const HostEntry* known = g_options.hosts.FindHost(address.host);
        const bool keepsTls = known && (tls == Options::ServerTls::Unchanged ||
                                        known->Tls == (tls == Options::ServerTls::Tls));
        if (keepsTls)
            address.port = known->Port;
        else if (tls == Options::ServerTls::Tls)
            address.port = DefaultTlsServerPort;
    }
    g_options.SetServer(address.host, address.port, InputWord(arguments, word + 1), tls);
    // From now on the settings name the server.
    startConnection.reset();
    // Connect does nothing while connected, so the old connection has to end first.
    if (IsConnectionActive())
        Disconnect();
    Connect();
}

} // namespace quillon
