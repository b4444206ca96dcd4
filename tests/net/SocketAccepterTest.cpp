/*
 * Checks SocketAccepter against real loopback clients: one connection per Accept call, data over
 * an accepted transport, a busy port, and closing or destroying the accepter while it waits. The
 * working order is Listen, then Accept, then a client that connects; the outcome reaches the sink
 * while PumpUntil or PumpFor runs on the test thread. The sink keeps each transport it is given,
 * so the connections stay open for the test to use.
 */
#include "src/net/sockets/SocketAccepter.h"
#include "src/net/sockets/SocketTransport.h"

#include "tests/support/IrcServer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SocketFixture.h"

#include <gtest/gtest.h>

namespace quillon::testing {
namespace {

class RecordingAcceptSink : public AcceptSink {
public:
    // Takes ownership of the transport. A report may come without one, hence the null check, so
    // transports can be shorter than results.
    int OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text) override
    {
        results.push_back(result);
        texts.push_back(win::Utf16ToUtf8(text));
        if (transport)
            transports.emplace_back(transport);
        return answer;
    }
    std::vector<win::HRESULT> results;
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<SocketTransport>> transports;
    int answer = 1;
};

class SocketAccepterTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        accepter.SetAccepter(&sink);
        accepter.SetNotify(&notifier);
        port = FindFreePort();
    }

    // Declared before the accepter and so destroyed after it, which keeps the accepter's pointer
    // to the sink valid to the end.
    RecordingAcceptSink sink;
    SocketAccepter accepter;
    unsigned short port = 0;
};

TEST_F(SocketAccepterTest, HandsOnOneConnectionPerAccept)
{
    ASSERT_EQ(accepter.Listen(port), win::S_OK);
    EXPECT_TRUE(accepter.IsListening());
    ASSERT_EQ(accepter.Accept(), win::S_OK);
    LoopbackClient first(port);
    ASSERT_TRUE(first.Connected());
    ASSERT_TRUE(PumpUntil([&] { return sink.results.size() == 1; }));
    EXPECT_EQ(sink.results[0], win::S_OK);
    EXPECT_EQ(sink.texts[0], "127.0.0.1");
    ASSERT_EQ(sink.transports.size(), 1u);
    EXPECT_TRUE(sink.transports[0]->IsOpen());

    // The second client waits in the backlog until Accept is called again.
    LoopbackClient second(port);
    ASSERT_TRUE(second.Connected());
    // Pumping for 200 ms gives a second report that comes too early time to show up; checking the
    // count at once would prove nothing.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(sink.results.size(), 1u);
    ASSERT_EQ(accepter.Accept(), win::S_OK);
    ASSERT_TRUE(PumpUntil([&] { return sink.results.size() == 2; }));
}

TEST_F(SocketAccepterTest, AcceptedConnectionsCarryData)
{
    ASSERT_EQ(accepter.Listen(port), win::S_OK);
    ASSERT_EQ(accepter.Accept(), win::S_OK);
    LoopbackClient client(port);
    ASSERT_TRUE(PumpUntil([&] { return sink.transports.size() == 1; }));
    RecordingTransportSink reader;
    SocketTransport& transport = *sink.transports[0];
    transport.SetReader(&reader);
    ASSERT_EQ(transport.RunRecvNotifyThread(), win::S_OK);
    ASSERT_TRUE(client.Send("113, 6667\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return reader.received == "113, 6667\r\n"; }));
    ASSERT_EQ(transport.Send("ok", 2), win::S_OK);
    EXPECT_EQ(client.Receive(2), "ok");
    // The fixture's sink owns the transport, which therefore outlives the local reader; it is
    // closed while reader still exists.
    transport.Close();
    EXPECT_EQ(client.ReceiveUntilClosed(), "");
}

TEST_F(SocketAccepterTest, ListenOnAPortInUseFails)
{
    LoopbackPeer busy;
    SocketAccepter other;
    // The peer listens on 127.0.0.1; the accepter binds every address of that port.
    EXPECT_EQ(other.Listen(busy.Port()), win::HRESULT_FROM_WIN32(10048));
    EXPECT_FALSE(other.IsListening());
}

TEST_F(SocketAccepterTest, CloseWhileWaitingEndsTheThreadQuietly)
{
    ASSERT_EQ(accepter.Listen(port), win::S_OK);
    ASSERT_EQ(accepter.Accept(), win::S_OK);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(accepter.Close(), win::S_OK);
    EXPECT_FALSE(accepter.IsListening());
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(sink.results.empty());
    EXPECT_FALSE(LoopbackClient(port).Connected()) << "the port is closed";
}

TEST_F(SocketAccepterTest, DestroyedWhileAcceptingIsSafe)
{
    for (int i = 0; i < 10; ++i) {
        auto doomed = std::make_unique<SocketAccepter>();
        doomed->SetAccepter(&sink);
        doomed->SetNotify(&notifier);
        unsigned short free = FindFreePort();
        ASSERT_EQ(doomed->Listen(free), win::S_OK);
        ASSERT_EQ(doomed->Accept(), win::S_OK);
        LoopbackClient client(free);
        // Odd rounds pump for 2 ms first and even rounds not at all, so the destruction falls at
        // different stages of the accept.
        if (i % 2)
            PumpFor(std::chrono::milliseconds(2));
        doomed.reset();
        PumpFor(std::chrono::milliseconds(20));
    }
    // How many connections got through depends on timing; those that did are closed here, before
    // the fixture is torn down.
    for (auto& transport : sink.transports)
        transport.reset();
}

} // namespace
} // namespace quillon::testing
