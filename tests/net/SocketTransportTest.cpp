/*
 * Drives a socket transport against real loopback peers: connecting by address and by name,
 * sending, receiving, closing from either end, resets, and destruction in mid-work. What the
 * transport's threads have to tell reaches the recording sink as the test pumps, while a close by
 * the owner is recorded at once; the checks therefore pump until an entry shows and then compare
 * the log. Many tests first connect to the fixture's peer, and those about blocked writing then
 * fill the buffers of both ends while the peer stays silent.
 */
#include "src/net/sockets/SocketTransport.h"

#include "src/net/sockets/SocketAccepter.h"
#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/net/WinsockListener.h"
#include "tests/support/SocketFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace quillon::testing {
namespace {

class SocketTransportTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        transport = std::make_unique<SocketTransport>();
        transport->SetReader(&sink);
        transport->SetNotify(&notifier);
    }
    void TearDown() override { transport.reset(); }

    // The success entry goes on with the host that was asked for; leaving that out lets one check
    // serve connections by address and by name.
    bool Connected() const { return sink.Saw("connect 0x00000000"); }

    // Connects to the peer and waits until both ends see the connection.
    void ConnectToPeer()
    {
        ASSERT_EQ(transport->Connect(u"127.0.0.1", peer.Port()), win::S_OK);
        // The connect thread reports its progress first: keep dispatching while the peer waits.
        ASSERT_TRUE(PumpUntil([&] { return peer.AcceptClient(std::chrono::milliseconds(0)); }));
        ASSERT_TRUE(PumpUntil([&] { return Connected(); })) << ::testing::PrintToString(sink.log);
    }

    // Queues more than the system buffers of both ends hold while the peer reads nothing, and
    // waits until writing has stopped with bytes still queued. Returns what was queued.
    std::string FillUntilStuck()
    {
        // 16 MiB goes out in 4096 pieces of 4096 bytes. Send must accept them without waiting,
        // since nobody reads at the other end and this thread would hang here.
        std::string all = Pattern(16 << 20);
        for (std::size_t offset = 0; offset < all.size(); offset += 4096)
            EXPECT_EQ(transport->Send(all.data() + offset, 4096), win::S_OK);
        // Two equal readings 200 ms apart count as stuck. The loop gives up after 100 rounds,
        // about 20 seconds, and the queue check below then tells whether bytes were left over.
        std::uint64_t before = transport->SentBytes();
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::uint64_t now = transport->SentBytes();
            if (now == before)
                break;
            before = now;
        }
        EXPECT_GT(transport->QueuedBytes(), 0u);
        return all;
    }

    // Bytes in which every position tells where it is, so a lost or repeated piece shows.
    static std::string Pattern(std::size_t size)
    {
        std::string bytes(size, '\0');
        // The i % 251 part alone would repeat every 251 bytes; the block part shifts it by 7 for
        // each 4096 bytes. Byte 4095 is 0 + 79 = 79, byte 4096 is 7 + 80 = 87.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i / 4096) * 7 + i % 251);
        return bytes;
    }

    LoopbackPeer peer;
    RecordingTransportSink sink;
    std::unique_ptr<SocketTransport> transport;
};

// A numeric address needs no lookup: the one progress report is the attempt.
TEST_F(SocketTransportTest, ConnectsToADottedAddressAndReportsItsWay)
{
    ConnectToPeer();
    const std::vector<std::string> expected = {
        "connect 1 Connecting to 127.0.0.1 port " + std::to_string(peer.Port()) + "...", "connect 0x00000000 127.0.0.1"};
    EXPECT_EQ(sink.log, expected);
    EXPECT_TRUE(transport->IsOpen());
    EXPECT_FALSE(transport->IsIpv6());
    EXPECT_EQ(transport->GetLocalAddress(), u"127.0.0.1");
}

