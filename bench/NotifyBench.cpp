// A worker's report to the user-interface thread: one cross-thread SendMessage round trip (the
// worker sends, the user-interface thread's GetMessage loop runs the window procedure, the answer
// travels back). This is what every socket notification costs.
//
// Besides the mean time per iteration, each run reports the median and the 99th percentile of the
// single round trips in microseconds.

#include "platform/user/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace win;
using Clock = std::chrono::steady_clock;

constexpr UINT WM_NOTIFY_TEST = WM_USER + 1;

LRESULT NotifyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY_TEST)
        return static_cast<LRESULT>(wParam + 1);
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The user-interface thread: one hidden window and a GetMessage loop, for the whole run.
class UserInterfaceThread {
public:
    UserInterfaceThread()
    {
        std::promise<HWND> made;
        thread_ = std::thread([&made] {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = NotifyProc;
            windowClass.lpszClassName = u"NotifyBench";
            RegisterClass(&windowClass);
            made.set_value(CreateWindowEx(0, u"NotifyBench", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0)
                DispatchMessage(&msg);
        });
        hwnd = made.get_future().get();
    }
    ~UserInterfaceThread()
    {
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        thread_.join();
    }

    HWND hwnd;

private:
    std::thread thread_;
};

UserInterfaceThread& UserInterface()
{
    static UserInterfaceThread thread;
    return thread;
}

double Percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty())
        return 0;
    auto at = samples.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

void BM_SendMessageRoundTrip(benchmark::State& state)
{
    HWND hwnd = UserInterface().hwnd;
    std::vector<double> microseconds;
    microseconds.reserve(1 << 20);
    WPARAM value = static_cast<WPARAM>(state.thread_index()) << 40;
    for (auto _ : state) {
        auto start = Clock::now();
        LRESULT answer = SendMessage(hwnd, WM_NOTIFY_TEST, value, 0);
        auto end = Clock::now();
        if (answer != static_cast<LRESULT>(value + 1)) {
            state.SkipWithError("wrong answer");
            break;
        }
        ++value;
        if (microseconds.size() < microseconds.capacity())
            microseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    state.counters["median_us"] = benchmark::Counter(Percentile(microseconds, 0.5), benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(Percentile(microseconds, 0.99), benchmark::Counter::kAvgThreads);
}

// One worker, then several reporting at once (receive threads of several connections).
BENCHMARK(BM_SendMessageRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->Threads(1)->Threads(2)->Threads(4);

} // namespace
