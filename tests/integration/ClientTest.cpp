// The whole client against a real IRC server on loopback: the application with its real windows on
// the headless screen, driven only through taps and keys, and a second, independent client on the
// same server.

#include "src/app/Application.h"
#include "src/dialogs/OptionsControlIds.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"
#include "src/settings/display/DisplayResources.h"
#include "src/ui/ChannelWindow.h"
#include "src/ui/QueryWindow.h"

#include "tests/platform/menu/MenuDriver.h"
#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempHome.h"

#include "platform/backend/Screenshot.h"
#include "platform/base/Utf16.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Shell.h"
#include "platform/user/Screen.h"
#include "platform/user/TestClock.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace quillon::testing {
namespace {

using namespace win;

// Composes the whole screen, not one window, into a PNG in the artifacts directory, which is
// created on first use. The picture is not compared with anything, so a change in looks does not
// fail a test here; people look at the files.
void SaveArtifact(const char* name)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    gdi::Surface shot;
    screen::Compose(shot);
    screen::SavePng(shot, (artifacts / name).string());
}

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Error().empty()) << server.Error();
        // The screen's size is set before the headless backend, the shell and the application
        // start, so the windows are laid out for it from the beginning. Tests that tap at fixed
        // points depend on this size.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        shell::Start();
        Launch();
    }

    // Takes things down in the reverse order of SetUp. Quit posts a message and pumps it, so it
    // has to run while the shell and the backend are still up.
    void TearDown() override
    {
        Quit();
        shell::Stop();
        headless::Stop();
    }

    // Starts the client as the entry point does, with the settings found in the home directory.
    void Launch()
    {
        app = std::make_unique<Application>();
        ASSERT_EQ(app->Init(nullptr), S_OK);
        // These tests look at what is sent, on a clock that stands still: without pacing every line
        // goes out at once (the flood control's own tests time it).
        g_options.FloodIntervalMs = 0;
        app->Start();
        headless::PumpUntilIdle();
    }

    // Closes the main window as the person does and takes the application down.
    void Quit()
    {
        // TearDown runs even when SetUp gave up before Launch, and then there is no application to
        // close. Main() dereferences app, so this check must come first.
        if (!app)
            return;
        menu_test::ReleaseMenus(menus);
        // A test may have closed the main window itself, as the first one does at its end. The
        // application still has to be uninitialised and released in that case.
        if (IsWindow(Main().GetHwnd())) {
            PostMessage(Main().GetHwnd(), WM_CLOSE, 0, 0);
            headless::PumpUntilIdle();
        }
        app->UnInit();
        app.reset();
    }

    // The reference belongs to the current application object. After Quit it dangles, and after a
    // new Launch it has to be fetched again.
    MainWindow& Main() { return app->GetMainWindow(); }

    // Changes only the settings in memory; nothing connects until the Connect command is chosen.
    // The empty last argument is the password, so no PASS line is due.
    void UseTestServer(std::u16string nick)
    {
        g_options.SetServer(u"127.0.0.1", server.Port(), u"");
        g_options.NickName = std::move(nick);
    }

    // Taps the IRC button of the menu bar and the item with `command` in the menu that opens.
    void ChooseFromIrcMenu(UINT command)
    {
        // TB_GETRECT gives the button in the menu bar's client coordinates, while the tap needs
        // screen coordinates. The middle is taken first and then converted: a button from 0 to 80
        // is tapped at 40 from the bar's left edge.
        RECT button{};
        SendMessage(Main().GetMenuBar(), TB_GETRECT, ID_MENUBAR_IRC, reinterpret_cast<LPARAM>(&button));
        POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        ClientToScreen(Main().GetMenuBar(), &at);
        // The script must be in place before the tap, because the menu is opened and worked while
        // the tap is being handled. The check after the tap then finds out whether the menu was
        // closed again. With ID_IRC_CONNECT the same call connects or disconnects, depending on
        // the current state.
        menu_test::DriveMenusOf(menus, Main().GetHwnd(), {menu_test::Choose(command)});
        headless::Tap(at.x, at.y);
        EXPECT_FALSE(menus.script.leftOpen);
    }

    // Types a line into the input bar and presses Enter.
    void Say(std::u16string_view line)
    {
        // Typed keys go to the window with the focus, and an earlier tap may have moved it away.
        // The line is then meant for whichever window is shown, so a test selects the tab it wants
        // before calling this.
        SetFocus(Main().GetInputBar().GetEdit());
        headless::TypeText(line);
        headless::PressKey(VK_RETURN);
        headless::PumpUntilIdle();
    }

    // The condition is evaluated again and again between messages, so it must look things up
    // afresh and cope with windows that do not exist yet. The result has to be asserted, since
    // running out of time is reported only through it.
    bool WaitUntil(const std::function<bool()>& done) { return PumpUntil(done, std::chrono::seconds(15)); }

    // Waits for the client's connection while its messages are served: the transport's worker
    // reports its progress to the user-interface thread before it connects.
    static bool Accepted(LoopbackPeer& peer)
    {
        // Each try waits only 5 milliseconds, so that the messages get their turn in between. One
        // long wait here would block the very thread the worker reports to.
        return PumpUntil([&] { return peer.AcceptClient(std::chrono::milliseconds(5)); });
    }

    ChannelWindow* Channel(std::u16string_view name)
    {
        // Null means either that no window has this name or that the window is not a channel; the
        // cast passes a null pointer through. The window goes away on a part, so the pointer must
        // not be kept across one.
        return dynamic_cast<ChannelWindow*>(Main().FindWindowByName(name));
    }

    // The text of the newest line of a window's view, without its codes.
    static std::u16string LastLine(DisplayWindow& window)
    {
        const LineStore& lines = window.GetView().Lines();
        // An empty view has no last line, so it yields an empty string and a search in it simply
        // fails. Since only the newest line is returned, a check must come before another line is
        // added to the same window.
        return lines.Count() ? lines.StrippedText(lines.Count() - 1) : std::u16string();
    }

    // Declared first, so the home directory exists before the server and the application are made
    // and is removed only after they are gone.
    test::TempHome home;
    IrcServer server;
    std::unique_ptr<Application> app;
    menu_test::MenuDriver menus;
};

