// The termination signals turned into WM_CLOSE for the window given, on its own thread, sent to
// this very process.

#include "platform/user/TerminationSignals.h"

#include "tests/platform/user/MessageLog.h"

#include "platform/user/MessageQueue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <signal.h>
#include <unistd.h>

namespace user_test {
namespace {

using namespace win;

constexpr const char16_t* Closing = u"Closing";

// The next message of the thread's queue, which a close request must be; a guard timer stops the
// wait if none comes.
MSG NextMessage()
{
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, nullptr);
    MSG msg{};
    GetMessage(&msg, nullptr, 0, 0);
    KillTimer(nullptr, guard);
    return msg;
}

class TerminationSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeWindow(Closing, WS_POPUP);
        ASSERT_TRUE(StartTerminationSignals());
    }
    void TearDown() override
    {
        StopTerminationSignals();
        DestroyWindow(window);
    }

    MessageLog log;
    RecordingClass closing{Closing};
    HWND window = nullptr;
};

TEST_F(TerminationSignalsTest, EachSignalClosesTheWindowGiven)
{
    SetTerminationSignalWindow(window);
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(std::string("signal ") + strsignal(number));
        ASSERT_EQ(kill(getpid(), number), 0);
        const MSG msg = NextMessage();
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
        EXPECT_EQ(msg.hwnd, window);
    }
}

TEST_F(TerminationSignalsTest, SignalBeforeAnyWindowIsKeptForTheFirstOne)
{
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    SetTerminationSignalWindow(window);
    const MSG msg = NextMessage();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, window);
}

TEST_F(TerminationSignalsTest, StopPutsThePreviousHandlingBack)
{
    StopTerminationSignals();
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current {};
        ASSERT_EQ(sigaction(number, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << strsignal(number);
    }
    // A signal ignored beforehand (as nohup leaves SIGHUP) stays ignored.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
    ASSERT_TRUE(StartTerminationSignals());
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    StopTerminationSignals();
    sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(StartTerminationSignals());
}

} // namespace
} // namespace user_test
