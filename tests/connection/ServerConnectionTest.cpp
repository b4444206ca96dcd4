// The connection's state machine against real peers on loopback: a private ngircd where a real
// server shows the behaviour, a scripted server where only a faulty one would, with the timers on
// the test clock.

#include "tests/connection/ConnectionFixture.h"
#include "tests/connection/FullBacklogListener.h"
#include "tests/connection/ScriptedServer.h"

#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"

#include <algorithm>
#include <cstdint>
#include <thread>

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(ConnectionTest, RegistersWithCapabilityNegotiationAgainstNgircd)
{
    IrcServer server;
    ASSERT_EQ(server.Error(), "");
    Connect(server.Port());
    ASSERT_TRUE(WaitForState(ConnectionState::Registered)) << Progress() << server.Log();
    EXPECT_TRUE(connection.Capabilities().IsDone());
    EXPECT_EQ(session.OwnNick(), u"quill");
    EXPECT_TRUE(SaidProgress("Connected; logging in...")) << Progress();
    std::vector<ConnectionState> expected = {ConnectionState::Connecting, ConnectionState::Registering,
                                             ConnectionState::Registered};
    // The whole list is compared, so an extra state on the way, such as a reconnect, fails the
    // test even if registration succeeds in the end.
    EXPECT_EQ(states.states, expected);
    // The reply to CAP LS shows that negotiation opened the registration.
    bool sawCap = std::any_of(events.events.begin(), events.events.end(), [](const NetworkEvent& event) {
        return event.fIncoming == 1 && event.strCommand == u"CAP";
    });
    EXPECT_TRUE(sawCap);
}

// Both rows share one server and one holder of the nickname. The holder registers first and stays
// connected, otherwise the server would have no reason to answer 433 to the first row.
TEST_F(ConnectionTest, ARefusedNicknameBeforeTheWelcomeIsReplacedAndSaid)
{
    struct Case {
        const char* what;
        std::u16string nick;
        std::string sentence;
        std::u16string registeredPrefix;
    };
    const Case cases[] = {
        {"433: held by another client", u"quill", "Nickname quill is in use; trying quill_", u"quill_"},
        {"432: erroneous, so is its alternative", u"1bad", "Nickname 1bad is not allowed; trying 1bad_", u"Quillon"},
    };
    IrcServer server;
    ASSERT_EQ(server.Error(), "");
    LineClient holder;
    ASSERT_TRUE(holder.Connect(server.Port()));
    ASSERT_TRUE(holder.Register("quill"));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // The events of the previous row are dropped so that its sentences cannot pass for this
        // row's.
        events.events.clear();
        Connect(server.Port(), row.nick);
        ASSERT_TRUE(WaitForState(ConnectionState::Registered)) << Progress();
        EXPECT_TRUE(SaidProgress(row.sentence)) << Progress();
        // Only the start is compared. For 1bad the alternative 1bad_ begins with a digit too and
        // is refused as well, so the client falls back to a name that begins with Quillon.
        EXPECT_TRUE(session.OwnNick().starts_with(row.registeredPrefix)) << Narrow(session.OwnNick());
        connection.Disconnect(u"bye");
    }
}

