/*
 * Checks how SocketNotifyWindow passes reports from socket threads to registered sinks and hands
 * the sink's answer back to the caller. Calls on notifier itself are made from the test thread;
 * calls on a NotifyTarget come from worker threads and, while the window exists, need the test
 * thread to pump messages. Registration is counted, so a sink gets reports until its Unregister
 * calls match its Register calls.
 */
#include "src/net/sockets/SocketNotifyWindow.h"

#include "tests/support/SocketFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillon::testing {
namespace {

class CountingNotifySink : public SocketNotifySink {
public:
    int OnNotify(std::intptr_t value1, std::intptr_t value2) override
    {
        ++notifies;
        last1 = value1;
        last2 = value2;
        return answer;
    }
    int OnRecvNotify(std::intptr_t length, std::intptr_t) override
    {
        ++receives;
        lastLength = length;
        return answer;
    }
    // The caller sees the answer as true or false; 7 shows that a nonzero answer need not be 1.
    int notifies = 0, receives = 0, answer = 7;
    std::intptr_t last1 = 0, last2 = 0, lastLength = 0;
};

using SocketNotifyWindowTest = SocketTest;

TEST_F(SocketNotifyWindowTest, DeliversOnlyToRegisteredSinks)
{
    CountingNotifySink sink;
    EXPECT_FALSE(notifier.ConnectNotify(&sink, 1, u"never registered"));
    EXPECT_EQ(sink.notifies, 0);

    notifier.Register(&sink);
    notifier.Register(&sink);
    EXPECT_TRUE(notifier.ConnectNotify(&sink, 1, u"x"));
    EXPECT_EQ(sink.notifies, 1);
    EXPECT_EQ(sink.last1, 1);

    notifier.Unregister(&sink);
    EXPECT_TRUE(notifier.RecvNotify(&sink, 5, 0)) << "registered twice, unregistered once";
    EXPECT_EQ(sink.receives, 1);
    notifier.Unregister(&sink);
    EXPECT_FALSE(notifier.RecvNotify(&sink, 5, 0));
    EXPECT_EQ(sink.receives, 1);

    CountingNotifySink other;
    notifier.Unregister(&other); // not registered: changes nothing
    notifier.Register(&sink);
    EXPECT_TRUE(notifier.AcceptNotify(&sink, 42, u"127.0.0.1"));
    EXPECT_EQ(sink.last1, 42);
    // last2 is an address kept as a number. Reading it after AcceptNotify has returned relies on
    // the text outliving the call, as a string literal does.
    EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(sink.last2)), u"127.0.0.1");
    sink.answer = 0;
    EXPECT_FALSE(notifier.AcceptNotify(&sink, 42, u"127.0.0.1")) << "the sink's zero answer reaches the worker";
    notifier.Unregister(&sink);
}

TEST_F(SocketNotifyWindowTest, WorkersWaitForTheUserInterfaceThread)
{
    CountingNotifySink sink;
    notifier.Register(&sink);
    // Written by the worker and read by the pump's condition, hence atomic; the sink's plain
    // counters are read after the join.
    std::atomic<int> answered{0};
    NotifyTarget target = notifier.Target();
    std::thread worker([&] {
        for (int i = 1; i <= 100; ++i)
            answered += target.RecvNotify(&sink, i, 0) ? 1 : 0;
    });
    // Pumping must come before the join: each RecvNotify waits for this thread to dispatch it, so
    // joining first would block both threads.
    ASSERT_TRUE(PumpUntil([&] { return answered.load() == 100; }));
    worker.join();
    EXPECT_EQ(sink.receives, 100);
    EXPECT_EQ(sink.lastLength, 100) << "reports from one worker keep their order";
    notifier.Unregister(&sink);
}

TEST_F(SocketNotifyWindowTest, LateReportsAfterTheWindowIsGoneAnswerZero)
{
    CountingNotifySink sink;
    notifier.Register(&sink);
    NotifyTarget target = notifier.Target();
    win::DestroyWindow(notifier.GetHwnd());
    // Starts at -1 so that the 0 checked below must have come from the worker.
    std::atomic<int> result{-1};
    // Nothing pumps between here and the join, so the call has to return without any help from
    // this thread.
    std::thread worker([&] { result = target.ConnectNotify(&sink, 1, u"late") ? 1 : 0; });
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(sink.notifies, 0);
}

TEST_F(SocketNotifyWindowTest, OtherMessagesGoToTheDefaultProcedure)
{
    win::SetWindowText(notifier.GetHwnd(), u"renamed");
    EXPECT_EQ(notifier.GetText(), u"renamed");
}

} // namespace
} // namespace quillon::testing
