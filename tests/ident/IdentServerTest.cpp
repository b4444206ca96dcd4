#include "src/ident/IdentServer.h"

#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Recorders.h"
#include "tests/support/SocketFixture.h"

#include "platform/user/TestClock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::testing {
namespace {

// Asks a query as a server would, from a thread of its own, and keeps everything the ident
// server sent until it closed the connection. Each part after the first waits for Next().
class Query {
public:
    Query(unsigned short port, std::vector<std::string> parts)
        : thread_([this, port, parts] {
            LoopbackClient client(port);
            bool sent = client.Connected();
            for (std::size_t i = 0; sent && i < parts.size(); ++i) {
                if (i > 0) {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [&] { return released_ >= i; });
                }
                sent = client.Send(parts[i]);
            }
            if (sent)
                reply_ = client.ReceiveUntilClosed();
            done_ = true;
        })
    {
    }
    Query(unsigned short port, std::string bytes) : Query(port, std::vector<std::string>{std::move(bytes)}) {}
    ~Query()
    {
        Next(1000);
        if (thread_.joinable())
            thread_.join();
    }
    // Lets the next `count` parts go.
    void Next(std::size_t count = 1)
    {
        {
            std::lock_guard lock(mutex_);
            released_ += count;
        }
        wake_.notify_all();
    }
    bool Done() const { return done_; }
    std::string Finish()
    {
        if (thread_.joinable())
            thread_.join();
        return reply_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t released_ = 0;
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
    EXPECT_EQ(Ask("113, 6667\r\n"), "113, 6667 : USERID : UNIX : quillon\r\n");
    EXPECT_EQ(Ask("6193, 23\r\n6194, 24\r\n"), "6193, 23 : USERID : UNIX : quillon\r\n")
        << "two lines in one segment get one reply";
    EXPECT_EQ(Ask("40000 , 113\n"), "40000, 113 : USERID : UNIX : quillon\r\n")
        << "the ports are answered as numbers, not as the text that named them";
    ASSERT_EQ(events.events.size(), 3u);
    for (const auto& event : events.events)
        EXPECT_EQ(event, MakeEvent(3006, 0, u"", u"", {u"127.0.0.1"}));
}

TEST_F(IdentServerTest, EveryQueryGetsAWholeReplyLineThatEchoesNoneOfIt)
{
    const std::string blanks(200, ' ');
    struct Row {
        const char* what;
        std::string query;
        std::string reply;
    };
    const Row rows[] = {
        {"a long query that is a port pair", blanks + "113 ,\t6667" + blanks + "\r\n",
         "113, 6667 : USERID : UNIX : quillon\r\n"},
        {"a long query that is none", std::string(300, '7') + ", 1\r\n", "0, 0 : ERROR : INVALID-PORT\r\n"},
        {"control bytes in the query", "113, 6667\x1b[2J\x07\r\n", "0, 0 : ERROR : INVALID-PORT\r\n"},
        {"an IRC line in the query", "113, 6667\rPRIVMSG #c :hi\r\n", "0, 0 : ERROR : INVALID-PORT\r\n"},
        {"numbers that are no ports", "0, 70000\r\n", "0, 70000 : ERROR : INVALID-PORT\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Ask(row.query), row.reply);
    }
}

TEST_F(IdentServerTest, AQuerySplitAcrossSegmentsIsAnsweredOnceWhole)
{
    Query query(port, std::vector<std::string>{"113, 66", "67", "\r\n"});
    ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 1; }));
    for (int part = 0; part < 2; ++part) {
        PumpFor(std::chrono::milliseconds(100));
        EXPECT_FALSE(query.Done()) << "answered before the line was complete";
        query.Next();
    }
    ASSERT_TRUE(PumpUntil([&] { return query.Done(); }));
    EXPECT_EQ(query.Finish(), "113, 6667 : USERID : UNIX : quillon\r\n");
}

TEST_F(IdentServerTest, TheUserNameCannotBreakTheReply)
{
    server.Stop();
    // Another port: the stopped server's listening socket may not be gone from the system yet.
    port = FindFreePort();
    ASSERT_EQ(server.Start(port, u"me\r\n: x"), win::S_OK);
    EXPECT_EQ(Ask("1, 2\r\n"), "1, 2 : USERID : UNIX : me x\r\n");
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
    EXPECT_EQ(Ask("1, 2\r\n"), "1, 2 : USERID : UNIX : quillon\r\n")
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
    EXPECT_EQ(query.Finish(), "113, 6667 : USERID : UNIX : quillon\r\n");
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
    EXPECT_EQ(Ask("1, 2\r\n"), "1, 2 : USERID : UNIX : quillon\r\n");
    Advance(seconds(20));

    LoopbackClient silent(port);
    ASSERT_TRUE(silent.Send("1, "));
    ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 2; }));
    Query query(port, "3, 4\r\n");
    Advance(seconds(11));
    EXPECT_FALSE(query.Done()) << "31 seconds after the first query, 11 after this one's accept";
    Advance(seconds(19));
    ASSERT_TRUE(PumpUntil([&] { return query.Done(); }));
    EXPECT_EQ(query.Finish(), "3, 4 : USERID : UNIX : quillon\r\n");
}

TEST_F(IdentServerTest, AnOverlongQueryLineIsDroppedWhole)
{
    // Nothing of the over-long line is taken for a query; the line after it is answered.
    std::string overlong = std::string(520, '9') + "113, 6667\r\n";
    EXPECT_EQ(Ask(overlong + "1, 2\r\n"), "1, 2 : USERID : UNIX : quillon\r\n");
    // A new connection does not go on dropping what an earlier one left unfinished.
    {
        LoopbackClient cut(port);
        ASSERT_TRUE(cut.Send(std::string(600, '9')));
        ASSERT_TRUE(PumpUntil([&] { return events.events.size() == 2; }));
        PumpFor(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(Ask("5, 6\r\n"), "5, 6 : USERID : UNIX : quillon\r\n");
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
    EXPECT_EQ(Ask("1, 2\r\n"), "1, 2 : USERID : UNIX : quillon\r\n");

    server.SetEventNotify(nullptr);
    server.OnAccept(win::E_FAIL, nullptr, u"0x00002745");
    EXPECT_EQ(events.events.size(), 2u) << "without an event sink nothing is reported";
    EXPECT_FALSE(server.IsRunning());
}

} // namespace
} // namespace quillon::testing
