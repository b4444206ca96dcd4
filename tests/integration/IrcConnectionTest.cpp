// The protocol core against a real IRC server on loopback: socket transport, notification
// window, line parser, session and writer wired as the program wires them.

#include "src/ident/IdentServer.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/net/sockets/SocketTransport.h"
#include "src/settings/Options.h"

#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Recorders.h"
#include "tests/support/SocketFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillon::testing {
namespace {

// Drives the client's protocol objects through connecting, chatting, pinging, flooding and
// disconnecting, and judges them by the events they emit. Data from the socket goes from transport
// to reader, which passes parsed events to session, and session hands them on to sink. Commands
// take the other way, from session through writer to transport. Tests pump notifications until a
// wanted event is in the sink or the session's state has changed, then check the details. The
// options are global, so the fixture resets them before and after each test.
class IrcConnectionTest : public SocketTest {
protected:
    // The objects are joined by plain pointers to fixture members, so the wiring must be complete
    // before a test calls Connect.
    void SetUp() override
    {
        SocketTest::SetUp();
        g_options = Options();
        g_options.ApplyDefaults();
        transport.SetReader(&reader);
        transport.SetNotify(&notifier);
        reader.SetNotifySink(&session);
        writer.SetTransport(&transport);
        session.SetWriter(&writer);
        session.AddSink(&sink);
    }
    void TearDown() override
    {
        if (transport.IsOpen())
            transport.Close();
        g_options = Options();
    }

    // Returns the first match at or after index `from`, or null. Lines from the server are
    // recorded with incoming 1, the client's own lines and connection status events with 0. The
    // pointer refers to an element of sink.events, so don't keep it across a clear or further
    // pumping.
    const NetworkEvent* Find(std::int32_t id, std::int32_t incoming = 1, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < sink.events.size(); ++i)
            if (sink.events[i].idEvent == id && sink.events[i].fIncoming == incoming)
                return &sink.events[i];
        return nullptr;
    }
    // The search starts at the first recorded event, so an event that came earlier satisfies the
    // wait at once. To wait for a repeat, clear the sink or pump on Find with a later `from`.
    bool WaitFor(std::int32_t id, std::int32_t incoming = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return PumpUntil([&] { return Find(id, incoming) != nullptr; }, timeout);
    }
    std::string Events() const
    {
        std::string text;
        for (const auto& event : sink.events)
            text += DescribeEvent(event) + "\n";
        return text;
    }

    // Returns void because GoogleTest's ASSERT macros need that in a helper.
    void ConnectAndRegister(const IrcServer& server, std::u16string host, std::u16string user = u"quillon")
    {
        // S_OK says only that the attempt has begun; success or refusal comes later as an event,
        // hence the wait before NICK and USER are sent.
        ASSERT_EQ(transport.Connect(host, server.Port()), win::S_OK);
        ASSERT_TRUE(WaitFor(StatusConnected, 0)) << Events();
        session.Nick(u"quill");
        session.User(user, u"Quill User");
        ASSERT_TRUE(WaitFor(RplWelcome)) << Events() << server.Log();
    }

    // A clock that a test may give the session.
    win::DWORD now = 7000000;
    // Members are destroyed in reverse order, so the transport outlives the writer and session
    // that reach it through pointers.
    SocketTransport transport;
    Reader reader;
    Writer writer;
    Session session;
    RecordingSink sink;
};

TEST_F(IrcConnectionTest, RegistersJoinsAndChatsWithASecondClient)
{
    IrcServer server;
    ASSERT_EQ(server.Error(), "");
    // The second round reuses the same transport and session, so it also covers connecting again
    // after a quit.
    for (std::u16string host : {u"localhost", u"127.0.0.1"}) {
        SCOPED_TRACE(win::Utf16ToUtf8(host));
        // Without this, the second round's waits would be met by the first round's connect and
        // welcome events.
        sink.events.clear();
        ConnectAndRegister(server, host);
        EXPECT_EQ(session.OwnNick(), u"quill");
        EXPECT_TRUE(session.IsConnected());
        EXPECT_EQ(Find(StatusProgress, 0)->Param(0),
                  host == u"localhost" ? u"Looking up localhost..."
                                       : win::Format(u"Connecting to 127.0.0.1 port %u...", server.Port()));

        session.Join(u"#quillon", u"");
        ASSERT_TRUE(PumpUntil([&] { return session.FindChannel(u"#quillon") != nullptr; })) << Events();

        LineClient bob;
        ASSERT_TRUE(bob.Connect(server.Port()));
        ASSERT_TRUE(bob.Register("bob"));
        ASSERT_TRUE(bob.SendLine("JOIN #quillon"));
        ASSERT_TRUE(PumpUntil([&] { return session.FindChannel(u"#quillon")->HasUser(u"bob"); })) << Events();
        EXPECT_EQ(session.FindChannel(u"#quillon")->GetUserPrefix(u"quill"), u"@") << "the channel's creator is operator";

        // The bytes C3 A9 are UTF-8 for U+00E9, so this checks decoding on the way in; the euro
        // sign below (U+20AC, sent as E2 82 AC) checks encoding on the way out.
        ASSERT_TRUE(bob.SendLine("PRIVMSG #quillon :hello quill, caf\xC3\xA9"));
        ASSERT_TRUE(PumpUntil([&] {
            const NetworkEvent* message = Find(CmdPrivmsg);
            return message && message->Param(1) == u"hello quill, caf\u00E9";
        })) << Events();
        EXPECT_EQ(NickFromPrefix(Find(CmdPrivmsg)->strPrefix), u"bob");

        session.Privmsg(u"#quillon", u"hi bob \u20AC");
        std::string line;
        ASSERT_TRUE(bob.WaitFor("PRIVMSG #quillon :hi bob \xE2\x82\xAC", &line));
        // rfind with position 0 can match only at the start, which makes this a "starts with"
        // test.
        EXPECT_EQ(line.rfind(":quill!", 0), 0u) << line;

        session.Quit(u"bye");
        ASSERT_TRUE(WaitFor(StatusDisconnected, 0)) << Events();
        EXPECT_FALSE(session.IsConnected());
        ASSERT_TRUE(bob.WaitFor(" QUIT ", &line));
        EXPECT_NE(line.find("bye"), std::string::npos) << line;
    }
}

