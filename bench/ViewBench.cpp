// The text view under load on the default device screen (480 x 640 at 192 dots per inch, the
// default font), through the real window manager on the headless backend:
//
//   BM_BurstIntoShownView    lines appended back to back to a shown view: the store, the scroll
//                            bar, and the frame painted every 16 ms while the burst lasts
//   BM_BurstThenIdle/n       n lines, then the message loop until idle: the paint when the queue
//                            runs empty, composition and present; n = 1 is one isolated line
//                            from AddLine to the screen
//   BM_AddLineHidden         a line appended to a view whose window is hidden
//   BM_FiftyFullViews        the heap that 50 views take, each holding 100 lines of 400 characters

#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"
#include "src/ui/View.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace win;
using quillon::View;

constexpr const char16_t* HostClass = u"ViewBenchHost";

// Channel lines of 40 to 200 characters: a grey timestamp, a coloured nick, text with now and then a
// bold word or a colour change.
std::vector<std::u16string> TypicalLines(std::size_t count, std::size_t minimum, std::size_t maximum)
{
    static const std::u16string words[] = {u"the", u"build", u"handheld", u"works", u"text", u"view", u"now", u"and",
                                           u"wrapping", u"is", u"right", u"anyone", u"tried", u"yes", u"channel",
                                           u"server", u"http://example.org/", u"ok", u"faster", u"screen"};
    std::mt19937 random(7);
    std::vector<std::u16string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = minimum + random() % (maximum - minimum + 1);
        std::u16string line = u"\x03" u"14[12:" + std::u16string(1, u'0' + i % 6) + u"0]\x03 <\x03" +
                              std::u16string(1, u'2' + i % 8) + u"nick" + std::u16string(1, u'a' + i % 26) + u"\x03> ";
        while (line.size() < length) {
            std::size_t pick = random() % 40;
            if (pick < 20)
                line += words[pick];
            else if (pick == 20)
                line += u"\x02" u"bold\x02";
            else if (pick == 21)
                line += u"\x03" u"4,8red\x03";
            else
                line += words[pick % 20];
            line += u' ';
        }
        line.resize(length);
        lines.push_back(line);
    }
    return lines;
}

LRESULT HostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The backend, the settings, the classes and one full-screen host window.
class BenchScreen {
public:
    BenchScreen()
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start(headless::Clock::Real);
        quillon::g_options.ApplyDefaults();
        quillon::RebuildDisplayResources();
        quillon::Window::RegisterClass(quillon::ViewClassName);
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = HostProcedure;
        windowClass.lpszClassName = HostClass;
        RegisterClass(&windowClass);
        host = CreateWindowEx(0, HostClass, u"Host", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    }
    ~BenchScreen()
    {
        DestroyWindow(host);
        quillon::Window::UnRegisterClass(quillon::ViewClassName);
        UnregisterClass(HostClass, nullptr);
        headless::Stop();
    }
    std::unique_ptr<View> MakeView()
    {
        auto view = std::make_unique<View>();
        view->Create(host, quillon::ViewWindowTitle, WS_CHILD | WS_VISIBLE, quillon::IDC_VIEW, 0, 0, 240, 100);
        MoveWindow(view->GetHwnd(), 0, 0, 480, 640, TRUE);
        return view;
    }

    HWND host = nullptr;
};

void BM_BurstIntoShownView(benchmark::State& state)
{
    BenchScreen screen;
    auto view = screen.MakeView();
    const auto lines = TypicalLines(256, 40, 200);
    headless::PumpUntilIdle();
    std::size_t next = 0;
    for (auto _ : state)
        view->AddLine(lines[next++ % lines.size()]);
    headless::PumpUntilIdle();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BurstIntoShownView)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BurstThenIdle(benchmark::State& state)
{
    BenchScreen screen;
    auto view = screen.MakeView();
    const auto lines = TypicalLines(256, 40, 200);
    headless::PumpUntilIdle();
    std::size_t next = 0;
    auto burst = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t i = 0; i < burst; ++i)
            view->AddLine(lines[next++ % lines.size()]);
        headless::PumpUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BurstThenIdle)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AddLineHidden(benchmark::State& state)
{
    BenchScreen screen;
    auto view = screen.MakeView();
    ShowWindow(screen.host, SW_HIDE);
    const auto lines = TypicalLines(256, 40, 200);
    headless::PumpUntilIdle();
    std::size_t next = 0;
    for (auto _ : state)
        view->AddLine(lines[next++ % lines.size()]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddLineHidden)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FiftyFullViews(benchmark::State& state)
{
    BenchScreen screen;
    ShowWindow(screen.host, SW_HIDE);
    const auto lines = TypicalLines(100, 400, 400);
    double bytes = 0;
    for (auto _ : state) {
        malloc_trim(0);
        std::size_t before = mallinfo2().uordblks;
        std::vector<std::unique_ptr<View>> views;
        for (int v = 0; v < 50; ++v) {
            views.push_back(screen.MakeView());
            for (const auto& line : lines)
                views.back()->AddLine(line);
        }
        headless::PumpUntilIdle();
        bytes = static_cast<double>(mallinfo2().uordblks - before);
    }
    state.counters["MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["bytes_per_view"] = bytes / 50;
}
BENCHMARK(BM_FiftyFullViews)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
