// The status and query windows and what every conversation window shares: activity and tab
// colours, the view's tap and tap-and-hold, and the tab menus' commands reaching the server.

#include "tests/ui/DisplayWindowsFixture.h"

#include "src/ui/text/InputWords.h"

#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quillon::windows_test {
namespace {

using namespace win;

TEST(IsUrlTest, WebPrefixesInAnyCase)
{
    struct Case {
        std::u16string_view word;
        bool url;
    };
    for (const Case& c : {Case{u"http://example.org", true}, Case{u"HTTPS://example.org/a", true},
                          Case{u"WWW.EXAMPLE.ORG", true}, Case{u"www.", true}, Case{u"www", false},
                          Case{u"http:/x", false}, Case{u"ftp://example.org", false}, Case{u"", false},
                          Case{u"<http://x>", false}})
        EXPECT_EQ(IsUrl(c.word), c.url) << std::string(c.word.begin(), c.word.end());
}

// Words are counted from zero and an index past the last one gives an empty result, so callers can
// ask for an optional word without counting first.
TEST(InputWordsTest, RunsOfBlanksSeparate)
{
    // The leading blanks make no empty word: "#chan" is 0, "key" 1, "rest" 2, "of" 3 and "it" 4,
    // so 5 is the first index with nothing behind it.
    std::u16string_view input = u"  #chan   key  rest of it ";
    EXPECT_EQ(InputWord(input, 0), u"#chan");
    EXPECT_EQ(InputWord(input, 1), u"key");
    EXPECT_EQ(InputWord(input, 4), u"it");
    EXPECT_EQ(InputWord(input, 5), u"");
    // The remainder is cut only at its front. The blank after "it" survives, which matters for
    // text that is sent on as typed.
    EXPECT_EQ(InputFromWord(input, 2), u"rest of it ");
    EXPECT_EQ(InputFromWord(input, 6), u"");
    EXPECT_EQ(InputWord(u"", 0), u"");
}

class StatusAndQueryTest : public DisplayWindowsTest {
protected:
    // Opens the query the way a user gets one: the private message makes Host::OnEvent create the
    // window, then the same message is routed into it. The query therefore starts with one line of
    // text, and as nothing shows it, it stays inactive.
    QueryWindow& QueryFromBob()
    {
        host->Receive(u":bob!b@host PRIVMSG me :hello there");
        auto* query = dynamic_cast<QueryWindow*>(host->Find(u"bob"));
        EXPECT_TRUE(query);
        return *query;
    }
    // Whether the tab of `window` shows text in `color`.
    bool TabShows(DisplayWindow& window, COLORREF color)
    {
        // Reads the colour from the composed screen, so a level that was stored but never painted
        // does not pass. A tab without a rectangle counts as not showing the colour.
        std::optional<RECT> tab = host->strip.GetTabRect(host->strip.FindTab(&window));
        if (!tab)
            return false;
        gdi::Surface shot;
        screen::Compose(shot);
        POINT origin{tab->left, tab->top};
        // The tab's rectangle is relative to the strip while the composed picture covers the
        // screen, so the corner is converted before pixels are compared. Width and height still
        // come from the rectangle.
        ClientToScreen(host->strip.GetHwnd(), &origin);
        for (int y = origin.y; y < origin.y + (tab->bottom - tab->top); ++y) {
            for (int x = origin.x; x < origin.x + (tab->right - tab->left); ++x) {
                // One pixel of exactly this colour is enough; a blend of text and background
                // colour does not count.
                if (shot.At(x, y) == gdi::PixelFromColorRef(color))
                    return true;
            }
        }
        return false;
    }
};

TEST_F(StatusAndQueryTest, InactiveWindowKeepsItsHighestLevelUntilShown)
{
    QueryWindow& query = QueryFromBob();
    EXPECT_EQ(query.GetTitle(), u"bob");
    EXPECT_EQ(query.GetActivity(), ActivityMessage);
    EXPECT_TRUE(TabShows(query, g_options.TabColors[ActivityMessage]));

    // The event is built by hand and given straight to the query. Received as a line, a JOIN of #c
    // by bob would be routed by its target, find no such window and end up in the status window.
    NetworkEvent join(CmdJoin, {u"#c"});
    join.fIncoming = 1;
    join.strPrefix = u"bob!b@host";
    query.OnEvent(join);
    EXPECT_EQ(query.GetActivity(), ActivityMessage) << "a lower level does not lower the tab";

    // The text contains "me", the nick that the 001 line in SetUp gave the session, and that lifts
    // the level from message to highlight.
    host->Receive(u":bob!b@host PRIVMSG me :are you there, me?");
    EXPECT_EQ(query.GetActivity(), ActivityHighlight);
    EXPECT_TRUE(TabShows(query, g_options.TabColors[ActivityHighlight]));

    // Showing the window has to do several things at once: reset its activity, repaint its tab,
    // and hand its target and its tab menu to the main window.
    host->Show(query);
    EXPECT_TRUE(query.IsActive());
    EXPECT_EQ(query.GetActivity(), ActivityNone);
    EXPECT_EQ(host->tabLevels[&query], ActivityNone);
    EXPECT_FALSE(TabShows(query, g_options.TabColors[ActivityHighlight]));
    EXPECT_EQ(host->target, u"bob");
    EXPECT_TRUE(GetSubMenu(host->tabMenu, 0)) << "the query's tab menu is the strip's now";

    // The same kind of text raised the level while the query was hidden. Now it is the shown
    // window, so neither its own level nor the one last passed to the host may move.
    host->Receive(u":bob!b@host PRIVMSG me :me me me");
    EXPECT_EQ(query.GetActivity(), ActivityNone) << "the shown window's tab stays black";
    EXPECT_EQ(host->tabLevels[&query], ActivityNone);

    // The status window has no partner, so showing it must empty the target that the query had
    // set.
    host->Show(*host->status);
    EXPECT_FALSE(query.IsActive());
    EXPECT_EQ(host->target, u"");
}

TEST_F(StatusAndQueryTest, HiddenEventsAreDropped)
{
    // The query is opened while messages are still displayed, so the count taken next already
    // includes its first line.
    QueryWindow& query = QueryFromBob();
    int before = query.GetView().Lines().Count();
    // The loop does not stop at the first match, so every format entry for this event is switched
    // off. TearDown puts the saved options back, which keeps the change out of other tests.
    for (std::size_t i = 0; i < g_options.formats.Count(); ++i) {
        EventFormat* format = g_options.formats.GetEntry(i);
        if (format->idEvent == CmdPrivmsg)
            format->Display = false;
    }
    host->Receive(u":bob!b@host PRIVMSG me :not shown");
    EXPECT_EQ(query.GetView().Lines().Count(), before);
}

TEST_F(StatusAndQueryTest, HoldOnChannelNameJoinsWithTheTypedKeyOrTheFavouritesKey)
{
    StatusWindow& status = *host->status;
    // The word has to be in the view before the hold, because HoldOnWord looks for it on the
    // screen.
    status.AddLine(u"come to #secret now");
    Type(u"sesame");
    HoldOnWord(status, u"#secret", {Choose(ID_JOIN_CHANNEL)});
    // This must be fatal, since calling back() on an empty list is undefined.
    ASSERT_FALSE(menus.offered.empty());
    EXPECT_EQ(menus.offered.back().commands, std::vector<UINT>{ID_JOIN_CHANNEL});
    // The typed text served as the key and was used up, so the input is empty afterwards. The next
    // join depends on that: without typed text the key comes from the favourite.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"JOIN #secret :sesame"});
    EXPECT_EQ(Typed(), u"");

    g_options.favourites.AddFavourite(u"#secret", u"fromfavourite", false);
    HoldOnWord(status, u"#secret", {Choose(ID_JOIN_CHANNEL)});
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"JOIN #secret :fromfavourite"});

    // Dismissed: nothing is joined and the typed text stays.
    Type(u"typed");
    // Both a typed key and a favourite's key exist at this point, so the empty list of sent lines
    // can only come from dismissing the menu.
    HoldOnWord(status, u"#secret", {Dismiss()});
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Typed(), u"typed");
}

