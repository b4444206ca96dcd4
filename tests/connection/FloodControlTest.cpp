// Pacing of the lines to a server on the test clock: which lines wait, when they go, in what order,
// and what the server finally reads over a real loopback connection.

#include "src/connection/FloodControl.h"

#include "src/net/sockets/SocketTransport.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SocketFixture.h"

#include "platform/user/TestClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillon::testing {
namespace {

using std::chrono::milliseconds;

// What reached the transport side of the flood control, line by line.
class LineLog final : public Sender {
public:
    win::HRESULT Send(const char* data, win::DWORD length) override
    {
        lines.emplace_back(data, length);
        return win::S_OK;
    }
    std::vector<std::string> lines;
};

std::string Numbered(int i) { return "PRIVMSG #c :line " + std::to_string(i) + "\r\n"; }

class FloodControlTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        g_socketNotify = &notifier;
        win::user::EnableTestClock(true);
        flood.SetTarget(&log);
    }
    void TearDown() override
    {
        flood.Reset();
        win::user::EnableTestClock(false);
        g_socketNotify = nullptr;
    }

    // Moves the window manager's clock and serves the timers that came due.
    static void Advance(milliseconds by)
    {
        win::user::SetTestClock(win::user::Now() + by);
        PumpFor(milliseconds(20));
    }

    void SendLines(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            std::string line = Numbered(i);
            ASSERT_EQ(flood.Send(line.data(), static_cast<win::DWORD>(line.size())), win::S_OK);
        }
    }
    void SendLine(const std::string& line) { flood.Send(line.data(), static_cast<win::DWORD>(line.size())); }

    LineLog log;
    FloodControl flood;
};

