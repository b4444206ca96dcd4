/*
 * Tests the session between the network and the event sinks. Outgoing calls must write the right
 * bytes through the writer and echo one event to the sinks, while received events must update
 * nickname, channels, connection state and channel list before the sinks see them. Most tests use
 * a fixture with a recording transport and two recording sinks. Later ones cover when channel list
 * entries are kept, where the list is cut, and how sinks may be added and removed, even while an
 * event is being delivered.
 */
#include "src/irc/Session.h"

#include "src/settings/Options.h"
#include "tests/support/Recorders.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillon {
namespace {

// Builds the chain from session through writer to a sender that collects the bytes. Two sinks are
// attached so that tests can tell delivery to all sinks from delivery to the first.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_options.UTF8 = true;
        writer.SetTransport(&sender);
        session.SetWriter(&writer);
        session.AddSink(&first);
        session.AddSink(&second);
    }
    // Undoes the change to the global options, which would otherwise reach later tests in the same
    // process.
    void TearDown() override { g_options = Options(); }

    // Delivers an incoming event as the parser would.
    void Receive(std::int32_t id, std::u16string prefix, std::vector<std::u16string> params,
                 std::u16string command = u"")
    {
        // The 1 marks the event as incoming. It needs a named variable because sinks take events
        // by non-const reference.
        NetworkEvent event = MakeEvent(id, 1, std::move(command), std::move(prefix), std::move(params));
        session.OnEvent(event);
    }

    // Counts as the session's own join only once its nickname is "me", so tests send RplWelcome
    // with that name first.
    void JoinOwn(std::u16string channel) { Receive(CmdJoin, u"me!u@h", {channel}); }

    RecordingSender sender;
    Writer writer;
    Session session;
    RecordingSink first, second;
};

TEST_F(SessionTest, SendingOperationsWriteAndEcho)
{
    struct Case {
        const char* what;
        std::function<void(Session&)> send;
        std::string bytes;
    };
    // The last parameter gets a colon even when it is a single word, as in "JOIN :#c". An empty
    // key, message or reason is left out, and the parameter before it then becomes the last: Kick
    // without a reason ends in ":bob". Quit differs and sends its empty message as a lone colon.
    const Case cases[] = {
        {"Pass", [](Session& s) { s.Pass(u"pw"); }, "PASS pw\r\n"},
        {"Nick", [](Session& s) { s.Nick(u"bob"); }, "NICK bob\r\n"},
        {"User", [](Session& s) { s.User(u"u", u"Real Name"); }, "USER u \"quillon\" \"quillon\" :Real Name\r\n"},
        {"Join with key", [](Session& s) { s.Join(u"#c", u"k"); }, "JOIN #c :k\r\n"},
        {"Join without key", [](Session& s) { s.Join(u"#c", u""); }, "JOIN :#c\r\n"},
        {"Part with message", [](Session& s) { s.Part(u"#c", u"bye now"); }, "PART #c :bye now\r\n"},
        {"Part without message", [](Session& s) { s.Part(u"#c", u""); }, "PART :#c\r\n"},
        {"Kick", [](Session& s) { s.Kick(u"#c", u"bob", u"flood"); }, "KICK #c bob :flood\r\n"},
        {"Kick without reason", [](Session& s) { s.Kick(u"#c", u"bob", u""); }, "KICK #c :bob\r\n"},
        {"Invite", [](Session& s) { s.Invite(u"bob", u"#c"); }, "INVITE bob :#c\r\n"},
        {"Topic asks when empty", [](Session& s) { s.Topic(u"#c", u""); }, "TOPIC :#c\r\n"},
        {"Topic sets", [](Session& s) { s.Topic(u"#c", u"new topic"); }, "TOPIC #c :new topic\r\n"},
        {"Privmsg", [](Session& s) { s.Privmsg(u"#c", u"hello"); }, "PRIVMSG #c :hello\r\n"},
        {"Notice", [](Session& s) { s.Notice(u"bob", u"psst"); }, "NOTICE bob :psst\r\n"},
        {"Mode splits words", [](Session& s) { s.Mode(u"#c", u"+o  bob"); }, "MODE #c +o :bob\r\n"},
        {"Whois", [](Session& s) { s.Whois(u"bob"); }, "WHOIS :bob\r\n"},
        {"Userhost", [](Session& s) { s.Userhost(u"bob"); }, "USERHOST :bob\r\n"},
        {"Quit with empty message", [](Session& s) { s.Quit(u""); }, "QUIT :\r\n"},
        {"Away", [](Session& s) { s.Away(u"lunch"); }, "AWAY :lunch\r\n"},
        {"List", [](Session& s) { s.List(); }, "LIST\r\n"},
        {"Action", [](Session& s) { s.Action(u"#c", u"waves"); }, "PRIVMSG #c :\x01" "ACTION waves\x01\r\n"},
        {"Ctcp keeps the word as given", [](Session& s) { s.Ctcp(u"bob", u"finger", u""); }, "PRIVMSG bob :\x01" "finger\x01\r\n"},
        {"CTCPReply uses the standard word", [](Session& s) { s.CTCPReply(u"bob", u"version", u"v1"); },
         "NOTICE bob :\x01VERSION v1\x01\r\n"},
    };
    for (const auto& c : cases) {
        // Sender and sinks are shared by all rows, so each starts by clearing them; otherwise the
        // bytes and the event count would add up.
        sender.bytes.clear();
        first.events.clear();
        second.events.clear();
        c.send(session);
        EXPECT_EQ(sender.bytes, c.bytes) << c.what;
        ASSERT_EQ(first.events.size(), 1u) << c.what;
        // Zero marks the echo of something sent, so sinks can tell it from the same command
        // arriving from the server.
        EXPECT_EQ(first.events[0].fIncoming, 0) << c.what;
        EXPECT_EQ(second.events, first.events) << c.what;
    }
}

