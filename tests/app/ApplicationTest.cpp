/*
 * Checks the message loop's exit codes and dispatching, and the search for an already running
 * instance. The loop tests go through RunLoopAfter, which prepares a queue and runs the loop on
 * the same new thread. The instance test needs a window owned by another process, so it drives a
 * peer process and reads back, line by line, what happened to its window.
 */
#include "src/app/Application.h"

#include "tests/platform/user/PeerProcess.h"

#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <thread>

namespace quillon {
namespace {

using namespace win;

// Runs the loop on a thread of its own, so every row starts with a fresh queue.
template <typename Prepare>
int RunLoopAfter(Prepare prepare)
{
    int exitCode = 0;
    std::thread([&] {
        // Message queues belong to threads, so whatever `prepare` posts or creates has to come
        // from the thread that runs the loop.
        prepare();
        exitCode = Application().RunMessageLoop();
    }).join();
    return exitCode;
}

TEST(Application, MessageLoopExitCodes)
{
    struct Row {
        const char* description;
        int quitCode;
        DWORD expected;
    };
    // A positive code is turned into 0x80070000 | (code & 0xFFFF): 0x12345 keeps 0x2345 and gives
    // 0x80072345.
    const Row rows[] = {
        {"a normal end", 0, 0},
        {"a positive code becomes an HRESULT", 5, 0x80070005},
        {"only its low 16 bits are kept", 0x12345, 0x80072345},
        {"a negative code is kept as it is", static_cast<int>(0x80004005), 0x80004005},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(static_cast<DWORD>(RunLoopAfter([&] { PostQuitMessage(row.quitCode); })), row.expected);
    }
}

TEST(Application, MessageLoopDispatchesUntilQuit)
{
    // A captureless lambda is needed for the window procedure, so the counter is static, and it is
    // reset in case the test runs more than once in a process.
    static int dispatched = 0;
    dispatched = 0;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The second WM_USER destroys the window, whose WM_DESTROY posts the quit message. The
        // loop thus ends by this path only after both posted messages were dispatched.
        if (message == WM_USER && ++dispatched == 2)
            DestroyWindow(hwnd);
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    windowClass.lpszClassName = u"LoopWindow";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    int exitCode = RunLoopAfter([] {
        HWND hwnd = CreateWindowEx(0, u"LoopWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        PostMessage(hwnd, WM_USER, 0, 0);
        PostMessage(hwnd, WM_USER, 0, 0);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(dispatched, 2);
    UnregisterClass(u"LoopWindow", nullptr);
}

TEST(Application, FirstGetMessageFailingGivesUnexpected)
{
    // With the queue shut down beforehand, the loop gets no message at all and has to report an
    // error instead of a normal end.
    EXPECT_EQ(RunLoopAfter([] { ShutdownMessageQueue(); }), E_UNEXPECTED);
}

TEST(Application, BringsTheRunningInstanceToFront)
{
    EXPECT_FALSE(BringRunningInstanceToFront()) << "nothing is running";

    user_test::PeerProcess other;
    ASSERT_TRUE(other.Start("QuillonWindow", "Quillon"));
    EXPECT_TRUE(BringRunningInstanceToFront());
    // The peer's lines are read in order, so showing has to come before activating.
    EXPECT_EQ(other.ReadLine(), "show 1");
    EXPECT_EQ(other.ReadLine(), "activate 1");
    other.Tell("status");
    EXPECT_EQ(other.ReadLine(), "status visible=1 foreground=1");
    // The first peer must be gone before the next check, or its matching window would still be
    // found.
    EXPECT_EQ(other.Stop(), 0);

    user_test::PeerProcess namedOtherwise;
    ASSERT_TRUE(namedOtherwise.Start("QuillonWindow", "Quillon - irc.example.org"));
    EXPECT_FALSE(BringRunningInstanceToFront()) << "class and title both have to match";
}

} // namespace
} // namespace quillon
