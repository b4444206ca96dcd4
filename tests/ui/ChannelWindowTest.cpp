// The channel window: its member list through joins, names, modes, nickname changes, kicks, parts
// and quits; its tab menu and user menu reaching the server; the list shown and hidden; a burst of
// lines into the hidden window.

#include "tests/ui/DisplayWindowsFixture.h"

#include "platform/user/controls/ListBox.h"

namespace quillon::windows_test {
namespace {

using namespace win;

TEST(TrimWordDelimitersTest, BothEndsLoseSymbolsAndPunctuation)
{
    // The second argument lists the nickname symbols; the colon is not in it and goes as
    // punctuation.
    EXPECT_EQ(TrimWordDelimiters(u"@alice:", u"@%+"), u"alice");
    EXPECT_EQ(TrimWordDelimiters(u"<+bob>", u"@%+"), u"bob");
    // Only the ends are trimmed, so the apostrophe inside the word stays.
    EXPECT_EQ(TrimWordDelimiters(u"\"carol's\"", u"@%+"), u"carol's");
    EXPECT_EQ(TrimWordDelimiters(u"#chan", u"@%+"), u"chan");
    // A word made of nothing but delimiters becomes empty.
    EXPECT_EQ(TrimWordDelimiters(u"?!.", u"@%+"), u"");
    EXPECT_EQ(TrimWordDelimiters(u"~dave~", u"~@"), u"dave");
}

// Adds a joined channel, a comparable copy of its member list and a way to run tab menu commands.
// Tests start with JoinChannel, since the window comes into being with the own JOIN line.
class ChannelWindowTest : public DisplayWindowsTest {
protected:
    // Joins #c, whose names are alice (operator), bob (voiced), carol and the own nickname.
    ChannelWindow& JoinChannel()
    {
        host->Receive(u":me!u@host JOIN #c");
        auto* channel = dynamic_cast<ChannelWindow*>(host->Find(u"#c"));
        EXPECT_TRUE(channel);
        host->Receive(u":irc.test 353 me = #c :@alice +bob carol me");
        host->Receive(u":irc.test 366 me #c :End of /NAMES list.");
        // Drops what the join itself sent, so that a test's first check sees only the lines its
        // own action caused.
        TakeSent();
        return *channel;
    }
    static std::vector<std::u16string> Entries(const ChannelWindow& channel)
    {
        std::vector<std::u16string> entries;
        for (int i = 0; i < channel.GetNickList().GetCount(); ++i)
            entries.push_back(channel.GetNickList().GetEntry(i));
        return entries;
    }
    void ChooseFromTabMenu(ChannelWindow& channel, UINT command)
    {
        // The choice is set up before DoMenu opens the menu that it answers. Pumping afterwards
        // lets posted work finish before the caller looks at the result.
        DriveMenus(channel, {Choose(command)});
        channel.DoMenu(POINT{120, 400});
        headless::PumpUntilIdle();
    }
    // Gives a child window's rectangle in its parent's client coordinates. Only the corner is
    // converted and the size is added back: a window from 300 to 460 on a screen where the
    // parent's client area starts at 100 becomes 200 to 360.
    RECT ClientRectOf(HWND hwnd)
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        POINT origin{r.left, r.top};
        ScreenToClient(GetParent(hwnd), &origin);
        return RECT{origin.x, origin.y, origin.x + (r.right - r.left), origin.y + (r.bottom - r.top)};
    }
};

TEST_F(ChannelWindowTest, NamesOfTheJoinFillTheListInItsSortedOrder)
{
    ChannelWindow& channel = JoinChannel();
    EXPECT_TRUE(channel.IsJoined());
    EXPECT_TRUE(channel.IsNamesComplete());
    EXPECT_EQ(channel.GetTitle(), u"#c");
    // The symbol is part of the sorted text, and '+' comes before '@', which comes before letters;
    // so voiced bob stands ahead of the operator alice.
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"+bob", u"@alice", u"carol", u"me"}));
    // The search ignores both case and symbol: ALICE finds "@alice" at index 1.
    EXPECT_EQ(channel.FindNick(u"ALICE"), 1);
    EXPECT_EQ(channel.FindNick(u"nobody"), -1);

    // A NAMES typed later only shows its lines.
    host->Receive(u":irc.test 353 me = #c :@alice +bob carol me zed");
    // Still 4, without zed: the names of this join were already complete.
    EXPECT_EQ(channel.GetNickList().GetCount(), 4);

    // A join of someone listed already adds a second entry.
    host->Receive(u":carol!c@host JOIN #c");
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"+bob", u"@alice", u"carol", u"carol", u"me"}));
}

