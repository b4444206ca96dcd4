/*
 * Runs the client's main window: it loads and saves the settings, hosts the status, query and
 * channel windows on a tab strip, and routes network events to them. Events arrive in OnEvent,
 * where some first open, rename or inform windows; the event then goes to the window named by its
 * target, or to the status window when there is none. Hosted windows register through
 * AddWindowTab, which keeps the tab strip, the window list and the name index in step. Connect
 * builds the server target and splits the joins into those the connection sends and those that
 * wait for the welcome. Questions raised inside a connection call are posted as messages, so they
 * run from the window's own loop.
 */
#include "src/mainwindow/MainWindow.h"

#include "src/connection/CertificateRefusalText.h"
#include "src/core/ProductInfo.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"
#include "src/settings/store/SettingsFile.h"
#include "src/ui/ChannelWindow.h"
#include "src/ui/LaunchFailure.h"
#include "src/ui/QueryWindow.h"
#include "src/ui/StatusWindow.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/net/Winsock.h"
#include "platform/registry/Registry.h"
#include "platform/shell/TaskBar.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Sip.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Rect.h"
#include "platform/user/dialog/MessageBox.h"
#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuResource.h"

#include <algorithm>
#include <utility>

namespace quillon {

namespace {

// In front of a private message that the status window shows for want of a query window.
constexpr std::u16string_view PrivateMessageMark = u"(private) ";

// One per run, beside the settings it loads: what the load found decides what the saves may do.
SettingsFile& Settings()
{
    // Constructed on the first call and kept until the process ends, so SaveSettings asks the same
    // object that Init loaded through.
    static SettingsFile settings(win::HKEY_CURRENT_USER, SettingsKey);
    return settings;
}

void SettingsMessage(win::HWND owner, const std::u16string& text)
{
    win::MessageBox(owner, text.c_str(), std::u16string(ProductName).c_str(), win::MB_ICONEXCLAMATION);
}

} // namespace

MainWindow::MainWindow() { TRACE(u"MainWindow(0x%08X)::MainWindow()", this); }

MainWindow::~MainWindow() { TRACE(u"MainWindow(0x%08X)::~MainWindow()", this); }

// Options are loaded before the display resources are rebuilt. Neither a settings message nor a
// refusal there stops the start; only the result of registering the tab strip's class is returned.
win::HRESULT MainWindow::Init()
{
    TRACE(u"MainWindow::Init()");
    for (const std::u16string& message : Settings().Load(g_options))
        SettingsMessage(nullptr, message);
    // Before the main window exists the box has no owner, as the settings' own messages.
    if (std::u16string refusal = RebuildDisplayResources(); !refusal.empty())
        win::MessageBox(nullptr, refusal.c_str(), std::u16string(ProductName).c_str(), win::MB_ICONWARNING);
    return Window::RegisterClass(TabStripClassName);
}

void MainWindow::UnInit()
{
    TRACE(u"MainWindow::UnInit()");
    SaveSettings(nullptr);
    Window::UnRegisterClass(TabStripClassName);
}

// When the settings file wants a question first, any answer but Yes returns before Save is called.
// Yes must reach AllowSave before Save runs.
void MainWindow::SaveSettings(win::HWND owner)
{
    SettingsFile& settings = Settings();
    if (settings.ChooseSave() == SettingsFile::SaveChoice::Ask) {
        // No is the default: Enter pressed by habit keeps the file that could not be read.
        const int answer =
            win::MessageBox(owner, settings.SaveQuestion().c_str(), std::u16string(ProductName).c_str(),
                            win::MB_YESNO | win::MB_ICONEXCLAMATION | win::MB_DEFBUTTON2);
        if (answer != win::IDYES)
            return;
        settings.AllowSave();
    }
    for (const std::u16string& message : settings.Save(g_options))
        SettingsMessage(owner, message);
}

// The frame comes first, since the status window is hosted in it. A failed status window does not
// fail the start: it is deleted, defaultWindow is not set, and the code that shows events there
// tests for null.
win::HRESULT MainWindow::Create()
{
    TRACE(u"MainWindow(0x%08X)::Create()", this);
    win::HRESULT result = Window::Create(nullptr, std::u16string(ProductName).c_str(), win::WS_VISIBLE, 0,
                                         win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                         win::CW_USEDEFAULT);
    if (win::FAILED(result))
        return result;
    auto* status = new StatusWindow;
    status->SetMainWindow(this);
    status->SetTitle(u"Status");
    if (win::FAILED(status->Create())) {
        delete status;
    } else {
        defaultWindow = status;
        AddWelcomeText();
    }
    Layout();
    win::ShowWindow(hwnd, win::SW_SHOWNORMAL);
    win::UpdateWindow(hwnd);
    return win::S_OK;
}

// Runs inside Window::Create, on WM_CREATE, so the tab strip is ready before the status window
// asks for a tab. It returns 0 even when the menu bar or the strip could not be made, which lets
// creation go on; Layout, OnSize and OnDestroy test for the missing parts.
win::LRESULT MainWindow::OnCreate()
{
    win::SHMENUBARINFO bar{sizeof(win::SHMENUBARINFO), hwnd, 0, IDR_MAIN_MENUBAR, nullptr, IDB_MENUBAR, 1, nullptr, 0};
    if (win::SHCreateMenuBar(&bar)) {
        menuBar = bar.hwndMB;
        // TB_SETSTATE replaces the button's whole state, so passing only the enabled bit clears
        // the others.
        win::SendMessage(menuBar, win::TB_SETSTATE, DefaultActionCommand, win::MAKELPARAM(win::TBSTATE_ENABLED, 0));
        inputBar.Create(menuBar, hwnd, DefaultActionCommand);
    }
    // A result of 0 means the strip was created. The 240 by 100 size is provisional, as OnSize
    // places the strip along the bottom edge.
    if (tabStrip.Create(hwnd, TabStripTitle, win::WS_CHILD | win::WS_VISIBLE, IDC_TABSTRIP, 0, 0, 240, 100) == 0)
        tabStrip.SetFont(UIFont(), false);
    serverMenu.Reset(win::LoadMenu(nullptr, win::MAKEINTRESOURCE(static_cast<win::WORD>(IDM_STATUS))));
    return 0;
}

void MainWindow::OnDestroy()
{
    serverMenu.Reset();
    // The menu bar may already be gone by now, so its handle is tested before it is destroyed.
    if (menuBar && win::IsWindow(menuBar))
        win::DestroyWindow(menuBar);
    menuBar = nullptr;
    Window::OnDestroy();
    // Ends the message loop, and with it the run of the application.
    win::PostQuitMessage(0);
}

win::LRESULT MainWindow::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_CREATE:
        return OnCreate();
    case win::WM_DESTROY:
        OnDestroy();
        return 0;
    case win::WM_SIZE:
        // A minimized window has no useful client area; laying out the tabs for it would shrink
        // them for nothing.
        if (wParam != win::SIZE_MINIMIZED)
            OnSize();
        return 0;
    case win::WM_ACTIVATE:
        OnActivate(win::LOWORD(static_cast<win::DWORD>(wParam)));
        return 0;
    case win::WM_SETTINGCHANGE:
        // The input panel was shown, hidden or resized, so the space left for the window has
        // changed.
        if (wParam == win::SPI_SETSIPINFO)
            Layout();
        return 0;
    case win::WM_COMMAND:
        OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam)));
        return 0;
    case win::WM_INITMENUPOPUP:
        OnInitMenuPopup(reinterpret_cast<win::HMENU>(wParam));
        return 0;
    case win::WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const win::NMHDR*>(lParam));
    case win::WM_HELP:
        ShowHelp();
        return 0;
    case WM_OPENERFAILED:
        TellHelpFailure(hwnd, HelpPage, static_cast<int>(wParam));
        return 0;
    case WM_SWITCH_TAB:
        OnSwitchTab(wParam);
        return 0;
    case WM_OPEN_HANDED_OVER:
        OnOpenHandedOver();
        return 0;
    case WM_ASK_CERTIFICATE:
        AskAboutCertificate();
        return 0;
    // Kept away from DefWindowProc, which would destroy the window at once, even with a dialog's
    // loop still running on top of it.
    case win::WM_CLOSE:
        OnClose();
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Null is accepted: ApplyLimits then sets only the query limit and leaves the list limits for the
// next session.
void MainWindow::SetSession(Session* value)
{
    session = value;
    ApplyLimits();
}

