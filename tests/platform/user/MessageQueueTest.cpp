/*
 * Checks what a thread's message queue returns and in which order: posted messages, the quit
 * request, and timers, with and without filters. The fixture makes a window, a child of it and an
 * unrelated window, then drains the queue so that each test starts empty. Most tests post messages
 * and read them back through Read, which removes them without dispatching, so the window
 * procedures stay out of it. Dispatching is tested separately, with the hook and the log showing
 * whether a procedure was called.
 */
#include "tests/platform/user/MessageLog.h"

#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* Queued = u"Queued";

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeWindow(Queued, WS_POPUP);
        child = MakeWindow(Queued, WS_CHILD, window);
        other = MakeWindow(Queued, WS_POPUP);
        Drain();
    }
    void TearDown() override
    {
        // The child is destroyed along with its parent, so it needs no call of its own.
        DestroyWindow(window);
        DestroyWindow(other);
        Drain();
    }

    // Empties the queue so one test's leftovers never reach the next.
    static void Drain()
    {
        MSG msg;
        // WM_QUIT is removed here as well, so a quit request cannot leak into the next test
        // either.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // What GetMessage returns, in order, until the queue runs dry (WM_QUIT included).
    static std::vector<Received> Read(HWND filter = nullptr, UINT first = 0, UINT last = 0)
    {
        std::vector<Received> read;
        MSG msg;
        // A range of 0 to 0 means no limit on the message number. The lParam is not copied, so it
        // compares as 0.
        while (PeekMessage(&msg, filter, first, last, PM_REMOVE))
            read.push_back(Received{msg.hwnd, msg.message, msg.wParam});
        return read;
    }

    MessageLog log;
    RecordingClass queued{Queued};
    HWND window = nullptr;
    HWND child = nullptr;
    HWND other = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesComeInOrderAndQuitComesLast)
{
    PostMessage(window, WM_USER, 1, 0);
    PostMessage(nullptr, WM_USER, 2, 0);
    // Requested between two posts on purpose: the quit is a state of the queue and not an entry in
    // it, so the message posted afterwards still comes first.
    PostQuitMessage(7);
    PostMessage(child, WM_USER, 3, 0);

    MSG msg;
    std::vector<Received> read;
    BOOL result;
    // Ends at 0 for WM_QUIT, with msg still holding it, so the exit code 7 can be read from wParam
    // below.
    while ((result = GetMessage(&msg, nullptr, 0, 0)) > 0)
        read.push_back(Received{msg.hwnd, msg.message, msg.wParam});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(read, (std::vector<Received>{{window, WM_USER, 1}, {nullptr, WM_USER, 2}, {child, WM_USER, 3}}))
        << "WM_QUIT waits until the posted messages are read";
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit request is used up";
}

