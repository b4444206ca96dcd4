// The main window of the real application on the headless screen, with events delivered to its
// session as the line parser would: which window a private message reaches, how many query windows
// others can open, and the look-up of windows and tabs by name.

#include "src/app/Application.h"
#include "src/ui/DisplayWindow.h"
#include "src/ui/QueryWindow.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempHome.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/Window.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quillon {
namespace {

using namespace win;

// Gives a std::u16string, so that a literal can be joined with a char16_t pointer or a number's
// text by +.
std::u16string Text(const char* text) { return Utf8ToUtf16(text); }

// Each test gets a whole application, already welcomed by a server as "me", with time that moves
// only when the test changes now.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        shell::Start();
        app = std::make_unique<Application>();
        ASSERT_EQ(app->Init(nullptr), S_OK);
        app->Start();
        // The session reads the member through this, so assigning now is enough to move its time.
        app->GetSession().SetClock([this] { return now; });
        Receive(RplWelcome, u"srv", {u"me", u"Welcome"});
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, so neither the application nor its window is
        // taken for granted.
        if (app) {
            if (IsWindow(Main().GetHwnd())) {
                // The close is only posted; the pump has to handle it before UnInit.
                PostMessage(Main().GetHwnd(), WM_CLOSE, 0, 0);
                headless::PumpUntilIdle();
            }
            app->UnInit();
            app.reset();
        }
        // Options are global and the tests change them, so the defaults are put back for the next
        // test.
        g_options = Options();
        shell::Stop();
        headless::Stop();
    }

    void Receive(std::int32_t id, std::u16string prefix, std::vector<std::u16string> params)
    {
        NetworkEvent event = MakeEvent(id, 1, u"", std::move(prefix), std::move(params));
        // The event skips the network and the parser. Pumping afterwards lets posted work finish,
        // so a test can look at the windows as soon as Receive returns.
        app->GetSession().OnEvent(event);
        headless::PumpUntilIdle();
    }
    void PrivateMessage(const std::u16string& from, const std::u16string& text)
    {
        // The target "me" is the nickname given in the welcome, which makes this a private message
        // and not one to a channel.
        Receive(CmdPrivmsg, from + u"!user@host", {u"me", text});
    }

    MainWindow& Main() { return app->GetMainWindow(); }
    // The cast to a reference throws std::bad_cast if the default window is of another kind,
    // rather than giving null.
    DisplayWindow& Status() { return dynamic_cast<DisplayWindow&>(*Main().GetDefaultWindow()); }
    static std::u16string LastLine(DisplayWindow& window)
    {
        // Gives the stripped text of the newest line, or an empty string for a window without
        // lines.
        const LineStore& lines = window.GetView().Lines();
        return lines.Count() ? lines.StrippedText(lines.Count() - 1) : std::u16string();
    }
    int QueryCount()
    {
        int count = 0;
        for (TabOwner* window : Main().Windows())
            count += window->GetKind() == WindowKind::Query;
        return count;
    }

    test::TempHome home;
    std::unique_ptr<Application> app;
    DWORD now = 1000;
};

