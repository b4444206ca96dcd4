// SendMessage and friends between threads: workers reaching windows of the user-interface thread.

#include "platform/user/Window.h"

#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Windows of this class call the Handler given as creation parameter.
LRESULT HandlerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE brings the creation parameter before the other creation messages, so storing it
    // here lets WM_CREATE and what follows reach the handler.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Still null for a message that comes before WM_NCCREATE, or when no handler was given; the
    // default procedure serves those.
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    return handler ? (*handler)(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

// Each test registers the class anew. Unregistering fails while a window of the class exists, so
// TearDown also checks that the test, or the end of the owning thread, removed its windows.
class CrossThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = HandlerProc;
        windowClass.lpszClassName = u"Handler";
        ASSERT_NE(RegisterClass(&windowClass), 0);
    }
    void TearDown() override { EXPECT_TRUE(UnregisterClass(u"Handler", nullptr)) << "a window was left behind"; }

    static HWND MakeHandlerWindow(Handler* handler)
    {
        // The window keeps only the pointer, so the handler must outlive it. The calling thread
        // becomes the owner, on which the procedure will run.
        return CreateWindowEx(0, u"Handler", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, handler);
    }

    // Dispatches until `done`; false if that took unreasonably long (a hang, not a speed limit).
    static bool PumpUntil(const std::function<bool()>& done)
    {
        // The condition is tested before each message, so nothing more is dispatched once it
        // holds. PeekMessage also answers messages sent by other threads, which is what lets
        // blocked workers go on while this loops.
        auto deadline = std::chrono::steady_clock::now() + 20s;
        MSG msg;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            else
                std::this_thread::yield();
        }
        return true;
    }

    // Waits for workers that must come back without the owner's help.
    static bool WaitFor(const std::atomic<int>& count, int expected)
    {
        // Does not touch the message queue on purpose: reading it would answer the waiting sends,
        // and a release that failed to happen would go unnoticed.
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (count.load() < expected) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST_F(CrossThreadTest, ManySendersUnderLoadGetEveryAnswerInOrder)
{
    constexpr int Senders = 4;
    constexpr std::uint64_t PerSender = 5000;
    const auto uiThread = std::this_thread::get_id();
    // These are plain variables because the handler runs on this thread alone, which wrongThread
    // checks; only wrongAnswers is shared by the workers.
    std::vector<std::uint64_t> lastSeen(Senders, 0);
    int disorder = 0, wrongThread = 0, posted = 0;
    Handler handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (std::this_thread::get_id() != uiThread)
            ++wrongThread;
        switch (message) {
        case WM_USER: {
            // wParam packs the sender into the upper 32 bits and its sequence number into the
            // lower: sender 2 with number 5 sends 0x200000005. This needs a 64-bit WPARAM.
            auto sender = static_cast<std::size_t>(wParam >> 32);
            std::uint64_t sequence = wParam & 0xFFFFFFFF;
            // Numbers start at 1 and lastSeen at 0, so the first message passes. A lost, repeated
            // or overtaking message breaks the step of one.
            if (sequence != lastSeen[sender] + 1)
                ++disorder;
            lastSeen[sender] = sequence;
            // The answer depends on the request, so a reply delivered to the wrong sender is
            // noticed: sender 0 with number 5 expects 16.
            return static_cast<LRESULT>(wParam * 3 + 1);
        }
        case WM_USER + 1:
            ++posted;
            return 0;
        case WM_APP:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
    };
    HWND hwnd = MakeHandlerWindow(&handler);
    ASSERT_TRUE(IsWindow(hwnd));

    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> senders;
    for (std::uint64_t sender = 0; sender < Senders; ++sender) {
        // The sender number is captured by value because the loop variable changes while the
        // thread runs.
        senders.emplace_back([&, sender] {
            for (std::uint64_t i = 1; i <= PerSender; ++i) {
                WPARAM wParam = (sender << 32) | i;
                // SendMessage blocks until the reply is in, so each sender has one request under
                // way at a time.
                if (SendMessage(hwnd, WM_USER, wParam, 0) != static_cast<LRESULT>(wParam * 3 + 1))
                    ++wrongAnswers;
            }
        });
    }
    // Posted messages compete with the sent ones in the same queue without anyone waiting for an
    // answer.
    std::thread poster([&] {
        for (std::uint64_t i = 0; i < PerSender; ++i)
            PostMessage(hwnd, WM_USER + 1, 0, 0);
    });
    // A separate thread does the joining, because this one has to keep reading its queue for the
    // senders to finish. WM_APP is posted after the poster has ended, so it stands behind all 5000
    // posted messages and cannot end the loop early.
    std::thread finisher([&] {
        for (auto& sender : senders)
            sender.join();
        poster.join();
        PostMessage(hwnd, WM_APP, 0, 0);
    });
    MSG msg;
    // Stops at WM_QUIT, which gives 0, and also at an error, which gives -1.
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    finisher.join();

    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_EQ(disorder, 0) << "each sender's messages keep their order";
    EXPECT_EQ(wrongThread, 0) << "procedures run on the owner thread only";
    EXPECT_EQ(posted, static_cast<int>(PerSender));
    EXPECT_EQ(lastSeen, std::vector<std::uint64_t>(Senders, PerSender));
    DestroyWindow(hwnd);
}

TEST_F(CrossThreadTest, SentMessagesAreAnsweredInsideGetMessageAndPeekMessage)
{
    std::vector<std::string> events;
    Handler handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_USER) {
            events.push_back("sent");
            return 5;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    HWND hwnd = MakeHandlerWindow(&handler);
    std::atomic<LRESULT> answer{0};

    // GetMessage sleeps on an empty queue; the send wakes it, is answered, and is not returned.
    std::thread worker([&] {
        // The send returns only after the handler has run, and the post comes after it, so the
        // event order "sent", "got 1" is fixed.
        answer = SendMessage(hwnd, WM_USER, 0, 0);
        PostMessage(hwnd, WM_USER + 1, 0, 0);
    });
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    // Logged as a distance from WM_USER: the posted WM_USER + 1 becomes "got 1", while a returned
    // sent message would have shown as "got 0".
    events.push_back("got " + std::to_string(msg.message - WM_USER));
    worker.join();
    EXPECT_EQ(events, (std::vector<std::string>{"sent", "got 1"}));
    EXPECT_EQ(answer.load(), 5);

    // PeekMessage answers sent messages even when it has nothing to return.
    std::atomic<bool> done{false};
    int found = 0;
    std::thread second([&] {
        // The added 1 turns the handler's 5 into 6, so the value left over from the first worker
        // cannot pass for this one.
        answer = SendMessage(hwnd, WM_USER, 0, 0) + 1;
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] {
        // Nothing is posted in this half, so each peek should come back empty although the send is
        // answered. Messages are not removed here, so that a stray one is counted.
        found += PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) ? 1 : 0;
        return done.load();
    }));
    second.join();
    EXPECT_EQ(found, 0);
    EXPECT_EQ(answer.load(), 6);
    DestroyWindow(hwnd);
}