// Brings the current options into force. The list limits are raised to at least 1 before the cast,
// as a negative number would turn into a huge unsigned one: a text limit of -5 becomes 1 KB, 1024,
// and 512 becomes 524288.
void MainWindow::ApplyLimits()
{
    if (session)
        session->SetChannelListLimits(static_cast<std::size_t>(std::max(1, g_options.ChannelListMaxEntries)),
                                      static_cast<std::size_t>(std::max(1, g_options.ChannelListMaxTextKB)) * 1024);
    queryLimit.SetPerMinute(g_options.QueryOpenPerMinute);
}

void MainWindow::SetNameFolding(NameFolding folding)
{
    // The index and the limiter must compare nicks alike. Otherwise a spelling that finds an open
    // window in one could count as a different person in the other.
    windowIndex.SetFolding(folding);
    queryLimit.SetFolding(folding);
}

// The hosted windows' services.

namespace {

// The windows found by their target: queries and channels.
DisplayWindow* NamedWindow(TabOwner& window)
{
    WindowKind kind = window.GetKind();
    // Other kinds, such as the status window, have no target to be found by and stay out of the
    // index.
    if (kind != WindowKind::Query && kind != WindowKind::Channel)
        return nullptr;
    return dynamic_cast<DisplayWindow*>(&window);
}

} // namespace