// Follows one session from connecting to closing, with bob as the independent witness of what
// really reached the server. He joins before the client does, so that the names list the client
// receives already contains him.
TEST_F(ClientTest, ConnectsRegistersJoinsFavouritesAndTalks)
{
    LineClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Register("bob"));
    bob.SendLine("JOIN #quillon");
    ASSERT_TRUE(bob.WaitFor("366"));

    UseTestServer(u"tester");
    g_options.favourites.AddFavourite(u"#quillon", u"", true);
    // The two favourites differ in the last argument: the one added with true must be joined after
    // connecting, the one with false must not. The missing window for #notjoined is checked only
    // once #quillon is open, when joining has begun.
    g_options.favourites.AddFavourite(u"#notjoined", u"", false);
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    ASSERT_TRUE(WaitUntil([&] { return Channel(u"#quillon") != nullptr; })) << server.Log();
    EXPECT_TRUE(Main().IsConnected());
    EXPECT_EQ(Main().FindWindowByName(u"#notjoined"), nullptr);
    ChannelWindow& channel = *Channel(u"#quillon");
    ASSERT_TRUE(WaitUntil([&] { return channel.FindNick(u"bob") >= 0 && channel.FindNick(u"tester") >= 0; }));

    ASSERT_TRUE(bob.WaitFor("JOIN"));
    bob.SendLine("PRIVMSG #quillon :hello tester, welcome");
    ASSERT_TRUE(WaitUntil([&] { return LastLine(channel).find(u"hello tester, welcome") != std::u16string::npos; }));
    // The message contains the client's own nickname and arrives in a window that is not shown.
    // The private message further down does not contain it and raises only ActivityMessage.
    EXPECT_EQ(channel.GetActivity(), ActivityHighlight) << "the channel is not the shown window";

    // Shown by a tap on its tab; then what is typed goes to the channel.
    std::optional<RECT> tab = Main().GetTabStrip().GetTabRect(Main().GetTabStrip().FindTab(&channel));
    ASSERT_TRUE(tab);
    POINT at{(tab->left + tab->right) / 2, (tab->top + tab->bottom) / 2};
    ClientToScreen(Main().GetTabStrip().GetHwnd(), &at);
    headless::Tap(at.x, at.y);
    EXPECT_TRUE(channel.IsActive());
    EXPECT_EQ(Main().GetCurrentTarget(), u"#quillon");
    Say(u"hi bob");
    ASSERT_TRUE(bob.WaitFor("PRIVMSG #quillon :hi bob"));
    Say(u"/me waves");
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
    // follows. Written in one piece, the A and C of ACTION would become part of the escape.
    ASSERT_TRUE(bob.WaitFor("PRIVMSG #quillon :\x01" "ACTION waves\x01"));
    Say(u"/msg bob hello  there");
    // The two spaces are deliberate: the text after the target must be sent as typed, not split
    // into words and joined again.
    ASSERT_TRUE(bob.WaitFor("PRIVMSG bob :hello  there"));
    SaveArtifact("client_channel.png");

    // A private message opens a query for its sender.
    bob.SendLine("PRIVMSG tester :a word in private");
    ASSERT_TRUE(WaitUntil([&] { return Main().FindWindowByName(u"bob") != nullptr; }));
    auto* query = dynamic_cast<QueryWindow*>(Main().FindWindowByName(u"bob"));
    ASSERT_TRUE(query);
    ASSERT_TRUE(WaitUntil([&] { return LastLine(*query).find(u"a word in private") != std::u16string::npos; }));
    EXPECT_EQ(query->GetActivity(), ActivityMessage);

    // Leaving with /part closes the channel's window.
    Say(u"/part");
    ASSERT_TRUE(bob.WaitFor("PART #quillon"));
    EXPECT_EQ(Channel(u"#quillon"), nullptr);

    // A command the client does not know goes to the server as typed.
    Say(u"/JOIN #quillon");
    ASSERT_TRUE(WaitUntil([&] { return Channel(u"#quillon") != nullptr; }));
    ASSERT_TRUE(bob.WaitFor("JOIN"));

    // Closing the window drops the connection without a QUIT.
    std::string seen;
    PostMessage(Main().GetHwnd(), WM_CLOSE, 0, 0);
    headless::PumpUntilIdle();
    ASSERT_TRUE(bob.WaitFor("QUIT", &seen));
    // A QUIT sent by the client would carry its own text beginning with "Quillon (", as the
    // /server test shows. Its absence from the line bob sees proves that the server noticed a
    // dropped connection.
    EXPECT_EQ(seen.find("Quillon ("), std::string::npos) << "no QUIT of ours, the server reports the drop: " << seen;
}

// The real server's reply to a typed /list fills the session's channel list.
TEST_F(ClientTest, TypedListBringsTheServersChannels)
{
    LineClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Register("bob"));
    bob.SendLine("JOIN #listed");
    ASSERT_TRUE(bob.WaitFor("366"));
    bob.SendLine("TOPIC #listed :\x02" "bold\x02 topic");
    ASSERT_TRUE(bob.WaitFor("TOPIC"));

    UseTestServer(u"tester");
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    Session& session = app->GetSession();
    ASSERT_TRUE(WaitUntil([&] { return session.OwnNick() == u"tester"; })) << server.Log();
    Say(u"/list");
    ASSERT_TRUE(WaitUntil([&] { return !session.ChannelList().empty() && !session.IsChannelListArriving(); }))
        << server.Log();
    const ChannelList& list = session.ChannelList();
    std::size_t listed = 0;
    while (listed < list.size() && list[listed].name != u"#listed")
        ++listed;
    ASSERT_LT(listed, list.size()) << "#listed is among the server's channels";
    EXPECT_EQ(list[listed].users, u"1");
    EXPECT_EQ(list[listed].topic, u"bold topic");
}

