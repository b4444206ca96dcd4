#include "platform/user/TerminationSignals.h"

#include "platform/user/MessageQueue.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace win {

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr char SignalByte = 's';
constexpr char StopByte = 'q';

// The handler's only state: a lock-free atomic, which a signal handler may read.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

struct Watch {
    std::mutex mutex;
    int readEnd = -1;
    int writeEnd = -1;
    std::thread thread;
    bool started = false;
    HWND window = nullptr;
    bool pending = false;
    bool installed[std::size(HandledSignals)] = {};
    struct sigaction previous[std::size(HandledSignals)] = {};
};

// Never destroyed: a signal may come while static objects are torn down.
Watch& State()
{
    static auto* watch = new Watch;
    return *watch;
}

void OnSignal(int)
{
    const int saved = errno;
    const int fd = signalPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // A full pipe already holds a close request: the byte may be dropped.
        const char byte = SignalByte;
        [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
    }
    errno = saved;
}

// With the lock held.
void Deliver(Watch& watch)
{
    if (!watch.window || !PostMessage(watch.window, WM_CLOSE, 0, 0))
        watch.pending = true;
}

void WatchPipe(Watch& watch, int readEnd)
{
    for (;;) {
        char bytes[16];
        const ssize_t got = read(readEnd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        bool signalled = false;
        for (ssize_t i = 0; i < got; ++i) {
            if (bytes[i] == StopByte)
                return;
            signalled = true;
        }
        if (signalled) {
            std::lock_guard lock(watch.mutex);
            Deliver(watch);
        }
    }
}

} // namespace

BOOL StartTerminationSignals()
{
    Watch& watch = State();
    std::lock_guard lock(watch.mutex);
    if (watch.started)
        return TRUE;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return FALSE;
    // The handler must never block; the watching thread reads at its pace.
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    try {
        watch.thread = std::thread(WatchPipe, std::ref(watch), ends[0]);
    } catch (const std::system_error&) {
        close(ends[0]);
        close(ends[1]);
        return FALSE;
    }
    watch.readEnd = ends[0];
    watch.writeEnd = ends[1];
    watch.started = true;
    watch.pending = false;
    signalPipe.store(ends[1], std::memory_order_relaxed);
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i) {
        struct sigaction current {};
        watch.installed[i] = false;
        if (sigaction(HandledSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        watch.installed[i] = sigaction(HandledSignals[i], &action, &watch.previous[i]) == 0;
    }
    return TRUE;
}

void SetTerminationSignalWindow(HWND hwnd)
{
    Watch& watch = State();
    std::lock_guard lock(watch.mutex);
    watch.window = hwnd;
    if (hwnd && watch.pending) {
        watch.pending = false;
        Deliver(watch);
    }
}

void StopTerminationSignals()
{
    Watch& watch = State();
    std::unique_lock lock(watch.mutex);
    if (!watch.started)
        return;
    for (std::size_t i = 0; i < std::size(HandledSignals); ++i) {
        if (watch.installed[i])
            sigaction(HandledSignals[i], &watch.previous[i], nullptr);
        watch.installed[i] = false;
    }
    signalPipe.store(-1, std::memory_order_relaxed);
    const char stop = StopByte;
    // Blocking is fine here: the thread empties the pipe until it reads this byte.
    fcntl(watch.writeEnd, F_SETFL, fcntl(watch.writeEnd, F_GETFL) & ~O_NONBLOCK);
    [[maybe_unused]] ssize_t written = write(watch.writeEnd, &stop, 1);
    std::thread thread = std::move(watch.thread);
    watch.started = false;
    watch.window = nullptr;
    watch.pending = false;
    // The pipe stays open: a handler that read its number just before may still write to it.
    watch.readEnd = watch.writeEnd = -1;
    // The thread takes the lock to deliver: it must be free while the thread is joined.
    lock.unlock();
    thread.join();
}

} // namespace win
