#pragma once
// Pacing of the lines to an IRC server, as servers expect of a client: a burst of lines at once,
// then one per interval, so that rejoining many channels, a long paste or a history fetch never gets
// the user disconnected for flooding. PONG and QUIT overtake everything and are never held; the
// registration lines (CAP, AUTHENTICATE, PASS, and NICK and USER before the welcome) are not
// counted. It sits between the writer and the transport as a Sender. User-interface thread only.

#include "src/net/Sender.h"
#include "src/net/sockets/NotifyTimer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace quillon {

class FloodControl final : public Sender {
public:
    static constexpr int DefaultBurst = 5;
    static constexpr std::uint32_t DefaultIntervalMs = 2000;
    // More than this many bytes waiting (here and in the transport together) closes the connection.
    static constexpr std::size_t MaxQueuedBytes = 1024 * 1024;

    FloodControl();

    // Where released lines go (the transport); not owned.
    void SetTarget(Sender* target) { target_ = target; }
    void SetPace(int burst, std::uint32_t intervalMs);
    // Registered: from now on NICK and USER count like other lines.
    void SetRegistered(bool registered) { registered_ = registered; }
    // Called once when more than MaxQueuedBytes wait; the owner closes the connection.
    void SetOverflowHandler(std::function<void()> onOverflow) { onOverflow_ = std::move(onOverflow); }
    // The transport's own queue, counted against MaxQueuedBytes.
    void SetTransportBacklog(std::function<std::size_t()> backlog) { transportBacklog_ = std::move(backlog); }

    // One whole line with its CR LF. Never blocks; 0, or a failure of the target for a line sent
    // at once. A line that would put more than MaxQueuedBytes in waiting is refused (after the
    // overflow was reported) with E_OUTOFMEMORY; PONG and QUIT always go.
    win::HRESULT Send(const char* data, win::DWORD length) override;
    // A new connection, or none: what waits is dropped, the burst is whole again, the connection
    // is not registered yet and a new overflow is reported again.
    void Reset();
    std::size_t QueuedLines() const { return queue_.size(); }
    std::size_t QueuedBytes() const { return queuedBytes_; }

private:
    enum class LineKind { Urgent, Unmetered, Paced };
    LineKind KindOf(const char* data, win::DWORD length) const;
    // Adds the tokens that came due since the last refill, up to the burst.
    void Refill();
    // Sends the waiting lines there are tokens for and sets the timer for the next one.
    void ReleaseDue();
    std::size_t Backlog() const { return queuedBytes_ + (transportBacklog_ ? transportBacklog_() : 0); }
    // True (after reporting it once) when `length` more bytes would pass MaxQueuedBytes.
    bool Overflows(std::size_t length);

    Sender* target_ = nullptr;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    int burst_ = DefaultBurst;
    std::uint32_t intervalMs_ = DefaultIntervalMs;
    bool registered_ = false;
    // The token bucket: lines that may go now, and when the last token came (window manager's ms).
    int tokens_ = DefaultBurst;
    std::uint32_t lastRefill_ = 0;
    bool overflowReported_ = false;
    std::function<void()> onOverflow_;
    std::function<std::size_t()> transportBacklog_;
    NotifyTimer timer_;
};

} // namespace quillon