TEST_F(ChannelWindowTest, ModesAndNickChangesTakeTheSymbolFromTheSession)
{
    ChannelWindow& channel = JoinChannel();
    host->Receive(u":alice!a@host MODE #c +o bob");
    // The operator symbol replaces the voice symbol, and the entry moves: "@bob" now sorts after
    // "@alice".
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"@alice", u"@bob", u"carol", u"me"}));

    // The parameter of +k is a key and must not be taken for a nickname; +h does name a member,
    // but gives carol no symbol in the list.
    host->Receive(u":alice!a@host MODE #c +k sesame");
    host->Receive(u":alice!a@host MODE #c +h carol");
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"@alice", u"@bob", u"carol", u"me"}));

    // Each mode letter uses up its own parameter, hence bob twice: -o takes the '@' away, +v
    // brings the '+', and the entry sorts first again.
    host->Receive(u":alice!a@host MODE #c -o+v bob bob");
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"+bob", u"@alice", u"carol", u"me"}));

    host->Receive(u":bob!b@host NICK robert");
    // The new nickname keeps the voice symbol of the old one.
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"+robert", u"@alice", u"carol", u"me"}));

    // A mode for someone the list does not show leaves it alone.
    host->Receive(u":alice!a@host MODE #c +v stranger");
    EXPECT_EQ(channel.GetNickList().GetCount(), 4);
}

TEST_F(ChannelWindowTest, PartsKicksQuitsAndDisconnectsEmptyWhatTheyShould)
{
    ChannelWindow& channel = JoinChannel();
    host->Receive(u":carol!c@host PART #c :bye");
    host->Receive(u":alice!a@host KICK #c bob :behave");
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"@alice", u"me"}));
    host->Receive(u":alice!a@host QUIT :gone");
    EXPECT_EQ(Entries(channel), (std::vector<std::u16string>{u"me"}));

    // With dave back in the list beside the own nickname, the kick has to clear the other members
    // too and not just the one it names.
    host->Receive(u":dave!d@host JOIN #c");
    host->Receive(u":op!o@host KICK #c me :out");
    EXPECT_EQ(channel.GetNickList().GetCount(), 0);
    EXPECT_FALSE(channel.IsJoined());
    EXPECT_FALSE(channel.IsNamesComplete());
    EXPECT_EQ(host->Find(u"#c"), &channel) << "the window stays open";

    // Joined again: the names fill the list again.
    host->Receive(u":me!u@host JOIN #c");
    host->Receive(u":irc.test 353 me = #c :me dave");
    // No 366 line has come yet, so this shows that names appear as soon as their 353 line arrives,
    // and that the disconnect below also empties a list still being filled.
    EXPECT_EQ(channel.GetNickList().GetCount(), 2);
    NetworkEvent disconnected(StatusDisconnected, {u"closed"});
    // A disconnect is a status of the connection and not a line from the server, so the event goes
    // straight to the session.
    host->session.OnEvent(disconnected);
    EXPECT_EQ(channel.GetNickList().GetCount(), 0);
}

TEST_F(ChannelWindowTest, PartingFromTheMenuClosesTheWindow)
{
    ChannelWindow& channel = JoinChannel();
    // Text waiting in the input must neither go out with the PART nor be lost with the window.
    Type(u"kept");
    int tabs = host->strip.GetTabCount();
    ChooseFromTabMenu(channel, ID_CHANNEL_PART);
    // The last parameter of a command carries the colon even when it has no spaces, as in the
    // other expected lines here.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"PART :#c"});
    EXPECT_EQ(host->Find(u"#c"), nullptr);
    EXPECT_EQ(host->strip.GetTabCount(), tabs - 1);
    EXPECT_EQ(Typed(), u"kept");
}