TEST_F(StatusAndQueryTest, HoldOnWebAddressInCapitalsOffersBrowse)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quillon_browse_test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path opener = folder / "opener.sh";
    const std::filesystem::path opened = folder / "opened.txt";
    // A file left by an earlier run would end the wait below at once and be read as this run's
    // result.
    std::filesystem::remove(opened);
    {
        // The inner block closes the stream, so the script is completely written before anything
        // starts it.
        std::ofstream script(opener);
        // The script writes to a ".part" file and renames it when done. The waiting loop looks
        // only for the final name, so it cannot read a half-written address.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > " << opened.string() << ".part && mv " << opened.string()
               << ".part " << opened.string() << "\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The variable must be set before the menu command runs. HoldOnWord pumps until idle, so the
    // command has been handled when the variable is removed again.
    setenv("QUILLON_OPENER", opener.c_str(), 1);

    host->status->AddLine(u"see WWW.EXAMPLE.ORG/page for more");
    HoldOnWord(*host->status, u"WWW.EXAMPLE.ORG/page", {Choose(ID_URL_BROWSE)});
    unsetenv("QUILLON_OPENER");
    ASSERT_FALSE(menus.offered.empty());
    EXPECT_EQ(menus.offered.back().commands, std::vector<UINT>{ID_URL_BROWSE});

    // The opener runs on its own; its file appears when it is done.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for at most 10 s. If the file never appears, the stream below fails to
    // open, the address is empty and the comparison fails instead of the test hanging.
    while (!std::filesystem::exists(opened) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream result(opened);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string address((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
    // The missing scheme is put in front, while the capitals of the word stay as they were shown.
    EXPECT_EQ(address, "http://WWW.EXAMPLE.ORG/page");
    std::filesystem::remove_all(folder);
}

TEST_F(StatusAndQueryTest, BrowseWithNothingToOpenTheAddressSaysWhatWasTried)
{
    // A path that does not exist, so starting the opener fails. It is kept in a variable because
    // the message has to name it.
    const std::string missing = (std::filesystem::temp_directory_path() / "quillon-no-such-opener").string();
    setenv("QUILLON_OPENER", missing.c_str(), 1);
    std::vector<std::u16string> told;
    // The message box is modal and nobody is there to press its button. The hook notes the text
    // and posts the OK command, which the box handles in its own message loop.
    SetModalDialogHookForTesting([&](HWND box) {
        told.push_back(GetMessageBoxText(box));
        PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    host->status->AddLine(u"see https://example.org/a?b=c for more");
    HoldOnWord(*host->status, u"https://example.org/a?b=c", {Choose(ID_URL_BROWSE)});
    // The hook holds a reference to a local, so it is removed before the test returns. A failed
    // assertion inside HoldOnWord leaves only that helper, so this line is still reached.
    SetModalDialogHookForTesting(nullptr);
    unsetenv("QUILLON_OPENER");
    ASSERT_EQ(told.size(), 1u);
    // The text is compared whole: the program tried, a blank line, then the address with its query
    // part intact.
    EXPECT_EQ(told[0], u"No program to open the web address with was found (tried: " + Utf8ToUtf16(missing) +
                           u").\r\n\r\nAddress: https://example.org/a?b=c");
}

TEST_F(StatusAndQueryTest, HoldOnOrdinaryWordOrEmptySpaceShowsTheTabMenu)
{
    StatusWindow& status = *host->status;
    status.AddLine(u"an ordinary line");
    // Neither a channel name nor an address, so the hold falls back to the tab menu, recognised
    // here by its first command.
    HoldOnWord(status, u"ordinary", {Dismiss()});
    ASSERT_EQ(menus.offered.size(), 1u);
    EXPECT_EQ(menus.offered[0].commands.front(), ID_STATUS_JOIN);

    // Above the only line: no text there.
    RECT view = {};
    GetWindowRect(status.GetView().GetHwnd(), &view);
    // There is no word to look for, so the steps HoldOnWord would take are done by hand, with the
    // script in place before the hold opens the menu. The list of offered menus keeps growing
    // during a test, hence the size of two below.
    DriveMenus(status, {Dismiss()});
    headless::Hold(view.left + 40, view.top + 20);
    headless::PumpUntilIdle();
    ASSERT_EQ(menus.offered.size(), 2u);
    EXPECT_EQ(menus.offered[1].commands.front(), ID_STATUS_JOIN);
}

TEST_F(StatusAndQueryTest, TapOnWordAppendsItAtTheCaret)
{
    host->status->AddLine(u"say hello to everybody");
    Type(u"well ");
    // Equal start and end select nothing and only place the caret. Position 5 is the end of "well
    // ", which has five characters.
    SendMessage(host->input.GetEdit(), EM_SETSEL, 5, 5);
    std::optional<POINT> at = FindWord(host->status->GetView(), u"everybody");
    ASSERT_TRUE(at);
    headless::Tap(at->x, at->y);
    headless::PumpUntilIdle();
    // The word is followed by a blank, so another tapped word or further typing can go on
    // directly.
    EXPECT_EQ(Typed(), u"well everybody ");
}

// A command of the status window's tab menu with some typed text: the lines sent and whether the
// text is still there afterwards.
struct StatusCase {
    // DefaultActionCommand stands for a direct call of DoDefaultAction; other values are sent to
    // the window as WM_COMMAND.
    UINT command;
    std::u16string_view input;
    std::vector<std::string> sent;
    bool inputKept;
};

TEST_F(StatusAndQueryTest, StatusCommandsActOnTheTypedWords)
{
    // The quit case with empty input falls back to this message, while typed text replaces it.
    g_options.SetQuitMsg(u"see you later");
    // The default action joins only when the first word is a channel name: "#chan key extra" gives
    // channel and key and drops the third word, while "hello world" sends nothing and stays. The
    // explicit join command takes "chan" as it is. Text is cleared only when it was used.
    const std::vector<StatusCase> cases{
        {DefaultActionCommand, u"#chan key extra", {"JOIN #chan :key"}, false},
        {DefaultActionCommand, u"hello world", {}, true},
        {DefaultActionCommand, u"", {}, true},
        {ID_STATUS_JOIN, u"chan", {"JOIN :chan"}, false},
        {ID_STATUS_JOIN, u"", {}, true},
        {ID_STATUS_WHOIS, u"bob more", {"WHOIS :bob"}, false},
        {ID_STATUS_NICK, u"newme", {"NICK newme"}, false},
        {ID_STATUS_NICKSERV, u"identify secret", {"NICKSERV identify secret"}, false},
        {ID_STATUS_NICKSERV, u"", {}, true},
        {ID_STATUS_MODE, u"+i", {"MODE me :+i"}, false},
        {ID_STATUS_RAW, u"PRIVMSG x :raw text", {"PRIVMSG x :raw text"}, false},
        {ID_STATUS_RAW, u"", {}, true},
        {ID_STATUS_QUIT, u"", {"QUIT :see you later"}, false},
        {ID_STATUS_QUIT, u"gone fishing", {"QUIT :gone fishing"}, false},
    };
    // Typing replaces the whole input and TakeSent empties the record, so text kept by one case
    // cannot leak into the next.
    for (const StatusCase& c : cases) {
        Type(c.input);
        if (c.command == DefaultActionCommand)
            host->status->DoDefaultAction();
        else
            SendMessage(host->status->GetHwnd(), WM_COMMAND, c.command, 0);
        // All cases share the same two expectations, so the label is what tells which one failed.
        std::string label = std::to_string(c.command) + " with \"" + std::string(c.input.begin(), c.input.end()) + "\"";
        EXPECT_EQ(TakeSent(), c.sent) << label;
        EXPECT_EQ(Typed(), c.inputKept ? c.input : u"") << label;
    }
}

TEST_F(StatusAndQueryTest, QueryCommandsGoToThePartner)
{
    QueryWindow& query = QueryFromBob();
    struct Case {
        UINT command;
        std::u16string_view input;
        std::vector<std::string> sent;
        bool inputKept;
    };
    // The literal before ACTION is split because A is a hexadecimal digit and would otherwise be
    // read as part of the \x01 escape; V and P are not, so the CTCP cases need no split. Invite
    // wants a channel name and leaves "chan" in place. Whois needs no input and therefore keeps
    // it.
    const std::vector<Case> cases{
        {DefaultActionCommand, u"hi bob", {"PRIVMSG bob :hi bob"}, false},
        {ID_QUERY_SAY, u"", {}, true},
        {ID_QUERY_ACT, u"waves", {"PRIVMSG bob :\x01" "ACTION waves\x01"}, false},
        {ID_QUERY_NOTICE, u"psst", {"NOTICE bob :psst"}, false},
        {ID_QUERY_CTCP, u"VERSION", {"PRIVMSG bob :\x01VERSION\x01"}, false},
        {ID_QUERY_CTCP, u"PING 12345 6", {"PRIVMSG bob :\x01PING 12345 6\x01"}, false},
        {ID_QUERY_INVITE, u"chan", {}, true},
        {ID_QUERY_INVITE, u"#chan", {"INVITE bob :#chan"}, false},
        {ID_QUERY_WHOIS, u"kept", {"WHOIS :bob"}, true},
    };
    for (const Case& c : cases) {
        Type(c.input);
        // Unlike the status test, this opens the real menu and lets the script choose. The script
        // has to be set first, because DoMenu runs the menu.
        if (c.command == DefaultActionCommand)
            query.DoDefaultAction();
        else
            DriveMenus(query, {Choose(c.command)}), query.DoMenu(POINT{100, 400});
        std::string label = std::to_string(c.command) + " with \"" + std::string(c.input.begin(), c.input.end()) + "\"";
        EXPECT_EQ(TakeSent(), c.sent) << label;
        EXPECT_EQ(Typed(), c.inputKept ? c.input : u"") << label;
    }

    DriveMenus(query, {Choose(ID_QUERY_DCCSEND)});
    query.DoMenu(POINT{100, 400});
    DriveMenus(query, {Choose(ID_QUERY_DCCCHAT)});
    query.DoMenu(POINT{100, 400});
    // Both DCC commands go to the handler with the partner's nick, where RecordingDcc only notes
    // them.
    EXPECT_EQ(host->dcc.sends, std::vector<std::u16string>{u"bob"});
    EXPECT_EQ(host->dcc.chats, std::vector<std::u16string>{u"bob"});

    // Counted before closing, so the check holds for however many tabs were open: the query's tab,
    // and no other, must go.
    int tabs = host->strip.GetTabCount();
    DriveMenus(query, {Choose(ID_QUERY_CLOSE)});
    query.DoMenu(POINT{100, 400});
    headless::PumpUntilIdle();
    EXPECT_EQ(host->Find(u"bob"), nullptr);
    EXPECT_EQ(host->strip.GetTabCount(), tabs - 1);
}

TEST_F(StatusAndQueryTest, QueriesAreOpenedOncePerNameWhateverTheCase)
{
    QueryFromBob();
    host->OpenQuery(u"BOB");
    host->OpenQuery(u"#notaquery");
    // Two windows are the status window and bob's query. "BOB" found the existing one without
    // regard to case, and a channel name never opens a query.
    EXPECT_EQ(host->windows.size(), 2u);
    // Routing uses the same comparison, so a sender written "Bob" lands in the window opened for
    // "bob".
    host->Receive(u":Bob!b@host PRIVMSG me :again");
    EXPECT_EQ(host->windows.size(), 2u);
}

TEST_F(StatusAndQueryTest, ScreenshotsOfStatusAndQuery)
{
    StatusWindow& status = *host->status;
    host->Receive(u":irc.test 002 me :Your host is irc.test, running a test server");
    host->Receive(u":irc.test 372 me :- Welcome to the network. Channels worth a visit: #quillon and #help");
    host->Receive(u":irc.test NOTICE me :Please read http://www.example.org/rules before you talk");
    headless::PumpUntilIdle();
    SaveArtifact("display_status.png");
    // At least three, because the welcome line received in SetUp may stand in the view as well.
    EXPECT_GE(status.GetView().Lines().Count(), 3);

    QueryWindow& query = QueryFromBob();
    host->Receive(u":bob!b@host PRIVMSG me :\x01" "ACTION waves\x01");
    host->Receive(u":bob!b@host PRIVMSG me :did you see the \x02new\x02 release, me?");
    host->Show(query);
    // The literal is split because 4 is a hexadecimal digit and would otherwise join the \x03
    // escape.
    Type(u"yes, \x03" "4looks\x03 great");
    query.DoDefaultAction();
    headless::PumpUntilIdle();
    SaveArtifact("display_query.png");
    // The formatting codes must reach the server unchanged, however the window draws them. The
    // pictures are only saved, so this and the line count are what can fail.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"PRIVMSG bob :yes, \x03" "4looks\x03 great"});
}

} // namespace
} // namespace quillon::windows_test