TEST_F(ClientTest, RegistrationLinesGoOutInOrderAndTheSettingsSurviveARestart)
{
    // A raw server of our own, to see every line the client sends.
    LoopbackPeer peer;
    g_options.SetServer(u"127.0.0.1", peer.Port(), u"secret");
    g_options.NickName = u"ordered";
    g_options.favourites.AddFavourite(u"#first", u"k1", true);
    g_options.favourites.AddFavourite(u"#second", u"", true);
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    ASSERT_TRUE(Accepted(peer)) << "the client did not connect";
    std::string received;
    auto linesReceived = [&](std::size_t count) {
        return PumpUntil([&] {
            received += peer.Receive(4096, std::chrono::milliseconds(20));
            return static_cast<std::size_t>(std::count(received.begin(), received.end(), '\n')) >= count;
        });
    };
    ASSERT_TRUE(linesReceived(4));
    EXPECT_EQ(received,
              "CAP LS 302\r\nPASS secret\r\nUSER quillon \"quillon\" \"quillon\" :Quillon\r\nNICK ordered\r\n");
    received.clear();
    // A server without CAP answers 421 and registers.
    peer.Send(":srv 421 ordered CAP :Unknown command\r\n:srv 001 ordered :Welcome\r\n");
    ASSERT_TRUE(linesReceived(2));
    // The favourites in one JOIN, the keyed one first.
    EXPECT_EQ(received, "JOIN #first,#second :k1\r\nUSERHOST :ordered\r\n");

    // Closed and started again: the settings are where they were.
    Quit();
    g_options = Options();
    Launch();
    ASSERT_TRUE(g_options.CurrentHost());
    EXPECT_EQ(g_options.CurrentHost()->Port, peer.Port());
    EXPECT_EQ(g_options.NickName, u"ordered");
    ASSERT_EQ(g_options.favourites.Count(), 2u);
    EXPECT_EQ(g_options.favourites.GetEntry(0)->Key, u"k1");
}

TEST_F(ClientTest, AServerAddedInOptionsIsConnectedToAndKept)
{
    // Typed in as a person does: tap the field, select what is there, type.
    auto typeInto = [](HWND edit, std::u16string_view text) {
        RECT r{};
        GetWindowRect(edit, &r);
        headless::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessage(edit, EM_SETSEL, 0, -1);
        headless::TypeText(text);
    };
    const std::string port = std::to_string(server.Port());
    int dialogs = 0;
    SetModalDialogHookForTesting([&](HWND dialog) {
        if (dialogs++ > 0)
            return;
        HWND page = GetDlgItem(GetDlgItem(dialog, IDC_OPTIONS_PAGEHOST), IDC_PAGE_SERVER);
        typeInto(GetDlgItem(page, IDC_NICKNAME), u"optioned");
        typeInto(GetWindow(GetDlgItem(page, IDC_SERVER), GW_CHILD), u"127.0.0.1");
        typeInto(GetDlgItem(page, IDC_SERVER_PORT), std::u16string(port.begin(), port.end()));
        // A new server comes with Use TLS on; the private ngircd speaks plaintext.
        SendMessage(GetDlgItem(page, IDC_SERVER_TLS), BM_CLICK, 0, 0);
        // The shell's Done button, at the right end of the task bar.
        headless::AdvanceTime(std::chrono::milliseconds(1000));
        headless::Tap(GetSystemMetrics(SM_CXSCREEN) - 10, 10);
    });
    ChooseFromIrcMenu(ID_IRC_OPTIONS);
    SetModalDialogHookForTesting(nullptr);
    ASSERT_TRUE(g_options.CurrentHost());
    EXPECT_EQ(g_options.CurrentHost()->Host, u"127.0.0.1");
    EXPECT_EQ(g_options.NickName, u"optioned");

    LineClient watcher;
    ASSERT_TRUE(watcher.Connect(server.Port()));
    ASSERT_TRUE(watcher.Register("watcher"));
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    // Welcomed, not only connected: a server that negotiates capabilities names the client later.
    ASSERT_TRUE(WaitUntil([&] { return app->GetConnection().IsRegistered(); }));
    EXPECT_TRUE(Main().IsConnected());
    watcher.SendLine("WHOIS optioned");
    ASSERT_TRUE(watcher.WaitFor("311 watcher optioned")) << "the client is on the server under its new name";

    // Stored at once: a second start finds the server.
    Quit();
    g_options = Options();
    Launch();
    ASSERT_TRUE(g_options.CurrentHost());
    EXPECT_EQ(g_options.CurrentHost()->Port, server.Port());
}

