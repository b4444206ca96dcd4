#pragma once
// One TCP stream connection: one it opens itself, or one a listening socket accepted. It connects,
// receives and sends on worker threads of its own and reports to its sink on the user-interface
// thread through the notification window. Sending only queues: the connection's send thread writes.

#include "src/net/sockets/SendQueue.h"
#include "src/net/sockets/SocketAddress.h"
#include "src/net/sockets/SocketNotify.h"
#include "src/net/Transport.h"
#include "src/net/TransportSink.h"

#include "platform/net/Winsock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quillon {

class AddressConnector;

class SocketTransport : public Transport {
public:
    SocketTransport() = default;
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    void SetReader(TransportSink* sink) override { sink_ = sink; }
    void SetNotify(SocketNotify* notifier);
    // Takes an accepted socket; closing it later resets the connection at once.
    void SetSocket(win::SOCKET socket);
    // Starts receiving and sending on an accepted socket.
    win::HRESULT RunRecvNotifyThread();
    // Connections start with small writes sent at once, for protocol lines; bulk data goes faster
    // when the system may gather them into full segments.
    // Whether closing an accepted connection resets it (the default) or ends it in order, so the
    // peer reads every byte sent before the end.
    win::HRESULT SetResetOnClose(bool reset);
    win::HRESULT SetNoDelay(bool noDelay);

    win::HRESULT Connect(std::u16string_view host, std::uint16_t port) override;
    // What was sent before still goes out if the peer takes it (see SendQueue::End); closing a
    // connection that is still connecting gives the attempt up.
    win::HRESULT Close() override;
    bool IsOpen() const override;
    // The local IPv4 address in dotted form; empty on an IPv6 connection and when not connected.
    std::u16string GetLocalAddress() const override;
    bool IsIpv6() const;

    // Any thread. Queues the bytes and returns at once; fails when no connection is open.
    win::HRESULT Send(const char* data, win::DWORD length) override;
    // For bulk data from a worker thread, never the user-interface thread: waits until fewer than
    // `maxQueued` bytes wait to be written, then queues; fails once the connection is closed, also
    // while waiting.
    win::HRESULT SendWhenRoom(const char* data, win::DWORD length, std::size_t maxQueued);
    // Any thread: the bytes waiting to be written, and those written so far on this connection.
    std::size_t QueuedBytes() const override;
    std::uint64_t SentBytes() const override;

    // One connection's state, shared with its worker threads so that they never reach a transport
    // that was closed, connected anew or destroyed; it is also what registers with the notifier.
    class Connection;

private:
    friend class Connection;
    int OnConnectNotify(Connection& connection, win::HRESULT code, const char16_t* text);
    int OnRecvNotify(Connection& connection, std::intptr_t length, std::intptr_t dataOrError);
    // Hands a received batch to the sink in pieces of at most 510 bytes; stops when the sink closed
    // or dropped the connection. The worker's answer: 0 to go on receiving.
    static int DeliverChunks(Connection& connection, const char* data, std::intptr_t length);
    std::shared_ptr<Connection> NewConnection(win::SOCKET socket);
    std::optional<SocketAddress> LocalSocketAddress() const;

    TransportSink* sink_ = nullptr;
    SocketNotify* notifier_ = nullptr;
    // Replaced on the user-interface thread; read by Send from any thread.
    std::atomic<std::shared_ptr<Connection>> connection_;
};

class SocketTransport::Connection final : public SocketNotifySink {
public:
    int OnNotify(std::intptr_t value1, std::intptr_t value2) override;
    int OnRecvNotify(std::intptr_t length, std::intptr_t dataOrError) override;

    // User-interface thread only: null once the transport let go of this connection.
    SocketTransport* owner = nullptr;
    std::atomic<win::SOCKET> socket{win::INVALID_SOCKET};
    // Set by Close: a connect thread that gets its socket afterwards closes it at once.
    std::atomic<bool> cancelled{false};
    // From Connect until the connect thread's last report.
    std::atomic<bool> connecting{false};
    // Any thread: sets `cancelled` and ends the connect attempts under way.
    void Cancel();
    // The connect thread's attempts while they run; what Cancel ends.
    std::mutex connectorLock;
    AddressConnector* connector = nullptr;
    std::u16string host;
    std::uint16_t port = 0;
    NotifyTarget target;
    SendQueue sendQueue;
    // The socket as the send thread was started for it: a Close right after the start must not
    // take the handle from under the queued bytes it still lets go out.
    win::SOCKET sendSocket = win::INVALID_SOCKET;
};

} // namespace quillon