TEST_F(SessionTest, PingUsesTheOwnNickAndRawBypassesTheSinks)
{
    // Gives the session its nickname, which Ping sends. The bytes and the echo of USER itself are
    // cleared before the checks.
    session.User(u"me", u"Me");
    first.events.clear();
    sender.bytes.clear();
    session.Ping();
    EXPECT_EQ(sender.bytes, "PING :me\r\n");
    session.Raw(u"WHO #c");
    EXPECT_EQ(sender.bytes, "PING :me\r\nWHO #c\r\n");
    // Still one event, the echo of Ping: the raw line reached the transport without passing the
    // sinks.
    EXPECT_EQ(first.events.size(), 1u);
}

TEST_F(SessionTest, PingIsAnsweredAfterTheSinksSawIt)
{
    Receive(CmdPing, u"", {u"x"}, u"PING");
    EXPECT_EQ(sender.bytes, "PONG :x\r\n");
    // One received event leads to two deliveries. The PING must come first and the session's own
    // PONG second, so a sink that shows both has them in a sensible order.
    ASSERT_EQ(first.events.size(), 2u);
    EXPECT_EQ(first.events[0].idEvent, CmdPing);
    EXPECT_EQ(first.events[1], MakeEvent(CmdPong, 0, u"", u"", {u"x"}));
}

TEST_F(SessionTest, OwnNicknameFollowsUserWelcomeAndNick)
{
    session.User(u"u", u"Real");
    // Until the server has confirmed a name, the user name passed to User stands in for the
    // nickname. The comparison ignores case.
    EXPECT_TRUE(session.IsMe(u"U"));
    Receive(RplWelcome, u"srv", {u"RealNick", u"Welcome"});
    EXPECT_EQ(session.OwnNick(), u"RealNick");
    EXPECT_FALSE(session.IsMe(u"u"));
    Receive(RplWelcome, u"srv", {u"", u"Welcome"});
    EXPECT_EQ(session.OwnNick(), u"RealNick") << "an empty welcome name changes nothing";
    session.Nick(u"Other");
    EXPECT_EQ(session.OwnNick(), u"RealNick") << "only the server's NICK changes it";
    // The old nickname comes from the prefix and matches "RealNick" in spite of its case; the new
    // one is the first parameter.
    Receive(CmdNick, u"realnick!u@h", {u"Other"});
    EXPECT_EQ(session.OwnNick(), u"Other");
}