TEST_F(ChannelWindowTest, TabMenuCommandsTalkToTheChannel)
{
    ChannelWindow& channel = JoinChannel();
    // One command with the text typed beforehand, the lines it should send, and whether that text
    // is still in the input afterwards.
    struct Case {
        UINT command;
        std::u16string_view input;
        std::vector<std::string> sent;
        bool inputKept;
    };
    // The literals are split after \x01 because a hex escape takes in every hex digit that
    // follows; the 'A' and 'C' of ACTION would become part of the number. An empty input turns
    // TOPIC into a question and REJOIN into a join without a key.
    const std::vector<Case> cases{
        {DefaultActionCommand, u"hello all", {"PRIVMSG #c :hello all"}, false},
        {ID_CHANNEL_SAY, u"", {}, true},
        {ID_CHANNEL_ACT, u"dances", {"PRIVMSG #c :\x01" "ACTION dances\x01"}, false},
        {ID_CHANNEL_NOTICE, u"note", {"NOTICE #c :note"}, false},
        {ID_CHANNEL_MODE, u"", {"MODE :#c"}, false},
        {ID_CHANNEL_TOPIC, u"", {"TOPIC :#c"}, false},
        {ID_CHANNEL_TOPIC, u"new topic", {"TOPIC #c :new topic"}, false},
        {ID_CHANNEL_INVITE, u"dave", {"INVITE dave :#c"}, false},
        {ID_CHANNEL_REJOIN, u"", {"JOIN :#c"}, false},
        {ID_CHANNEL_REJOIN, u"typedkey", {"JOIN #c :typedkey"}, false},
    };
    for (const Case& c : cases) {
        Type(c.input);
        // The default action is no tab menu choice here; it is called directly.
        if (c.command == DefaultActionCommand)
            channel.DoDefaultAction();
        else
            ChooseFromTabMenu(channel, c.command);
        // Narrows one character at a time, which is enough for the ASCII inputs of the table.
        std::string label = std::to_string(c.command) + " with \"" + std::string(c.input.begin(), c.input.end()) + "\"";
        EXPECT_EQ(TakeSent(), c.sent) << label;
        EXPECT_EQ(Typed(), c.inputKept ? c.input : u"") << label;
    }
    // The last case emptied the input, so the key in the JOIN can only come from the favourite.
    g_options.favourites.AddFavourite(u"#c", u"favkey", false);
    ChooseFromTabMenu(channel, ID_CHANNEL_REJOIN);
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"JOIN #c :favkey"});
}

TEST_F(ChannelWindowTest, FavouriteItemsAreCheckedByTheOptions)
{
    ChannelWindow& channel = JoinChannel();
    ChooseFromTabMenu(channel, ID_CHANNEL_FAVOURITE);
    ASSERT_TRUE(g_options.favourites.FindFavourite(u"#c"));
    // Making the channel a favourite does not switch on joining at connect.
    EXPECT_FALSE(g_options.favourites.FindFavourite(u"#c")->AutoJoinOnConnect);

    ChooseFromTabMenu(channel, ID_CHANNEL_AUTOJOIN);
    EXPECT_TRUE(g_options.favourites.FindFavourite(u"#c")->AutoJoinOnConnect);
    // Changes no favourite, but makes the next menu open with the user list item checked.
    ChooseFromTabMenu(channel, ID_CHANNEL_SHOWUSERLIST);
    ChooseFromTabMenu(channel, ID_CHANNEL_FAVOURITE);
    EXPECT_FALSE(g_options.favourites.FindFavourite(u"#c"));
    // The channel is no favourite at this point, so the auto-join command has to add it as well as
    // set the flag.
    ChooseFromTabMenu(channel, ID_CHANNEL_AUTOJOIN);
    ASSERT_TRUE(g_options.favourites.FindFavourite(u"#c"));
    EXPECT_TRUE(g_options.favourites.FindFavourite(u"#c")->AutoJoinOnConnect);

    // What each menu showed checked when it opened.
    std::vector<std::vector<UINT>> checked;
    for (const OfferedMenu& offer : menus.offered)
        checked.push_back(offer.checked);
    // Each row is the state before that menu's choice took effect, so the first is empty although
    // it made the channel a favourite. The last shows that removing the favourite also cleared the
    // auto-join mark.
    EXPECT_EQ(checked, (std::vector<std::vector<UINT>>{
                           {},
                           {ID_CHANNEL_FAVOURITE},
                           {ID_CHANNEL_FAVOURITE, ID_CHANNEL_AUTOJOIN},
                           {ID_CHANNEL_SHOWUSERLIST, ID_CHANNEL_FAVOURITE, ID_CHANNEL_AUTOJOIN},
                           {ID_CHANNEL_SHOWUSERLIST},
                       }));
}