void MainWindow::AddWindowTab(TabOwner& window)
{
    tabStrip.AddTab(window.GetText(), window.GetHwnd(), &window);
    windows.push_back(&window);
    if (DisplayWindow* named = NamedWindow(window))
        windowIndex.Add(*named, named->GetTarget());
    // An empty remembered rectangle gets OnSize past its "nothing changed" test. The client area
    // is the same as before, but the new window has not been fitted to it yet.
    lastClientRect = win::RECT{};
    OnSize();
}

// Must run while the window is still a whole DisplayWindow. From a base class destructor the cast
// in NamedWindow would give null, and the index would keep a pointer to a dead window.
void MainWindow::RemoveWindowTab(TabOwner& window)
{
    tabStrip.RemoveTab(tabStrip.FindTab(&window));
    std::erase(windows, &window);
    if (DisplayWindow* named = NamedWindow(window))
        windowIndex.Remove(*named);
}

void MainWindow::WindowTargetChanged(TabOwner& window)
{
    // The window must carry its new target before this call, because the name is read back from it
    // here.
    if (DisplayWindow* named = NamedWindow(window))
        windowIndex.Rename(*named, named->GetTarget());
}

void MainWindow::SetWindowTabTitle(TabOwner& window, std::u16string_view title)
{
    tabStrip.SetTabText(tabStrip.FindTab(&window), title, true);
}

void MainWindow::SetWindowTabColor(TabOwner& window, std::int32_t level)
{
    // Levels without a colour are ignored: with three colours, 0 to 2 are used, while -1 and 3
    // leave the tab as it is.
    if (level < 0 || level >= static_cast<std::int32_t>(g_options.TabColors.size()))
        return;
    tabStrip.SetTabColor(tabStrip.FindTab(&window), g_options.TabColors[static_cast<std::size_t>(level)], true);
}

void MainWindow::OpenQuery(std::u16string_view nick)
{
    // The user's own queries are never limited, and end the holding back of the partner.
    queryLimit.Release(nick);
    // A nick that has a window already gets no second one, and a channel name never gets a query
    // window.
    if (!IsChannelName(nick) && !FindWindowByName(nick))
        CreateQueryWindow(nick);
}

void MainWindow::CloseQuery(std::u16string_view nick)
{
    if (DisplayWindow* window = FindWindowByName(nick))
        window->Close();
}

DisplayWindow* MainWindow::FindWindowByName(std::u16string_view name) const { return windowIndex.Find(name); }