// "localhost" may give ::1 too (refused here: the peer listens on IPv4 only); 127.0.0.1 wins.
TEST_F(SocketTransportTest, ConnectsByNameThroughTheResolver)
{
    ASSERT_EQ(transport->Connect(u"localhost", peer.Port()), win::S_OK);
    ASSERT_TRUE(PumpUntil([&] { return peer.AcceptClient(std::chrono::milliseconds(0)); }));
    ASSERT_TRUE(PumpUntil([&] { return Connected(); })) << ::testing::PrintToString(sink.log);
    ASSERT_GE(sink.log.size(), 3u);
    EXPECT_EQ(sink.log.front(), "connect 1 Looking up localhost...");
    EXPECT_TRUE(sink.Saw("connect 1 Connecting to 127.0.0.1 port " + std::to_string(peer.Port()) + "..."));
    EXPECT_LE(sink.Count("connect 1 Connecting to ::1 port"), 1u);
    EXPECT_EQ(sink.log.back(), "connect 0x00000000 localhost");
    EXPECT_EQ(transport->GetLocalAddress(), u"127.0.0.1");
}

TEST_F(SocketTransportTest, ConnectsOverIPv6)
{
    WinsockListener listener(win::AF_INET6);
    // The listener leaves its port at 0 when it can't bind, so this catches a machine without IPv6
    // loopback before the connect.
    ASSERT_NE(listener.Port(), 0);
    ASSERT_EQ(transport->Connect(u"::1", listener.Port()), win::S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Connected(); })) << ::testing::PrintToString(sink.log);
    const std::vector<std::string> expected = {
        "connect 1 Connecting to ::1 port " + std::to_string(listener.Port()) + "...", "connect 0x00000000 ::1"};
    EXPECT_EQ(sink.log, expected);
    EXPECT_TRUE(transport->IsIpv6());
    EXPECT_EQ(transport->GetLocalAddress(), u"") << "DCC offers take no IPv6 address";

    win::SOCKET server = listener.Accept();
    ASSERT_NE(server, win::INVALID_SOCKET);
    ASSERT_EQ(transport->Send("NICK q\r\n", 8), win::S_OK);
    // Zeroed, so the 8 bytes received are followed by a terminator and can be compared as a
    // string.
    char buffer[16] = {};
    EXPECT_EQ(win::recv(server, buffer, sizeof buffer, 0), 8);
    EXPECT_STREQ(buffer, "NICK q\r\n");
    EXPECT_EQ(win::send(server, ":s 001 q :hi\r\n", 14, 0), 14);
    ASSERT_TRUE(PumpUntil([&] { return sink.received == ":s 001 q :hi\r\n"; }));
}

// Close while an attempt waits on a server that never answers: the attempt ends, nothing more is
// reported, and the transport connects again at once.
TEST_F(SocketTransportTest, CloseCancelsTheAttemptsUnderWay)
{
    WinsockListener hanging(win::AF_INET, WinsockListener::Kind::Full);
    ASSERT_EQ(transport->Connect(u"127.0.0.1", hanging.Port()), win::S_OK);
    ASSERT_TRUE(PumpUntil([&] { return sink.Saw("connect 1 Connecting to 127.0.0.1"); }));
    EXPECT_TRUE(transport->IsOpen()) << "a connecting transport is open";
    // Time for a wrong answer to arrive: the entry looked for would carry a result code, be it
    // success or failure.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(sink.Saw("connect 0x")) << "a full backlog answered";
    transport->Close();
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_EQ(sink.log.back(), "close");
    std::size_t reports = sink.log.size();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(sink.log.size(), reports) << ::testing::PrintToString(sink.log);

    sink.log.clear();
    ConnectToPeer();
}

// Names under the reserved "invalid" domain are answered by the resolver without asking a name
// server, so the test stays on this machine.
TEST_F(SocketTransportTest, FailuresEndWithOneNegativeReport)
{
    struct Case {
        const char* what;
        std::u16string host;
        std::string final;
    };
    LoopbackPeer closed;
    unsigned short port = closed.Port();
    closed.StopListening();
    // The low half of each code is the Winsock error: 0x274D is 10061, connection refused, and
    // 0x2AF9 is 11001, host not found. An empty host ends with the same code as an unknown one,
    // and its entry keeps the space before the missing name.
    const Case cases[] = {
        {"refused port", u"127.0.0.1", "connect 0x8007274D 127.0.0.1"},
        {"refused IPv6 port", u"::1", "connect 0x8007274D ::1"},
        {"unknown host", u"no-such-host.invalid", "connect 0x80072AF9 no-such-host.invalid"},
        {"no host at all", u"", "connect 0x80072AF9 "},
    };
    for (const auto& c : cases) {
        sink.log.clear();
        ASSERT_EQ(transport->Connect(c.host, port), win::S_OK) << c.what;
        // Failure codes have the top bit set, so they start with 0x8, while success prints as
        // 0x00000000.
        ASSERT_TRUE(PumpUntil([&] { return sink.Saw("connect 0x8"); })) << c.what;
        EXPECT_EQ(sink.log.back(), c.final) << c.what;
        // A lookup is reported for the one real name; numeric addresses and the empty host go
        // without.
        EXPECT_EQ(sink.Saw("connect 1 Looking up "), c.host == u"no-such-host.invalid") << c.what;
        EXPECT_EQ(sink.Count("connect 0x"), 1u) << c.what;
        EXPECT_FALSE(transport->IsOpen()) << c.what;
    }
}