TEST_F(CrossThreadTest, DestroyingTheWindowReleasesWaitingSenders)
{
    constexpr int Workers = 4;
    // The handler would answer WM_USER with 1, so a result of 0 shows that the send was released
    // without reaching it.
    Handler handler = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER ? 1 : DefWindowProc(hwnd, message, wParam, lParam);
    };
    HWND hwnd = MakeHandlerWindow(&handler);
    std::atomic<int> started{0}, finished{0};
    // The start value of -1 differs from both the answer and the release value. Each worker writes
    // its own element, so no lock is needed, and the results are read after the joins.
    std::vector<LRESULT> results(Workers, -1);
    std::vector<std::thread> workers;
    for (int i = 0; i < Workers; ++i) {
        workers.emplace_back([&, i] {
            ++started;
            results[static_cast<std::size_t>(i)] = SendMessage(hwnd, WM_USER, 0, 0);
            ++finished;
        });
    }
    // The workers wait for answers this thread never gives by reading its queue.
    while (started.load() < Workers)
        std::this_thread::yield();
    // A worker counts itself as started just before it sends, so the pause gives the sends time to
    // be really waiting. One that is still late meets a destroyed window and gets 0 too.
    std::this_thread::sleep_for(50ms);
    DestroyWindow(hwnd);
    bool allBack = WaitFor(finished, Workers);
    EXPECT_TRUE(allBack) << "a worker stayed blocked on a destroyed window";
    // After a failure the queue is read after all, to give stuck workers an answer; otherwise the
    // joins below could hang the whole program.
    if (!allBack)
        PumpUntil([&] { return finished.load() == Workers; });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(results, std::vector<LRESULT>(Workers, 0));
}