TEST_F(SessionTest, ChannelsFollowJoinPartKickQuitAndNick)
{
    // Must come before the joins: the session compares the prefix of a JOIN with its own nickname
    // to decide whether to open a channel or add a user to one.
    Receive(RplWelcome, u"srv", {u"me", u"hi"});
    JoinOwn(u"#a");
    JoinOwn(u"#b");
    ASSERT_NE(session.FindChannel(u"#A"), nullptr);
    // The marks in front of the names are split off, so the user is found as "op" and not as
    // "@op".
    Receive(RplNamReply, u"srv", {u"me", u"=", u"#a", u"me @op +voice"});
    Receive(CmdJoin, u"bob!b@h", {u"#a"});
    Receive(CmdJoin, u"bob!b@h", {u"#b"});
    // Somebody else's join to a channel the session is not in must not create it; the check for an
    // empty channel list at the end would catch that.
    Receive(CmdJoin, u"carol!c@h", {u"#unknown"});
    EXPECT_TRUE(session.FindChannel(u"#a")->HasUser(u"bob"));
    EXPECT_TRUE(session.FindChannel(u"#a")->HasUser(u"op"));

    // NICK names no channel, so the session has to rename the user in every channel that holds
    // him, here two.
    Receive(CmdNick, u"bob!b@h", {u"robert"});
    EXPECT_TRUE(session.FindChannel(u"#a")->HasUser(u"robert"));
    EXPECT_TRUE(session.FindChannel(u"#b")->HasUser(u"robert"));
    EXPECT_EQ(session.OwnNick(), u"me");

    Receive(CmdMode, u"op!o@h", {u"#a", u"+o", u"robert"});
    // The mode change must find the user under his new name, and +o shows as the "@" prefix.
    EXPECT_EQ(session.FindChannel(u"#a")->GetUserPrefix(u"robert"), u"@");

    Receive(CmdPart, u"op!o@h", {u"#a"});
    EXPECT_FALSE(session.FindChannel(u"#a")->HasUser(u"op"));
    // Like NICK, QUIT carries no channel, so the user has to leave both.
    Receive(CmdQuit, u"robert!b@h", {u"gone"});
    EXPECT_FALSE(session.FindChannel(u"#a")->HasUser(u"robert"));
    EXPECT_FALSE(session.FindChannel(u"#b")->HasUser(u"robert"));

    // For a kick the one who goes is the second parameter, not the prefix. "ME" is the session's
    // own nickname in other case, so the whole channel is dropped and not just a user.
    Receive(CmdKick, u"op!o@h", {u"#b", u"ME", u"out"});
    EXPECT_EQ(session.FindChannel(u"#b"), nullptr);
    Receive(CmdPart, u"me!u@h", {u"#a"});
    EXPECT_EQ(session.FindChannel(u"#a"), nullptr);
    EXPECT_TRUE(session.Channels().empty());
}

TEST_F(SessionTest, SinksSeeTheStateAlreadyUpdated)
{
    // Looks the channel up from inside the delivery. A check after Receive returned could not tell
    // whether the state changed before or after the sinks ran.
    struct CheckingSink : EventSink {
        Session* session;
        bool sawChannel = false;
        void OnEvent(NetworkEvent& event) override
        {
            if (event.idEvent == CmdJoin)
                sawChannel = session->FindChannel(event.Param(0)) != nullptr;
        }
    } checking;
    checking.session = &session;
    session.AddSink(&checking);
    Receive(RplWelcome, u"srv", {u"me", u"hi"});
    JoinOwn(u"#a");
    EXPECT_TRUE(checking.sawChannel);
    // The sink is local to this test and is destroyed before the fixture's session, which would be
    // left with a pointer to it.
    session.RemoveSink(&checking);
}

TEST_F(SessionTest, ConnectionStateAndDisconnection)
{
    EXPECT_FALSE(session.IsConnected());
    Receive(StatusConnected, u"", {u"host"});
    EXPECT_TRUE(session.IsConnected());
    Receive(RplWelcome, u"srv", {u"me", u"hi"});
    JoinOwn(u"#a");
    // Channels end with the connection, since the server no longer reports who is in them.
    Receive(StatusDisconnected, u"", {});
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.FindChannel(u"#a"), nullptr);
    EXPECT_EQ(session.OwnNick(), u"me") << "the nickname survives a disconnection";
}