void MainWindow::CreateChannelWindow(std::u16string_view name)
{
    // The session has made its record of the channel on the own JOIN before this runs.
    if (!session || !session->FindChannel(name))
        return;
    // The main window and the channel name are set before Create. The object is deleted here only
    // when Create fails.
    auto* channel = new ChannelWindow;
    channel->SetMainWindow(this);
    channel->SetChannel(name);
    if (win::FAILED(channel->Create()))
        delete channel;
}

void MainWindow::CreateQueryWindow(std::u16string_view name)
{
    auto* query = new QueryWindow;
    query->SetMainWindow(this);
    query->SetUser(name);
    if (win::FAILED(query->Create()))
        delete query;
}

// Routing.

void MainWindow::OnEvent(NetworkEvent& event)
{
    // These handlers run before the target is looked up, because a JOIN or a private message may
    // create the very window that the lookup below should find.
    if (event.fIncoming == 1) {
        switch (event.idEvent) {
        case RplWelcome:
            OnRplWelcome(event);
            break;
        case RplUserHost:
            OnRplUserHost(event);
            break;
        case CmdNick:
            OnNick(event);
            break;
        case CmdJoin:
            OnJoin(event);
            break;
        case CmdQuit:
            OnQuit(event);
            break;
        case CmdPrivmsg:
        case CtcpAction:
            OpenQueryForMessage(event);
            break;
        default:
            break;
        }
    }
    // Channels hear of a connect or disconnect here, and the event still goes on through the
    // routing below.
    if (event.idEvent == StatusConnected || event.idEvent == StatusDisconnected)
        DispatchToChannels(event);
    std::u16string_view target = GetEventTarget(event);
    TargetWindow* window = target.empty() ? nullptr : FindWindowByName(target);
    // Reached when no query window exists for the sender, for instance because the limit refused
    // one. The message is then shown in the status window with its mark instead of being lost
    // among the other lines.
    if (!window && IsPrivateMessage(event)) {
        ShowPrivateInStatus(event);
        return;
    }
    if (!window)
        window = defaultWindow;
    if (window)
        window->OnEvent(event);
}

// True for a message or action sent to our own nick by something other than a channel. It is false
// without a session, which lets OpenQueryForMessage and ShowPrivateInStatus use the session
// without a test of their own.
bool MainWindow::IsPrivateMessage(const NetworkEvent& event) const
{
    return event.fIncoming == 1 && (event.idEvent == CmdPrivmsg || event.idEvent == CtcpAction) && session &&
           session->IsMe(event.Param(0)) && !IsChannelName(NickFromPrefix(event.strPrefix));
}

void MainWindow::OpenQueryForMessage(const NetworkEvent& event)
{
    if (!IsPrivateMessage(event))
        return;
    std::u16string_view sender = NickFromPrefix(event.strPrefix);
    // The order matters: a sender with an open window ends the test before TryOpen, so continued
    // talk does not use up the allowance for new windows.
    if (FindWindowByName(sender) || !queryLimit.TryOpen(sender, session->Now()))
        return;
    CreateQueryWindow(sender);
}

void MainWindow::ShowPrivateInStatus(const NetworkEvent& event)
{
    // The user's format settings apply here too: an event without a format, or with its display
    // switched off, shows nothing.
    const EventFormat* format = g_options.FindEventFormat(event.idEvent, event.fIncoming);
    if (!defaultWindow || !format || !format->Display)
        return;
    EventLine line = FormatEvent(event, session->OwnNick());
    line.text.insert(0, PrivateMessageMark);
    // Addressed to the user alone, like a line that names them.
    line.level = ActivityHighlight;
    defaultWindow->Display(line);
}

void MainWindow::OnJoin(const NetworkEvent& event)
{
    // Only our own JOIN opens a window. One that is still there from an earlier stay in the
    // channel is kept and used again.
    if (session && session->IsMe(NickFromPrefix(event.strPrefix)) && !FindWindowByName(event.Param(0)))
        CreateChannelWindow(event.Param(0));
}

