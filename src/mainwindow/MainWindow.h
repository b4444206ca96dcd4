#pragma once
// The frame of the client: hosts the conversation windows with their tabs, routes every event of
// the session and the ident server to the window it concerns, starts and ends the server connection
// (which registers, joins and keeps itself alive) and follows its state, interprets the typed input
// and its slash commands, and carries the menu bar with the IRC menu. User-interface thread only.

#include "src/connection/ConnectionObserver.h"
#include "src/connection/ServerConnection.h"
#include "src/core/EventSink.h"
#include "src/core/DCCHandler.h"
#include "src/ident/IdentServer.h"
#include "src/irc/ServerAddress.h"
#include "src/irc/Session.h"
#include "src/mainwindow/QueryOpenLimit.h"
#include "src/mainwindow/WindowIndex.h"
#include "src/settings/Options.h"
#include "src/ui/InputBar.h"
#include "src/ui/MainWindowServices.h"
#include "src/ui/TabStrip.h"
#include "src/ui/TargetWindow.h"
#include "src/ui/window/Window.h"

#include "platform/user/menu/OwnedMenu.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class DisplayWindow;

constexpr const char16_t* MainWindowClassName = u"QuillonWindow";
// Where the settings live.
constexpr const char16_t* SettingsKey = u"Software\\Brightwell\\Quillon";
// The help's table of contents, which F1 and the Help command open.
constexpr const char16_t* HelpPage = u"Quillon.htm#Main_Contents";

// A channel to join once the server has welcomed us.
struct StartJoin {
    std::u16string channel;
    // Empty: the favourite's key, if the channel is a favourite with one.
    std::u16string key;
    // The channel wants a key: without one given or stored the person is asked for it.
    bool needKey = false;

    bool operator==(const StartJoin&) const = default;
};

// A server named on the command line or in an irc:// link: used instead of the settings' current
// host for this run (until /server names another), without changing the stored settings.
struct StartConnection {
    std::u16string host;
    std::uint16_t port = 6667;
    // Empty: the NickName setting.
    std::u16string nick;
    // Joined on the welcome, after the favourites.
    std::vector<StartJoin> channels;
    // Query windows opened on the welcome.
    std::vector<std::u16string> queries;
    // --tls or ircs://; --tls-no-verify, --tls-fingerprint, --tls-ca, --tls-cert and --tls-key.
    bool tls = false;
    TlsSettings tlsSettings;
    // --sasl-mechanism, --sasl-user, --sasl-password-file (the password read from it), --sasl-key.
    SaslCredentials sasl;
    // --password-file: the server password read from the file.
    std::u16string password;

    bool operator==(const StartConnection&) const = default;
};

// Posted to the main window when a connection handed over by another start waits to be opened.
constexpr win::UINT WM_OPEN_HANDED_OVER = win::WM_USER + 2;
// Posted when a refused certificate may be accepted: the question comes after the connection's call.
constexpr win::UINT WM_ASK_CERTIFICATE = win::WM_USER + 3;

class MainWindow : public Window, public MainWindowServices, public EventSink, public ConnectionObserver {
public:
    MainWindow();
    ~MainWindow() override;

    // Loads the settings (a message box for each thing the user must know about the file;
    // start-up goes on), builds the display resources and registers the tab strip's class, whose
    // result is returned.
    static win::HRESULT Init();
    // Saves the settings as the settings file allows (asking first when the load failed; a
    // message box on failure) and unregisters the tab strip's class.
    static void UnInit();

    // The top-level window with its status window and welcome text, laid out and shown.
    win::HRESULT Create();
    using Window::Create;

    // Also gives the session the channel list's limits from the settings.
    void SetSession(Session* value);
    void SetConnection(ServerConnection* value) { connection = value; }
    void SetIdentServer(IdentServer* value) { identServer = value; }
    void SetDCCHandler(DCCHandler* value) { dccHandler = value; }

    const char16_t* GetWindowClassName() override { return MainWindowClassName; }
    win::HWND GetHwnd() const override { return Window::GetHwnd(); }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

    // The services of the hosted windows.
    void AddWindowTab(TabOwner& window) override;
    void RemoveWindowTab(TabOwner& window) override;
    void SetWindowTabTitle(TabOwner& window, std::u16string_view title) override;
    void WindowTargetChanged(TabOwner& window) override;
    void SetWindowTabColor(TabOwner& window, std::int32_t level) override;
    void SetWindowTabMenu(win::HMENU menu) override { tabMenu = menu; }
    void SetCurrentTarget(std::u16string_view name) override { currentTarget = name; }
    std::u16string GetCurrentTarget() const override { return currentTarget; }
    std::u16string GetInput() override { return inputBar.GetInput(); }
    void ClearInput() override { inputBar.ClearInput(); }
    void InsertInput(std::u16string_view text) override { inputBar.InsertInput(text); }
    void OpenQuery(std::u16string_view nick) override;
    void CloseQuery(std::u16string_view nick) override;
    Session* GetSession() const override { return session; }
    DCCHandler* GetDCCHandler() const override { return dccHandler; }

    // Every event of the session and the ident server.
    void OnEvent(NetworkEvent& event) override;
    // The menus and whether typing is sent follow the connection.
    void OnConnectionStateChanged(ConnectionState state) override;
    // Asks (after the call) whether to accept the certificate for the server, when that is allowed.
    void OnCertificateRefused(const CertificateRefusal& refusal, bool mayAccept) override;