TEST_F(SessionTest, ChannelListEntries)
{
    Receive(RplListStart, u"srv", {u"me", u"Channel", u"Users Name"});
    EXPECT_TRUE(session.ChannelList().empty());
    // A topic that is only modes in brackets becomes empty, and an entry named "*" is not stored.
    // "[half" has no closing bracket, so it is kept as ordinary text. Four replies thus leave
    // three entries.
    Receive(RplList, u"srv", {u"me", u"#modes", u"5", u"[+nt]"});
    Receive(RplList, u"srv", {u"me", u"*", u"2", u"hidden"});
    Receive(RplList, u"srv", {u"me", u"#talk", u"12", u"\x03" u"4red\x03 topic"});
    Receive(RplList, u"srv", {u"me", u"#bracket", u"1", u"[half"});
    ASSERT_EQ(session.ChannelList().size(), 3u);
    EXPECT_EQ(session.ChannelList()[0].topic, u"");
    // Index 1 is "#talk" because the "*" entry before it took no place in the list.
    EXPECT_EQ(session.ChannelList()[1].name, u"#talk");
    EXPECT_EQ(session.ChannelList()[1].users, u"12");
    EXPECT_EQ(session.ChannelList()[1].topic, u"red topic");
    EXPECT_EQ(session.ChannelList()[2].topic, u"[half");
    Receive(StatusDisconnected, u"", {});
    EXPECT_EQ(session.ChannelList().size(), 3u) << "the list survives a disconnection";
    session.ClearChannelList();
    EXPECT_TRUE(session.ChannelList().empty());
}

// Entries are kept only while a list the user asked for arrives.
TEST_F(SessionTest, ChannelListKeepsOnlyAnAskedForList)
{
    using Step = std::function<void()>;
    // The steps are stored as functions so that a row can list them in order and the loop below
    // can run them later, against the shared session.
    const Step list = [this] { session.List(); };
    const Step start = [this] { Receive(RplListStart, u"srv", {u"me", u"Channel", u"Users Name"}); };
    const Step end = [this] { Receive(RplListEnd, u"srv", {u"me", u"End of /LIST"}); };
    const Step disconnect = [this] { Receive(StatusDisconnected, u"", {}); };
    // Copies the name into the step, because the parameter is gone by the time the step runs.
    auto entry = [this](std::u16string name) {
        return Step([this, name] { Receive(RplList, u"srv", {u"me", name, u"4", u"topic"}); });
    };
    auto raw = [this](std::u16string line) { return Step([this, line] { session.Raw(line); }); };
    struct Row {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::u16string> kept;
        bool arriving;
    };
    // List, a raw line whose first word is LIST, or a list start opens the arrival; a list end or
    // a disconnection closes it. Entries are stored only while it is open. Closing doesn't remove
    // what was stored, which is why "#a" survives the end but "#late" is not added.
    const Row rows[] = {
        {"entries nobody asked for are dropped", {entry(u"#a"), entry(u"#b")}, {}, false},
        {"after our LIST", {list, entry(u"#a"), entry(u"#b")}, {u"#a", u"#b"}, true},
        {"after a raw LIST in any case, with arguments", {raw(u"list >3"), entry(u"#a")}, {u"#a"}, true},
        {"a raw command that only begins with LIST asks for nothing", {raw(u"LISTX"), entry(u"#a")}, {}, false},
        {"a list start opens the arrival", {start, entry(u"#a")}, {u"#a"}, true},
        {"the list end closes it", {list, entry(u"#a"), end, entry(u"#late")}, {u"#a"}, false},
        {"a list start begins a new list", {list, entry(u"#a"), start, entry(u"#b")}, {u"#b"}, true},
        {"a new LIST drops the old list", {list, entry(u"#a"), end, list}, {}, true},
        {"a disconnection closes the arrival", {list, disconnect, entry(u"#a")}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clearing empties the entries and the list end closes the arrival; both are needed
        // between rows. The raw LIST row leaves the arrival open, and the LISTX row after it would
        // then wrongly keep its entry.
        session.ClearChannelList();
        end();
        for (const Step& step : row.steps)
            step();
        std::vector<std::u16string> names;
        for (std::size_t i = 0; i < session.ChannelList().size(); ++i)
            names.emplace_back(session.ChannelList()[i].name);
        EXPECT_EQ(names, row.kept);
        EXPECT_EQ(session.IsChannelListArriving(), row.arriving);
    }
}

TEST_F(SessionTest, ChannelListIsCutAtEitherLimitWithOneStatusEvent)
{
    // "#aa" "4" "topic" is 9 UTF-16 units, 18 bytes.
    struct Row {
        const char* what;
        std::size_t maxEntries;
        std::size_t maxTextBytes;
        std::size_t kept;
    };
    // Two entries take 36 bytes, so with a limit of 36 both stay and the third, which would make
    // 54, is refused. With 35 the second already fails and one stays. In the first row the text
    // limit is far away, so only the count of 3 decides.
    const Row rows[] = {
        {"the entry count", 3, 1000, 3},
        {"the text, an entry that just fits kept", 100, 2 * 18, 2},
        {"the text, one byte short", 100, 2 * 18 - 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        session.SetChannelListLimits(row.maxEntries, row.maxTextBytes);
        // Asking again drops the previous row's entries and reopens the arrival that its cut had
        // closed. The echo of LIST is cleared next, so that the positions below count replies
        // only.
        session.List();
        first.events.clear();
        second.events.clear();
        for (std::u16string name : {u"#aa", u"#bb", u"#cc", u"#dd", u"#ee"})
            Receive(RplList, u"srv", {u"me", name, u"4", u"topic"});
        EXPECT_EQ(session.ChannelList().size(), row.kept);
        EXPECT_FALSE(session.IsChannelListArriving()) << "the rest of the reply is dropped";

        // Every 322 reaches the sinks; the status event follows the one that did not fit, once.
        std::vector<std::int32_t> ids;
        for (const NetworkEvent& event : first.events)
            ids.push_back(event.idEvent);
        std::vector<std::int32_t> expected(5, RplList);
        // With three entries kept, replies 0 to 2 fit, reply 3 does not, and the status event
        // lands at index 4, just before the fifth reply. The cast is there because iterator
        // offsets are signed.
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row.kept) + 1, StatusStatus);
        EXPECT_EQ(ids, expected);
        const NetworkEvent& cut = first.events[row.kept + 1];
        // The notice is made by the session and not received, so it is not marked as incoming.
        EXPECT_EQ(cut.fIncoming, 0);
        EXPECT_NE(cut.Param(0).find(u"cut at " + win::Utf8ToUtf16(std::to_string(row.kept)) + u" channels"),
                  std::u16string::npos)
            << DescribeEvent(cut);
        EXPECT_EQ(second.events.size(), first.events.size()) << "every sink hears of the cut";
    }

    // A list start after the cut begins a fresh list under the same limits.
    Receive(RplListStart, u"srv", {u"me", u"Channel", u"Users Name"});
    Receive(RplList, u"srv", {u"me", u"#new", u"4", u"topic"});
    // The last row's limit of 35 bytes still applies; "#new", "4" and "topic" are 10 units or 20
    // bytes, so the entry fits.
    ASSERT_EQ(session.ChannelList().size(), 1u);
    EXPECT_EQ(session.ChannelList()[0].name, u"#new");
    EXPECT_TRUE(session.IsChannelListArriving());
}