TEST_F(SocketTransportTest, DataBothWaysAndAnOrderlyClose)
{
    ConnectToPeer();
    ASSERT_EQ(transport->Send("PING :x\r\n", 9), win::S_OK);
    EXPECT_EQ(peer.Receive(9), "PING :x\r\n");
    ASSERT_TRUE(peer.Send("PONG :x\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return sink.received == "PONG :x\r\n"; }));
    peer.CloseClient();
    ASSERT_TRUE(PumpUntil([&] { return sink.Saw("close"); }));
    EXPECT_FALSE(sink.Saw("error")) << "an orderly close is no error";
    EXPECT_FALSE(transport->IsOpen());
}

TEST_F(SocketTransportTest, LongDataArrivesInReadsOfAtMost510Bytes)
{
    ConnectToPeer();
    std::string big(100000, 'x');
    ASSERT_TRUE(peer.Send(big));
    ASSERT_TRUE(PumpUntil([&] { return sink.received.size() == big.size(); }));
    // 100000 / 510 is 196 after rounding down. Longer reads would need fewer entries and fail this
    // bound.
    EXPECT_GE(sink.Count("read"), big.size() / 510);
}

TEST_F(SocketTransportTest, AResetGivesAnErrorAndThenClose)
{
    ConnectToPeer();
    peer.ResetClient();
    ASSERT_TRUE(PumpUntil([&] { return sink.Saw("close"); }));
    // Both entries must be there before the last two are indexed. 0x2746 in the error is Winsock's
    // 10054, connection reset.
    ASSERT_GE(sink.log.size(), 2u);
    EXPECT_EQ(sink.log[sink.log.size() - 2], "error 0x80072746");
    EXPECT_EQ(sink.log.back(), "close");
}

TEST_F(SocketTransportTest, AfterTheOwnersCloseNothingMoreIsReported)
{
    ConnectToPeer();
    EXPECT_EQ(transport->Close(), win::S_OK);
    EXPECT_EQ(sink.log.back(), "close");
    std::size_t reports = sink.log.size();
    peer.Send("late data\r\n");
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(sink.log.size(), reports);
    EXPECT_TRUE(peer.WaitForClientClose());

    // Closing again still reports OnClose and returns the shutdown failure.
    EXPECT_LT(transport->Close(), 0);
    EXPECT_EQ(sink.Count("close"), 2u);
}

TEST_F(SocketTransportTest, ClosedTransportsAnswerPlainly)
{
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_EQ(transport->GetLocalAddress(), u"");
    // This one has neither reader nor notifier and was never connected; Send must still answer
    // with an error code.
    SocketTransport lonely;
    EXPECT_EQ(lonely.Send("x", 1), win::E_UNEXPECTED);
}

TEST_F(SocketTransportTest, NoDelayIsSetOnTheOpenConnectionOnly)
{
    EXPECT_LT(transport->SetNoDelay(false), 0) << "no connection yet";
    ConnectToPeer();
    EXPECT_EQ(transport->SetNoDelay(false), win::S_OK);
    ASSERT_EQ(transport->Send("bulk", 4), win::S_OK);
    EXPECT_EQ(peer.Receive(4), "bulk");
    EXPECT_EQ(transport->SetNoDelay(true), win::S_OK);
    transport->Close();
    EXPECT_LT(transport->SetNoDelay(true), 0);
}

TEST_F(SocketTransportTest, ReconnectsAfterClose)
{
    ConnectToPeer();
    transport->Close();
    peer.CloseClient();
    // The old success entry has to go, or the wait inside ConnectToPeer would be satisfied by the
    // first connection.
    sink.log.clear();
    ConnectToPeer();
    ASSERT_TRUE(peer.Send("again\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return sink.received == "again\r\n"; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(sink.Saw("close")) << "the first connection's receive thread must not close the second";
}

TEST_F(SocketTransportTest, DestroyedWhileConnectingOrReceivingIsSafe)
{
    // A listener that never accepts: the connect completes in the backlog; then the transport goes.
    for (int i = 0; i < 20; ++i) {
        auto doomed = std::make_unique<SocketTransport>();
        RecordingTransportSink doomedSink;
        doomed->SetReader(&doomedSink);
        doomed->SetNotify(&notifier);
        doomed->Connect(u"127.0.0.1", peer.Port());
        // Half of the rounds destroy the transport right after Connect returns, the other half
        // after 5 ms of pumping, so that different stages of connecting are hit.
        if (i % 2)
            PumpFor(std::chrono::milliseconds(5));
        // Explicit, because doomedSink was declared later and would otherwise be destroyed before
        // the transport that points to it.
        doomed.reset();
        PumpFor(std::chrono::milliseconds(5));
    }
    PumpFor(std::chrono::milliseconds(200));
    SUCCEED() << "no report reached a destroyed transport (the sanitizer build checks this)";
}

TEST_F(SocketTransportTest, SendingNeverWaitsForAPeerThatDoesNotRead)
{
    ConnectToPeer();
    // With sends on the caller's thread this would block once the system buffers are full.
    const std::string all = FillUntilStuck();
    // With writing stalled, each byte given to Send is either counted as sent or still queued, so
    // the two sum to the 16 MiB.
    EXPECT_EQ(transport->SentBytes() + transport->QueuedBytes(), all.size());
    // The peer reads at last: everything arrives, once and in order.
    EXPECT_TRUE(peer.Receive(all.size(), std::chrono::seconds(60)) == all);
    ASSERT_TRUE(PumpUntil([&] { return transport->QueuedBytes() == 0; }));
    EXPECT_EQ(transport->SentBytes(), all.size());
    EXPECT_FALSE(sink.Saw("error"));
}

TEST_F(SocketTransportTest, ACloseWhilePeerReadsNothingIsImmediateAndEndsWaitingSenders)
{
    ConnectToPeer();
    FillUntilStuck();
    std::atomic<bool> refused{false};
    std::thread bulk([&] {
        const char block[1024] = {};
        // With a limit of 1 byte the call waits while the backlog is there, so the loop ends when
        // Close makes the waiting call fail.
        while (win::SUCCEEDED(transport->SendWhenRoom(block, sizeof block, 1))) {
        }
        refused = true;
    });
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(refused.load()) << "waits while the queue is full";
    EXPECT_EQ(transport->Close(), win::S_OK);
    // The join comes before the check of refused, which the thread sets as its last act. It
    // returns only if Close woke the waiting call.
    bulk.join();
    EXPECT_TRUE(refused.load());
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_EQ(transport->QueuedBytes(), 0u) << "what the peer never took is dropped";
    EXPECT_LT(transport->Send("late", 4), 0);
    EXPECT_EQ(sink.log.back(), "close");
    EXPECT_TRUE(peer.WaitForClientClose(std::chrono::seconds(30)));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(sink.Count("close"), 1u);
    EXPECT_FALSE(sink.Saw("error"));
}

TEST_F(SocketTransportTest, WhatWasSentBeforeACloseStillGoesOut)
{
    // A connection it opened: the session's last line, then the end.
    ConnectToPeer();
    ASSERT_EQ(transport->Send("QUIT :bye\r\n", 11), win::S_OK);
    transport->Close();
    EXPECT_EQ(peer.Receive(64), "QUIT :bye\r\n");
    EXPECT_TRUE(peer.WaitForClientClose());

    // Accepted connections, closed in order or by a reset (an ident reply goes out this way).
    struct Row {
        const char* what;
        bool reset;
        std::size_t size;
    };
    // The bulk row is large enough to show a tail cut off by Close; the reset row stays with one
    // short line.
    const Row rows[] = {{"in order, bulk", false, 300 * 1000}, {"reset, one line", true, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SocketAccepter accepter;
        // Takes over the accepted transport by putting it in a unique_ptr, which then ends it at
        // the close of the round.
        struct : AcceptSink {
            int OnAccept(win::HRESULT, SocketTransport* accepted, const char16_t*) override
            {
                taken.reset(accepted);
                return 1;
            }
            std::unique_ptr<SocketTransport> taken;
        } accepted;
        accepter.SetAccepter(&accepted);
        accepter.SetNotify(&notifier);
        const unsigned short port = FindFreePort();
        ASSERT_EQ(accepter.Listen(port), win::S_OK);
        ASSERT_EQ(accepter.Accept(), win::S_OK);
        LoopbackClient client(port);
        ASSERT_TRUE(PumpUntil([&] { return accepted.taken != nullptr; }));
        RecordingTransportSink reader;
        accepted.taken->SetReader(&reader);
        // Accepted transports are left at their reset on close unless told otherwise; the orderly
        // row turns that off.
        if (!row.reset) {
            ASSERT_EQ(accepted.taken->SetResetOnClose(false), win::S_OK);
        }
        // The reader is set first, as this call starts receiving, which reports to it.
        ASSERT_EQ(accepted.taken->RunRecvNotifyThread(), win::S_OK);
        const std::string bytes = Pattern(row.size);
        ASSERT_EQ(accepted.taken->Send(bytes.data(), static_cast<win::DWORD>(bytes.size())), win::S_OK);
        accepted.taken->Close();
        EXPECT_TRUE(client.ReceiveUntilClosed() == bytes);
        accepter.Close();
    }
}

TEST_F(SocketTransportTest, SendWhenRoomKeepsTheQueueShort)
{
    ConnectToPeer();
    const std::string all = Pattern(8 << 20);
    constexpr std::size_t Chunk = 64 * 1024;
    constexpr std::size_t MaxQueued = 256 * 1024;
    std::atomic<std::size_t> longest{0};
    std::atomic<bool> failed{false};
    std::thread worker([&] {
        for (std::size_t offset = 0; offset < all.size(); offset += Chunk) {
            if (win::FAILED(transport->SendWhenRoom(all.data() + offset, Chunk, MaxQueued))) {
                failed = true;
                return;
            }
            // The worker is the one thread that writes this, so a separate load and store lose no
            // update; the atomic lets the test's thread read the result.
            longest = std::max(longest.load(), transport->QueuedBytes());
        }
    });
    const std::string received = peer.Receive(all.size(), std::chrono::seconds(60));
    worker.join();
    EXPECT_FALSE(failed.load());
    EXPECT_TRUE(received == all);
    // Room is checked before a chunk is added: a queue just below 256 KiB may take 64 KiB more, so
    // it stays under 320 KiB.
    EXPECT_LT(longest.load(), MaxQueued + Chunk);
    EXPECT_GT(longest.load(), 0u);
}

TEST_F(SocketTransportTest, DestroyedWhileItsSendThreadWritesIsSafe)
{
    ConnectToPeer();
    const std::string block(64 * 1024, 'd');
    // 64 blocks of 64 KiB make 4 MiB that the peer doesn't read, which keeps the send thread busy.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(transport->Send(block.data(), static_cast<win::DWORD>(block.size())), win::S_OK);
    // The send thread is in the middle of its writes: it keeps only the shared connection.
    transport.reset();
    EXPECT_TRUE(peer.WaitForClientClose(std::chrono::seconds(30)));
    PumpFor(std::chrono::milliseconds(100));
    // Destroying an open transport reports its close once, like Close itself.
    EXPECT_EQ(sink.Count("close"), 1u);
}

TEST_F(SocketTransportTest, AFailedSendIsOneErrorAndOneClose)
{
    ConnectToPeer();
    // With bytes still queued, a send and a receive are both under way when the reset comes, so
    // either can meet it.
    FillUntilStuck();
    peer.ResetClient();
    ASSERT_TRUE(PumpUntil([&] { return sink.Saw("close"); }));
    PumpFor(std::chrono::milliseconds(100));
    // Whichever of sending and receiving met the reset first, it is told once, as a reset.
    EXPECT_EQ(sink.Count("error"), 1u) << ::testing::PrintToString(sink.log);
    EXPECT_TRUE(sink.Saw("error 0x80072746")) << ::testing::PrintToString(sink.log);
    EXPECT_EQ(sink.Count("close"), 1u);
    EXPECT_EQ(sink.log.back(), "close");
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_LT(transport->Send("x", 1), 0);
}

} // namespace
} // namespace quillon::testing