TEST_F(MainWindowTest, OthersOpenAtMostTheQueriesOfTheMinuteTheRestShowInTheStatusWindow)
{
    // Passes the limit held in g_options to the window before the first message arrives.
    Main().ApplyLimits();
    for (int i = 0; i < 12; ++i) {
        // One second apart: nick0 writes at 2000, nick9 at 11000 and nick11 at 13000, all within
        // one minute, so the last two are turned away.
        now += 1000;
        PrivateMessage(u"nick" + Text(std::to_string(i).c_str()), u"hello");
    }
    EXPECT_EQ(QueryCount(), 10) << "the default, 10 a minute";
    for (const char16_t* opened : {u"nick0", u"nick9"}) {
        DisplayWindow* query = Main().FindWindowByName(opened);
        ASSERT_TRUE(query) << Utf16ToUtf8(opened);
        EXPECT_EQ(LastLine(*query), Text("<") + opened + u"> hello");
    }
    EXPECT_EQ(Main().FindWindowByName(u"nick10"), nullptr);
    EXPECT_EQ(LastLine(Status()), u"(private) <nick11> hello");
    TabStrip& strip = Main().GetTabStrip();
    // Another tab is brought to the front, so the status window can collect activity from the next
    // message.
    strip.SetSelectedIndex(strip.FindTab(Main().FindWindowByName(u"nick0")));
    strip.Select();
    PrivateMessage(u"nick11", u"again");
    EXPECT_EQ(Status().GetActivity(), ActivityHighlight) << "addressed to the user alone";

    // A minute after the first opening a new sender opens one again; one turned away stays in the
    // status window, actions included.
    now = 1000 + 1000 + 60000;
    // The time is now 62000, exactly 60000 after nick0 opened a window, so one opening is free.
    // nick10 was turned away before and must not take it; the newcomer below does.
    Receive(CtcpAction, u"nick10!u@h", {u"me", u"waves"});
    EXPECT_EQ(LastLine(Status()), u"(private) * nick10 waves");
    PrivateMessage(u"newcomer", u"hi");
    ASSERT_TRUE(Main().FindWindowByName(u"newcomer"));
    EXPECT_EQ(QueryCount(), 11);

    // The user's own query is never limited, and takes the held-back sender's next message.
    for (int i = 0; i < 20; ++i)
        PrivateMessage(u"flood" + Text(std::to_string(i).c_str()), u"spam");
    // The openings of nick1 to nick9, at 3000 to 11000, and the newcomer's at 62000 make ten
    // within the minute, so all twenty senders are refused.
    EXPECT_EQ(QueryCount(), 11) << "the minute's openings are spent";
    // Opened by the user, so it succeeds although no opening is left.
    Main().OpenQuery(u"nick10");
    EXPECT_EQ(QueryCount(), 12);
    DisplayWindow* query = Main().FindWindowByName(u"nick10");
    ASSERT_TRUE(query);
    PrivateMessage(u"NICK10", u"thanks");
    // The window is found whatever the case of the name, while the line shows the sender's own
    // spelling.
    EXPECT_EQ(LastLine(*query), u"<NICK10> thanks");

    // Messages to a channel and notices are untouched by the limit.
    Receive(CmdNotice, u"flood0!u@h", {u"me", u"notice"});
    // flood0 was turned away above, yet the notice appears in its usual form, without the
    // "(private)" mark.
    EXPECT_EQ(LastLine(Status()), u"-flood0- notice");
}

TEST_F(MainWindowTest, NoQueryOpensByItselfWhenTheLimitIsZero)
{
    // The option is set before ApplyLimits, which carries it to the window.
    g_options.QueryOpenPerMinute = 0;
    Main().ApplyLimits();
    PrivateMessage(u"bob", u"hello");
    EXPECT_EQ(QueryCount(), 0);
    EXPECT_EQ(LastLine(Status()), u"(private) <bob> hello");
}

