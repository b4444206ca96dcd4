#pragma once
// The bytes one connection still has to write. Any thread queues them and returns at once; the
// connection's send thread takes them and writes them with blocking sends, so that nobody who sends
// ever waits on the socket. The queue ends when the connection closes: what is queued then is
// written if it still moves (the last lines of a session, a DCC receiver's last acknowledgement),
// and queuing fails from then on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace quillon {

class SendQueue final {
public:
    // How long a close waits for queued bytes: until nothing was written for FlushIdle (the peer
    // does not read), and never longer than FlushLimit in all.
    static constexpr std::chrono::milliseconds FlushIdle{100};
    static constexpr std::chrono::milliseconds FlushLimit{1000};

    // Any thread. False once the queue ended or writing failed.
    bool Push(const char* data, std::size_t length);
    // Any thread but the user-interface thread: waits until fewer than `maxQueued` bytes are queued,
    // then queues; false once the queue ended or writing failed, also while waiting.
    bool PushWhenRoom(const char* data, std::size_t length, std::size_t maxQueued);

    // Before the send thread starts: from now on a close waits for the queued bytes to be written.
    void SetWriter();
    // The send thread: waits for bytes and moves all of them into `batch`; false when there is
    // nothing more to write (the queue ended).
    bool Take(std::string& batch);
    // The send thread: `length` bytes of its batch went out.
    void Written(std::size_t length);
    // The send thread: a send failed with the Winsock error given. What is queued is dropped and
    // queuing fails from now on. True when the failure is news to the owner (it did not close the
    // connection itself).
    bool Fail(long error);
    // The error a send failed with; 0 while none did.
    long Failure() const { return failure_.load(std::memory_order_relaxed); }

    // The owner closes the connection: queuing fails from now on; with `flush`, waits (within the
    // bounds above) for the send thread to write what is queued. What is left is dropped.
    void End(bool flush);

    // Bytes queued and not yet written, the send thread's current batch included.
    std::size_t QueuedBytes() const { return queued_.load(std::memory_order_relaxed); }
    std::uint64_t SentBytes() const { return sent_.load(std::memory_order_relaxed); }

private:
    bool Accepting() const { return !ended_ && !failed_; }

    mutable std::mutex mutex_;
    // The send thread waits on `queued` for bytes; waiters for room and a flushing close on `written`.
    std::condition_variable queuedCondition_;
    std::condition_variable writtenCondition_;
    std::string pending_;
    std::atomic<std::size_t> queued_{0};
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<long> failure_{0};
    bool hasWriter_ = false;
    bool ended_ = false;
    bool failed_ = false;
    // Set once a close stopped waiting: the send thread takes nothing more.
    bool dropped_ = false;
};

} // namespace quillon
