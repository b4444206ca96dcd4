#include "platform/user/ThreadQueue.h"

#include "platform/user/WindowTable.h"

#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win::user {

namespace {

// The futex word is the atomic's own storage (a lock-free 32-bit atomic has no other state).
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, const timespec* timeout)
{
    syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Closes the thread's queue when the thread ends, so no sender waits for it forever.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    ~QueueHolder() { CloseQueue(*queue, QueueEnd::ThreadEnded); }
};

} // namespace

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void ThreadQueue::Wake()
{
    wakeCount_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0)
        FutexWakeAll(wakeCount_);
    if (hasBackend_.load(std::memory_order_seq_cst)) {
        // Under the lock, so a backend being removed is never woken after SetBackend returned.
        std::lock_guard guard(backendLock_);
        if (backend_)
            backend_->Wake();
    }
}

void ThreadQueue::SetBackend(screen::Backend* backend)
{
    std::lock_guard guard(backendLock_);
    backend_ = backend;
    hasBackend_.store(backend != nullptr, std::memory_order_seq_cst);
}

void ThreadQueue::Wait(std::uint32_t seen, std::optional<Clock::time_point> deadline)
{
    timespec relative{};
    if (deadline) {
        auto left = *deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        relative.tv_sec = static_cast<time_t>(ns / 1000000000);
        relative.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    // Announce the sleep before the kernel compares the count: a Wake either sees the sleeper or
    // has already changed the count, and then the wait returns at once.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    if (wakeCount_.load(std::memory_order_seq_cst) == seen)
        FutexWait(wakeCount_, seen, deadline ? &relative : nullptr);
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

bool ThreadQueue::PushSent(SentMessage* message)
{
    std::lock_guard guard(lock);
    if (closed)
        return false;
    message->next = nullptr;
    if (sentTail_)
        sentTail_->next = message;
    else
        sentHead_ = message;
    sentTail_ = message;
    sentCount_.fetch_add(1, std::memory_order_release);
    return true;
}

SentMessage* ThreadQueue::PopSent()
{
    std::lock_guard guard(lock);
    SentMessage* message = sentHead_;
    if (!message)
        return nullptr;
    sentHead_ = message->next;
    if (!sentHead_)
        sentTail_ = nullptr;
    sentCount_.fetch_sub(1, std::memory_order_release);
    return message;
}

SentMessage* ThreadQueue::TakeSent(HWND hwnd)
{
    SentMessage* taken = nullptr;
    SentMessage** takenTail = &taken;
    SentMessage** link = &sentHead_;
    sentTail_ = nullptr;
    while (SentMessage* message = *link) {
        if (!hwnd || message->hwnd == hwnd) {
            *link = message->next;
            message->next = nullptr;
            *takenTail = message;
            takenTail = &message->next;
            sentCount_.fetch_sub(1, std::memory_order_release);
        } else {
            sentTail_ = message;
            link = &message->next;
        }
    }
    return taken;
}

void Complete(SentMessage* message, LRESULT result)
{
    // Keep the sender's queue alive past the moment the sender may return and its thread end.
    std::shared_ptr<ThreadQueue> replyTo = std::move(message->replyTo);
    message->result = result;
    message->done.store(1, std::memory_order_release);
    replyTo->Wake();
}

void CompleteAll(SentMessage* chain)
{
    while (chain) {
        SentMessage* next = chain->next;
        Complete(chain, 0);
        chain = next;
    }
}

const std::shared_ptr<ThreadQueue>& CurrentQueuePointer()
{
    thread_local QueueHolder holder;
    return holder.queue;
}

} // namespace win::user