    // The server to use instead of the settings' current host.
    void SetStartConnection(StartConnection start) { startConnection = std::move(start); }
    // A connection asked for by another start of the program (an irc:// link opened while this one
    // runs). Opened from the queue, so the caller is answered at once; a message box may ask first.
    void OpenLater(StartConnection start);
    // Joins and opens on the server we are on or connecting to; anywhere else it asks before it
    // leaves a connection, then connects.
    void OpenConnection(const StartConnection& start);
    // Connects to the start connection's server or the settings' current one; while a reconnect is
    // waiting, tries at once; does nothing while connected.
    void Connect();
    // Ends the connection, an attempt or a waiting reconnect at once.
    void Disconnect();
    // The socket to the server is up (registering or registered).
    bool IsConnected() const { return fConnected; }
    // The first query or channel window whose target is `name` without regard to case (or by the
    // folding given to SetNameFolding).
    DisplayWindow* FindWindowByName(std::u16string_view name) const;
    void SetNameFolding(NameFolding folding);
    // Takes the settings that limit what others can make the client hold: the channel list's size
    // and the query windows opened by private messages.
    void ApplyLimits();
    const std::vector<TabOwner*>& Windows() const { return windows; }
    TargetWindow* GetDefaultWindow() const override { return defaultWindow; }
    TabStrip& GetTabStrip() { return tabStrip; }
    InputBar& GetInputBar() { return inputBar; }
    win::HWND GetMenuBar() const { return menuBar; }

    // Reads the input line; a slash command is carried out (or sent raw) and the line cleared.
    // False when the line is no slash command.
    bool ProcessSlashCommand();

private:
    win::LRESULT OnCreate();
    void OnDestroy() override;
    void OnCommand(win::UINT command);
    void OnSendInput();
    void OnInitMenuPopup(win::HMENU popup);
    win::LRESULT OnNotify(const win::NMHDR& header);
    void OnSize();
    void OnActivate(win::WORD state);
    void OnClose();
    // Ends the menu, dialog or message box running over this window; false when there was none.
    bool EndModalLoops();
    void OnSwitchTab(win::WPARAM direction);
    void Layout();
    // Hides and shows the window again, lays it out and refreshes every window's look.
    void Relayout();
    void ShowHelp();
    void RunChannelsDialog();
    void RunOptionsDialog();
    // Makes the dialog's edited copy the settings and saves them (a message box on failure).
    void SaveDialogSettings(const Options& edited);
    // Saves g_options as the settings file allows, the user's question and messages owned by
    // `owner`.
    static void SaveSettings(win::HWND owner);
    void AddWelcomeText();

    void OnRplWelcome(const NetworkEvent& event);
    void OnRplUserHost(const NetworkEvent& event);
    void OnNick(const NetworkEvent& event);
    void OnJoin(const NetworkEvent& event);
    void OnQuit(const NetworkEvent& event);
    void OpenQueryForMessage(const NetworkEvent& event);
    // An incoming PRIVMSG or ACTION addressed to the own nickname by someone who is no channel.
    bool IsPrivateMessage(const NetworkEvent& event) const;
    // A private message without a query window, shown in the status window marked as private.
    void ShowPrivateInStatus(const NetworkEvent& event);
    void DispatchToChannels(NetworkEvent& event);
    void DispatchToChannelsWithUser(NetworkEvent& event, std::u16string_view nick);
    void CreateChannelWindow(std::u16string_view name);
    void CreateQueryWindow(std::u16string_view name);
    TabOwner* SelectedWindow() const;
    // Connected, connecting or waiting to reconnect.
    bool IsConnectionActive() const { return connection && connection->State() != ConnectionState::Idle; }
    // The joins a new connection starts with: the auto-join favourites, then the given ones that
    // have a key or need none. Those that need a key nobody gave wait in joinsOnWelcome for the
    // person to type it.
    std::vector<ChannelJoin> WelcomeJoins(const std::vector<StartJoin>& channels, bool favourites);

    // The slash commands; `arguments` is everything after the command word.
    void RunServerCommand(std::u16string_view arguments);

    // The server the connection is open to (or would connect to), by host and port.
    bool IsCurrentServer(std::u16string_view host, std::uint16_t port) const;
    void JoinAndOpen(const std::vector<StartJoin>& channels, const std::vector<std::u16string>& queries);
    void JoinStarted(const StartJoin& join);
    void OnOpenHandedOver();
    // The Yes/No question for the refused certificate; yes accepts it and connects again.
    void AskAboutCertificate();
    // The target of a Connect: the start connection's server, or the stored current host.
    ServerTarget MakeTarget(const HostEntry* host) const;

    InputBar inputBar;
    TabStrip tabStrip;
    bool fConnected = false;
    // The server has welcomed us on this connection: JOINs are taken from now on.
    bool welcomed = false;
    std::vector<TabOwner*> windows;
    WindowIndex windowIndex;
    QueryOpenLimit queryLimit;
    TargetWindow* defaultWindow = nullptr;
    ServerConnection* connection = nullptr;
    Session* session = nullptr;
    IdentServer* identServer = nullptr;
    DCCHandler* dccHandler = nullptr;
    win::HMENU tabMenu = nullptr;
    win::OwnedMenu serverMenu;
    win::RECT lastClientRect{};
    win::HWND menuBar = nullptr;
    std::u16string currentTarget;
    std::optional<StartConnection> startConnection;
    // Handed over by other starts, waiting for WM_OPEN_HANDED_OVER.
    std::vector<StartConnection> handedOver;
    // Channels that need a key nobody gave (asked for on the welcome, once) and queries to open then.
    std::vector<StartJoin> joinsOnWelcome;
    std::vector<std::u16string> queriesOnWelcome;
    // The refusal the question is about, between the connection's call and the question.
    std::optional<CertificateRefusal> refusalToAsk;
};

} // namespace quillon
