#include "src/ident/IdentServer.h"

#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Recorders.h"
#include "tests/support/SocketFixture.h"

#include "platform/user/TestClock.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillon::testing {
namespace {

// Asks a query as a server would, from a thread of its own, and keeps everything the ident
// server sent until it closed the connection.
class Query {
public:
    Query(unsigned short port, std::string bytes)
        : thread_([this, port, bytes] {
            LoopbackClient client(port);
            if (client.Connected() && client.Send(bytes))
                reply_ = client.ReceiveUntilClosed();
            done_ = true;
        })
    {
    }
    ~Query()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool Done() const { return done_; }
    std::string Finish()
    {
        if (thread_.joinable())
            thread_.join();
        return reply_;
    }

private:
    std::string reply_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class IdentServerTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        server.SetEventNotify(&events);
        server.SetSocketNotify(&notifier);
        port = FindFreePort();
        ASSERT_EQ(server.Start(port, u"quillon"), win::S_OK);
        EXPECT_TRUE(server.IsRunning());
    }

    void TearDown() override { win::user::EnableTestClock(false); }

    // Moves the window manager's clock, which the query timeout runs on, and lets due timers fire.
    void Advance(std::chrono::milliseconds by)
    {
        win::user::SetTestClock(win::user::Now() + by);
        PumpFor(std::chrono::milliseconds(100));
    }

    std::string Ask(const std::string& bytes)
    {
        Query query(port, bytes);
        EXPECT_TRUE(PumpUntil([&] { return query.Done(); }));
        return query.Finish();
    }

    RecordingSink events;
    IdentServer server;
    unsigned short port = 0;
};

TEST_F(IdentServerTest, AnswersEachQueryOnceAndTakesTheNext)
{
    EXPECT_EQ(Ask("113, 6667\r\n"), "113, 6667 : USERID : UNKNOWN : quillon\r\n");
    EXPECT_EQ(Ask("6193, 23\r\n6194, 24\r\n"), "6193, 23 : USERID : UNKNOWN : quillon\r\n")
        << "two lines in one segment get one reply";
    EXPECT_EQ(Ask("40000 , 113\n"), "40000 , 113 : USERID : UNKNOWN : quillon\r\n");
    ASSERT_EQ(events.events.size(), 3u);
    for (const auto& event : events.events)
        EXPECT_EQ(event, MakeEvent(3006, 0, u"", u"", {u"127.0.0.1"}));
}

TEST_F(IdentServerTest, LongQueriesAreCutTo99Characters)
{
    std::string query(80, '1');
    std::string reply = Ask(query + "\r\n");
    EXPECT_EQ(reply.size(), 99u);
    EXPECT_EQ(reply, (query + " : USERID : UNKNOWN : quillon\r\n").substr(0, 99));
    EXPECT_EQ(IdentServer::FormatReply(u"1, 2", u"me"), u"1, 2 : USERID : UNKNOWN : me\r\n");
}

TEST_F(IdentServerTest, AClientThatSaysNothingGetsNoReplyAndTheNextIsTaken)
{
    {
        LoopbackClient silent(port);
        ASSERT_TRUE(silent.Send("half a li"));
        ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 1; }));
        silent.Close();
        PumpFor(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(Ask("1, 2\r\n"), "1, 2 : USERID : UNKNOWN : quillon\r\n")
        << "the unfinished line of the silent client must not lead the next query";
}

TEST_F(IdentServerTest, StopClosesTheQueryAndTheListeningSocket)
{
    LoopbackClient client(port);
    ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 1; }));
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(client.ReceiveUntilClosed(), "") << "closed without a reply";
    EXPECT_FALSE(LoopbackClient(port).Connected());
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(events.events.size(), 1u);
}

