/*
 * Checks thread creation, suspended start, waiting, exit codes, handle closing and the per-thread
 * last error. Where timing matters, the second thread runs Gate::Run, which blocks on an event
 * until the test sets it, so the test decides when the thread may finish. The parameters live on
 * the test's stack, so a test must see the thread end, or its last signal, before it returns.
 */
#include "platform/kernel/Event.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace win;

// Long enough that a correct wait never runs into it; a hang fails instead of blocking the suite.
constexpr DWORD Patience = 10000;

// A thread that waits for `release`, then records its id and returns `exitCode`.
struct Gate {
    // Manual-reset and initially unset: once set it stays set, so a test may open the gate before
    // the thread reaches its wait, or even before the thread exists.
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> seenId{0};
    DWORD exitCode = 0;

    ~Gate() { CloseHandle(release); }

    static DWORD Run(void* parameter)
    {
        auto* gate = static_cast<Gate*>(parameter);
        WaitForSingleObject(gate->release, INFINITE);
        // Stored before the return, so a test that has waited for the thread's end can read it; 0
        // means the thread has not got past the gate.
        gate->seenId = GetCurrentThreadId();
        return gate->exitCode;
    }
};

TEST(Thread, HandleIsSignaledWhenTheThreadEndsAndCarriesItsExitCode)
{
    Gate gate;
    gate.exitCode = 42;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &Gate::Run, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());

    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    DWORD before = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(thread, 60), WAIT_TIMEOUT);
    // The limit is 10 ms below the requested 60 to allow for coarse ticks. The unsigned
    // subtraction stays right when the tick count wraps.
    EXPECT_GE(GetTickCount() - before, 50u) << "a timed wait returned early";
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    SetEvent(gate.release);
    ASSERT_EQ(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    EXPECT_EQ(gate.seenId.load(), id);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // Stays signaled for every later wait.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, ClosingTheHandleAtOnceLeavesTheThreadRunning)
{
    Gate gate;
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    struct Work {
        Gate* gate;
        HANDLE done;
    } work{&gate, done};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* w = static_cast<Work*>(parameter);
            Gate::Run(w->gate);
            // With the thread's handle closed, this event is the only sign that the work is over,
            // so it comes after the last use of `gate`.
            SetEvent(w->done);
            return 0;
        },
        &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(CloseHandle(thread));

    SetEvent(gate.release);
    EXPECT_EQ(WaitForSingleObject(done, Patience), WAIT_OBJECT_0);
    EXPECT_NE(gate.seenId.load(), 0u);

    // The closed handle reaches nothing any more.
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(thread));
    CloseHandle(done);
}

TEST(Thread, SuspendedThreadStartsOnResume)
{
    Gate gate;
    SetEvent(gate.release);
    HANDLE thread = CreateThread(nullptr, 0, &Gate::Run, &gate, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // The gate is already open, so only the suspension can keep the thread from ending here.
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_EQ(gate.seenId.load(), 0u);
    // ResumeThread returns the suspend count from before the call: 1 here, and 0 below, once the
    // thread has run.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    EXPECT_NE(gate.seenId.load(), 0u);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Thread, LastErrorBelongsToEachThread)
{
    SetLastError(1234);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            DWORD inherited = GetLastError();
            SetLastError(99);
            return inherited;
        },
        nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, Patience), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeThread cannot pass for the expected 0.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
    CloseHandle(thread);
}

TEST(Thread, BadArgumentsFail)
{
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD code;
    EXPECT_FALSE(GetExitCodeThread(event, &code)) << "an event is not a thread";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ResumeThread(event), 0xFFFFFFFFu);
    CloseHandle(event);
}

} // namespace
