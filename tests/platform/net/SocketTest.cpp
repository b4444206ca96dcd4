/*
 * Drives the platform's Winsock calls over real loopback connections: connecting, sending,
 * time-outs, closing, options and error codes. A fixture starts Winsock before each test,
 * remembers the sockets opened through its helpers and closes them before cleaning up. Most tests
 * take a connected client and server from it and act on both ends from one thread. Where a call
 * has to block, a Worker runs it on a second thread while the test acts on the other end or on the
 * same socket, and the Worker's scope ends before its results are read.
 */
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/net/Winsock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace win;

// In milliseconds, the longest a join waits before the thread counts as hung.
constexpr DWORD Patience = 10000;

// Runs a body on a platform thread. A body that never ends is a hang in the code under test:
// the suite aborts rather than leave a thread behind that uses a finished test's locals.
class Worker {
public:
    // The initialiser list stores the body before CreateThread runs, so the new thread finds it
    // complete even if it starts at once.
    explicit Worker(std::function<void()> body) : body(std::move(body))
    {
        thread = CreateThread(nullptr, 0, &Worker::Run, this, 0, nullptr);
    }
    // Leaving the scope joins the thread. Locals that the body captures by reference must
    // therefore be declared before the Worker, and can be read once its block has ended.
    ~Worker()
    {
        if (!Join()) {
            ADD_FAILURE() << "a worker thread stayed blocked";
            std::abort();
        }
        CloseHandle(thread);
    }
    // Can be called more than once: a finished thread stays signalled until its handle is closed,
    // so the destructor's own join then returns at once.
    bool Join() const { return WaitForSingleObject(thread, Patience) == WAIT_OBJECT_0; }
    // A wait of 0 only polls. It tells that the thread has not ended, not that it has reached the
    // blocking call, so tests sleep a little first.
    bool IsRunning() const { return WaitForSingleObject(thread, 0) == WAIT_TIMEOUT; }

private:
    // Thread entry point; the Worker itself travels through the parameter, which is why it must
    // stay at one address while the thread runs.
    static DWORD Run(void* parameter)
    {
        static_cast<Worker*>(parameter)->body();
        return 0;
    }
    std::function<void()> body;
    HANDLE thread;
};

// Takes the port in host order. Port 0 in a bind lets the system choose a free one, which PortOf
// then reads back.
sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

sockaddr_in6 Loopback6(std::uint16_t port)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    // in6addr_loopback is already a byte array in network order, so unlike the IPv4 constant it
    // needs no conversion.
    address.sin6_addr = in6addr_loopback;
    return address;
}

const sockaddr* AsAddress(const sockaddr_in& address) { return reinterpret_cast<const sockaddr*>(&address); }
const sockaddr* AsAddress(const sockaddr_in6& address) { return reinterpret_cast<const sockaddr*>(&address); }

std::string Text(const in6_addr& address)
{
    char text[INET6_ADDRSTRLEN];
    return inet_ntop(AF_INET6, &address, text, sizeof text) ? text : "?";
}

// Gives the local port in host order, or 0 on failure. A bound socket never has port 0, so tests
// can check for it.
std::uint16_t PortOf(SOCKET s)
{
    // Both families keep the port at the same place.
    sockaddr_in6 address{};
    // The larger IPv6 size leaves room for an address of either family.
    int length = sizeof address;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin6_port);
}