TEST_F(IdentServerTest, ASilentClientIsClosedAfter30SecondsSoTheServersQueryIsAnswered)
{
    using std::chrono::milliseconds;
    win::user::EnableTestClock(true);
    LoopbackClient silent(port);
    ASSERT_TRUE(silent.Send("half a li"));
    ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 1; }));

    // The IRC server's query waits in the listen backlog behind the silent client.
    Query query(port, "113, 6667\r\n");
    PumpFor(milliseconds(200));
    EXPECT_FALSE(query.Done());
    Advance(milliseconds(IdentServer::QueryTimeout - 1));
    EXPECT_FALSE(query.Done()) << "closed before its 30 seconds";

    Advance(milliseconds(1));
    ASSERT_TRUE(PumpUntil([&] { return query.Done(); }));
    EXPECT_EQ(query.Finish(), "113, 6667 : USERID : UNKNOWN : quillon\r\n");
    EXPECT_EQ(silent.ReceiveUntilClosed(milliseconds(500)), "") << "the silent client gets no reply";
    EXPECT_EQ(events.events.size(), 2u);
    EXPECT_TRUE(server.IsRunning());
}

TEST_F(IdentServerTest, EachQueryHasItsOwn30Seconds)
{
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    win::user::EnableTestClock(true);
    // An answered query leaves no timer behind to close a later connection early.
    EXPECT_EQ(Ask("1, 2\r\n"), "1, 2 : USERID : UNKNOWN : quillon\r\n");
    Advance(seconds(20));

    LoopbackClient silent(port);
    ASSERT_TRUE(silent.Send("1, "));
    ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 2; }));
    Query query(port, "3, 4\r\n");
    Advance(seconds(11));
    EXPECT_FALSE(query.Done()) << "31 seconds after the first query, 11 after this one's accept";
    Advance(seconds(19));
    ASSERT_TRUE(PumpUntil([&] { return query.Done(); }));
    EXPECT_EQ(query.Finish(), "3, 4 : USERID : UNKNOWN : quillon\r\n");
}

TEST_F(IdentServerTest, AnOverlongQueryLineIsDroppedWhole)
{
    // Nothing of the over-long line is taken for a query; the line after it is answered.
    std::string overlong = std::string(520, '9') + "113, 6667\r\n";
    EXPECT_EQ(Ask(overlong + "1, 2\r\n"), "1, 2 : USERID : UNKNOWN : quillon\r\n");
    // A new connection does not go on dropping what an earlier one left unfinished.
    {
        LoopbackClient cut(port);
        ASSERT_TRUE(cut.Send(std::string(600, '9')));
        ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 2; }));
        PumpFor(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(Ask("5, 6\r\n"), "5, 6 : USERID : UNKNOWN : quillon\r\n");
}

TEST_F(IdentServerTest, AnAcceptFailureStopsTheServerAndIsReportedOnce)
{
    // The failed accept thread has ended: the server must not claim to run while it takes no query.
    server.OnAccept(win::E_FAIL, nullptr, u"0x00002745");
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0], MakeEvent(3007, 0, u"", u"", {u"IDENT accept() returned:", u"0x00002745"}));
    EXPECT_FALSE(server.IsRunning());
    // The listening descriptor goes once the accept thread blocked on it has woken and let go.
    ASSERT_TRUE(PumpUntil([&] { return !LoopbackClient(port).Connected(); })) << "the port is still listened on";

    // The main window starts a server that is not running; it then answers again.
    ASSERT_EQ(server.Start(port, u"quillon"), win::S_OK);
    EXPECT_TRUE(server.IsRunning());
    EXPECT_EQ(Ask("1, 2\r\n"), "1, 2 : USERID : UNKNOWN : quillon\r\n");

    server.SetEventNotify(nullptr);
    server.OnAccept(win::E_FAIL, nullptr, u"0x00002745");
    EXPECT_EQ(events.events.size(), 2u) << "without an event sink nothing is reported";
    EXPECT_FALSE(server.IsRunning());
}

} // namespace
} // namespace quillon::testing