TEST_F(FloodControlTest, ABurstAtOnceThenOneLinePerInterval)
{
    SendLines(0, 20);
    EXPECT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(flood.QueuedLines(), 15u);
    std::size_t waiting = 0;
    for (int i = 5; i < 20; ++i)
        waiting += Numbered(i).size();
    EXPECT_EQ(flood.QueuedBytes(), waiting);

    Advance(milliseconds(1999));
    EXPECT_EQ(log.lines.size(), 5u) << "a millisecond early";
    Advance(milliseconds(1));
    EXPECT_EQ(log.lines.size(), 6u);
    for (int i = 7; i <= 20; ++i) {
        Advance(milliseconds(2000));
        EXPECT_EQ(log.lines.size(), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(flood.QueuedLines(), 0u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(log.lines[static_cast<std::size_t>(i)], Numbered(i)) << "in order";

    // Quiet for as long as a whole burst takes to come back: the next five go at once again.
    Advance(milliseconds(5 * 2000));
    SendLines(20, 27);
    EXPECT_EQ(log.lines.size(), 25u);
}

TEST_F(FloodControlTest, TheBucketRefillsOneTokenPerIntervalOnly)
{
    SendLines(0, 5);
    // Three intervals later three lines may go, not a whole burst.
    Advance(milliseconds(3 * 2000 + 500));
    SendLines(5, 10);
    EXPECT_EQ(log.lines.size(), 8u);
    // The half interval already passed counts toward the next line.
    Advance(milliseconds(1499));
    EXPECT_EQ(log.lines.size(), 8u);
    Advance(milliseconds(1));
    EXPECT_EQ(log.lines.size(), 9u);
}

TEST_F(FloodControlTest, WhichLinesWaitTheirTurn)
{
    struct Row {
        const char* line;
        bool registered;
        bool waits;
    };
    const Row rows[] = {
        {"PONG :irc.example.org\r\n", true, false},
        {"pong :irc.example.org\r\n", true, false},
        {"QUIT :bye\r\n", true, false},
        {"CAP REQ :cap-notify\r\n", true, false},
        {"AUTHENTICATE PLAIN\r\n", false, false},
        {"PASS secret\r\n", false, false},
        {"NICK bob\r\n", false, false},
        {"USER bob 0 * :Bob\r\n", false, false},
        {"NICK bob\r\n", true, true},
        {"PRIVMSG #c :PONG\r\n", true, true},
        {"PING :keep-alive\r\n", true, true},
        {"PONGS\r\n", true, true},
        {"JOIN #quillon\r\n", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        flood.Reset();
        flood.SetRegistered(row.registered);
        log.lines.clear();
        SendLines(0, 20);
        SendLine(row.line);
        ASSERT_EQ(log.lines.size(), row.waits ? 5u : 6u);
        EXPECT_EQ(log.lines.back(), row.waits ? Numbered(4) : std::string(row.line));
        EXPECT_EQ(flood.QueuedLines(), row.waits ? 16u : 15u);
    }
}

TEST_F(FloodControlTest, NoIntervalSendsEverythingAtOnce)
{
    SendLines(0, 20);
    ASSERT_EQ(log.lines.size(), 5u);
    // Turning pacing off releases what waits, and lets every later line through.
    flood.SetPace(5, 0);
    EXPECT_EQ(log.lines.size(), 20u);
    SendLines(20, 100);
    EXPECT_EQ(log.lines.size(), 100u);
    EXPECT_EQ(log.lines.back(), Numbered(99));

    // A slower pace applies to the lines already waiting.
    flood.SetPace(2, 500);
    log.lines.clear();
    SendLines(0, 6);
    EXPECT_EQ(log.lines.size(), 2u);
    Advance(milliseconds(500));
    EXPECT_EQ(log.lines.size(), 3u);
    flood.SetPace(2, 100);
    Advance(milliseconds(100));
    EXPECT_EQ(log.lines.size(), 4u);
}

TEST_F(FloodControlTest, ResetDropsWhatWaitsAndMakesTheBurstWhole)
{
    flood.SetRegistered(true);
    SendLines(0, 20);
    flood.Reset();
    EXPECT_EQ(flood.QueuedLines(), 0u);
    EXPECT_EQ(flood.QueuedBytes(), 0u);
    Advance(milliseconds(10 * 2000));
    EXPECT_EQ(log.lines.size(), 5u) << "nothing dropped comes back";

    // A new connection registers again: NICK is not paced until the welcome.
    log.lines.clear();
    SendLines(0, 5);
    SendLine("NICK bob\r\n");
    EXPECT_EQ(log.lines.size(), 6u);
}

TEST_F(FloodControlTest, TheOverflowIsReportedOnceAndItsLinesRefused)
{
    std::size_t backlog = 0;
    int overflows = 0;
    flood.SetTransportBacklog([&] { return backlog; });
    flood.SetOverflowHandler([&] { ++overflows; });
    SendLines(0, 10);
    const std::string line = Numbered(10);

    backlog = FloodControl::MaxQueuedBytes - flood.QueuedBytes() - line.size();
    EXPECT_EQ(flood.Send(line.data(), static_cast<win::DWORD>(line.size())), win::S_OK) << "exactly full";
    EXPECT_EQ(overflows, 0);
    EXPECT_EQ(flood.Send(line.data(), static_cast<win::DWORD>(line.size())), win::E_OUTOFMEMORY);
    EXPECT_EQ(flood.Send(line.data(), static_cast<win::DWORD>(line.size())), win::E_OUTOFMEMORY);
    EXPECT_EQ(overflows, 1);
    EXPECT_EQ(flood.QueuedLines(), 6u);
    // The answer to the server's PING still goes.
    SendLine("PONG :x\r\n");
    EXPECT_EQ(log.lines.back(), "PONG :x\r\n");

    flood.Reset();
    backlog = FloodControl::MaxQueuedBytes;
    SendLine(line);
    EXPECT_EQ(overflows, 2) << "reported again on the next connection";
}

TEST_F(FloodControlTest, PacingHoldsAcrossTheWrapOfTheMillisecondCount)
{
    // Moves the clock to just before the 32-bit count of milliseconds starts again at 0.
    const std::uint32_t toWrap = 0u - win::user::TickNow();
    Advance(milliseconds(toWrap) - milliseconds(1000));
    SendLines(0, 7);
    ASSERT_EQ(log.lines.size(), 5u);
    Advance(milliseconds(1999));
    EXPECT_EQ(log.lines.size(), 5u);
    Advance(milliseconds(1));
    EXPECT_EQ(log.lines.size(), 6u);
    Advance(milliseconds(2000));
    EXPECT_EQ(log.lines.size(), 7u);
}

// What the server reads: the burst, then a line each interval, with the answer to its PING ahead
// of every line that still waits.
TEST_F(FloodControlTest, TheServerReadsTheBurstThenPacedLinesWithThePongFirst)
{
    LoopbackPeer server;
    RecordingTransportSink sink;
    SocketTransport transport;
    transport.SetReader(&sink);
    transport.SetNotify(&notifier);
    ASSERT_EQ(transport.Connect(u"127.0.0.1", server.Port()), win::S_OK);
    ASSERT_TRUE(PumpUntil([&] { return server.AcceptClient(milliseconds(0)); }));
    ASSERT_TRUE(PumpUntil([&] { return sink.Saw("connect 0x00000000"); }));
    flood.SetTarget(&transport);
    flood.SetTransportBacklog([&] { return transport.QueuedBytes(); });
    flood.SetRegistered(true);

    std::string burst;
    for (int i = 0; i < 5; ++i)
        burst += Numbered(i);
    SendLines(0, 20);
    EXPECT_EQ(server.Receive(burst.size()), burst);
    SendLine("PONG :irc.example.org\r\n");
    EXPECT_EQ(server.Receive(23), "PONG :irc.example.org\r\n");
    Advance(milliseconds(2000));
    EXPECT_EQ(server.Receive(Numbered(5).size()), Numbered(5));
    EXPECT_EQ(flood.QueuedLines(), 14u);
    transport.Close();
}

} // namespace
} // namespace quillon::testing