// Sockets that go through Track are closed when the test ends, also when an ASSERT leaves it
// early.
class Sockets : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    }
    void TearDown() override
    {
        // Sockets come before WSACleanup, as closesocket needs a started Winsock. Some were closed
        // by the test already; that second close just fails, and its result is ignored.
        for (SOCKET s : opened)
            closesocket(s);
        WSACleanup();
    }

    // Passes the value through, so it can wrap a call in place. INVALID_SOCKET is not recorded but
    // still reaches the caller's check.
    SOCKET Track(SOCKET s)
    {
        if (s != INVALID_SOCKET)
            opened.push_back(s);
        return s;
    }

    // Gives a listening IPv4 socket on loopback, or INVALID_SOCKET if a step fails. The steps stop
    // at the first failure, and the socket is already tracked by then, so it doesn't leak.
    SOCKET Listen(std::uint16_t port = 0, int backlog = 4)
    {
        SOCKET s = Track(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address = Loopback(port);
        if (s == INVALID_SOCKET || bind(s, AsAddress(address), sizeof address) != 0 || listen(s, backlog) != 0)
            return INVALID_SOCKET;
        return s;
    }

    // Always connects over IPv4. No other socket call follows a failed connect here, so callers
    // can read its error from WSAGetLastError.
    SOCKET ConnectTo(std::uint16_t port)
    {
        SOCKET s = Track(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address = Loopback(port);
        if (s == INVALID_SOCKET || connect(s, AsAddress(address), sizeof address) != 0)
            return INVALID_SOCKET;
        return s;
    }

    struct Pair {
        SOCKET client;
        SOCKET server;
    };

    // Works on one thread because the system completes the connection into the listener's backlog;
    // connect returns before accept is called.
    Pair Connected()
    {
        SOCKET listener = Listen();
        SOCKET client = ConnectTo(PortOf(listener));
        SOCKET server = Track(accept(listener, nullptr, nullptr));
        // Closing the listener does not touch the connection already accepted from it.
        closesocket(listener);
        return {client, server};
    }

    // Makes a single recv and returns what it gave, which may be less than length. An empty string
    // stands for both the end of the stream and an error.
    std::string Receive(SOCKET s, int length)
    {
        std::string text(static_cast<std::size_t>(length), '\0');
        int n = recv(s, text.data(), length, 0);
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return text;
    }

    std::vector<SOCKET> opened;
};

TEST_F(Sockets, ConnectAcceptSendAndReceive)
{
    SOCKET listener = Listen();
    ASSERT_NE(listener, INVALID_SOCKET);
    std::uint16_t port = PortOf(listener);
    ASSERT_NE(port, 0);
    SOCKET client = ConnectTo(port);
    ASSERT_NE(client, INVALID_SOCKET);

    sockaddr_in peer{};
    // Larger than any IPv4 address on purpose: accept must bring it down to the 16 bytes it wrote.
    int length = 99;
    SOCKET server = Track(accept(listener, reinterpret_cast<sockaddr*>(&peer), &length));
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(peer.sin_family, AF_INET);
    EXPECT_STREQ(inet_ntoa(peer.sin_addr), "127.0.0.1");
    // The peer that accept reports is the client's own local end, so both must name the same port.
    EXPECT_EQ(ntohs(peer.sin_port), PortOf(client));
    sockaddr_in remote{};
    length = sizeof remote;
    ASSERT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&remote), &length), 0);
    EXPECT_EQ(ntohs(remote.sin_port), port);

    EXPECT_EQ(send(client, "PING :x\r\n", 9, 0), 9);
    EXPECT_EQ(Receive(server, 100), "PING :x\r\n");
    EXPECT_EQ(send(server, "PONG", 4, 0), 4);
    // Peeks at exactly the four bytes sent; the normal receive after it must find them again.
    char peeked[4];
    EXPECT_EQ(recv(client, peeked, 4, MSG_PEEK), 4);
    EXPECT_EQ(Receive(client, 100), "PONG") << "a peek leaves the data in place";

    // Half close: the peer reads the end, the other direction still carries data.
    ASSERT_EQ(shutdown(client, SD_SEND), 0);
    EXPECT_EQ(Receive(server, 100), "");
    EXPECT_EQ(send(server, "bye", 3, 0), 3);
    EXPECT_EQ(Receive(client, 100), "bye");
    // Only the client's sending side was shut, so this fails locally while its receive above still
    // worked.
    EXPECT_EQ(send(client, "late", 4, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
}

TEST_F(Sockets, IPv6ConnectAcceptAndAddressesBothWays)
{
    SOCKET listener = Track(socket(AF_INET6, SOCK_STREAM, 0));
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in6 local = Loopback6(0);
    ASSERT_EQ(bind(listener, AsAddress(local), sizeof local), 0) << WSAGetLastError();
    ASSERT_EQ(listen(listener, 4), 0);
    std::uint16_t port = PortOf(listener);
    ASSERT_NE(port, 0);

    SOCKET client = Track(socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in6 target = Loopback6(port);
    ASSERT_EQ(connect(client, AsAddress(target), sizeof target), 0) << WSAGetLastError();
    sockaddr_in6 peer{};
    // Ten bytes too many, so that the expected 28 can only come from the call.
    int length = sizeof peer + 10;
    SOCKET server = Track(accept(listener, reinterpret_cast<sockaddr*>(&peer), &length));
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(length, 28);
    EXPECT_EQ(peer.sin6_family, AF_INET6);
    EXPECT_EQ(Text(peer.sin6_addr), "::1");
    EXPECT_EQ(ntohs(peer.sin6_port), PortOf(client));

    sockaddr_in6 name{};
    length = sizeof name;
    ASSERT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&name), &length), 0);
    EXPECT_EQ(length, 28);
    EXPECT_EQ(Text(name.sin6_addr), "::1");
    EXPECT_EQ(ntohs(name.sin6_port), port);
    // An accepted socket keeps the listener's local port; the client's port appears only as its
    // peer.
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&name), &length), 0);
    EXPECT_EQ(ntohs(name.sin6_port), port);

    EXPECT_EQ(send(client, "NICK a\r\n", 8, 0), 8);
    EXPECT_EQ(Receive(server, 100), "NICK a\r\n");
    EXPECT_EQ(send(server, "001", 3, 0), 3);
    EXPECT_EQ(Receive(client, 100), "001");

    // An IPv4 sized buffer can't hold the address; an IPv4 address doesn't fit the socket.
    sockaddr_in small{};
    length = sizeof small;
    EXPECT_EQ(getsockname(client, reinterpret_cast<sockaddr*>(&small), &length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&small), &length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    // Puts a connection in the queue, so the accept below fails because of its small buffer and
    // doesn't block waiting for a client.
    SOCKET second = Track(socket(AF_INET6, SOCK_STREAM, 0));
    ASSERT_EQ(connect(second, AsAddress(target), sizeof target), 0);
    EXPECT_EQ(accept(listener, reinterpret_cast<sockaddr*>(&small), &length), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    // One socket serves the next three failures; each has to leave it unconnected, or the
    // following one would give a different error.
    SOCKET fresh = Track(socket(AF_INET6, SOCK_STREAM, 0));
    sockaddr_in v4 = Loopback(port);
    EXPECT_EQ(connect(fresh, AsAddress(v4), sizeof v4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    // The family is right but the length of 16 is short of the 28 an IPv6 address takes.
    EXPECT_EQ(connect(fresh, AsAddress(target), 16), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    sockaddr_in6 any = Loopback6(port);
    any.sin6_addr = in6addr_any;
    EXPECT_EQ(connect(fresh, AsAddress(any), sizeof any), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
    // The mismatch the other way round: an IPv6 address on an IPv4 socket.
    SOCKET four = Track(socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_EQ(connect(four, AsAddress(target), sizeof target), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

// An IPv6 socket on the wildcard address carries IPv4 only once IPV6_V6ONLY is turned off; then
// an IPv4 peer reads back as a mapped address.
TEST_F(Sockets, IPv6OnlyIsTheDefaultAndCanBeTurnedOff)
{
    for (int v6Only : {1, 0}) {
        SOCKET listener = Track(socket(AF_INET6, SOCK_STREAM, 0));
        // Neither 0 nor 1, so the default of 1 must have been written by getsockopt.
        int value = -1;
        int length = sizeof value;
        ASSERT_EQ(getsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char*>(&value), &length), 0);
        EXPECT_EQ(value, 1);
        ASSERT_EQ(setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&v6Only), sizeof v6Only), 0);
        sockaddr_in6 any = Loopback6(0);
        any.sin6_addr = in6addr_any;
        ASSERT_EQ(bind(listener, AsAddress(any), sizeof any), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        SOCKET client = ConnectTo(PortOf(listener));
        if (v6Only) {
            EXPECT_EQ(client, INVALID_SOCKET);
            EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
            continue;
        }
        ASSERT_NE(client, INVALID_SOCKET) << WSAGetLastError();
        sockaddr_in6 peer{};
        length = sizeof peer;
        ASSERT_NE(Track(accept(listener, reinterpret_cast<sockaddr*>(&peer), &length)), INVALID_SOCKET);
        EXPECT_EQ(Text(peer.sin6_addr), "::ffff:127.0.0.1");
    }
}

TEST_F(Sockets, SendAndReceiveTimeOutsEndAWait)
{
    Pair pair = Connected();
    struct Case {
        const char* description;
        int option;
        DWORD milliseconds;
    } cases[] = {
        {"recv with no data", SO_RCVTIMEO, 150},
        {"send to a peer that doesn't read", SO_SNDTIMEO, 150},
    };
    // 64 MiB, meant to be far more than the socket buffers on both ends take in, so a send to a
    // peer that never reads has to wait.
    std::string big(64 << 20, 'x');
    for (const Case& c : cases) {
        ASSERT_EQ(setsockopt(pair.client, SOL_SOCKET, c.option, reinterpret_cast<const char*>(&c.milliseconds),
                             sizeof c.milliseconds),
                  0);
        DWORD read = 0;
        int length = sizeof read;
        ASSERT_EQ(getsockopt(pair.client, SOL_SOCKET, c.option, reinterpret_cast<char*>(&read), &length), 0);
        EXPECT_EQ(read, c.milliseconds) << c.description;
        // The difference of two unsigned tick counts stays right even if the counter wraps in
        // between.
        DWORD start = GetTickCount();
        int result;
        if (c.option == SO_RCVTIMEO) {
            char buffer[16];
            result = recv(pair.client, buffer, sizeof buffer, 0);
        } else {
            result = send(pair.client, big.data(), static_cast<int>(big.size()), 0);
        }
        // A send that runs out of time reports an error, even though the peer's buffers have taken
        // part of the data.
        EXPECT_EQ(result, SOCKET_ERROR) << c.description;
        EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT) << c.description;
        // Allows 10 ms for the coarse tick counter: with a time-out of 150, anything from 140 up
        // passes. There is no upper limit, so a busy machine doesn't fail the test.
        EXPECT_GE(GetTickCount() - start, c.milliseconds - 10) << c.description << ": returned before the time";
    }
    // A time-out of 0 waits for the data however late it comes.
    DWORD none = 0;
    ASSERT_EQ(setsockopt(pair.client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&none), sizeof none), 0);
    std::string received;
    {
        Worker reader([&] { received = Receive(pair.client, 5); });
        // Longer than the 150 ms set before. Were the old time-out still in force, the reader
        // would have ended by now and the check below would fail.
        Sleep(200);
        EXPECT_TRUE(reader.IsRunning());
        EXPECT_EQ(send(pair.server, "late", 4, 0), 4);
    }
    // Read after the block has ended, when the reader has been joined and no longer writes to it.
    EXPECT_EQ(received, "late");
}

TEST_F(Sockets, SendDeliversTheWholeBufferToASlowReader)
{
    Pair pair = Connected();
    std::string sent(8 << 20, '\0');
    // The pattern makes lost or moved data visible. i * 7 alone repeats every 256 bytes, so a
    // missing 4096-byte block would go unseen; i / 4096 shifts each block by one. Byte 0 is 0, but
    // byte 4096 is 28673, which is 1 in its low byte.
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 + i / 4096);
    int result = 0;
    {
        // Sending needs its own thread: 8 MiB may not fit the buffers, and send returns only when
        // this thread has read enough.
        Worker sender([&] {
            result = send(pair.client, sent.data(), static_cast<int>(sent.size()), 0);
            // Gives the reader its end of stream. Without it the loop below would wait for ever
            // after the last byte.
            shutdown(pair.client, SD_SEND);
        });
        std::string received;
        for (;;) {
            // Small reads keep the sender waiting often: 8388608 bytes at 510 each take at least
            // 16449 calls.
            std::string chunk = Receive(pair.server, 510);
            if (chunk.empty())
                break;
            received += chunk;
        }
        // Compares inside EXPECT_TRUE, so a failure prints the size and not megabytes of text.
        EXPECT_TRUE(received == sent) << "received " << received.size() << " bytes";
    }
    EXPECT_EQ(result, static_cast<int>(sent.size()));
}

TEST_F(Sockets, ConnectedSocketsHaveNoDelay)
{
    Pair pair = Connected();
    // The test sets no option itself, so both the connecting and the accepted socket must have it
    // on from the start.
    for (SOCKET s : {pair.client, pair.server}) {
        int value = 0;
        int length = sizeof value;
        ASSERT_EQ(getsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value), &length), 0);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(length, 4);
    }
}

TEST_F(Sockets, ClosedPortRefusesTheConnection)
{
    SOCKET listener = Listen();
    // Asks for the port while the listener is open; once closed, the socket can no longer tell it.
    std::uint16_t port = PortOf(listener);
    closesocket(listener);
    EXPECT_EQ(ConnectTo(port), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(Sockets, LingerOfZeroResetsTheConnection)
{
    struct Case {
        const char* description;
        bool lingerZero;
        int result;
        int error;
    } cases[] = {
        {"plain close: orderly end", false, 0, 0},
        {"linger 1/0: reset", true, SOCKET_ERROR, WSAECONNRESET},
    };
    for (const Case& c : cases) {
        Pair pair = Connected();
        if (c.lingerZero) {
            // Linger on with a time of zero: closesocket then drops the connection with a reset
            // instead of the normal end.
            linger setting{1, 0};
            ASSERT_EQ(setsockopt(pair.server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&setting),
                                 sizeof setting),
                      0);
            linger read{};
            int length = sizeof read;
            ASSERT_EQ(getsockopt(pair.server, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&read), &length), 0);
            EXPECT_EQ(read.l_onoff, 1);
            EXPECT_EQ(read.l_linger, 0);
        }
        ASSERT_EQ(closesocket(pair.server), 0);
        char buffer[16];
        // The orderly case expects error 0, and a successful recv need not clear an older error,
        // so it is cleared here.
        WSASetLastError(0);
        EXPECT_EQ(recv(pair.client, buffer, sizeof buffer, 0), c.result) << c.description;
        EXPECT_EQ(WSAGetLastError(), c.error) << c.description;
    }
}

TEST_F(Sockets, PortThatIsListenedOnIsInUseButFreesAtOnceAfterClose)
{
    SOCKET listener = Listen();
    std::uint16_t port = PortOf(listener);
    // Binding alone must fail while the port is listened on; no second listen is needed.
    SOCKET second = Track(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = Loopback(port);
    EXPECT_EQ(bind(second, AsAddress(address), sizeof address), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);

    // A connection closed on the listening side first leaves that port in TIME_WAIT.
    SOCKET client = ConnectTo(port);
    // Not tracked, as it is closed by hand just below. The order matters: the server side must
    // close first for its port to be the one left waiting.
    SOCKET server = accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    closesocket(server);
    closesocket(listener);
    char buffer[4];
    // A result of 0 shows that the server's end has arrived before the client closes in turn.
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 0);
    closesocket(client);
    // Listens on the very same port, which must work although the old connection may still be in
    // TIME_WAIT.
    EXPECT_NE(Listen(port), INVALID_SOCKET) << "error " << WSAGetLastError();
}

TEST_F(Sockets, ClosedValueNeverReachesANewerSocket)
{
    // Closed at once and kept as a stale value for the rest of the test.
    SOCKET old = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(closesocket(old), 0);
    std::set<SOCKET> values;
    for (int i = 0; i < 50; ++i) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        // insert reports false for a value seen before, so each of the 50 sockets, although closed
        // right away, must have a new one.
        EXPECT_TRUE(values.insert(s).second);
        closesocket(s);
    }
    Pair pair = Connected();
    EXPECT_EQ(values.count(old), 0u);
    EXPECT_NE(pair.client, old);
    EXPECT_NE(pair.server, old);

    // Uses the stale value while newer sockets are open. It has to be refused, not passed on to
    // one of them.
    EXPECT_EQ(send(old, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(old), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    // Shows that the calls above missed the new pair: it is still open, and the server reads "ok"
    // without a stray "x" in front.
    EXPECT_EQ(send(pair.client, "ok", 2, 0), 2);
    EXPECT_EQ(Receive(pair.server, 10), "ok");
}

// A thread blocked on a socket returns when another thread closes or shuts it down.
TEST_F(Sockets, CloseAndShutdownWakeBlockedCalls)
{
    enum class Call { Accept, Receive, Send, Connect };
    enum class Action { Close, ShutdownBoth, ShutdownReceive };
    // The expected error depends on the action, not on the call: closing gives WSAEINTR, shutting
    // down gives WSAESHUTDOWN.
    struct Case {
        const char* description;
        Call call;
        Action action;
        int error;
    } cases[] = {
        {"accept, closesocket", Call::Accept, Action::Close, WSAEINTR},
        {"recv, closesocket", Call::Receive, Action::Close, WSAEINTR},
        {"recv, shutdown both", Call::Receive, Action::ShutdownBoth, WSAESHUTDOWN},
        {"recv, shutdown receive", Call::Receive, Action::ShutdownReceive, WSAESHUTDOWN},
        {"send to a peer that doesn't read, closesocket", Call::Send, Action::Close, WSAEINTR},
        {"send to a peer that doesn't read, shutdown both", Call::Send, Action::ShutdownBoth, WSAESHUTDOWN},
        {"connect to a full backlog, closesocket", Call::Connect, Action::Close, WSAEINTR},
    };
    std::string big(64 << 20, 'x');
    for (const Case& c : cases) {
        SOCKET target;
        sockaddr_in full{};
        if (c.call == Call::Accept) {
            target = Listen();
        } else if (c.call == Call::Connect) {
            // A backlog of 0 holds one connection; the host drops further attempts, which wait.
            SOCKET listener = Listen(0, 0);
            full = Loopback(PortOf(listener));
            // Takes the one place in the backlog. The listener never accepts, so the next connect
            // stays blocked.
            ASSERT_NE(ConnectTo(PortOf(listener)), INVALID_SOCKET);
            target = Track(socket(AF_INET, SOCK_STREAM, 0));
        } else {
            Pair pair = Connected();
            // The server end is tracked, so it stays open after pair goes out of scope, and
            // nothing reads from or writes to it. That is what keeps recv and send waiting.
            target = pair.client;
        }
        // Declared outside the block below, so the Worker is joined before they are read and can't
        // write to them after they are gone.
        bool failed = false;
        int error = 0;
        {
            Worker blocked([&] {
                switch (c.call) {
                case Call::Accept:
                    failed = accept(target, nullptr, nullptr) == INVALID_SOCKET;
                    break;
                case Call::Receive: {
                    char buffer[510];
                    failed = recv(target, buffer, sizeof buffer, 0) == SOCKET_ERROR;
                    break;
                }
                case Call::Send:
                    failed = send(target, big.data(), static_cast<int>(big.size()), 0) == SOCKET_ERROR;
                    break;
                case Call::Connect:
                    failed = connect(target, AsAddress(full), sizeof full) == SOCKET_ERROR;
                    break;
                }
                // The last error belongs to the thread, so it must be fetched here, straight after
                // the call; the main thread would read its own.
                error = WSAGetLastError();
            });
            // Time for the worker to enter its call. Acting sooner could close the socket first
            // and test a different case.
            Sleep(100);
            EXPECT_TRUE(blocked.IsRunning()) << c.description << ": the call did not block";
            if (c.action == Action::Close)
                ASSERT_EQ(closesocket(target), 0) << c.description;
            else
                ASSERT_EQ(shutdown(target, c.action == Action::ShutdownBoth ? SD_BOTH : SD_RECEIVE), 0) << c.description;
            // Joined while the Worker still exists, so a hang is reported with the name of its
            // case before the destructor gives up on the whole suite.
            EXPECT_TRUE(blocked.Join()) << c.description << ": still blocked";
        }
        EXPECT_TRUE(failed) << c.description;
        EXPECT_EQ(error, c.error) << c.description;
    }
}

TEST_F(Sockets, BadSocketsAndArgumentsGiveTheirErrors)
{
    // Shared by many rows, which expect it to be neither bound nor connected. A failing row
    // therefore must not change it: getsockname, after two failed connects, still has to find it
    // unbound.
    SOCKET fresh = Track(socket(AF_INET, SOCK_STREAM, 0));
    SOCKET closed = socket(AF_INET, SOCK_STREAM, 0);
    closesocket(closed);
    // Nothing is contacted at this port: the row that uses it passes a length of 8, and the call
    // fails on that.
    sockaddr_in address = Loopback(1);
    sockaddr_in out{};
    int length = sizeof out;
    char buffer[8];
    int value = 1;
    // The calls are stored as functions and run in the loop below, in table order, so each one's
    // error can be read right after it.
    struct Case {
        const char* description;
        std::function<bool()> fails;
        int error;
    } cases[] = {
        {"IrDA family", [] { return socket(26, SOCK_STREAM, 0) == INVALID_SOCKET; }, WSAEAFNOSUPPORT},
        {"datagram type", [] { return socket(AF_INET, 2, 0) == INVALID_SOCKET; }, WSAESOCKTNOSUPPORT},
        {"UDP protocol", [] { return socket(AF_INET, SOCK_STREAM, 17) == INVALID_SOCKET; }, WSAEPROTONOSUPPORT},
        {"send on INVALID_SOCKET", [&] { return send(INVALID_SOCKET, "x", 1, 0) == SOCKET_ERROR; }, WSAENOTSOCK},
        {"recv on a closed socket", [&] { return recv(closed, buffer, 8, 0) == SOCKET_ERROR; }, WSAENOTSOCK},
        {"shutdown of INVALID_SOCKET", [&] { return shutdown(INVALID_SOCKET, SD_BOTH) == SOCKET_ERROR; }, WSAENOTSOCK},
        {"short address", [&] { return connect(fresh, AsAddress(address), 8) == SOCKET_ERROR; }, WSAEFAULT},
        {"connect to 0.0.0.0",
         [&] {
             sockaddr_in any = Loopback(80);
             any.sin_addr.s_addr = INADDR_ANY;
             return connect(fresh, AsAddress(any), sizeof any) == SOCKET_ERROR;
         },
         WSAEADDRNOTAVAIL},
        {"recv unconnected", [&] { return recv(fresh, buffer, 8, 0) == SOCKET_ERROR; }, WSAENOTCONN},
        {"send unconnected", [&] { return send(fresh, "x", 1, 0) == SOCKET_ERROR; }, WSAENOTCONN},
        {"shutdown unconnected", [&] { return shutdown(fresh, SD_BOTH) == SOCKET_ERROR; }, WSAENOTCONN},
        {"getpeername unconnected",
         [&] { return getpeername(fresh, reinterpret_cast<sockaddr*>(&out), &length) == SOCKET_ERROR; }, WSAENOTCONN},
        {"getsockname unbound",
         [&] { return getsockname(fresh, reinterpret_cast<sockaddr*>(&out), &length) == SOCKET_ERROR; }, WSAEINVAL},
        {"listen unbound", [&] { return listen(fresh, 1) == SOCKET_ERROR; }, WSAEINVAL},
        {"shutdown with a bad direction", [&] { return shutdown(fresh, 3) == SOCKET_ERROR; }, WSAEINVAL},
        {"unknown option",
         [&] { return setsockopt(fresh, SOL_SOCKET, 0x4242, reinterpret_cast<char*>(&value), 4) == SOCKET_ERROR; },
         WSAENOPROTOOPT},
        {"read-only option",
         [&] { return setsockopt(fresh, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), 4) == SOCKET_ERROR; },
         WSAENOPROTOOPT},
    };
    for (const Case& c : cases) {
        // Removes the error of the previous row; otherwise a call that fails without setting one
        // could pass when two neighbours expect the same code.
        WSASetLastError(0);
        EXPECT_TRUE(c.fails()) << c.description;
        EXPECT_EQ(WSAGetLastError(), c.error) << c.description;
    }
}

TEST_F(Sockets, StartupAndCleanupCount)
{
    WSADATA data{};
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(data.wHighVersion, 0x0202);
    // A refused start must not count. Neither this one nor the null pointer below adds to the
    // number of clean-ups needed.
    EXPECT_EQ(WSAStartup(0x0000, &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSAStartup(0x0101, nullptr), WSAEFAULT);
    // Two successful starts (the fixture's and this one) need two clean-ups, and no more.
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // One more than the starts. The error must still be readable although Winsock is no longer
    // started.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // Starts again, so that the clean-up in TearDown has a start to match.
    ASSERT_EQ(WSAStartup(0x0202, &data), 0);
}

} // namespace
