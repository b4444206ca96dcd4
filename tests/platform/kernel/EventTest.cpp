/*
 * Checks events, waits on one or several objects, and handle values against the Win32 rules. A
 * successful wait takes an auto-reset event, so even a check with a timeout of 0 changes state,
 * and the order of the waits is part of each test. Checks that depend on another thread wait up to
 * Patience, so a missing signal ends in a failure and not in a hang. Events owns groups of handles
 * for the multiple waits.
 */
#include "platform/kernel/Event.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace win;

// Milliseconds. This is an upper limit, so a passing run does not spend it.
constexpr DWORD Patience = 10000;

// Makes one unsignaled event per flag, manual-reset for true and auto-reset for false, and closes
// them all at the end of the scope. The handles lie side by side in the vector, so handles.data()
// can go straight to WaitForMultipleObjects.
struct Events {
    std::vector<HANDLE> handles;
    explicit Events(std::initializer_list<bool> manualReset)
    {
        for (bool manual : manualReset)
            handles.push_back(CreateEvent(nullptr, manual, FALSE, nullptr));
    }
    ~Events()
    {
        for (HANDLE h : handles)
            CloseHandle(h);
    }
    HANDLE operator[](std::size_t i) const { return handles[i]; }
};

TEST(Event, ManualResetReleasesEveryWaitUntilReset)
{
    // The third argument makes it start signaled. Two waits in a row then show that a wait does
    // not use the signal up.
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Manual-reset, so the mark a waiter leaves is still there after the wait that finds it.
    Events woke{true, true};
    // The threads receive pointers into this local array, so it has to exist until both have
    // ended.
    struct Waiter {
        HANDLE event;
        HANDLE woke;
    } waiters[2] = {{event, woke[0]}, {event, woke[1]}};
    auto run = [](void* parameter) -> DWORD {
        auto* waiter = static_cast<Waiter*>(parameter);
        if (WaitForSingleObject(waiter->event, Patience) == WAIT_OBJECT_0)
            SetEvent(waiter->woke);
        return 0;
    };
    HANDLE threads[2] = {CreateThread(nullptr, 0, run, &waiters[0], 0, nullptr),
                         CreateThread(nullptr, 0, run, &waiters[1], 0, nullptr)};

    // It doesn't matter whether a thread is waiting yet: the event stays signaled until one wait
    // takes it.
    ASSERT_TRUE(SetEvent(event));
    DWORD first = WaitForMultipleObjects(2, woke.handles.data(), FALSE, Patience);
    // WAIT_OBJECT_0 is 0, so the result is the index of the waiter that woke, and 1 - first is the
    // other. A timeout or a failure gives a far larger value and stops here.
    ASSERT_LT(first, 2u);
    // That something does not happen can only be watched for a while, so this wait normally runs
    // its full 100 ms.
    EXPECT_EQ(WaitForSingleObject(woke[1 - first], 100), WAIT_TIMEOUT) << "one set released two waiters";
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(woke[1 - first], Patience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the event did not reset itself";

    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, Patience), WAIT_OBJECT_0);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    CloseHandle(event);
}

TEST(Wait, AnyGivesTheLowestSignaledIndex)
{
    // Manual, auto, manual. Index 2 is set before index 1 below, to show that position decides and
    // not the order of setting.
    Events events{true, false, true};
    EXPECT_EQ(WaitForMultipleObjects(3, events.handles.data(), FALSE, 0), WAIT_TIMEOUT);
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events.handles.data(), FALSE, 0), WAIT_OBJECT_0 + 1);
    // The auto-reset event was taken by that wait; the manual one is next.
    EXPECT_EQ(WaitForMultipleObjects(3, events.handles.data(), FALSE, 0), WAIT_OBJECT_0 + 2);
}

TEST(Wait, AllTakesAutoResetEventsOnlyWhenEveryObjectIsSignaled)
{
    Events events{false, true};
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, events.handles.data(), TRUE, 30), WAIT_TIMEOUT);
    // This check takes the auto-reset event itself, which is why it is set again below.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0) << "a wait that failed took the event";

    SetEvent(events[0]);
    // Sets the second event from another thread, so the wait for both may already be in progress
    // when it becomes complete.
    HANDLE setter = CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            SetEvent(static_cast<HANDLE>(parameter));
            return 0;
        },
        events[1], 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(2, events.handles.data(), TRUE, Patience), WAIT_OBJECT_0);
    // The successful wait took the auto-reset event but left the manual-reset one signaled.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_OBJECT_0);
    WaitForSingleObject(setter, Patience);
    CloseHandle(setter);
}

TEST(Wait, BadArgumentsFail)
{
    Events events{true};
    HANDLE twice[2] = {events[0], events[0]};
    HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    struct Case {
        const char* description;
        // The oversized count comes with an array of a single handle, so it must be refused before
        // the handles are read.
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    } cases[] = {
        {"no handles", 0, events.handles.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"too many handles", MAXIMUM_WAIT_OBJECTS + 1, events.handles.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"one object twice, all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
        {"closed handle", 1, &closed, FALSE, ERROR_INVALID_HANDLE},
        {"invalid handle value", 1, &INVALID_HANDLE_VALUE, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Clears the code of the previous case, so a call that sets none can't pass on an old
        // value.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED) << c.description;
        EXPECT_EQ(GetLastError(), c.error) << c.description;
    }
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// Handles made and closed on several threads at once are all distinct: no value comes back.
TEST(Handle, ValuesAreNeverReusedAcrossThreads)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 500;
    // Each thread appends only to its own entry, and the entries are read after all threads have
    // ended, so no lock is needed.
    struct Work {
        std::vector<HANDLE> seen;
    } work[Threads];
    auto run = [](void* parameter) -> DWORD {
        auto* w = static_cast<Work*>(parameter);
        for (int i = 0; i < PerThread; ++i) {
            HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
            w->seen.push_back(event);
            SetEvent(event);
            // Closing before the next round gives an implementation that recycles handle values
            // every chance to show it. A failure becomes exit code 1, to be checked on the main
            // thread.
            if (WaitForSingleObject(event, 0) != WAIT_OBJECT_0 || !CloseHandle(event))
                return 1;
        }
        return 0;
    };
    HANDLE threads[Threads];
    for (int i = 0; i < Threads; ++i)
        threads[i] = CreateThread(nullptr, 0, run, &work[i], 0, nullptr);
    ASSERT_EQ(WaitForMultipleObjects(Threads, threads, TRUE, Patience), WAIT_OBJECT_0);
    std::set<HANDLE> distinct;
    for (int i = 0; i < Threads; ++i) {
        // Starts as a failure, so the check can't pass if the exit code is never written.
        DWORD code = 1;
        GetExitCodeThread(threads[i], &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(threads[i]);
        distinct.insert(work[i].seen.begin(), work[i].seen.end());
    }
    // 4 threads with 500 handles each must leave 2000 entries. A value handed out twice would make
    // the set smaller.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(Threads * PerThread));
    EXPECT_EQ(distinct.count(nullptr), 0u);
    EXPECT_EQ(distinct.count(INVALID_HANDLE_VALUE), 0u);
}

} // namespace