TEST_F(MessageQueueTest, PeekMessageFiltersAndLeavesOrTakes)
{
    struct Row {
        const char* description;
        HWND filter;
        UINT first, last;
        std::vector<Received> expected;
    };
    // A filter of -1 selects messages posted to the thread with a null window, which a null filter
    // cannot do since it matches everything.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    const Row rows[] = {
        {"everything", nullptr, 0, 0,
         {{window, WM_USER}, {child, WM_USER + 1}, {other, WM_USER + 2}, {nullptr, WM_APP}}},
        {"one window and its children", window, 0, 0, {{window, WM_USER}, {child, WM_USER + 1}}},
        {"thread messages only", threadOnly, 0, 0, {{nullptr, WM_APP}}},
        {"a range of numbers", nullptr, WM_USER + 1, WM_USER + 2, {{child, WM_USER + 1}, {other, WM_USER + 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // All four messages are posted again for each row, so no row depends on what an earlier
        // filter took.
        PostMessage(window, WM_USER, 0, 0);
        PostMessage(child, WM_USER + 1, 0, 0);
        PostMessage(other, WM_USER + 2, 0, 0);
        PostMessage(nullptr, WM_APP, 0, 0);
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, row.filter, row.first, row.last, PM_NOREMOVE));
        EXPECT_EQ(Read(row.filter, row.first, row.last), row.expected) << "PM_NOREMOVE left the first in place";
        // Removes what the filter passed over: after the second row that is the message for the
        // other window and the one for the thread.
        Drain();
    }
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, InvalidWindowFilterFails)
{
    HWND gone = MakeWindow(Queued, WS_POPUP);
    DestroyWindow(gone);
    MSG msg{};
    // A marker value that shows whether the failing call wrote to the structure.
    msg.message = 12345;
    // The error value is -1 and not 0, so a loop that tests only for nonzero would go on; the
    // loops here test for greater than 0.
    EXPECT_EQ(GetMessage(&msg, gone, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(msg.message, 12345u) << "a failed call leaves the message alone";
    // PeekMessage has no separate error value, so a bad filter looks like an empty queue.
    EXPECT_FALSE(PeekMessage(&msg, gone, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, PostingToAWindowThatGoesAway)
{
    HWND doomed = MakeWindow(Queued, WS_POPUP);
    PostMessage(doomed, WM_USER, 0, 0);
    PostMessage(window, WM_USER, 1, 0);
    // Destroyed with its message still waiting, while the one for the surviving window must stay
    // in the queue.
    DestroyWindow(doomed);
    EXPECT_EQ(Read(), (std::vector<Received>{{window, WM_USER, 1}})) << "a destroyed window's messages are dropped";
    EXPECT_FALSE(PostMessage(doomed, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueueTest, DispatchCallsTheProcedure)
{
    // Doubles wParam for WM_USER, so the 21 posted below must come back from DispatchMessage as
    // 42.
    log.hook = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        return message == WM_USER ? std::optional<LRESULT>(static_cast<LRESULT>(wParam) * 2) : std::nullopt;
    };
    PostMessage(window, WM_USER, 21, 0);
    PostMessage(nullptr, WM_USER, 5, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(DispatchMessage(&msg), 42);
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    // Empties the log first, so that anything found after the next dispatch must come from that
    // dispatch.
    log.Take();
    EXPECT_EQ(DispatchMessage(&msg), 0) << "a thread message has no procedure";
    EXPECT_TRUE(log.Take().empty());

    // Built by hand and never queued: TranslateMessage posts the matching WM_CHAR, which is then
    // the only message to read.
    MSG key{window, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    EXPECT_EQ(Read(), (std::vector<Received>{{window, WM_CHAR, VK_RETURN}}));
}

TEST_F(MessageQueueTest, TimersComeWhenTheQueueIsOtherwiseEmptyAndCoalesce)
{
    // Long enough intervals that a busy machine cannot let the timer come due again while the
    // queue is read.
    EXPECT_EQ(SetTimer(window, 9, 100, nullptr), 9u);
    std::this_thread::sleep_for(600ms);
    PostMessage(window, WM_USER, 0, 0);
    EXPECT_EQ(Read(), (std::vector<Received>{{window, WM_USER, 0}, {window, WM_TIMER, 9}}))
        << "posted messages first; six missed intervals make one WM_TIMER";

    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1) << "GetMessage waits for the next interval";
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, window);

    EXPECT_TRUE(KillTimer(window, 9));
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(Read().empty());
    // The timer is already gone, so killing it a second time fails.
    EXPECT_FALSE(KillTimer(window, 9));

    SetTimer(child, 1, 10, nullptr);
    DestroyWindow(child);
    // Three intervals of 10 ms pass, enough for a surviving timer to come due.
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(Read().empty()) << "a destroyed window's timers stop";
}

// A timer procedure is a plain function and cannot capture anything, so its calls are collected in
// a global that the test must clear first.
std::vector<std::pair<HWND, UINT_PTR>> timerCalls;

void RecordTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) { timerCalls.emplace_back(hwnd, id); }

TEST_F(MessageQueueTest, TimerProceduresAndThreadTimers)
{
    timerCalls.clear();
    // With no window the given identifier is ignored and a new one is returned, which is needed
    // later to kill the timer.
    UINT_PTR first = SetTimer(nullptr, 0, 10, RecordTimer);
    UINT_PTR second = SetTimer(nullptr, 0, 10, RecordTimer);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second) << "thread timers get identifiers of their own";
    // Twice the interval, so both timers are due when reading starts.
    std::this_thread::sleep_for(20ms);
    MSG msg;
    // Reads two messages at most, one for each timer, since running timers would keep an open loop
    // supplied. Dispatching a WM_TIMER that carries a procedure calls it in place of a window
    // procedure.
    for (int i = 0; i < 2 && GetMessage(&msg, nullptr, 0, 0) > 0; ++i)
        DispatchMessage(&msg);
    EXPECT_EQ(timerCalls, (std::vector<std::pair<HWND, UINT_PTR>>{{nullptr, first}, {nullptr, second}}));

    KillTimer(nullptr, first);
    KillTimer(nullptr, second);
    // Looks like a real timer message, with a valid procedure address in lParam, but its timer has
    // been killed. The count must stay at 2, so the dispatch has to check the identifier against
    // the running timers.
    MSG forged{nullptr, WM_TIMER, first, reinterpret_cast<LPARAM>(RecordTimer), 0, {0, 0}};
    DispatchMessage(&forged);
    EXPECT_EQ(timerCalls.size(), 2u) << "only live timers' procedures are called";
}

} // namespace
} // namespace user_test
