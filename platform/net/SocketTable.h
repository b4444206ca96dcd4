#pragma once
// Inside the socket calls: the object behind a SOCKET value, and the table of values.

#include "platform/net/Winsock.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace win::net {

// One host socket plus a wake-up descriptor that closesocket raises for good, so that every
// thread blocked on the socket returns. The host descriptor is closed with the last reference,
// never under a thread that still uses it.
class SocketObject {
public:
    // Null, with errno set and `fd` closed, when no wake-up descriptor could be made.
    static std::shared_ptr<SocketObject> Create(int fd);
    SocketObject(int fd, int wakeFd) : fd(fd), wakeFd(wakeFd) {}
    ~SocketObject();
    SocketObject(const SocketObject&) = delete;
    SocketObject& operator=(const SocketObject&) = delete;

    int Fd() const { return fd; }

    // Blocks until the host socket reports one of `events`, an error or a hang-up (0), or until
    // the socket is closed (WSAEINTR), or `timeoutMs` passed when it is not negative (WSAETIMEDOUT).
    // Another Winsock error if the wait itself fails.
    int Wait(short events, int timeoutMs = -1) const;

    void Close();
    bool IsClosed() const { return closed.load(); }

    // AF_INET or AF_INET6, set before the socket is put in the table.
    int family = AF_INET;
    std::atomic<bool> connected{false};
    // SO_SNDTIMEO and SO_RCVTIMEO in milliseconds; 0 waits for ever.
    std::atomic<DWORD> sendTimeout{0};
    std::atomic<DWORD> receiveTimeout{0};
    std::atomic<bool> receiveShutDown{false};
    std::atomic<bool> sendShutDown{false};
    // One send at a time, so that whole buffers of concurrent senders never interleave: a sender
    // waits its turn, up to `timeoutMs` when that is not negative (false: it timed out).
    bool TakeSendTurn(int timeoutMs);
    void EndSendTurn();

private:
    const int fd;
    const int wakeFd;
    std::mutex sendLock;
    std::condition_variable sendTurnEnded;
    bool sending = false;
    std::atomic<bool> closed{false};
};

// SOCKET values come from a counter and are never reused, so a closed value can't reach a socket
// opened later.
SOCKET InsertSocket(std::shared_ptr<SocketObject> object);
// Null, with WSAENOTSOCK as the last error, for a value that is not an open socket.
std::shared_ptr<SocketObject> FindSocket(SOCKET s);
// Takes the value out of the table; null when it is not there.
std::shared_ptr<SocketObject> RemoveSocket(SOCKET s);

} // namespace win::net