TEST_F(IrcConnectionTest, AnswersTheServersPing)
{
    IrcServerOptions options;
    // The short timeout makes the idle server ping within the 15 second waits below.
    options.pingTimeout = 2;
    IrcServer server(options);
    ASSERT_EQ(server.Error(), "");
    ConnectAndRegister(server, u"127.0.0.1");
    ASSERT_TRUE(WaitFor(CmdPing, 1, std::chrono::seconds(15))) << Events();
    ASSERT_TRUE(WaitFor(CmdPong, 0)) << Events();
    // The answer must carry the same parameter as the ping.
    EXPECT_EQ(Find(CmdPong, 0)->Param(0), Find(CmdPing)->Param(0));
    // Answered pings keep the connection: a second ping comes and the session stays up.
    std::size_t seen = sink.events.size();
    // Searching from `seen` skips the ping already answered, so only a new one ends the wait.
    ASSERT_TRUE(PumpUntil([&] { return Find(CmdPing, 1, seen) != nullptr; }, std::chrono::seconds(15))) << Events();
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(Find(StatusDisconnected, 0), nullptr);
}

// Everything the client sent bob up to the marker line, answers to CTCP requests only.
std::vector<std::string> CtcpAnswersBefore(LineClient& bob, const std::string& marker)
{
    // Works because one connection delivers lines in order: answers sent before the marker are
    // read before it. Reading stops right after the marker, so a later call continues from there.
    std::vector<std::string> answers;
    std::string line;
    while (bob.ReadLine(line)) {
        if (line.find(marker) != std::string::npos)
            return answers;
        // Cuts off the sender's prefix: ":quill!user@host NOTICE bob :..." becomes "NOTICE bob
        // :...".
        std::size_t notice = line.find(" NOTICE bob :\x01");
        if (notice != std::string::npos)
            answers.push_back(line.substr(notice + 1));
    }
    // Reached when ReadLine fails; the extra entry makes the caller's comparison fail with a
    // readable reason.
    answers.push_back("(the marker never came)");
    return answers;
}

TEST_F(IrcConnectionTest, AFloodOfCtcpRequestsGetsABurstOfAnswersThenOneEveryTwoSeconds)
{
    IrcServer server;
    ASSERT_EQ(server.Error(), "");
    // The session's clock for its answer limit stands still unless the test moves it.
    session.SetClock([this] { return now; });
    ConnectAndRegister(server, u"127.0.0.1");
    LineClient bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Register("bob"));

    // Counts requests shown to the sink, whether or not they were answered.
    auto requests = [&] {
        std::size_t count = 0;
        for (const auto& event : sink.events)
            count += IsCtcpId(event.idEvent) && event.fIncoming == 1;
        return count;
    };
    // Even numbers send PING and odd ones VERSION, so the burst of three is PING 0, VERSION, PING
    // 2, and requests 3 to 7 go unanswered.
    const int flood = 8;
    for (int i = 0; i < flood; ++i)
        ASSERT_TRUE(bob.SendLine(i % 2 ? "PRIVMSG quill :\x01VERSION\x01"
                                       : "PRIVMSG quill :\x01PING " + std::to_string(i) + "\x01"));
    // All eight must have arrived before the marker is sent, or a late answer could follow it and
    // be missed.
    ASSERT_TRUE(PumpUntil([&] { return requests() == flood; }, std::chrono::seconds(20))) << Events();

    // The client's own line after its answers shows bob everything they were.
    session.Privmsg(u"bob", u"flood over");
    std::vector<std::string> answers = CtcpAnswersBefore(bob, "flood over");
    ASSERT_EQ(answers.size(), 3u) << "every request of the flood was shown, a burst of three answered";
    EXPECT_EQ(answers[0], "NOTICE bob :\x01PING 0\x01");
    EXPECT_EQ(answers[1].rfind("NOTICE bob :\x01VERSION Quillon ", 0), 0u) << answers[1];
    EXPECT_EQ(answers[2], "NOTICE bob :\x01PING 2\x01");

    // Two seconds on, one more is answered, and not the one right after it.
    now += Session::CtcpAnswerInterval;
    ASSERT_TRUE(bob.SendLine("PRIVMSG quill :\x01PING 100\x01"));
    ASSERT_TRUE(bob.SendLine("PRIVMSG quill :\x01PING 101\x01"));
    // The count runs on from the flood: 8 + 2 = 10 requests seen.
    ASSERT_TRUE(PumpUntil([&] { return requests() == flood + 2; }, std::chrono::seconds(20))) << Events();
    session.Privmsg(u"bob", u"later over");
    EXPECT_EQ(CtcpAnswersBefore(bob, "later over"), std::vector<std::string>{"NOTICE bob :\x01PING 100\x01"});

    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(Find(StatusDisconnected, 0), nullptr);
}