TEST_F(CrossThreadTest, EndingTheOwnerThreadReleasesSenders)
{
    constexpr int Workers = 3;
    Handler handler = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER ? 1 : DefWindowProc(hwnd, message, wParam, lParam);
    };
    // Hands the window handle from the owner thread to this one; get waits until the window has
    // been made.
    std::promise<HWND> made;
    std::atomic<int> started{0}, finished{0};
    std::thread owner([&] {
        made.set_value(MakeHandlerWindow(&handler));
        // Never reads its queue; just ends once the workers are waiting.
        while (started.load() < Workers)
            std::this_thread::yield();
        // As the thread leaves without destroying its window, both the window and the waiting
        // sends have to be cleaned up by the thread's end.
        std::this_thread::sleep_for(50ms);
    });
    HWND hwnd = made.get_future().get();
    std::vector<LRESULT> results(Workers, -1);
    std::vector<std::thread> workers;
    for (int i = 0; i < Workers; ++i) {
        workers.emplace_back([&, i] {
            ++started;
            results[static_cast<std::size_t>(i)] = SendMessage(hwnd, WM_USER, 0, 0);
            ++finished;
        });
    }
    // The owner is joined first, so whatever releases the workers has to come from its ending and
    // not from a message loop.
    owner.join();
    ASSERT_TRUE(WaitFor(finished, Workers)) << "a worker stayed blocked on a thread that ended";
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(results, std::vector<LRESULT>(Workers, 0));
    EXPECT_FALSE(IsWindow(hwnd)) << "windows end with their thread";
    // A send that begins after the thread is gone must return 0 as well, rather than wait for an
    // owner that no longer exists.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
}

TEST_F(CrossThreadTest, ShutdownReleasesSendersAndEndsTheLoop)
{
    Handler handler = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER ? 1 : DefWindowProc(hwnd, message, wParam, lParam);
    };
    std::promise<HWND> made;
    std::atomic<bool> waiting{false};
    // The start value of -1 tells a send that never returned a value from one released with 0; the
    // handler itself would have given 1.
    std::atomic<LRESULT> workerResult{-1};
    BOOL getResult = 0, postResult = TRUE, destroyed = FALSE;
    LRESULT ownResult = 0;
    std::thread owner([&] {
        HWND hwnd = MakeHandlerWindow(&handler);
        made.set_value(hwnd);
        // The worker sets the flag just before sending, and the pause then lets it block, so the
        // shutdown meets a sender that is already waiting.
        while (!waiting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(50ms);
        // From here the owner's queue is closed: reading gives -1 and posting fails, but a send
        // from the owner to its own window calls the procedure directly and still gets 1.
        ShutdownMessageQueue();
        MSG msg;
        getResult = GetMessage(&msg, nullptr, 0, 0);
        postResult = PostMessage(hwnd, WM_USER, 0, 0);
        ownResult = SendMessage(hwnd, WM_USER, 0, 0);
        // The window is destroyed by the thread that made it, after the shutdown, so TearDown can
        // unregister the class.
        destroyed = DestroyWindow(hwnd);
    });
    HWND hwnd = made.get_future().get();
    std::thread worker([&] {
        waiting = true;
        workerResult = SendMessage(hwnd, WM_USER, 0, 0);
    });
    worker.join();
    owner.join();
    EXPECT_EQ(workerResult.load(), 0) << "the waiting sender got 0";
    EXPECT_EQ(getResult, -1) << "the closed queue ends any message loop";
    EXPECT_FALSE(postResult);
    EXPECT_EQ(ownResult, 1) << "the owner still reaches its own windows";
    EXPECT_TRUE(destroyed);
}