void MainWindow::OnNick(const NetworkEvent& event)
{
    std::u16string oldNick(NickFromPrefix(event.strPrefix));
    const std::u16string& newNick = event.Param(0);
    // A query follows its partner to the new nick unless that nick has a window already, since two
    // windows would then share one target. If "bob" becomes "bob2" and both have queries, the
    // first keeps the name "bob".
    if (DisplayWindow* window = FindWindowByName(oldNick); window && !FindWindowByName(newNick)) {
        // The index follows through WindowTargetChanged.
        if (auto* query = dynamic_cast<QueryWindow*>(window))
            query->SetUser(newNick);
    }
    queryLimit.Rename(oldNick, newNick);
    // The old nick is passed because the channels still list the user under it; each one is tested
    // just before it handles the event itself.
    DispatchToChannelsWithUser(const_cast<NetworkEvent&>(event), oldNick);
}

void MainWindow::OnQuit(const NetworkEvent& event)
{
    std::u16string nick(NickFromPrefix(event.strPrefix));
    // Our own QUIT is not passed to the channels; without a session nobody can be recognised as
    // us, so it is passed on.
    if (!session || !session->IsMe(nick))
        DispatchToChannelsWithUser(const_cast<NetworkEvent&>(event), nick);
}

void MainWindow::DispatchToChannels(NetworkEvent& event)
{
    // A window may close itself while it handles the event.
    for (TabOwner* owner : std::vector<TabOwner*>(windows)) {
        // The loop walks a copy of the list, so a window may have left the real list since. Its
        // pointer is only compared here, not followed, until it is known to be still hosted.
        if (std::find(windows.begin(), windows.end(), owner) == windows.end())
            continue;
        if (auto* channel = dynamic_cast<ChannelWindow*>(owner))
            channel->OnEvent(event);
    }
}

void MainWindow::DispatchToChannelsWithUser(NetworkEvent& event, std::u16string_view nick)
{
    for (TabOwner* owner : std::vector<TabOwner*>(windows)) {
        if (std::find(windows.begin(), windows.end(), owner) == windows.end())
            continue;
        auto* channel = dynamic_cast<ChannelWindow*>(owner);
        // A negative result means the nick is not in that channel, so NICK and QUIT show up only
        // where the user was.
        if (channel && channel->FindNick(nick) >= 0)
            channel->OnEvent(event);
    }
}

void MainWindow::OnConnectionStateChanged(ConnectionState state)
{
    // Registering and Registered both count as connected. The step from one to the other therefore
    // changes only welcomed and returns below, and the local address is taken once per connection.
    bool connected = state == ConnectionState::Registering || state == ConnectionState::Registered;
    welcomed = state == ConnectionState::Registered;
    if (connected == fConnected)
        return;
    fConnected = connected;
    if (connected && connection)
        SetLocalAddress(connection->LocalAddress());
}

void MainWindow::OnCertificateRefused(const CertificateRefusal& refusal, bool mayAccept)
{
    // The status window has the facts already; a modal question inside the connection's call would
    // run a message loop under the transport's report.
    if (!mayAccept)
        return;
    // A newer refusal replaces one that has not been asked about yet. Two posted messages may then
    // be waiting, and the second finds nothing left to ask.
    refusalToAsk = refusal;
    win::PostMessage(hwnd, WM_ASK_CERTIFICATE, 0, 0);
}

namespace {

// The refusal's reason and the question first, then the fingerprints, then the rest: a box that
// cannot show it all on a small screen cuts the end, and the status window has every fact.
std::u16string CertificateQuestion(std::vector<std::u16string> facts, std::u16string_view server)
{
    // With the facts "reason", "Issuer: x" and "SHA-256: y", the text runs: reason, question,
    // SHA-256 line, issuer line. Without facts it begins with the question.
    std::u16string question = facts.empty() ? std::u16string() : facts.front();
    question.append(u"\r\nAccept this certificate for ").append(server).append(u" and connect?\r\n");
    if (!facts.empty())
        facts.erase(facts.begin());
    // The stable form keeps the original order within the fingerprints and within the rest.
    std::stable_partition(facts.begin(), facts.end(), [](const std::u16string& line) {
        return line.starts_with(u"SHA-256: ") || line.starts_with(u"Accepted before: ");
    });
    for (const std::u16string& line : facts)
        question.append(u"\r\n").append(line);
    return question;
}

} // namespace

