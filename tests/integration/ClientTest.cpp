// The whole client against a real IRC server on loopback: the application with its real windows on
// the headless screen, driven only through taps and keys, and a second, independent client on the
// same server.

#include "src/app/Application.h"
#include "src/resources/ResourceIds.h"
#include "src/settings/Options.h"
#include "src/ui/ChannelWindow.h"
#include "src/ui/QueryWindow.h"

#include "tests/platform/menu/MenuDriver.h"
#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempHome.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Shell.h"
#include "platform/user/Screen.h"
#include "platform/user/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace quillon::testing {
namespace {

using namespace win;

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
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        shell::Start();
        Launch();
    }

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
        app->Start();
        headless::PumpUntilIdle();
    }

    // Closes the main window as the person does and takes the application down.
    void Quit()
    {
        if (!app)
            return;
        menu_test::ReleaseMenus(menus);
        if (IsWindow(Main().GetHwnd())) {
            PostMessage(Main().GetHwnd(), WM_CLOSE, 0, 0);
            headless::PumpUntilIdle();
        }
        app->UnInit();
        app.reset();
    }

    MainWindow& Main() { return app->GetMainWindow(); }

    void UseTestServer(std::u16string nick)
    {
        g_options.SetServer(u"127.0.0.1", server.Port(), u"");
        g_options.NickName = std::move(nick);
    }

    // Taps the IRC button of the menu bar and the item with `command` in the menu that opens.
    void ChooseFromIrcMenu(UINT command)
    {
        RECT button{};
        SendMessage(Main().GetMenuBar(), TB_GETRECT, ID_MENUBAR_IRC, reinterpret_cast<LPARAM>(&button));
        POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        ClientToScreen(Main().GetMenuBar(), &at);
        menu_test::DriveMenusOf(menus, Main().GetHwnd(), {menu_test::Choose(command)});
        headless::Tap(at.x, at.y);
        EXPECT_FALSE(menus.script.leftOpen);
    }

    // Types a line into the input bar and presses Enter.
    void Say(std::u16string_view line)
    {
        SetFocus(Main().GetInputBar().GetEdit());
        headless::TypeText(line);
        headless::PressKey(VK_RETURN);
        headless::PumpUntilIdle();
    }

    bool WaitUntil(const std::function<bool()>& done) { return PumpUntil(done, std::chrono::seconds(15)); }

    ChannelWindow* Channel(std::u16string_view name)
    {
        return dynamic_cast<ChannelWindow*>(Main().FindWindowByName(name));
    }

    // The text of the newest line of a window's view, without its codes.
    static std::u16string LastLine(DisplayWindow& window)
    {
        const LineStore& lines = window.GetView().Lines();
        return lines.Count() ? lines.StrippedText(lines.Count() - 1) : std::u16string();
    }

    test::TempHome home;
    IrcServer server;
    std::unique_ptr<Application> app;
    menu_test::MenuDriver menus;
};

TEST_F(ClientTest, ConnectsRegistersJoinsFavouritesAndTalks)
{
    LineClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Register("bob"));
    bob.SendLine("JOIN #quillon");
    ASSERT_TRUE(bob.WaitFor("366"));

    UseTestServer(u"tester");
    g_options.favourites.AddFavourite(u"#quillon", u"", true);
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
    ASSERT_TRUE(bob.WaitFor("PRIVMSG #quillon :\x01" "ACTION waves\x01"));
    Say(u"/msg bob hello  there");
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
    EXPECT_EQ(seen.find("Quillon ("), std::string::npos) << "no QUIT of ours, the server reports the drop: " << seen;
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
    ASSERT_TRUE(peer.AcceptClient()) << "the client did not connect";
    std::string received;
    auto linesReceived = [&](std::size_t count) {
        return PumpUntil([&] {
            received += peer.Receive(4096, std::chrono::milliseconds(20));
            return static_cast<std::size_t>(std::count(received.begin(), received.end(), '\n')) >= count;
        });
    };
    ASSERT_TRUE(linesReceived(3));
    EXPECT_EQ(received, "PASS secret\r\nUSER quillon \"quillon\" \"quillon\" :Quillon\r\nNICK ordered\r\n");
    received.clear();
    peer.Send(":srv 001 ordered :Welcome\r\n");
    ASSERT_TRUE(linesReceived(3));
    EXPECT_EQ(received, "USERHOST :ordered\r\nJOIN #first :k1\r\nJOIN :#second\r\n");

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
    EXPECT_FALSE(app->GetTransport().IsOpen());
    SaveArtifact("client_status_welcome.png");
}

} // namespace
} // namespace quillon::testing
