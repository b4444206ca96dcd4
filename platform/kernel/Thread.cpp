/*
 * Runs threads as detached std::threads, each around a shared ThreadObject. Its suspend count and
 * finished flag change under the wait lock and are announced through the shared condition, so a
 * suspended thread and those waiting for a thread's end sleep on the same one. The running thread
 * and the handle table hold separate references, so either may let go first.
 */
#include "platform/kernel/Thread.h"

#include "platform/base/LastError.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Wait.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace win {

namespace {

// Ids run 4, 8, 12. Relaxed order is enough, because only the number must be unique and no other
// data is published through it.
std::atomic<DWORD> nextThreadId{4};
// 0 means no id yet. Run fills it in for threads made here; others, such as the main thread, get
// theirs on the first GetCurrentThreadId.
thread_local DWORD currentThreadId = 0;

DWORD NewThreadId() { return nextThreadId.fetch_add(4, std::memory_order_relaxed); }

class ThreadObject : public kernel::Waitable {
public:
    ThreadObject(DWORD id, LPTHREAD_START_ROUTINE start, void* parameter, DWORD suspendCount)
        : id(id), start(start), parameter(parameter), suspendCount(suspendCount)
    {
    }

    bool IsSignaled() const override { return finished; }

    // The body of the new thread; it holds its own reference, so the handle may be closed at once.
    static void Run(std::shared_ptr<ThreadObject> self)
    {
        currentThreadId = self->id;
        {
            std::unique_lock lock(kernel::WaitLock());
            // The condition is shared by the whole process, so this thread also wakes for
            // unrelated signals and must check its own count each time.
            kernel::SignalChanged().wait(lock, [&] { return self->suspendCount == 0; });
        }
        // Called without the wait lock, since the routine may itself wait or set events.
        DWORD code = self->start(self->parameter);
        {
            std::lock_guard guard(kernel::WaitLock());
            // Stored in the same locked step as the flag, so whoever sees the thread finished also
            // reads its final exit code.
            self->exitCode = code;
            self->finished = true;
        }
        kernel::SignalChanged().notify_all();
    }

    DWORD Resume()
    {
        DWORD previous;
        {
            std::lock_guard guard(kernel::WaitLock());
            previous = suspendCount;
            if (suspendCount > 0)
                --suspendCount;
        }
        // Only the step from 1 to 0 lets the thread start. At 0 the count stays put and 0 is
        // returned.
        if (previous == 1)
            kernel::SignalChanged().notify_all();
        return previous;
    }

    DWORD ExitCode() const
    {
        std::lock_guard guard(kernel::WaitLock());
        return exitCode;
    }

private:
    const DWORD id;
    const LPTHREAD_START_ROUTINE start;
    void* const parameter;
    // Guarded by the wait lock.
    DWORD suspendCount;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
};

} // namespace

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD creationFlags,
                    DWORD* threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD id = NewThreadId();
    auto object = std::make_shared<ThreadObject>(id, start, parameter, (creationFlags & CREATE_SUSPENDED) ? 1 : 0);
    try {
        // std::thread throws when the system can't start a thread. Detaching is needed because
        // destroying a joinable std::thread ends the program.
        std::thread(&ThreadObject::Run, object).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The new thread may be running already, so its start routine can't count on this value being
    // written.
    if (threadId)
        *threadId = id;
    return kernel::InsertHandle(std::move(object));
}

DWORD ResumeThread(HANDLE thread)
{
    auto object = kernel::FindHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    return object->Resume();
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto object = kernel::FindHandleAs<ThreadObject>(thread);
    if (!object || !exitCode) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    if (currentThreadId == 0)
        currentThreadId = NewThreadId();
    return currentThreadId;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // INFINITE means forever here, not its numeric value of about 49.7 days.
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace win