void MainWindow::AskAboutCertificate()
{
    // Emptied before the box opens, because the box runs a message loop in which this message
    // could arrive again.
    std::optional<CertificateRefusal> refusal = std::exchange(refusalToAsk, std::nullopt);
    // Another connection may have started since; only the refusal it still holds can be accepted.
    if (!refusal || !connection || connection->PendingRefusal() != refusal)
        return;
    const ServerTarget& target = connection->AttemptTarget();
    std::u16string server = win::Format(u"%s port %u", target.host, target.port);
    std::u16string question = CertificateQuestion(DescribeCertificateRefusal(*refusal, server), server);
    if (win::MessageBox(hwnd, question.c_str(), std::u16string(ProductName).c_str(),
                        win::MB_YESNO | win::MB_ICONWARNING) == win::IDYES)
        connection->AcceptRefusedCertificate();
}

void MainWindow::OnRplWelcome(const NetworkEvent& event)
{
    // The connection has sent its joins already (it is the session's first sink).
    if (!session)
        return;
    // Asks the server for our own entry; OnRplUserHost reads the address from the reply.
    session->Userhost(event.Param(0));
    // Both lists are emptied as they are taken, so the welcome after a reconnect does not open
    // them a second time.
    std::vector<StartJoin> joins = std::exchange(joinsOnWelcome, {});
    std::vector<std::u16string> queries = std::exchange(queriesOnWelcome, {});
    JoinAndOpen(joins, queries);
}

void MainWindow::OnRplUserHost(const NetworkEvent& event)
{
    // "nick=+user@host": a dotted address after the "@" of the own entry is the server's view of us.
    std::u16string_view reply = event.Param(1);
    // In "me=+user@host" the nick is what stands before position 2 and the host what follows
    // position 8. A reply about somebody else, or one without these signs, is ignored.
    std::size_t equals = reply.find(u'=');
    if (equals == std::u16string_view::npos || !session || !session->IsMe(reply.substr(0, equals)))
        return;
    std::size_t at = reply.find(u'@');
    if (at == std::u16string_view::npos)
        return;
    std::string host = win::Utf16ToUtf8(reply.substr(at + 1));
    std::uint32_t address = win::inet_addr(host.c_str());
    // A host name, or a masked host, is not a dotted address and leaves the known address as it
    // was.
    if (address == win::INADDR_NONE)
        return;
    // Writing the parsed number out again gives the usual four-part form, even where inet_addr
    // accepted a shorter one.
    win::in_addr parsed{};
    parsed.s_addr = address;
    SetServerAddress(win::Utf8ToUtf16(win::inet_ntoa(parsed)));
}

// Connection.

std::vector<ChannelJoin> MainWindow::WelcomeJoins(const std::vector<StartJoin>& channels, bool favourites)
{
    // Returns the joins that can be sent by the connection itself and appends the others to
    // joinsOnWelcome, which the caller must have cleared.
    std::vector<ChannelJoin> joins;
    if (favourites) {
        for (std::size_t i = 0; i < g_options.favourites.Count(); ++i) {
            const FavouriteChannel* favourite = g_options.favourites.GetEntry(i);
            if (favourite && favourite->AutoJoinOnConnect)
                joins.push_back({favourite->Name, favourite->Key});
        }
    }
    for (const StartJoin& join : channels) {
        // A key given with the start wins over the favourite's. A channel marked as needing a key,
        // with none from either place, waits for the welcome; with a favourite's key, or without
        // the mark, it is joined with the rest.
        std::u16string key = join.key;
        if (const FavouriteChannel* favourite = g_options.favourites.FindFavourite(join.channel);
            favourite && key.empty())
            key = favourite->Key;
        if (!key.empty() || !join.needKey)
            joins.push_back({join.channel, key});
        else
            joinsOnWelcome.push_back(join);
    }
    return joins;
}