TEST_F(ChannelWindowTest, UserListShowsAtTheRightAtItsScaledWidth)
{
    ChannelWindow& channel = JoinChannel();
    // A child counts as visible only when its parents are, so the channel must be shown before the
    // checks on the list mean anything.
    host->Show(channel);
    HWND list = channel.GetNickList().GetHwnd();
    RECT client{};
    GetClientRect(channel.GetHwnd(), &client);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(ClientRectOf(channel.GetView().GetHwnd()).right, client.right);

    ChooseFromTabMenu(channel, ID_CHANNEL_SHOWUSERLIST);
    EXPECT_TRUE(IsWindowVisible(list));
    // 80 pixels at 96 dots per inch; the test screen has 192.
    RECT placed = ClientRectOf(list);
    // 80 * 192 / 96 = 160, so in a client area 480 wide the list covers 320 to 480 at full height,
    // and the text view has to end at 320.
    EXPECT_EQ(std::vector<LONG>({placed.left, placed.top, placed.right, placed.bottom}),
              std::vector<LONG>({client.right - 160, 0, client.right, client.bottom}));
    EXPECT_EQ(ClientRectOf(channel.GetView().GetHwnd()).right, client.right - 160);

    ChooseFromTabMenu(channel, ID_CHANNEL_SHOWUSERLIST);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(ClientRectOf(channel.GetView().GetHwnd()).right, client.right);
}

TEST_F(ChannelWindowTest, HoldOnAMemberInTheTextOffersTheUserMenu)
{
    ChannelWindow& channel = JoinChannel();
    host->Show(channel);
    channel.AddLine(u"<@alice:> welcome to #other");
    // The held word loses its brackets, symbol and colon and becomes "alice", which the member
    // list knows.
    HoldOnWord(channel, u"<@alice:>", {Choose(ID_USER_BAN)});
    ASSERT_FALSE(menus.offered.empty());
    // The first command tells the menus apart: the user menu starts with ID_USER_OP, the tab menu
    // with ID_CHANNEL_SAY.
    EXPECT_EQ(menus.offered.back().commands.front(), ID_USER_OP);
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"MODE #c +b :alice!*@*"});

    // A channel name in the text still offers the join.
    HoldOnWord(channel, u"#other", {Choose(ID_JOIN_CHANNEL)});
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"JOIN :#other"});

    // A word naming nobody listed shows the tab menu.
    HoldOnWord(channel, u"welcome", {Dismiss()});
    EXPECT_EQ(menus.offered.back().commands.front(), ID_CHANNEL_SAY);
}

