#pragma once
// A listening TCP socket whose accept thread hands each accepted connection, as a new transport,
// to its accept sink on the user-interface thread.

#include "src/net/AcceptSink.h"
#include "src/net/sockets/SocketNotify.h"

#include "platform/net/Winsock.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quillon {

class Accepter {
public:
    virtual ~Accepter() = default;
    virtual win::HRESULT Listen(std::uint16_t port) = 0;
    virtual win::HRESULT Accept() = 0;
    virtual win::HRESULT Close() = 0;
    virtual bool IsListening() const = 0;
};

class SocketAccepter : public Accepter {
public:
    SocketAccepter() = default;
    ~SocketAccepter() override;
    SocketAccepter(const SocketAccepter&) = delete;
    SocketAccepter& operator=(const SocketAccepter&) = delete;

    void SetAccepter(AcceptSink* sink) { sink_ = sink; }
    void SetNotify(SocketNotify* notifier);

    win::HRESULT Listen(std::uint16_t port) override;
    win::HRESULT Accept() override;
    win::HRESULT Close() override;
    bool IsListening() const override;

    // One listening socket's state, shared with its accept threads (see SocketTransport::Connection).
    class Listener;

private:
    friend class Listener;
    int OnAcceptNotify(Listener& listener, win::SOCKET socket, const char16_t* text);
    void Replace(std::shared_ptr<Listener> listener);

    AcceptSink* sink_ = nullptr;
    SocketNotify* notifier_ = nullptr;
    std::shared_ptr<Listener> listener_;
};

class SocketAccepter::Listener final : public SocketNotifySink {
public:
    int OnNotify(std::intptr_t socket, std::intptr_t text) override;
    int OnRecvNotify(std::intptr_t, std::intptr_t) override { return 1; }

    // User-interface thread only: null once the accepter let go of this socket.
    SocketAccepter* owner = nullptr;
    std::atomic<win::SOCKET> socket{win::INVALID_SOCKET};
    NotifyTarget target;
    // Set on the user-interface thread when an accepted socket was taken over or closed there; an
    // accept thread closes a socket that nobody took (its report was dropped).
    std::atomic<bool> settled{false};
};

} // namespace quillon