// Rename, close and reopen, case variants and a replaced folding, through the window index and
// the tab strip's.
TEST_F(MainWindowTest, WindowsAndTabsAreFoundByNameThroughRenamesAndCloses)
{
    for (const char16_t* nick : {u"Alice", u"Bob", u"Carol"})
        Main().OpenQuery(nick);
    DisplayWindow* bob = Main().FindWindowByName(u"bob");
    ASSERT_TRUE(bob);
    for (const char16_t* variant : {u"Bob", u"BOB", u"bOb"})
        EXPECT_EQ(Main().FindWindowByName(variant), bob) << Utf16ToUtf8(variant);
    PrivateMessage(u"BOB", u"one window");
    // The message from BOB went to Bob's window and opened no fourth one.
    EXPECT_EQ(QueryCount(), 3);
    EXPECT_EQ(LastLine(*bob), u"<BOB> one window");

    // The nickname change must keep the same window: the new name leads to the old pointer and the
    // old name to nothing.
    Receive(CmdNick, u"bob!u@h", {u"Robert"});
    EXPECT_EQ(Main().FindWindowByName(u"robert"), bob);
    EXPECT_EQ(Main().FindWindowByName(u"bob"), nullptr);
    PrivateMessage(u"robert", u"renamed");
    EXPECT_EQ(LastLine(*bob), u"<robert> renamed");

    // Closing a window in the middle renumbers the tabs after it.
    TabStrip& strip = Main().GetTabStrip();
    DisplayWindow* carol = Main().FindWindowByName(u"carol");
    ASSERT_TRUE(carol);
    // Taken before the close. Carol was opened after Bob, so her tab stands to the right of his
    // and must move one place left.
    int carolTab = strip.FindTab(carol);
    Main().CloseQuery(u"ROBERT");
    EXPECT_EQ(Main().FindWindowByName(u"robert"), nullptr);
    EXPECT_EQ(strip.FindTab(carol), carolTab - 1);
    // Both directions of the look-up have to agree after the renumbering: owner to index and index
    // to owner.
    EXPECT_EQ(strip.GetTabOwner(strip.FindTab(carol)), carol);

    Main().OpenQuery(u"robert");
    DisplayWindow* reopened = Main().FindWindowByName(u"Robert");
    ASSERT_TRUE(reopened);
    // A reopened query gets the last tab, not the place it had before the close.
    EXPECT_EQ(strip.FindTab(reopened), strip.GetTabCount() - 1);
    EXPECT_EQ(QueryCount(), 3);

    // The server's case mapping can stand in: here [ and { are one letter.
    Main().OpenQuery(u"nick[away]");
    // The folding changes while windows are open, so names already indexed must be found under
    // their new keys. FoldNoCase handles the letters first and the loop then the brackets:
    // "NICK{AWAY}" and "nick[away]" both become "nick{away}".
    Main().SetNameFolding([](std::u16string_view name) {
        std::u16string key = FoldNoCase(name);
        for (char16_t& c : key)
            c = c == u'[' ? u'{' : c == u']' ? u'}' : c;
        return key;
    });
    DisplayWindow* away = Main().FindWindowByName(u"NICK{AWAY}");
    ASSERT_TRUE(away);
    EXPECT_EQ(Main().FindWindowByName(u"nick[away]"), away);
    EXPECT_EQ(Main().FindWindowByName(u"alice"), Main().FindWindowByName(u"ALICE"));
    // The comparison above would also hold for two null results; this rules that out.
    EXPECT_TRUE(Main().FindWindowByName(u"alice"));
}

TEST_F(MainWindowTest, ServerCommandTakesTlsFromItsFlagOrScheme)
{
    // Each command stores the server and connects there; only loopback is named.
    struct Row {
        const char16_t* command;
        std::u16string host;
        std::uint16_t port;
        bool tls;
        std::u16string pass;
    };
    const Row rows[] = {
        {u"/server -tls 127.0.0.1", u"127.0.0.1", 6697, true, u""},
        {u"/server 127.0.0.1", u"127.0.0.1", 6697, true, u""},
        {u"/server irc://127.0.0.1", u"127.0.0.1", 6667, false, u""},
        {u"/server ircs://127.0.0.1:7000 pw", u"127.0.0.1", 7000, true, u"pw"},
        {u"/server 127.0.0.1:7002", u"127.0.0.1", 7002, true, u""},
        {u"/server -tls 127.0.0.1", u"127.0.0.1", 7002, true, u""},
        {u"/server -TLS [::1]:7001 pw2", u"::1", 7001, true, u"pw2"},
        {u"/server ircs://127.0.0.1/#chan", u"::1", 7001, true, u"pw2"},
        {u"/server ircs://127.0.0.1:0", u"::1", 7001, true, u"pw2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf16ToUtf8(row.command));
        // The command takes the way of a typed one: focus on the input bar, its text, then Return.
        SetFocus(Main().GetInputBar().GetEdit());
        SetWindowText(Main().GetInputBar().GetEdit(), row.command);
        headless::PressKey(VK_RETURN);
        headless::PumpUntilIdle();
        const HostEntry* current = g_options.CurrentHost();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->Host, row.host);
        EXPECT_EQ(current->Port, row.port);
        EXPECT_EQ(current->Tls, row.tls);
        EXPECT_EQ(current->Pass, row.pass);
    }
    const LineStore& lines = Status().GetView().Lines();
    int refusals = 0;
    for (int i = 0; i < lines.Count(); ++i)
        refusals += lines.StrippedText(i).starts_with(u"/server: give the server as");
    EXPECT_EQ(refusals, 2) << "a path or a port 0 names no server";
    EXPECT_EQ(g_options.hosts.Count(), 2u);
}

} // namespace
} // namespace quillon