TEST_F(ChannelWindowTest, UserMenuFromTheListActsOnTheHeldMember)
{
    ChannelWindow& channel = JoinChannel();
    host->Show(channel);
    ChooseFromTabMenu(channel, ID_CHANNEL_SHOWUSERLIST);
    HWND list = channel.GetNickList().GetHwnd();
    RECT carol{};
    // Index 2 is carol in the sorted list +bob, @alice, carol, me.
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&carol));
    POINT at{(carol.left + carol.right) / 2, (carol.top + carol.bottom) / 2};
    // The item rectangle is in the list's client coordinates, while Hold is given a point on the
    // screen.
    ClientToScreen(list, &at);

    struct Case {
        UINT command;
        std::vector<std::string> sent;
    };
    // KICKBAN sets the ban before the kick, so carol cannot join again between the two. Both kicks
    // take the typed text as their reason.
    const std::vector<Case> cases{
        {ID_USER_OP, {"MODE #c +o :carol"}},
        {ID_USER_DEOP, {"MODE #c -o :carol"}},
        {ID_USER_VOICE, {"MODE #c +v :carol"}},
        {ID_USER_DEVOICE, {"MODE #c -v :carol"}},
        {ID_USER_KICK, {"KICK #c carol :not nice"}},
        {ID_USER_KICKBAN, {"MODE #c +b :carol!*@*", "KICK #c carol :not nice"}},
        {ID_USER_WHOIS, {"WHOIS :carol"}},
    };
    // Typed once for all cases, because no user menu command may clear it.
    Type(u"not nice");
    for (const Case& c : cases) {
        DriveMenus(channel, {Choose(c.command)});
        headless::Hold(at.x, at.y);
        headless::PumpUntilIdle();
        EXPECT_EQ(TakeSent(), c.sent) << c.command;
        EXPECT_EQ(Typed(), u"not nice") << "the user menu leaves the input";
    }
    DriveMenus(channel, {Choose(ID_USER_DCCCHAT)});
    headless::Hold(at.x, at.y);
    DriveMenus(channel, {Choose(ID_USER_DCCSEND)});
    headless::Hold(at.x, at.y);
    // The DCC commands reach the host's DCC side with the bare nickname, one call for each menu
    // choice.
    EXPECT_EQ(host->dcc.chats, std::vector<std::u16string>{u"carol"});
    EXPECT_EQ(host->dcc.sends, std::vector<std::u16string>{u"carol"});

    // Query opens a window under the member's nickname, and Find then returns it.
    DriveMenus(channel, {Choose(ID_USER_QUERY)});
    headless::Hold(at.x, at.y);
    headless::PumpUntilIdle();
    ASSERT_TRUE(host->Find(u"carol"));
    EXPECT_EQ(host->Find(u"carol")->GetKind(), WindowKind::Query);
}

TEST_F(ChannelWindowTest, ThousandLineBurstIntoAHiddenChannelThenShown)
{
    ChannelWindow& channel = JoinChannel();
    // Seen once, so the own join's line no longer colours the tab.
    host->Show(channel);
    // Showing the status window hides the channel, so the lines that follow count as unseen
    // activity.
    host->Show(*host->status);
    // The digit runs from 0 to 9 over and over, so neighbouring lines differ.
    for (int i = 0; i < 1000; ++i)
        host->Receive(u":bob!b@host PRIVMSG #c :line number " + std::u16string(1, u'0' + i % 10) + u" of the burst");
    host->Receive(u":bob!b@host PRIVMSG #c :the very last line");
    EXPECT_EQ(channel.GetActivity(), ActivityMessage);
    // Of 1001 messages at most 110 lines may remain, so old lines have to go while the window is
    // hidden.
    EXPECT_LE(channel.GetView().Lines().Count(), 110);
    host->Show(channel);
    EXPECT_EQ(channel.GetActivity(), ActivityNone);
    // No line of the burst contains "last", so finding the word proves that the final message is
    // on view.
    EXPECT_TRUE(FindWord(channel.GetView(), u"last")) << "the newest line is at the bottom";
}

TEST_F(ChannelWindowTest, ScreenshotOfAChannelWithItsMembers)
{
    ChannelWindow& channel = JoinChannel();
    host->Receive(u":irc.test 332 me #c :Quillon development | be nice");
    host->Receive(u":dave!d@example.org JOIN #c");
    host->Receive(u":alice!a@host PRIVMSG #c :morning all");
    // Split after \x02 since the 'b' of "build" is a hex digit and would join the escape.
    host->Receive(u":bob!b@host PRIVMSG #c :morning alice, did the \x02" "build\x02 pass?");
    // \x03 starts a colour and the 3 after it is the colour number; written in one literal, the
    // digit would be read as part of the escape.
    host->Receive(u":alice!a@host PRIVMSG #c :\x03" "3yes\x03, all green - see http://ci.example.org/quillon");
    host->Receive(u":alice!a@host MODE #c +v dave");
    host->Receive(u":carol!c@host PRIVMSG #c :me: can you review my change?");
    host->Show(channel);
    ChooseFromTabMenu(channel, ID_CHANNEL_SHOWUSERLIST);
    // Pending painting has to finish before the picture is saved.
    headless::PumpUntilIdle();
    SaveArtifact("display_channel.png");
    // The four names of the join and dave.
    EXPECT_EQ(channel.GetNickList().GetCount(), 5);
}

} // namespace
} // namespace quillon::windows_test