TEST_F(SessionTest, SinksAreCalledInOrderOnceEach)
{
    std::vector<int> order;
    // Writes its id into a shared vector, which shows the order of calls across sinks; separate
    // recordings could not.
    struct OrderSink : EventSink {
        std::vector<int>* order;
        int id;
        void OnEvent(NetworkEvent&) override { order->push_back(id); }
    } a, b;
    a.order = b.order = &order;
    a.id = 1;
    b.id = 2;
    // Has no writer or transport. Sending must still reach the sinks, which is all these two tests
    // look at.
    Session plain;
    plain.AddSink(&a);
    plain.AddSink(&b);
    // Adding a sink that is already there must change nothing, or the result would be 1, 2, 1.
    plain.AddSink(&a);
    plain.Privmsg(u"#c", u"x");
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // One removal is enough, which also shows that the second add left no other entry behind.
    plain.RemoveSink(&a);
    plain.Privmsg(u"#c", u"x");
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

TEST_F(SessionTest, ASinkMayRemoveItselfOrAnotherDuringAPass)
{
    // Changes the session's list of sinks while the session is walking through it, taking out both
    // the sink being called and one whose turn is still to come.
    struct RemovingSink : EventSink {
        Session* session;
        EventSink* victim;
        int calls = 0;
        void OnEvent(NetworkEvent&) override
        {
            ++calls;
            session->RemoveSink(this);
            session->RemoveSink(victim);
        }
    } remover;
    RecordingSink after;
    Session plain;
    remover.session = &plain;
    remover.victim = &after;
    // The order matters: the victim must come after the remover, so that it is still waiting when
    // it is removed.
    plain.AddSink(&remover);
    plain.AddSink(&after);
    plain.Privmsg(u"#c", u"x");
    // A second event shows that the removals last. The remover stays at one call, and the victim
    // has not received even the event during which it was removed.
    plain.Privmsg(u"#c", u"y");
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(after.events.empty());
}

} // namespace
} // namespace quillon
