#pragma once
// A listening socket on a loopback address of either family, through the platform's own sockets,
// for the connect tests: one that accepts, and one whose backlog is full so that a connect to it
// gets no answer at all (the host drops the handshake) until it is closed.

#include "src/net/sockets/SocketAddress.h"

#include "platform/net/Winsock.h"

#include <cstdint>
#include <vector>

namespace quillon::testing {

class WinsockListener {
public:
    enum class Kind { Accepting, Full, Closed };

    explicit WinsockListener(int family, Kind kind = Kind::Accepting) : family_(family)
    {
        listener_ = win::socket(family, win::SOCK_STREAM, 0);
        SocketAddress local = Address(0);
        if (win::bind(listener_, local.Get(), local.Length()) != 0)
            return;
        win::sockaddr_storage bound{};
        int length = sizeof bound;
        win::getsockname(listener_, reinterpret_cast<win::sockaddr*>(&bound), &length);
        port_ = SocketAddress::From(reinterpret_cast<win::sockaddr*>(&bound), static_cast<std::size_t>(length))->Port();
        if (kind == Kind::Closed) {
            // Bound and never listened on: the port refuses, and stays ours so nobody else takes it.
            return;
        }
        win::listen(listener_, kind == Kind::Full ? 0 : 8);
        if (kind == Kind::Full) {
            // A backlog of 0 holds one connection that is never accepted; later ones wait.
            win::SOCKET filler = win::socket(family, win::SOCK_STREAM, 0);
            SocketAddress target = Address(port_);
            win::connect(filler, target.Get(), target.Length());
            opened_.push_back(filler);
        }
    }
    ~WinsockListener()
    {
        for (win::SOCKET s : opened_)
            win::closesocket(s);
        win::closesocket(listener_);
    }
    WinsockListener(const WinsockListener&) = delete;
    WinsockListener& operator=(const WinsockListener&) = delete;

    std::uint16_t Port() const { return port_; }
    SocketAddress Address() const { return Address(port_); }

    // The next connection, or INVALID_SOCKET; blocks.
    win::SOCKET Accept()
    {
        win::SOCKET accepted = win::accept(listener_, nullptr, nullptr);
        if (accepted != win::INVALID_SOCKET)
            opened_.push_back(accepted);
        return accepted;
    }

private:
    SocketAddress Address(std::uint16_t port) const
    {
        return *SocketAddress::Parse(family_ == win::AF_INET6 ? "::1" : "127.0.0.1", port);
    }

    int family_;
    win::SOCKET listener_ = win::INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::vector<win::SOCKET> opened_;
};

} // namespace quillon::testing
