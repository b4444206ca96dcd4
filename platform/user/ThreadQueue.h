#pragma once
// Inside the window manager: one thread's message queue, and how its thread sleeps and is woken.

#include "platform/user/AdaptiveMutex.h"
#include "platform/user/Screen.h"
#include "platform/user/WindowTypes.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace win::user {

class ThreadQueue;
using Clock = std::chrono::steady_clock;

// A message that another thread sends. It lives on the sender's stack: nothing is allocated per
// message, and the sender waits until `done`, after which the record may vanish at once.
struct SentMessage {
    SentMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
        : hwnd(hwnd), message(message), wParam(wParam), lParam(lParam)
    {
    }

    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    std::atomic<std::uint32_t> done{0};
    std::shared_ptr<ThreadQueue> replyTo;
    SentMessage* next = nullptr;
};

// Work that another thread or process asks of a window's own thread; carried out inside message
// retrieval and never returned to the program.
enum class Request : std::uint8_t { None, Show, Foreground };

struct PostedMessage {
    MSG msg;
    Request request;
    int argument;
};

// Input from the person, waiting to be routed to a window when the queue hands it out.
struct RawInput {
    enum class Kind : std::uint8_t { Pointer, Key, Char };
    Kind kind;
    screen::PointerAction action;
    // Keys: pressed or released.
    bool down;
    // The virtual key, or the UTF-16 unit of a character.
    UINT code;
    // Screen coordinates.
    POINT pt;
    DWORD time;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    Clock::time_point due;
};

class ThreadQueue {
public:
    // Wakes the owner if it sleeps in Wait; cheap when it does not.
    void Wake();
    std::uint32_t WakeCount() const { return wakeCount_.load(std::memory_order_acquire); }
    // Sleeps until a Wake that came after `seen` was read, or until the deadline.
    void Wait(std::uint32_t seen, std::optional<Clock::time_point> deadline);
    // Spins a little while for a Wake after `seen` or for `ready`; false when the time ran out.
    // Most answers arrive within microseconds, and a futex round trip costs more than that.
    template <typename Ready>
    bool Spin(std::uint32_t seen, Ready ready) const;

    // False when the queue is closed. The caller wakes the owner afterwards.
    bool PushSent(SentMessage* message);
    SentMessage* PopSent();
    bool HasSent() const { return sentCount_.load(std::memory_order_acquire) != 0; }
    // With `lock` held: takes the waiting sent messages addressed to one window (all when hwnd is
    // null), as a chain for CompleteAll.
    SentMessage* TakeSent(HWND hwnd);

    // Installs the backend that this (the owner) thread waits in; Wake reaches it from any thread.
    void SetBackend(screen::Backend* backend);
    screen::Backend* Backend() const { return backend_; }

    AdaptiveMutex lock;
    // Guarded by lock.
    std::deque<PostedMessage> posted;
    std::deque<RawInput> input;
    bool closed = false;

    // How many of the thread's windows have something to paint; changed with TableLock held.
    std::atomic<int> paintPending{0};

    // Touched by the owner thread only.
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 0x7FF0;
    HWND active = nullptr;
    HWND focus = nullptr;
    // Open BeginPaint calls: the screen is not presented while a window is half painted.
    int paintsOpen = 0;
    // Of the last message retrieved.
    DWORD messageTime = 0;
    POINT messagePos{};
    // Virtual keys as of the last input retrieved: bit 0x80 down, bit 0x01 toggled.
    std::array<BYTE, 256> keys{};

private:
    SentMessage* sentHead_ = nullptr;
    SentMessage* sentTail_ = nullptr;
    std::atomic<std::uint32_t> sentCount_{0};
    std::atomic<std::uint32_t> wakeCount_{0};
    std::atomic<std::uint32_t> sleepers_{0};
    std::atomic<bool> hasBackend_{false};
    std::mutex backendLock_;
    screen::Backend* backend_ = nullptr;
};

// Answers a sent message and wakes its sender.
void Complete(SentMessage* message, LRESULT result);
// Answers a chain taken with TakeSent with 0.
void CompleteAll(SentMessage* chain);

// The calling thread's queue, made on first use and closed when the thread ends.
const std::shared_ptr<ThreadQueue>& CurrentQueuePointer();
inline ThreadQueue& CurrentQueue() { return *CurrentQueuePointer(); }

void CpuRelax();
inline constexpr auto SpinBudget = std::chrono::microseconds(50);

template <typename Ready>
bool ThreadQueue::Spin(std::uint32_t seen, Ready ready) const
{
    auto start = Clock::now();
    for (unsigned i = 1;; ++i) {
        if (ready() || WakeCount() != seen)
            return true;
        CpuRelax();
        if (i % 64 == 0 && Clock::now() - start > SpinBudget)
            return false;
    }
}

} // namespace win::user
