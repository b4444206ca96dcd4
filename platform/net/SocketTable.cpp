/*
 * Maps SOCKET values to shared socket objects in one locked table, and gives each object waits
 * that another thread can end. A caller looks up a value, gets its own reference and blocks
 * without holding the table lock. RemoveSocket hands over the table's reference but wakes nobody;
 * Close does that through the wake-up descriptor. The descriptors close with the last reference.
 */
#include "platform/net/SocketTable.h"

#include "platform/net/SocketErrors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

namespace win::net {

namespace {

struct SocketTable {
    std::mutex lock;
    SOCKET next = 0x100;
    std::unordered_map<SOCKET, std::shared_ptr<SocketObject>> sockets;
};

// Never destroyed: detached worker threads may still close sockets while the process exits.
SocketTable& Table()
{
    static auto* table = new SocketTable;
    return *table;
}

} // namespace

std::shared_ptr<SocketObject> SocketObject::Create(int fd)
{
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        // close may overwrite errno, which tells the caller why this failed.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return nullptr;
    }
    return std::make_shared<SocketObject>(fd, wakeFd);
}

SocketObject::~SocketObject()
{
    ::close(fd);
    ::close(wakeFd);
}

int SocketObject::Wait(short events, int timeoutMs) const
{
    pollfd watched[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            // Recomputed from a fixed deadline, so signals don't stretch the wait: of 500 ms, a
            // signal after 200 leaves 300. Rounding up keeps poll from timing out a fraction
            // early.
            auto rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            left = static_cast<int>(std::max<std::chrono::milliseconds::rep>(rest.count(), 0));
        }
        int ready = ::poll(watched, 2, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return WinsockErrorFromErrno(errno);
        // Tested before the socket's own result, so a closed socket gives WSAEINTR even with data
        // ready.
        if (watched[1].revents != 0)
            return WSAEINTR;
        if (ready == 0)
            return WSAETIMEDOUT;
        return 0;
    }
}

bool SocketObject::TakeSendTurn(int timeoutMs)
{
    std::unique_lock guard(sendLock);
    auto free = [this] { return !sending; };
    if (timeoutMs < 0)
        sendTurnEnded.wait(guard, free);
    else if (!sendTurnEnded.wait_for(guard, std::chrono::milliseconds(timeoutMs), free))
        return false;
    // The flag marks the turn, not the mutex, so sendLock is free during the send and other
    // senders can time out.
    sending = true;
    return true;
}

void SocketObject::EndSendTurn()
{
    {
        std::lock_guard guard(sendLock);
        sending = false;
    }
    sendTurnEnded.notify_one();
}

void SocketObject::Close()
{
    // Set before the wake-up, so a thread woken by it already sees IsClosed return true.
    closed.store(true);
    // The counter is never read back, so the descriptor stays readable and every later wait
    // returns at once too.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
}

SOCKET InsertSocket(std::shared_ptr<SocketObject> object)
{
    SocketTable& table = Table();
    std::lock_guard guard(table.lock);
    SOCKET value = table.next;
    table.next += 4;
    table.sockets.emplace(value, std::move(object));
    return value;
}

std::shared_ptr<SocketObject> FindSocket(SOCKET s)
{
    SocketTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.sockets.find(s);
    if (found == table.sockets.end()) {
        SetLastError(WSAENOTSOCK);
        return nullptr;
    }
    // Copied under the lock, so the object outlives a RemoveSocket on another thread.
    return found->second;
}

std::shared_ptr<SocketObject> RemoveSocket(SOCKET s)
{
    SocketTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.sockets.find(s);
    if (found == table.sockets.end())
        return nullptr;
    auto object = std::move(found->second);
    table.sockets.erase(found);
    return object;
}

} // namespace win::net
