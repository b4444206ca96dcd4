// The watch for a server that stopped reading, against a real loopback peer whose receive buffer
// fills because it never reads, on the test clock.

#include "src/connection/SendProgressWatch.h"

#include "src/net/sockets/SocketTransport.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SocketFixture.h"

#include "platform/user/TestClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace quillon::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Two clocks run side by side here: the watch's minute is counted on the test clock, which moves
// only through Advance, while the socket work and WaitUntilStuck take real time.
class SendProgressWatchTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        g_socketNotify = &notifier;
        transport.SetReader(&sink);
        transport.SetNotify(&notifier);
        ASSERT_EQ(transport.Connect(u"127.0.0.1", peer.Port()), win::S_OK);
        ASSERT_TRUE(PumpUntil([&] { return peer.AcceptClient(milliseconds(0)); }));
        ASSERT_TRUE(PumpUntil([&] { return sink.Saw("connect 0x00000000"); }));
        // The connection is made before this switch, so connecting runs in real time and a test
        // starts with an established transport.
        win::user::EnableTestClock(true);
    }
    void TearDown() override
    {
        // The watch was started on the transport, so it stops before the transport closes.
        watch.Stop();
        transport.Close();
        win::user::EnableTestClock(false);
        g_socketNotify = nullptr;
    }

    static void Advance(milliseconds by)
    {
        win::user::SetTestClock(win::user::Now() + by);
        // Moving the clock runs nothing by itself; the 20 ms of pumping let due timers be
        // dispatched on this thread.
        PumpFor(milliseconds(20));
    }

    // More than the system buffers of both ends hold, so that sending stops while bytes wait.
    void SendMoreThanThePeerTakes()
    {
        // 256 blocks of 64 KiB make 16 MiB. Nobody reads meanwhile, so a Send that waited for the
        // peer would hang this loop.
        const std::string block(64 * 1024, 'q');
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(transport.Send(block.data(), static_cast<win::DWORD>(block.size())), win::S_OK);
        ASSERT_TRUE(WaitUntilStuck());
    }

    // True once nothing more is written for a while (the peer's buffer is full) while bytes wait.
    bool WaitUntilStuck()
    {
        const auto deadline = std::chrono::steady_clock::now() + seconds(20);
        std::uint64_t before = transport.SentBytes();
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(200));
            const std::uint64_t now = transport.SentBytes();
            // An unchanged count alone could also mean that everything has been sent, so bytes
            // must still be queued as well.
            if (now == before && transport.QueuedBytes() > 0)
                return true;
            before = now;
        }
        return false;
    }

    // Members are destroyed in reverse order: the watch goes before the counter its callback
    // changes and before the transport it looks at.
    LoopbackPeer peer;
    RecordingTransportSink sink;
    SocketTransport transport;
    int stalls = 0;
    SendProgressWatch watch{[this] { ++stalls; }};
};

TEST_F(SendProgressWatchTest, APeerThatStoppedReadingIsNoticedAfterAMinuteNotBefore)
{
    SendMoreThanThePeerTakes();
    watch.Start(transport);
    for (int second = 1; second < 60; ++second)
        Advance(seconds(1));
    EXPECT_EQ(stalls, 0) << "59 s without a byte written";
    Advance(seconds(1));
    EXPECT_EQ(stalls, 1);
    EXPECT_FALSE(watch.IsWatching());
    // The watch ended itself with its report, so two more minutes with bytes still queued add no
    // second stall.
    Advance(seconds(120));
    EXPECT_EQ(stalls, 1) << "once";
    EXPECT_GT(transport.QueuedBytes(), 0u);
}

TEST_F(SendProgressWatchTest, AByteWrittenStartsTheMinuteAgain)
{
    SendMoreThanThePeerTakes();
    watch.Start(transport);
    Advance(seconds(50));
    // The peer reads part: the send thread writes more, and then sticks again.
    const std::uint64_t before = transport.SentBytes();
    // Taking 8 of the 16 MiB lets the sender move on, yet leaves enough unsent for it to stick
    // again.
    EXPECT_GE(peer.Receive(8 << 20).size(), 8u << 20);
    ASSERT_TRUE(PumpUntil([&] { return transport.SentBytes() != before; }));
    ASSERT_TRUE(WaitUntilStuck());
    // This step lets the watch see the new byte count at 51 s. The minute then runs to 111 s: 50 +
    // 1 + 59 = 110 is still quiet, and one second more reports.
    Advance(seconds(1));
    Advance(seconds(59));
    EXPECT_EQ(stalls, 0) << "110 s after the start, 59 s after the last byte written";
    Advance(seconds(1));
    EXPECT_EQ(stalls, 1);
}

TEST_F(SendProgressWatchTest, NothingWaitingOrAStoppedWatchIsNoStall)
{
    const std::string lines(100 * 1000, 'l');
    ASSERT_EQ(transport.Send(lines.data(), static_cast<win::DWORD>(lines.size())), win::S_OK);
    EXPECT_EQ(peer.Receive(lines.size()).size(), lines.size());
    ASSERT_TRUE(PumpUntil([&] { return transport.QueuedBytes() == 0; }));
    EXPECT_EQ(transport.SentBytes(), lines.size());
    watch.Start(transport);
    Advance(seconds(120));
    EXPECT_EQ(stalls, 0);

    // The watch is still running from the idle part, so these bytes come under it without a new
    // Start.
    SendMoreThanThePeerTakes();
    Advance(seconds(30));
    watch.Stop();
    Advance(seconds(120));
    EXPECT_EQ(stalls, 0) << "stopped";
    watch.Start(transport);
    Advance(seconds(59));
    EXPECT_EQ(stalls, 0) << "a new start counts from its own start";
    Advance(seconds(1));
    EXPECT_EQ(stalls, 1);
}

} // namespace
} // namespace quillon::testing
