#include "src/ident/IdentServer.h"

#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Recorders.h"
#include "tests/support/SocketFixture.h"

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

TEST_F(IdentServerTest, AcceptFailuresAreReportedOnce)
{
    server.OnAccept(win::E_FAIL, nullptr, u"0x00002745");
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0], MakeEvent(3007, 0, u"", u"", {u"IDENT accept() returned:", u"0x00002745"}));
    server.SetEventNotify(nullptr);
    server.OnAccept(win::E_FAIL, nullptr, u"0x00002745");
    EXPECT_EQ(events.events.size(), 1u);
}

} // namespace
} // namespace quillon::testing
