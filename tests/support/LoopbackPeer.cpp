/*
 * Plays both ends of a TCP connection over blocking loopback sockets. A peer listens from its
 * constructor on, so a client may connect before AcceptClient runs and waits in the backlog.
 * AcceptClient stores the descriptor that sending, receiving and closing work on, so it has to
 * succeed before them. Reads poll against one steady-clock deadline, so the time limit covers the
 * whole call and not each chunk.
 */
#include "tests/support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon::testing {

LoopbackPeer::LoopbackPeer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    // The zeroed address asked for port 0, which lets the kernel pick a free one; getsockname
    // reads back which it was.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer()
{
    CloseClient();
    StopListening();
}

bool LoopbackPeer::AcceptClient(std::chrono::milliseconds timeout)
{
    pollfd p{listener_, POLLIN, 0};
    // Zero means the time ran out and -1 that poll failed; accept would block without a pending
    // connection, so it runs after neither.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    client_ = ::accept(listener_, nullptr, nullptr);
    return client_ >= 0;
}

bool LoopbackPeer::Send(const std::string& bytes)
{
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
    // program. A partial send counts as failure.
    return ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string LoopbackPeer::Receive(std::size_t count, std::chrono::milliseconds timeout)
{
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (data.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{client_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        // A chunk may overshoot: with a count of 5 and 8 bytes waiting, the caller gets all 8.
        char chunk[4096];
        ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    return data;
}

bool LoopbackPeer::WaitForClientClose(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{client_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        // Data that arrives before the close is read and dropped, since otherwise poll would keep
        // reporting it.
        char chunk[4096];
        ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
        // Zero is an orderly close; a reset gives -1 and counts as closed too.
        if (n <= 0)
            return true;
    }
}

void LoopbackPeer::CloseClient()
{
    if (client_ >= 0)
        ::close(client_);
    // The -1 keeps the destructor from closing the descriptor a second time.
    client_ = -1;
}

void LoopbackPeer::ResetClient()
{
    // Lingering switched on with zero seconds makes close drop unsent data and send a reset.
    linger reset{1, 0};
    ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    CloseClient();
}

void LoopbackPeer::StopListening()
{
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

int LoopbackPeer::ConnectTo(unsigned short port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

LoopbackClient::LoopbackClient(unsigned short port) : fd_(LoopbackPeer::ConnectTo(port)) {}

LoopbackClient::~LoopbackClient() { Close(); }

bool LoopbackClient::Send(const std::string& bytes)
{
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string LoopbackClient::Receive(std::size_t count, std::chrono::milliseconds timeout)
{
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (data.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    return data;
}

std::string LoopbackClient::ReceiveUntilClosed(std::chrono::milliseconds timeout)
{
    // The largest size_t is a count never reached, so only the close, an error or the timeout ends
    // the read.
    return Receive(static_cast<std::size_t>(-1), timeout);
}

void LoopbackClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace quillon::testing