TEST_F(CrossThreadTest, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    HWND here = nullptr;
    Handler hereHandler = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER + 1 ? 41 : DefWindowProc(hwnd, message, wParam, lParam);
    };
    here = MakeHandlerWindow(&hereHandler);
    Handler thereHandler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // This thread blocks inside its handler while the first one blocks in its own send. The
        // first must answer incoming sends while it waits: it returns 41, and 1 is added to make
        // the 42 checked below.
        if (message == WM_USER)
            return SendMessage(here, WM_USER + 1, 0, 0) + 1; // the sender is waiting for this very call
        if (message == WM_APP)
            PostQuitMessage(0);
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    std::promise<HWND> made;
    std::thread other([&] {
        HWND there = MakeHandlerWindow(&thereHandler);
        made.set_value(there);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        // A window can be destroyed only by the thread that created it, so this happens here after
        // the loop and not in the main thread.
        DestroyWindow(there);
    });
    HWND there = made.get_future().get();
    EXPECT_EQ(SendMessage(there, WM_USER, 0, 0), 42);
    // Posted rather than sent, so this thread goes straight on to the join while the other one
    // leaves its loop.
    PostMessage(there, WM_APP, 0, 0);
    other.join();
    DestroyWindow(here);
}

TEST_F(CrossThreadTest, OtherThreadsReachWindowsThroughTheOwner)
{
    const auto uiThread = std::this_thread::get_id();
    std::vector<UINT> onOwnThread;
    Handler handler = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Messages handled on another thread are left out, so the final comparison fails if the
        // worker runs the procedure itself.
        if (std::this_thread::get_id() == uiThread && (message == WM_SHOWWINDOW || message == WM_ACTIVATE))
            onOwnThread.push_back(message);
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    HWND hwnd = MakeHandlerWindow(&handler);
    std::atomic<bool> done{false};
    std::u16string readBack;
    BOOL wasVisible = TRUE, raised = FALSE;
    std::thread worker([&] {
        // Each of these calls needs the owner's procedure, so the worker advances only while the
        // main thread is pumping.
        SetWindowText(hwnd, u"from a worker");
        char16_t buffer[32];
        // The length leaves out the terminating zero: "from a worker" gives 13.
        int length = GetWindowText(hwnd, buffer, 32);
        readBack.assign(buffer, static_cast<std::size_t>(length));
        // ShowWindow returns the earlier visibility, and the window was created without
        // WS_VISIBLE, so FALSE is expected although the call works.
        wasVisible = ShowWindow(hwnd, SW_SHOWNORMAL);
        raised = SetForegroundWindow(hwnd);
        done = true;
    });
    // Both conditions are awaited, so the test does not depend on the activation being complete
    // when the worker's last call returns.
    ASSERT_TRUE(PumpUntil([&] { return done.load() && GetForegroundWindow() == hwnd; }));
    worker.join();
    EXPECT_EQ(readBack, u"from a worker");
    EXPECT_FALSE(wasVisible);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(onOwnThread, (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE})) << "carried out by the owner thread";
    DestroyWindow(hwnd);
}

} // namespace
} // namespace user_test