TEST_F(ClientTest, ConnectWithoutAHostSaysHowToAddOne)
{
    int boxes = 0;
    SetModalDialogHookForTesting([&](HWND box) {
        ++boxes;
        PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    SetModalDialogHookForTesting(nullptr);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(app->GetConnection().CurrentTransport(), nullptr);
    SaveArtifact("client_status_welcome.png");
}

// The server goes away under the client: the status window says so and when it tries again, the
// IRC menu offers Disconnect, which stops the retries; Connect brings the client back, in its
// channel. The ident server that cannot start is said, and the connection goes on without it.
TEST_F(ClientTest, ALostConnectionIsRetriedUntilDisconnectAndConnectBringsItBack)
{
    UseTestServer(u"tester");
    // The ident port is taken: starting the ident server fails.
    LoopbackPeer identPort;
    g_options.IdentEnable = true;
    g_options.IdentPort = identPort.Port();
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    ServerConnection& connection = app->GetConnection();
    ASSERT_TRUE(WaitUntil([&] { return connection.IsRegistered(); })) << server.Log();
    auto& status = *dynamic_cast<DisplayWindow*>(Main().GetDefaultWindow());
    auto statusSaid = [&](std::u16string_view text) {
        const LineStore& lines = status.GetView().Lines();
        for (int i = 0; i < lines.Count(); ++i)
            if (lines.StrippedText(i).find(text) != std::u16string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(statusSaid(u"The ident server could not start: "));
    EXPECT_TRUE(statusSaid(u"Connected; logging in..."));
    Say(u"/join #kept");
    ASSERT_TRUE(WaitUntil([&] { return Channel(u"#kept") != nullptr; }));

    server.Stop();
    ASSERT_TRUE(WaitUntil([&] { return connection.State() == ConnectionState::WaitingToReconnect; }));
    EXPECT_TRUE(statusSaid(u"; reconnecting in 2 s")) << win::Utf16ToUtf8(LastLine(status));
    EXPECT_FALSE(Main().IsConnected());
    EXPECT_NE(Channel(u"#kept"), nullptr) << "the channel keeps its tab";
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    EXPECT_EQ(connection.State(), ConnectionState::Idle);
    EXPECT_TRUE(statusSaid(u"Reconnecting stopped."));
    headless::AdvanceTime(std::chrono::seconds(10));
    headless::PumpUntilIdle();
    EXPECT_EQ(connection.State(), ConnectionState::Idle);

    ASSERT_TRUE(server.Start()) << server.Error();
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    ASSERT_TRUE(WaitUntil([&] { return connection.IsRegistered(); })) << server.Log();
    ASSERT_TRUE(WaitUntil([&] { return Channel(u"#kept") && Channel(u"#kept")->FindNick(u"tester") >= 0; }));
    g_options.IdentEnable = false;
}

TEST_F(ClientTest, ALinkHandedOverWhileConnectingThereIsJoinedOnTheWelcome)
{
    LoopbackPeer peer;
    g_options.SetServer(u"127.0.0.1", peer.Port(), u"");
    g_options.NickName = u"me";
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    ASSERT_TRUE(Accepted(peer));
    Main().OpenLater(StartConnection{u"127.0.0.1", peer.Port(), {}, {{u"#early", {}, false}}, {u"alice"}, false, {}, {}, {}});
    headless::PumpUntilIdle();
    EXPECT_EQ(Main().FindWindowByName(u"alice"), nullptr) << "nothing before the welcome";

    peer.Send(":srv 001 me :Welcome\r\n");
    std::string sent;
    PumpUntil([&] {
        sent += peer.Receive(4096, std::chrono::milliseconds(10));
        return sent.find("JOIN :#early\r\n") != std::string::npos;
    });
    EXPECT_NE(sent.find("JOIN :#early\r\n"), std::string::npos) << sent;
    // CAP LS, USER, NICK, the JOIN and USERHOST.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 5) << sent << ": the one connection, not a new one";
    EXPECT_NE(Main().FindWindowByName(u"alice"), nullptr);
}

TEST_F(ClientTest, F1OpensTheHelpFileAtItsContents)
{
    test::TempDirectory folder;
    const std::string opened = folder.File("opened");
    const std::string opener = folder.File("opener.sh");
    {
        std::ofstream script(opener);
        // The script writes the address to a .part file and renames it when complete. The test
        // waits only for the final name to exist, so it cannot read a half-written address. The
        // enclosing block closes the stream before the script is made executable and run.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > " << opened << ".part && mv " << opened << ".part " << opened << "\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    test::ScopedEnvironment useOpener("QUILLON_OPENER", opener.c_str());
    SetFocus(Main().GetInputBar().GetEdit());
    headless::PressKey(VK_F1);
    headless::PumpUntilIdle();
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(opened); }));
    std::ifstream in(opened);
    std::string address((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(address.starts_with("file://")) << address;
    EXPECT_TRUE(address.ends_with("/Quillon.htm#Main_Contents")) << address;
    std::string file = address.substr(7, address.find('#') - 7);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST_F(ClientTest, F1WithNothingToOpenTheHelpSaysWhatWasTriedAndWhereTheFileIs)
{
    test::TempDirectory folder;
    const std::string missing = folder.File("no-such-opener");
    test::ScopedEnvironment useOpener("QUILLON_OPENER", missing.c_str());
    test::ScopedEnvironment useHelp("QUILLON_HELP_DIR", folder.File("help").c_str());
    std::vector<std::u16string> told;
    SetModalDialogHookForTesting([&](HWND box) {
        told.push_back(GetMessageBoxText(box));
        PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    SetFocus(Main().GetInputBar().GetEdit());
    headless::PressKey(VK_F1);
    headless::PumpUntilIdle();
    SetModalDialogHookForTesting(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], u"No program to open the help with was found (tried: " + win::Utf8ToUtf16(missing) +
                           u").\r\n\r\nHelp file: " + win::Utf8ToUtf16(folder.File("help")) + u"/Quillon.htm");
}

// xdg-open without any browser to hand the address to ends at once with status 3.
TEST_F(ClientTest, F1WhenTheOpenerGivesUpSaysSoWithItsStatus)
{
    test::TempDirectory folder;
    const std::string opener = folder.File("opener.sh");
    std::ofstream(opener) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    test::ScopedEnvironment useOpener("QUILLON_OPENER", opener.c_str());
    std::vector<std::u16string> told;
    SetModalDialogHookForTesting([&](HWND box) {
        told.push_back(GetMessageBoxText(box));
        PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    SetFocus(Main().GetInputBar().GetEdit());
    headless::PressKey(VK_F1);
    EXPECT_TRUE(PumpUntil([&] { return !told.empty(); }));
    SetModalDialogHookForTesting(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].starts_with(u"No program to open the help with was found (tried: " + win::Utf8ToUtf16(opener) +
                                    u", which ended with status 3).\r\n\r\nHelp file: /"))
        << win::Utf16ToUtf8(told[0]);
    EXPECT_TRUE(told[0].ends_with(u"/Quillon.htm")) << win::Utf16ToUtf8(told[0]);
}

// A background picture that names a FIFO once held the start for ever waiting for a writer: now
// the start says why there is no picture and goes on.
TEST_F(ClientTest, AStartWithAPipeForThePictureSaysSoAndGoesOn)
{
    test::TempDirectory folder;
    const std::string fifo = folder.File("background.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Quit();
    g_options.BackImage = win::Utf8ToUtf16(fifo);
    ASSERT_EQ(g_options.Save(HKEY_CURRENT_USER, SettingsKey), S_OK);

    std::vector<std::u16string> told;
    SetModalDialogHookForTesting([&](HWND box) {
        told.push_back(GetMessageBoxText(box));
        PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    Launch();
    SetModalDialogHookForTesting(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], u"The background picture \"" + win::Utf8ToUtf16(fifo) +
                           u"\" was not loaded: it is not a regular file (a folder, a device or a pipe), so it "
                           u"cannot be read as a picture.");
    EXPECT_TRUE(IsWindowVisible(Main().GetHwnd())) << "the client started";
    EXPECT_EQ(BackBitmap(), nullptr);
    // The next start finds no picture to complain about.
    g_options.BackImage.clear();
}

TEST_F(ClientTest, APictureTooLargeChosenInOptionsIsRefusedWithItsSize)
{
    // A PNG's signature and header chunk claiming 20000 x 20000 pixels, and nothing more.
    test::TempDirectory folder;
    const std::string huge = folder.File("huge.png");
    {
        const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0, 0, 0, 0, 0};
        std::ofstream(huge, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::vector<std::u16string> told;
    int dialogs = 0;
    SetModalDialogHookForTesting([&](HWND dialog) {
        if (dialogs++ == 0) {
            HWND page = GetDlgItem(GetDlgItem(dialog, IDC_OPTIONS_PAGEHOST), IDC_PAGE_DISPLAY);
            SetDlgItemText(page, IDC_BACKIMAGE, win::Utf8ToUtf16(huge).c_str());
            // The shell's Done button, at the right end of the task bar.
            headless::AdvanceTime(std::chrono::milliseconds(1000));
            headless::Tap(GetSystemMetrics(SM_CXSCREEN) - 10, 10);
            return;
        }
        told.push_back(GetMessageBoxText(dialog));
        PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    ChooseFromIrcMenu(ID_IRC_OPTIONS);
    SetModalDialogHookForTesting(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], u"The background picture \"" + win::Utf8ToUtf16(huge) +
                           u"\" was not loaded: it is 20000 x 20000 pixels, more than the 16 megapixels a background "
                           u"may have. Choose a smaller picture.");
    EXPECT_EQ(BackBitmap(), nullptr);
    g_options.BackImage.clear();
}

// The client against a raw server of the test's own: every line the client sends is seen, and the
// server's lines are written by the test.
class RawServerClientTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        g_options.SetServer(u"127.0.0.1", peer.Port(), u"");
        g_options.NickName = u"me";
        ChooseFromIrcMenu(ID_IRC_CONNECT);
        ASSERT_TRUE(Accepted(peer));
        ASSERT_TRUE(Lines(3).size() == 3);
        ServerSays(":srv 001 me :Welcome");
        ASSERT_EQ(Lines(1), std::vector<std::string>{"USERHOST :me"});
    }

    void ServerSays(const std::string& line)
    {
        peer.Send(line + "\r\n");
        // The next lines the client reacts with arrive after it has handled this one; a PING marks
        // the end of what this line caused.
        peer.Send("PING :mark\r\n");
        std::vector<std::string> seen;
        PumpUntil([&] {
            pending += peer.Receive(4096, std::chrono::milliseconds(10));
            return pending.find("PONG") != std::string::npos;
        });
        std::size_t pong = pending.find("PONG");
        std::size_t end = pending.find("\r\n", pong);
        // Only the PONG line is cut out, with its line end. Whatever the client sent before it
        // stays in pending for Lines to return, so a test sees its reactions and not the marker.
        if (pong != std::string::npos && end != std::string::npos)
            pending.erase(pong, end + 2 - pong);
        headless::PumpUntilIdle();
    }

    // The next `count` lines the client sent (fewer when they did not come).
    std::vector<std::string> Lines(std::size_t count)
    {
        // Takes lines from the front of pending and leaves the rest: with "A\r\nB\r\n" pending,
        // Lines(1) returns "A" and the next call starts at "B". Asking for more lines than the
        // client sends waits until the time runs out.
        std::vector<std::string> lines;
        PumpUntil([&] {
            pending += peer.Receive(4096, std::chrono::milliseconds(10));
            return static_cast<std::size_t>(std::count(pending.begin(), pending.end(), '\n')) >= count;
        });
        for (std::size_t end; lines.size() < count && (end = pending.find("\r\n")) != std::string::npos;) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 2);
        }
        return lines;
    }

    // What the IRC menu shows when it opens: the Connect item's text and whether the Server
    // sub-menu at its top is enabled.
    std::pair<std::u16string, bool> IrcMenuLooks()
    {
        std::pair<std::u16string, bool> looks;
        RECT button{};
        SendMessage(Main().GetMenuBar(), TB_GETRECT, ID_MENUBAR_IRC, reinterpret_cast<LPARAM>(&button));
        POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        ClientToScreen(Main().GetMenuBar(), &at);
        menu_test::DriveMenusOf(menus, Main().GetHwnd(), {[&](HWND popup) {
                                    // The menu can be examined only while it is open, so the texts
                                    // and states are read inside the script step. Escape then
                                    // closes it without choosing anything, which leaves the
                                    // connection as it was.
                                    HMENU menu = menus.open;
                                    char16_t text[64] = {};
                                    GetMenuString(menu, ID_IRC_CONNECT, text, 64, MF_BYCOMMAND);
                                    looks.first = text;
                                    looks.second = !(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
                                    menu_test::Keys({VK_ESCAPE})(popup);
                                }});
        headless::Tap(at.x, at.y);
        return looks;
    }

    LoopbackPeer peer;
    // Bytes received from the client but not yet accounted for. ServerSays and Lines share it, so
    // a test that calls peer.Receive itself must append here or later lines will be missing.
    std::string pending;
};

TEST_F(RawServerClientTest, EventsReachTheirWindows)
{
    ServerSays(":bob!b@h NOTICE me :who are you?");
    EXPECT_EQ(Main().FindWindowByName(u"bob"), nullptr) << "a notice opens no query";
    EXPECT_NE(LastLine(*dynamic_cast<DisplayWindow*>(Main().GetDefaultWindow())).find(u"who are you?"),
              std::u16string::npos);

    ServerSays(":bob!b@h PRIVMSG me :hello");
    ServerSays(":bob!b@h PRIVMSG me :again");
    ASSERT_TRUE(Main().FindWindowByName(u"bob"));
    // The status window and one query: the second message from bob went into the window opened by
    // the first.
    EXPECT_EQ(Main().Windows().size(), 2u);
    EXPECT_NE(LastLine(*Main().FindWindowByName(u"bob")).find(u"again"), std::u16string::npos);

    ServerSays(":carol!c@h JOIN #elsewhere");
    EXPECT_EQ(Main().FindWindowByName(u"#elsewhere"), nullptr) << "only the own join opens a channel";
    ServerSays(":me!u@h JOIN #c");
    ServerSays(":srv 353 me = #c :me @bob carol");
    ServerSays(":srv 366 me #c :End");
    ChannelWindow* channel = Channel(u"#c");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->GetNickList().GetCount(), 3);

    // bob's query follows his new nickname, unless one for the new name exists already.
    ServerSays(":bob!b@h NICK robert");
    EXPECT_TRUE(Main().FindWindowByName(u"robert"));
    EXPECT_EQ(Main().FindWindowByName(u"bob"), nullptr);
    EXPECT_GE(channel->FindNick(u"robert"), 0);
    ServerSays(":dave!d@h PRIVMSG me :hi");
    ServerSays(":robert!b@h NICK dave");
    EXPECT_TRUE(Main().FindWindowByName(u"robert")) << "dave's query exists: robert's keeps its name";

    // A QUIT is shown in the channels that list the user, and in the status window.
    ServerSays(":carol!c@h QUIT :bye now");
    EXPECT_NE(LastLine(*channel).find(u"bye now"), std::u16string::npos);
    EXPECT_NE(LastLine(*dynamic_cast<DisplayWindow*>(Main().GetDefaultWindow())).find(u"bye now"),
              std::u16string::npos);
    EXPECT_EQ(channel->FindNick(u"carol"), -1);
}

TEST_F(RawServerClientTest, AKeepAlivePingGoesOutAfter30SecondsOfSilence)
{
    // The session's activity time on the window manager's clock, which the test moves.
    app->GetSession().SetClock([] { return user::TickNow(); });
    // Comes after the clock is replaced, so that the last activity is measured on the clock the
    // test moves. The 29 seconds below count from here.
    ServerSays(":srv NOTICE me :the last words for a while");
    headless::AdvanceTime(std::chrono::seconds(29));
    pending += peer.Receive(4096, std::chrono::milliseconds(100));
    EXPECT_EQ(pending, "") << "29 seconds of silence are not enough";
    // The timer looks every 10 seconds: the PING comes within the 10 after the 30.
    headless::AdvanceTime(std::chrono::seconds(12));
    // 29 and 12 make 41 seconds. With a look every 10 seconds, the first one past the limit comes
    // at 40 at the latest, so 41 is enough wherever the timer stood.
    EXPECT_EQ(Lines(1), std::vector<std::string>{"PING :me"});
}

TEST_F(RawServerClientTest, UserhostReplyWithADottedAddressSetsTheServerAddress)
{
    // The address is kept outside the application object, so it is emptied first. The replies then
    // change one thing at a time: own nickname with a host name, another nickname with a dotted
    // address, and finally both right.
    SetServerAddress(u"");
    ServerSays(":srv 302 me :me=+u@host.example.org");
    EXPECT_EQ(ServerAddress(), u"");
    ServerSays(":srv 302 me :other=+u@10.9.8.7");
    EXPECT_EQ(ServerAddress(), u"");
    ServerSays(":srv 302 me :me=+u@10.1.2.3");
    EXPECT_EQ(ServerAddress(), u"10.1.2.3");
}

TEST_F(RawServerClientTest, TheIrcMenuFollowsTheConnection)
{
    EXPECT_EQ(IrcMenuLooks(), (std::pair<std::u16string, bool>{u"Dis&connect", true}));
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    ASSERT_TRUE(peer.WaitForClientClose());
    // The peer sees the connection close on its side; the main window learns of it through its
    // messages, so these have to be pumped before the menu is opened again.
    ASSERT_TRUE(PumpUntil([&] { return !Main().IsConnected(); }));
    EXPECT_EQ(IrcMenuLooks(), (std::pair<std::u16string, bool>{u"&Connect", false}));
}

// A server that stops reading: what the user sends waits in the queue, the interface goes on
// answering taps, and after a minute without progress the connection is left with a reason.
TEST_F(RawServerClientTest, AServerThatStopsReadingNeverHoldsTheInterface)
{
    ServerSays(":me!u@h JOIN #c");
    ASSERT_TRUE(Channel(u"#c"));
    // From here on the peer reads nothing: the sockets' buffers fill, then the transport's queue.
    // Full once bytes wait and the send thread has written nothing for a while of real time.
    const std::u16string paste(400, u'x');
    ASSERT_NE(app->GetConnection().CurrentTransport(), nullptr);
    const Transport& transport = *app->GetConnection().CurrentTransport();
    bool full = false;
    for (int look = 0; look < 100 && !full; ++look) {
        for (int round = 0; round < 50000 && transport.QueuedBytes() < 64 * 1024; ++round)
            app->GetSession().Privmsg(u"#c", paste);
        const std::uint64_t sent = transport.SentBytes();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        full = transport.SentBytes() == sent && transport.QueuedBytes() > 0;
    }
    ASSERT_TRUE(full) << "the sends returned, and bytes wait that the server does not take";

    // A tap on the status tab is answered.
    TabStrip& tabs = Main().GetTabStrip();
    auto& status = *dynamic_cast<DisplayWindow*>(Main().GetDefaultWindow());
    std::optional<RECT> tab = tabs.GetTabRect(tabs.FindTab(&status));
    ASSERT_TRUE(tab);
    POINT at{(tab->left + tab->right) / 2, (tab->top + tab->bottom) / 2};
    ClientToScreen(tabs.GetHwnd(), &at);
    headless::Tap(at.x, at.y);
    EXPECT_TRUE(status.IsActive());

    for (int second = 0; second < 70 && Main().IsConnected(); ++second) {
        headless::AdvanceTime(std::chrono::seconds(1));
        headless::PumpUntilIdle();
    }
    EXPECT_FALSE(Main().IsConnected());
    const LineStore& lines = status.GetView().Lines();
    bool said = false;
    for (int i = 0; i < lines.Count() && !said; ++i)
        said = lines.StrippedText(i).find(u"Connection lost: the server has not read anything for 60 s") !=
               std::u16string::npos;
    EXPECT_TRUE(said) << Utf16ToUtf8(LastLine(status));
    EXPECT_EQ(app->GetConnection().State(), ConnectionState::WaitingToReconnect);
    ChooseFromIrcMenu(ID_IRC_CONNECT);
    EXPECT_EQ(app->GetConnection().State(), ConnectionState::Idle) << "Disconnect ends the retries at once";
}

TEST_F(RawServerClientTest, ServerMenuCommandsAreCarriedOutByTheStatusWindow)
{
    ServerSays(":me!u@h JOIN #c");
    ChannelWindow* channel = Channel(u"#c");
    ASSERT_TRUE(channel);
    Main().GetTabStrip().SetSelectedIndex(1);
    Main().GetTabStrip().Select();
    headless::PumpUntilIdle();
    ASSERT_TRUE(channel->IsActive());
    // The text in the input bar serves as the command's argument, here the nickname to ask about.
    // It is set directly and not entered, so it is not sent to the channel.
    SetWindowText(Main().GetInputBar().GetEdit(), u"bob");
    // IRC, then Server, then Whois: the status window's command, whatever window is shown.
    RECT button{};
    SendMessage(Main().GetMenuBar(), TB_GETRECT, ID_MENUBAR_IRC, reinterpret_cast<LPARAM>(&button));
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(Main().GetMenuBar(), &at);
    menu_test::DriveMenusOf(menus, Main().GetHwnd(), {menu_test::TapItem(0), menu_test::Choose(ID_STATUS_WHOIS)});
    headless::Tap(at.x, at.y);
    EXPECT_EQ(Lines(1), std::vector<std::string>{"WHOIS :bob"});
}

TEST_F(RawServerClientTest, ServerCommandStoresTheHostAndConnectsThere)
{
    LoopbackPeer other;
    const std::string port = std::to_string(other.Port());
    std::u16string command = u"/server 127.0.0.1:";
    command.append(port.begin(), port.end());
    command.append(u" pw");
    Say(command);
    EXPECT_EQ(Lines(1), std::vector<std::string>{"QUIT :" + std::string("Quillon (https://quillon.example.org/)")});
    ASSERT_TRUE(Accepted(other));
    ASSERT_TRUE(g_options.CurrentHost());
    EXPECT_EQ(g_options.CurrentHost()->Port, other.Port());
    EXPECT_EQ(g_options.CurrentHost()->Pass, u"pw");
    std::string registration = other.Receive(4096, std::chrono::milliseconds(200));
    PumpUntil([&] {
        registration += other.Receive(4096, std::chrono::milliseconds(10));
        return registration.find("NICK") != std::string::npos;
    });
    EXPECT_TRUE(registration.starts_with("CAP LS 302\r\nPASS pw\r\n")) << registration;
}

TEST_F(RawServerClientTest, ServerCommandRefusesANameTheSettingsCouldNotKeep)
{
    const Options before = g_options;
    Say(u"/server irc\\evil.net pw");
    auto* status = dynamic_cast<DisplayWindow*>(Main().GetDefaultWindow());
    ASSERT_TRUE(status);
    EXPECT_EQ(LastLine(*status), u"/server: A server name cannot hold a backslash (\\).");
    EXPECT_EQ(g_options.hosts.Count(), before.hosts.Count());
    EXPECT_EQ(g_options.CurrentHost()->Host, u"127.0.0.1");
    // Still connected where it was: no QUIT, and the next PING is answered on the same connection.
    ServerSays(":srv NOTICE me :still here");
    EXPECT_EQ(pending.find("QUIT"), std::string::npos) << pending;
    EXPECT_TRUE(Main().IsConnected());
}

TEST_F(RawServerClientTest, ServerCommandRefusesAnAddressItCannotUseAndStoresAnIPv6AddressWithoutBrackets)
{
    auto* status = dynamic_cast<DisplayWindow*>(Main().GetDefaultWindow());
    ASSERT_TRUE(status);
    const Options before = g_options;
    for (const char16_t* command : {u"/server 127.0.0.1:70000", u"/server [::1", u"/server [::1]6667 pw"}) {
        SCOPED_TRACE(Utf16ToUtf8(command));
        Say(command);
        EXPECT_EQ(LastLine(*status),
                  u"/server: give the server as HOST, HOST:PORT or [ADDRESS]:PORT, with a port from 1 to 65535.");
        EXPECT_EQ(g_options.hosts.Count(), before.hosts.Count());
    }
    ServerSays(":srv NOTICE me :still here");
    EXPECT_EQ(pending.find("QUIT"), std::string::npos) << "still on the same connection: " << pending;

    Say(u"/server [::1]:6697 pw");
    EXPECT_EQ(Lines(1), std::vector<std::string>{"QUIT :" + std::string("Quillon (https://quillon.example.org/)")});
    ASSERT_TRUE(g_options.CurrentHost());
    EXPECT_EQ(*g_options.CurrentHost(), (HostEntry{u"::1", 6697, u"pw"}));
}

TEST_F(RawServerClientTest, AHandedOverLinkToThisServerJoinsWithTheKeysItHasOrAsks)
{
    g_options.favourites.AddFavourite(u"#fav", u"favkey", false);
    StartConnection start{u"127.0.0.1", peer.Port(), {},
                          {{u"#plain", {}, false}, {u"#fav", {}, true}, {u"#given", u"k", false}, {u"#ask", {}, true}},
                          {u"alice"}, false, {}, {}, {}};
    Main().OpenLater(start);
    headless::PumpUntilIdle();
    EXPECT_EQ(Lines(3), (std::vector<std::string>{"JOIN :#plain", "JOIN #fav :favkey", "JOIN #given :k"}))
        << "the same connection: no new one, the favourite's key where the link wants one";
    EXPECT_NE(Main().FindWindowByName(u"alice"), nullptr) << "isnick opens a query";

    // A channel that needs a key nobody has: the person is asked, with the command ready to finish.
    EXPECT_EQ(Main().GetInput(), u"/join #ask ");
    EXPECT_NE(LastLine(*dynamic_cast<DisplayWindow*>(Main().GetDefaultWindow())).find(u"#ask needs a key"),
              std::u16string::npos);
    headless::TypeText(u"sesame");
    headless::PressKey(VK_RETURN);
    headless::PumpUntilIdle();
    EXPECT_EQ(Lines(1), std::vector<std::string>{"join #ask sesame"}) << "the typed command, as typed";
}

TEST_F(RawServerClientTest, AHandedOverLinkToAnotherServerAsksBeforeLeavingThisOne)
{
    LoopbackPeer other;
    StartConnection start{u"127.0.0.1", other.Port(), u"linked", {{u"#there", {}, false}}, {}, false, {}, {}, {}};
    int asked = 0;
    int answer = IDNO;
    SetModalDialogHookForTesting([&](HWND box) {
        ++asked;
        PostMessage(box, WM_COMMAND, answer, 0);
    });
    Main().OpenLater(start);
    headless::PumpUntilIdle();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Main().IsConnected()) << "No keeps the connection";
    ASSERT_NE(app->GetConnection().CurrentTransport(), nullptr);
    EXPECT_TRUE(app->GetConnection().CurrentTransport()->IsOpen());

    answer = IDYES;
    Main().OpenLater(start);
    headless::PumpUntilIdle();
    SetModalDialogHookForTesting(nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Lines(1), std::vector<std::string>{"QUIT :" + std::string("Quillon (https://quillon.example.org/)")});
    ASSERT_TRUE(Accepted(other));
    std::string registration;
    PumpUntil([&] {
        registration += other.Receive(4096, std::chrono::milliseconds(10));
        return registration.find("NICK linked\r\n") != std::string::npos;
    });
    EXPECT_NE(registration.find("NICK linked\r\n"), std::string::npos) << registration;
    other.Send(":srv 001 linked :Welcome\r\n");
    PumpUntil([&] {
        registration += other.Receive(4096, std::chrono::milliseconds(10));
        return registration.find("JOIN :#there") != std::string::npos;
    });
    EXPECT_NE(registration.find("JOIN :#there"), std::string::npos) << registration;
    EXPECT_EQ(g_options.CurrentHost()->Port, peer.Port()) << "the link leaves the saved server as it was";
}

TEST_F(RawServerClientTest, ScreenshotsOfTheMainScreens)
{
    ServerSays(":srv 375 me :- srv Message of the Day -");
    ServerSays(":srv 372 me :- Be excellent to each other.");
    ServerSays(":me!u@h JOIN #quillon");
    ServerSays(":srv 332 me #quillon :Quillon: an IRC client for small touch screens");
    ServerSays(":srv 353 me = #quillon :me @alice +bob carol dave erin");
    ServerSays(":srv 366 me #quillon :End of /NAMES list.");
    ServerSays(":alice!a@example.org PRIVMSG #quillon :morning everyone");
    ServerSays(":bob!b@example.org PRIVMSG #quillon :morning alice! did the \x02new build\x02 land?");
    // Split for the same reason as the ACTION literal: the colour number 3 is a hexadecimal digit
    // and would be drawn into the escape. The \x02 codes above need no split, being followed by an
    // 'n' and a space.
    ServerSays(":alice!a@example.org PRIVMSG #quillon :\x03" "3yes\x03, see https://ci.example.org/quillon/42");
    ServerSays(":carol!c@example.org PRIVMSG #quillon :me: can you try it on the handheld?");
    ServerSays(":erin!e@example.org PRIVMSG me :hi, a quick question about DCC");
    ChannelWindow* channel = Channel(u"#quillon");
    ASSERT_TRUE(channel);
    SaveArtifact("client_status.png");

    Main().GetTabStrip().SetSelectedIndex(Main().GetTabStrip().FindTab(channel));
    Main().GetTabStrip().Select();
    headless::PumpUntilIdle();
    menu_test::DriveMenusOf(menus, channel->GetHwnd(), {menu_test::Choose(ID_CHANNEL_SHOWUSERLIST)});
    channel->DoMenu(POINT{100, 500});
    headless::PumpUntilIdle();
    SaveArtifact("client_channel_members.png");

    // The tab menu by a tap-and-hold on the tab, left open for the picture.
    std::optional<RECT> tab = Main().GetTabStrip().GetTabRect(Main().GetTabStrip().FindTab(channel));
    ASSERT_TRUE(tab);
    POINT at{(tab->left + tab->right) / 2, (tab->top + tab->bottom) / 2};
    ClientToScreen(Main().GetTabStrip().GetHwnd(), &at);
    menu_test::DriveMenusOf(menus, channel->GetHwnd(), {[](HWND popup) {
                                headless::PumpUntilIdle();
                                SaveArtifact("client_tab_menu.png");
                                menu_test::Keys({VK_ESCAPE})(popup);
                            }});
    headless::Hold(at.x, at.y);
    EXPECT_FALSE(menus.script.leftOpen);

    // The IRC menu with its Server sub-menu open.
    RECT button{};
    SendMessage(Main().GetMenuBar(), TB_GETRECT, ID_MENUBAR_IRC, reinterpret_cast<LPARAM>(&button));
    POINT irc{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(Main().GetMenuBar(), &irc);
    menu_test::DriveMenusOf(menus, Main().GetHwnd(), {menu_test::TapItem(0), [](HWND popup) {
                                                          headless::PumpUntilIdle();
                                                          SaveArtifact("client_irc_menu.png");
                                                          // Two Escapes, one for the sub-menu and one for the
                                                          // IRC menu beneath it.
                                                          menu_test::Keys({VK_ESCAPE, VK_ESCAPE})(popup);
                                                      }});
    headless::Tap(irc.x, irc.y);

    DisplayWindow* query = Main().FindWindowByName(u"erin");
    ASSERT_TRUE(query);
    Main().GetTabStrip().SetSelectedIndex(Main().GetTabStrip().FindTab(query));
    Main().GetTabStrip().Select();
    Say(u"sure, ask away");
    EXPECT_EQ(Lines(1), std::vector<std::string>{"PRIVMSG erin :sure, ask away"});
    SaveArtifact("client_query.png");
}

} // namespace
} // namespace quillon::testing