TEST_F(IrcConnectionTest, SeesTheServerGoAway)
{
    IrcServer server;
    ASSERT_EQ(server.Error(), "");
    ConnectAndRegister(server, u"127.0.0.1");
    server.Stop();
    ASSERT_TRUE(WaitFor(StatusDisconnected, 0)) << Events();
    EXPECT_FALSE(session.IsConnected());
    // The test never calls Close, so the transport must have closed itself.
    EXPECT_FALSE(transport.IsOpen());
}

// A server that listens on ::1 only: the transport connects over IPv6 and registers; the server
// sees the client's IPv6 address, and DCC is offered no local address of the connection.
TEST_F(IrcConnectionTest, RegistersOverIPv6)
{
    IrcServerOptions options;
    options.ipv6 = true;
    IrcServer server(options);
    ASSERT_EQ(server.Error(), "");
    ConnectAndRegister(server, u"::1");
    EXPECT_EQ(Find(StatusProgress, 0)->Param(0), win::Format(u"Connecting to ::1 port %u...", server.Port()));
    EXPECT_TRUE(transport.IsIpv6());
    EXPECT_EQ(transport.GetLocalAddress(), u"");

    session.Join(u"#six", u"");
    ASSERT_TRUE(PumpUntil([&] { return session.FindChannel(u"#six") != nullptr; })) << Events();
    session.Userhost(u"quill");
    ASSERT_TRUE(WaitFor(RplUserHost)) << Events();
    std::u16string reply(Find(RplUserHost)->Param(1));
    // ngircd writes the address as "[0::1]", so that no parameter starts with a colon.
    EXPECT_NE(reply.find(u"::1"), std::u16string::npos) << win::Utf16ToUtf8(reply) << ": the server's view of the client";
}

TEST_F(IrcConnectionTest, AClosedPortIsRefused)
{
    // Listening briefly yields a real port number; once listening stops, a connection to it is
    // refused.
    LoopbackPeer closed;
    unsigned short port = closed.Port();
    closed.StopListening();
    ASSERT_EQ(transport.Connect(u"127.0.0.1", port), win::S_OK);
    ASSERT_TRUE(WaitFor(StatusConnectFailed, 0)) << Events();
    // The low half of the code, 0x274D, is 10061, the Winsock error for a refused connection.
    EXPECT_EQ(Find(StatusConnectFailed, 0)->Param(0), u"The connection was refused. (0x8007274D)");
    EXPECT_EQ(Find(StatusConnected, 0), nullptr);
}

TEST_F(IrcConnectionTest, TheServerAsksOurIdentServer)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the server asks port 113, which only root may listen on";
    IdentServer ident;
    ident.SetSocketNotify(&notifier);
    // A sink of its own keeps the ident events apart from the session's.
    RecordingSink identEvents;
    ident.SetEventNotify(&identEvents);
    if (win::FAILED(ident.Start(113, u"identuser")))
        GTEST_SKIP() << "port 113 is in use on this machine";

    IrcServerOptions options;
    options.ident = true;
    IrcServer server(options);
    ASSERT_EQ(server.Error(), "");
    // The USER name differs from the ident answer "identuser" on purpose, so the WHOIS reply shows
    // which one the server took.
    ConnectAndRegister(server, u"127.0.0.1", u"quillon");
    ASSERT_FALSE(identEvents.events.empty()) << "the server did not ask:\n" << server.Log();
    EXPECT_EQ(identEvents.events[0], MakeEvent(StatusIdentRequest, 0, u"", u"", {u"127.0.0.1"}));

    session.Whois(u"quill");
    ASSERT_TRUE(WaitFor(311)) << Events();
    // 311: own nick, nick, user, host, "*", real name. Without ident the user would be "~quillon".
    EXPECT_EQ(Find(311)->Param(2), u"identuser");
    ident.Stop();
}

} // namespace
} // namespace quillon::testing