TEST_F(ConnectionTest, AServerWithoutCapRegistersAsBefore)
{
    struct Case {
        const char* what;
        // What the server answers to CAP LS; empty: nothing, so the client waits out its 2 s.
        std::string answer;
    };
    const Case cases[] = {
        {"421 for CAP", ":srv 421 * CAP :Unknown command"},
        {"silent to CAP", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ScriptedServer server;
        Connect(server.Port());
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(server.WaitForLine("NICK quill")) << server.Received();
        // Negotiation opens the registration, which follows at once in the old order and form.
        EXPECT_EQ(server.Received().substr(0, server.Received().find("NICK")),
                  "CAP LS 302\r\nUSER quill \"quillon\" \"quillon\" :Quillon test\r\n")
            << server.Received();
        // The silent row gets no answer, so only the test clock can end the negotiation; the other
        // row ends it by the 421, without any time passing.
        if (row.answer.empty())
            Advance(std::chrono::milliseconds(ServerConnection::CapTimeoutMs));
        else
            server.Say(row.answer);
        ASSERT_TRUE(PumpUntil([&] { return connection.Capabilities().IsDone(); }));
        server.Say(":srv 001 quill :Welcome");
        ASSERT_TRUE(WaitForState(ConnectionState::Registered));
        // The PING is a fence. A CAP END sent when negotiation finished would have gone out before
        // this PONG, so once the PONG is here its absence is certain and not just early.
        server.Say(":srv PING :check");
        ASSERT_TRUE(server.WaitForLine("PONG"));
        EXPECT_EQ(server.Received().find("CAP END"), std::string::npos) << server.Received();
        connection.Disconnect(u"");
    }
}

// Each block stops one second short of its limit, checks that the state still holds, and then adds
// the last second. That pins the limit from both sides.
TEST_F(ConnectionTest, EachTimeOutCountsAsALossAndIsRetried)
{
    // An accepted connection that never hears a word.
    {
        ScriptedServer server;
        Connect(server.Port());
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(WaitForState(ConnectionState::Registering));
        // The limit is 60 s: after 59 s the client still waits for the welcome, after 60 s it
        // gives up.
        Advance(std::chrono::milliseconds(ServerConnection::WelcomeTimeoutMs - 1000));
        EXPECT_EQ(connection.State(), ConnectionState::Registering);
        Advance(1000ms);
        EXPECT_EQ(connection.State(), ConnectionState::WaitingToReconnect);
        EXPECT_TRUE(SaidProgress("Connection lost: no welcome from the server within 60 s; reconnecting in 2 s"))
            << Progress();
        connection.Disconnect(u"");
    }
    // A registered connection whose server stops answering: a PING after 30 s of silence, lost
    // after 120 s more without a byte.
    {
        ScriptedServer server;
        events.events.clear();
        Connect(server.Port());
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(server.WaitForLine("NICK"));
        server.Say(":srv 421 * CAP :Unknown command");
        server.Say(":srv 001 quill :Welcome");
        ASSERT_TRUE(WaitForState(ConnectionState::Registered));
        server.Forget();
        Advance(std::chrono::milliseconds(ServerConnection::KeepAliveIdleMs));
        ASSERT_TRUE(server.WaitForLine("PING")) << server.Received();
        // Answered: the next PING only after the next 30 s of silence.
        server.Say(":srv PONG srv :quill");
        // The clock may move only after the PONG has been handled. Otherwise the next 30 s of
        // silence would be counted from an earlier moment and the PING would come too soon.
        ASSERT_TRUE(PumpUntil([&] { return events.events.back().idEvent == CmdPong; }));
        // The first PING must leave the server's record, or the waits below would find it again
        // instead of a new one.
        server.Forget();
        Advance(std::chrono::milliseconds(ServerConnection::KeepAliveIdleMs - 1000));
        // At 29 s of silence no PING may come. The 100 ms are real time, given to a line that
        // might be on its way.
        EXPECT_FALSE(server.WaitForLine("PING", 100ms)) << server.Received();
        Advance(1000ms);
        ASSERT_TRUE(server.WaitForLine("PING")) << server.Received();
        // Counted from the unanswered PING: 119 s leave the connection registered, 120 s end it.
        Advance(std::chrono::milliseconds(ServerConnection::PingTimeoutMs - 1000));
        EXPECT_EQ(connection.State(), ConnectionState::Registered);
        Advance(1000ms);
        EXPECT_EQ(connection.State(), ConnectionState::WaitingToReconnect);
        EXPECT_TRUE(SaidProgress("Connection lost: no data from the server for 120 s; reconnecting in 2 s"))
            << Progress();
        connection.Disconnect(u"");
    }
    // A connect that never completes: the listener's backlog is full, so the handshake hangs.
    {
        FullBacklogListener listener;
        // The case needs a handshake that hangs. If the backlog still had room, the connect would
        // succeed and the timeout would never be reached.
        ASSERT_TRUE(listener.IsFull());
        events.events.clear();
        Connect(listener.Port());
        Advance(std::chrono::milliseconds(ServerConnection::ConnectTimeoutMs - 1000));
        EXPECT_EQ(connection.State(), ConnectionState::Connecting);
        Advance(1000ms);
        EXPECT_EQ(connection.State(), ConnectionState::WaitingToReconnect);
        EXPECT_TRUE(SaidProgress("Could not connect to 127.0.0.1 within 30 s; reconnecting in 2 s")) << Progress();
    }
}

TEST_F(ConnectionTest, NoRetryAfterWhatARetryWouldOnlyRepeat)
{
    struct Case {
        const char* what;
        // The server's answer to each NICK.
        std::string answer;
        FinalReason reason;
        std::string sentence;
    };
    const Case cases[] = {
        {"banned", ":srv 465 quill :You are banned\r\nERROR :Closing Link: banned", FinalReason::Banned,
         "Connection lost: Closing Link: banned; not reconnecting: the server bans this client"},
        {"every nickname refused", ":srv 433 * x :Nickname already in use", FinalReason::NicknamesUsedUp,
         "no other was accepted after 5 tries; not reconnecting: no nickname was accepted"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ScriptedServer server;
        events.events.clear();
        Connect(server.Port());
        ASSERT_TRUE(server.Accept());
        int answered = 0;
        // The condition also plays the server: each time the pump asks, it takes in what the
        // client sent, answers new NICK lines and then looks for the final state.
        ASSERT_TRUE(PumpUntil([&] {
            server.WaitForLine("NICK", 1ms);
            // One answer per NICK seen, as a server gives them.
            std::size_t nicks = 0;
            // The server's record keeps earlier lines, so the count starts from the beginning on
            // each pass. With three NICK lines found and two answered, the loop below sends one
            // reply.
            for (std::size_t pos = 0; (pos = server.Received().find("NICK ", pos)) != std::string::npos; ++pos)
                ++nicks;
            for (; answered < static_cast<int>(nicks); ++answered)
                server.Say(row.answer);
            // The ban becomes final only with the loss of the connection, so the server closes
            // after its answer. In the nickname row the client gives up while the server stays
            // open.
            if (row.reason == FinalReason::Banned && answered > 0)
                server.Close();
            return connection.State() == ConnectionState::Idle;
        })) << Progress();
        EXPECT_EQ(connection.Final(), row.reason);
        EXPECT_TRUE(SaidProgress(row.sentence)) << Progress();
        // Ten minutes are far longer than the first retry delays, so a retry still pending would
        // show as a change of state.
        Advance(10min);
        EXPECT_EQ(connection.State(), ConnectionState::Idle);
    }
}

TEST_F(ConnectionTest, MoreThanAMegabyteWaitingToBeSentEndsTheConnection)
{
    ScriptedServer server;
    // One line may go at once and the next only after 60 s of test time, which never pass here.
    // The lines pile up in the flood queue instead of reaching the socket.
    options.floodBurst = 1;
    options.floodIntervalMs = 60000;
    Connect(server.Port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.WaitForLine("NICK"));
    server.Say(":srv 421 * CAP :Unknown command");
    server.Say(":srv 001 quill :Welcome");
    ASSERT_TRUE(WaitForState(ConnectionState::Registered));
    const std::u16string text(400, u'x');
    // The text alone comes to 2700 * 400 = 1,080,000 bytes, more than 1 MiB (1,048,576) even
    // before the command and line ends are added. The loop stops early, as soon as the connection
    // is given up.
    for (int i = 0; i < 2700 && connection.State() == ConnectionState::Registered; ++i)
        session.Privmsg(u"#paste", text);
    EXPECT_EQ(connection.State(), ConnectionState::WaitingToReconnect);
    EXPECT_TRUE(SaidProgress("Connection lost: more than 1 MB of lines waited to be sent; reconnecting in 2 s"))
        << Progress();
    // The loss empties the queue, so old lines are not sent on the next connection.
    EXPECT_EQ(flood.QueuedBytes(), 0u);
}

TEST_F(ConnectionTest, AServerThatStopsReadingIsLeftAfterAMinuteWithoutProgress)
{
    ScriptedServer server;
    // Without an interval the flood control holds nothing back, so the lines reach the transport,
    // whose queue is the one that has to fill.
    options.floodIntervalMs = 0;
    Connect(server.Port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.WaitForLine("NICK"));
    server.Say(":srv 421 * CAP :Unknown command");
    server.Say(":srv 001 quill :Welcome");
    ASSERT_TRUE(WaitForState(ConnectionState::Registered));
    // The server reads no more: the socket's buffers fill, then the transport's queue. Full once
    // bytes wait and the send thread has written nothing for a while of real time.
    const std::u16string text(400, u'x');
    // The reference is used only until the buffers are full, while the connection is still
    // registered; the loop that waits for the loss looks at the connection alone.
    const Transport& transport = *connection.CurrentTransport();
    bool full = false;
    for (int look = 0; look < 100 && !full; ++look) {
        // This tops the queue up to about 64 KiB per look and no further. The bound on i ends the
        // loop even if the send thread empties the queue as fast as it is filled.
        for (int i = 0; i < 50000 && transport.QueuedBytes() < 64 * 1024; ++i)
            session.Privmsg(u"#paste", text);
        const std::uint64_t sent = transport.SentBytes();
        // Real time, for the send thread. The test clock stands still meanwhile, so filling the
        // buffers uses up none of the minute.
        std::this_thread::sleep_for(100ms);
        full = transport.SentBytes() == sent && transport.QueuedBytes() > 0;
    }
    ASSERT_TRUE(full);
    // The watch looks every 5 s while nothing waits, then every second; the stall counts from the
    // first look that saw bytes wait.
    int seconds = 0;
    while (connection.State() == ConnectionState::Registered && seconds < 70) {
        Advance(1000ms);
        ++seconds;
    }
    EXPECT_EQ(connection.State(), ConnectionState::WaitingToReconnect);
    EXPECT_GE(seconds, 60);
    // Up to 5 s until the first look that sees bytes wait, 60 s of stall and one step of rounding
    // give 66.
    EXPECT_LE(seconds, 66);
    EXPECT_TRUE(SaidProgress("Connection lost: the server has not read anything for 60 s; reconnecting in 2 s"))
        << Progress();
}

TEST_F(ConnectionTest, ALostConnectionIsRetriedWithBackOffUntilDisconnect)
{
    // Nothing listens: each attempt is refused.
    unsigned short port = FindFreePort();
    Connect(port);
    ASSERT_TRUE(WaitForState(ConnectionState::WaitingToReconnect));
    EXPECT_TRUE(SaidProgress("Reconnecting in 2 s")) << Progress();
    Advance(2000ms);
    // The state is WaitingToReconnect both before and after the attempt, so only the next sentence
    // shows that the attempt was made and failed.
    ASSERT_TRUE(PumpUntil([&] { return SaidProgress("Reconnecting in 4 s"); })) << Progress();
    EXPECT_TRUE(SaidProgress("Reconnecting (attempt 1)...")) << Progress();
    // Connect while waiting tries at once.
    connection.ConnectNow();
    ASSERT_TRUE(PumpUntil([&] { return SaidProgress("Reconnecting in 8 s"); })) << Progress();
    // The first Connect, the timed retry and ConnectNow make three.
    EXPECT_EQ(connection.Attempt(), 3);
    connection.Disconnect(u"");
    EXPECT_EQ(connection.State(), ConnectionState::Idle);
    EXPECT_TRUE(SaidProgress("Reconnecting stopped.")) << Progress();
    Advance(10min);
    EXPECT_EQ(connection.State(), ConnectionState::Idle);
    // The count is still 3 after ten minutes, so Disconnect also cancelled the 8 s retry that was
    // pending.
    EXPECT_EQ(connection.Attempt(), 3);

    // With reconnecting switched off a loss only says so.
    options.reconnect = false;
    Connect(port);
    ASSERT_TRUE(WaitForState(ConnectionState::Idle));
    // A new Connect starts counting afresh: 1, not 4.
    EXPECT_EQ(connection.Attempt(), 1);
}

class RestartTest : public ConnectionTest {
protected:
    // Writes the rejoin list for failure messages, such as "#fav= #keyed=secret ", so that a
    // missing key can be told from a missing channel.
    std::string Rejoins() const
    {
        std::string text;
        for (const ChannelJoin& join : connection.RejoinChannels())
            text += Narrow(join.channel) + "=" + Narrow(join.key) + " ";
        return text;
    }
};

TEST_F(RestartTest, AServerRestartIsFollowedByRegistrationAndEveryChannelWithItsKey)
{
    IrcServer server;
    ASSERT_EQ(server.Error(), "");
    // A second, independent client owns a channel with a key.
    LineClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Register("bob"));
    ASSERT_TRUE(bob.SendLine("JOIN #keyed") && bob.SendLine("MODE #keyed +k secret"));
    // The key has to be in force before quill joins; only the server's echo of the MODE shows
    // that.
    ASSERT_TRUE(bob.WaitFor("MODE #keyed +k"));

    Connect(server.Port(), u"quill", {{u"#fav", u""}});
    ASSERT_TRUE(WaitForState(ConnectionState::Registered)) << Progress();
    session.Join(u"#plain", u"");
    session.Join(u"#keyed", u"secret");
    session.Join(u"#learnt", u"");
    session.Join(u"#parted", u"");
    // The favourite given to Connect and the four joins make five. Being in the channels is also
    // what allows the MODE and PART that follow.
    ASSERT_TRUE(PumpUntil([&] { return session.Channels().size() == 5; })) << session.Channels().size();
    // A key learnt from a MODE, and a channel left by hand.
    session.Mode(u"#learnt", u"+k learnt-key");
    session.Part(u"#parted", u"");
    // Past the burst: the flood control lets one line go every 2 s.
    Advance(2000ms);
    Advance(2000ms);
    // The server's echoes of MODE and PART must arrive before it is stopped. Until then the list
    // still holds #parted and lacks the learnt key; the entries stand in the order of joining, so
    // #learnt is the last of four.
    ASSERT_TRUE(PumpUntil([&] {
        return connection.RejoinChannels().size() == 4 && connection.RejoinChannels()[3].key == u"learnt-key";
    })) << Rejoins();

    // Drops the JOIN lines of the first session, so that SentJoins below tells only what was sent
    // after the restart.
    events.events.clear();
    server.Stop();
    ASSERT_TRUE(WaitForState(ConnectionState::WaitingToReconnect));
    // How the loss is reported depends on how the socket ends, so any cause followed by the 2 s
    // retry will do.
    EXPECT_TRUE(SaidProgress("Connection lost: the server closed the connection; reconnecting in 2 s") ||
                SaidProgress("; reconnecting in 2 s"))
        << Progress();
    // The server must listen again before the clock reaches the 2 s, or the retry would be refused
    // and the next one put off to 4 s.
    ASSERT_TRUE(server.Start()) << server.Error();
    Advance(2000ms);
    ASSERT_TRUE(WaitForState(ConnectionState::Registered)) << Progress() << server.Log();
    ASSERT_TRUE(PumpUntil([&] { return session.Channels().size() == 4; })) << session.Channels().size();
    for (const char16_t* name : {u"#fav", u"#plain", u"#keyed", u"#learnt"})
        EXPECT_NE(session.FindChannel(name), nullptr) << Narrow(name);
    EXPECT_EQ(session.FindChannel(u"#parted"), nullptr);
    // One line, keyed channels first, the favourite once.
    std::vector<std::string> expected = {"#keyed,#learnt,#fav,#plain secret,learnt-key"};
    EXPECT_EQ(SentJoins(), expected);
}

} // namespace
} // namespace quillon::testing