void MainWindow::Connect()
{
    TRACE(u"MainWindow(0x%08X)::Connect()", this);
    if (!connection || fConnected)
        return;
    // The waiting connection goes on with the target and options it already has. Returning here
    // also leaves the joins and queries that wait for the welcome untouched.
    if (connection->State() == ConnectionState::WaitingToReconnect) {
        connection->ConnectNow();
        return;
    }
    const HostEntry* host = g_options.CurrentHost();
    // A connection given at the start needs no configured host, so MakeTarget may be called with a
    // null host below.
    if (!host && !startConnection) {
        win::MessageBox(hwnd, u"There are no hosts configured to connect to.\r\nAdd a host under IRC > Options.",
                        std::u16string(ProductName).c_str(), win::MB_OK);
        return;
    }
    ServerTarget target = MakeTarget(host);
    ConnectionOptions options;
    options.reconnect = g_options.Reconnect;
    options.ident = g_options.IdentEnable;
    options.floodBurst = g_options.FloodBurst;
    // A negative interval becomes 0; cast directly, -1 would be a wait of 4294967295 milliseconds.
    options.floodIntervalMs = static_cast<std::uint32_t>(std::max(0, g_options.FloodIntervalMs));
    options.utf8 = g_options.UTF8;
    // Start joins and queries come with this connection only; those still waiting from an earlier
    // attempt are asked for again through the start's own list.
    joinsOnWelcome.clear();
    queriesOnWelcome.clear();
    // Must follow the clearing above, since this call adds the joins that lack a key to
    // joinsOnWelcome.
    std::vector<ChannelJoin> joins = WelcomeJoins(startConnection ? startConnection->channels : std::vector<StartJoin>{},
                                                  true);
    if (startConnection)
        queriesOnWelcome = startConnection->queries;
    connection->Connect(target, options, std::move(joins));
}

// The start's connection replaces the configured host as a whole: the two are not mixed, so a
// password missing from the start is not filled in from the host. Only the nick falls back to the
// options; the other names come from the options in either case.
ServerTarget MainWindow::MakeTarget(const HostEntry* host) const
{
    ServerTarget target;
    if (startConnection) {
        target.host = startConnection->host;
        target.port = startConnection->port;
        target.password = startConnection->password;
        target.tls = startConnection->tls;
        target.tlsSettings = startConnection->tlsSettings;
        target.sasl = startConnection->sasl;
    } else if (host) {
        target.host = host->Host;
        target.port = host->Port;
        target.password = host->Pass;
        target.tls = host->Tls;
        target.tlsSettings.certFile = host->ClientCert;
        target.tlsSettings.keyFile = host->ClientKey;
        target.sasl.account = host->SaslAccount;
        target.sasl.password = host->SaslPassword;
        // An empty setting leaves the target's default list of mechanisms in place.
        if (!host->SaslMechanism.empty())
            target.sasl.mechanisms = {host->SaslMechanism};
        target.sasl.keyFile = host->SaslKey;
        target.sasl.continueWithoutLogin = host->SaslContinue;
    }
    bool ownNick = startConnection && !startConnection->nick.empty();
    target.nick = ownNick ? startConnection->nick : g_options.NickName;
    target.alternativeNick = g_options.AltNickName;
    target.userName = g_options.IdentUser;
    target.realName = g_options.RealName;
    return target;
}

void MainWindow::Disconnect()
{
    TRACE(u"MainWindow(0x%08X)::Disconnect()", this);
    if (connection)
        connection->Disconnect(g_options.QuitMsg);
}

// Asks at most one menu, dialog or message box to end and returns true if it did. The loop has not
// returned at that point, so the caller has to come back later and ask again.
bool MainWindow::EndModalLoops()
{
    if (win::EndMenu())
        return true;
    // Our modal dialogs and message boxes disable their owner while they run.
    if (win::IsWindowEnabled(hwnd))
        return false;
    win::HWND active = win::GetActiveWindow();
    if (!active || active == hwnd)
        return false;
    // As the person's close would: Cancel for a dialog, the safe answer for a message box.
    win::SendMessage(active, win::WM_CLOSE, 0, 0);
    return true;
}

void MainWindow::OnClose()
{
    // A close from outside (a logout's signal) can come while a menu, dialog or message box runs
    // its own loop, with code below it that still uses this window: end that first, and close
    // once the loop has returned.
    if (EndModalLoops()) {
        // Posted, not sent, so that the inner loop can return first. Nested loops go one at a
        // time: with a menu open over a dialog, the first close ends the menu, the second the
        // dialog, and the third destroys the window.
        win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
        return;
    }
    // The server sees the connection drop: no QUIT is sent.
    if (connection)
        connection->Drop();
    win::DestroyWindow(hwnd);
}

