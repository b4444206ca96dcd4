/*
 * Carries bytes from the queuing threads to one send thread through a shared buffer, and counts
 * them until they are written. Take empties the buffer but leaves the count alone; Written lowers
 * it slice by slice, so a batch being sent still holds back waiters for room and a flushing close.
 * Fail and End both stop queuing and zero the count. SetWriter must come before an End that is to
 * flush.
 */
#include "src/net/sockets/SendQueue.h"

#include <algorithm>

namespace quillon {

bool SendQueue::Push(const char* data, std::size_t length)
{
    {
        std::lock_guard lock(mutex_);
        if (!Accepting())
            return false;
        pending_.append(data, length);
        queued_.fetch_add(length, std::memory_order_relaxed);
    }
    queuedCondition_.notify_one();
    return true;
}

bool SendQueue::PushWhenRoom(const char* data, std::size_t length, std::size_t maxQueued)
{
    {
        std::unique_lock lock(mutex_);
        // The new piece's own length is not checked, so the queue can pass the limit by one piece:
        // with a limit of 1000 and 999 bytes queued, 500 more are let in and make 1499.
        writtenCondition_.wait(lock, [&] { return !Accepting() || queued_.load(std::memory_order_relaxed) < maxQueued; });
        if (!Accepting())
            return false;
        pending_.append(data, length);
        queued_.fetch_add(length, std::memory_order_relaxed);
    }
    queuedCondition_.notify_one();
    return true;
}

void SendQueue::SetWriter()
{
    std::lock_guard lock(mutex_);
    hasWriter_ = true;
}

bool SendQueue::Take(std::string& batch)
{
    batch.clear();
    std::unique_lock lock(mutex_);
    queuedCondition_.wait(lock, [&] { return !pending_.empty() || ended_ || failed_; });
    // An ended queue still hands out its remaining bytes while End is flushing; only a drop or a
    // failure holds them back.
    if (dropped_ || failed_ || pending_.empty())
        return false;
    // The two buffers trade places, so both keep their room for the next batches.
    batch.swap(pending_);
    return true;
}

void SendQueue::Written(std::size_t length)
{
    {
        std::lock_guard lock(mutex_);
        // End has already zeroed the count, and subtracting from it would wrap the unsigned value
        // round.
        if (!dropped_)
            queued_.fetch_sub(length, std::memory_order_relaxed);
        sent_.fetch_add(length, std::memory_order_relaxed);
    }
    writtenCondition_.notify_all();
}

bool SendQueue::Fail(long error)
{
    bool news;
    {
        std::lock_guard lock(mutex_);
        // Must be read before failed_ is set, or no failure would ever count as news.
        news = !ended_ && !failed_;
        failed_ = true;
        failure_.store(error, std::memory_order_relaxed);
        pending_.clear();
        queued_.store(0, std::memory_order_relaxed);
    }
    writtenCondition_.notify_all();
    queuedCondition_.notify_all();
    return news;
}

void SendQueue::End(bool flush)
{
    std::unique_lock lock(mutex_);
    ended_ = true;
    // Wakes waiters for room (they fail now) and a send thread waiting for bytes (it ends once
    // nothing is left).
    writtenCondition_.notify_all();
    queuedCondition_.notify_all();
    if (flush && hasWriter_) {
        const auto limit = std::chrono::steady_clock::now() + FlushLimit;
        while (!failed_ && queued_.load(std::memory_order_relaxed) > 0) {
            const std::uint64_t before = sent_.load(std::memory_order_relaxed);
            // Each write that moves sent_ earns another FlushIdle, cut off at the overall limit:
            // 950 ms into the flush, the next wait lasts 50 ms at most.
            const auto deadline = std::min(limit, std::chrono::steady_clock::now() + FlushIdle);
            writtenCondition_.wait_until(lock, deadline, [&] {
                return failed_ || queued_.load(std::memory_order_relaxed) == 0 ||
                       sent_.load(std::memory_order_relaxed) != before;
            });
            if (std::chrono::steady_clock::now() >= limit || sent_.load(std::memory_order_relaxed) == before)
                break;
        }
    }
    // The waits above release the mutex, so the send thread may still hold a batch here; this flag
    // keeps its later Written from touching the zeroed count.
    dropped_ = true;
    pending_.clear();
    queued_.store(0, std::memory_order_relaxed);
}

} // namespace quillon