// Layout and activation.

void MainWindow::Layout()
{
    win::SHFullScreen(hwnd, g_options.FullScreen ? win::SHFS_HIDETASKBAR : win::SHFS_SHOWTASKBAR);
    win::SIPINFO sip{};
    sip.cbSize = sizeof(sip);
    win::SipGetInfo(&sip);
    // Full screen also takes the strip at the top that the taskbar held.
    int top = g_options.FullScreen ? 0 : sip.rcVisibleDesktop.top;
    int bottom = sip.rcVisibleDesktop.bottom;
    // With the input panel down, the visible desktop reaches behind the menu bar, so the bar's
    // height is taken off. For a desktop from 26 to 320 and a bar of 26, the window ends at 294
    // and is 268 high, or 294 high in full screen. With the panel up, the visible desktop's bottom
    // is used as it is.
    if (!(sip.fdwFlags & win::SIPF_ON) && menuBar) {
        win::RECT bar{};
        win::GetWindowRect(menuBar, &bar);
        bottom -= bar.bottom - bar.top;
    }
    win::MoveWindow(hwnd, sip.rcVisibleDesktop.left, top, sip.rcVisibleDesktop.right - sip.rcVisibleDesktop.left,
                    bottom - top, win::FALSE);
}

void MainWindow::OnSize()
{
    win::RECT client{};
    win::GetClientRect(hwnd, &client);
    // WM_SIZE can come without a real change, and moving each window again would repaint it for
    // nothing. Code that needs a new layout at the same size must clear lastClientRect first.
    if (win::EqualRect(&client, &lastClientRect))
        return;
    // Without a strip the height is 0 and the windows get the whole area. In a client area 268
    // high with a strip of 24, the strip starts at 244 and the windows are 244 high, hidden ones
    // included.
    int stripHeight = tabStrip.GetHwnd() ? tabStrip.GetHeight() : 0;
    if (tabStrip.GetHwnd())
        win::MoveWindow(tabStrip.GetHwnd(), 0, client.bottom - stripHeight, client.right, stripHeight, win::TRUE);
    for (TabOwner* window : windows)
        win::MoveWindow(window->GetHwnd(), 0, 0, client.right, client.bottom - stripHeight, win::TRUE);
    lastClientRect = client;
}

// Applies changed display settings to windows that are already open. The frame is hidden and shown
// again, and the remembered rectangle is cleared, because a strip of a new height needs a new
// layout even when the client area keeps its size.
void MainWindow::Relayout()
{
    win::SetWindowPos(hwnd, win::HWND_BOTTOM, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_HIDEWINDOW);
    win::SetWindowPos(hwnd, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_SHOWWINDOW);
    lastClientRect = win::RECT{};
    Layout();
    OnSize();
    for (TabOwner* window : windows)
        window->Refresh();
}

void MainWindow::OnActivate(win::WORD state)
{
    if (state == win::WA_INACTIVE)
        return;
    inputBar.RestoreSip();
    Layout();
    // Activation by a mouse click leaves the focus alone; otherwise it goes to the input line, if
    // there is one.
    if (state == win::WA_ACTIVE && inputBar.GetEdit())
        win::SetFocus(inputBar.GetEdit());
}

void MainWindow::OnSwitchTab(win::WPARAM direction)
{
    std::optional<int> selected = tabStrip.GetSelected();
    if (!selected)
        return;
    // Any nonzero direction means the next tab and 0 the previous one. There is no wrapping: with
    // three tabs and index 2 selected, a step forward gives 3 and is ignored.
    int next = *selected + (direction ? 1 : -1);
    if (next < 0 || next >= tabStrip.GetTabCount())
        return;
    tabStrip.SetSelectedIndex(next);
    tabStrip.Select();
    win::InvalidateRect(tabStrip.GetHwnd(), nullptr, win::FALSE);
}

// Null when no tab is selected, so callers must test the result.
TabOwner* MainWindow::SelectedWindow() const
{
    std::optional<int> selected = tabStrip.GetSelected();
    return selected ? tabStrip.GetTabOwner(*selected) : nullptr;
}

} // namespace quillon
