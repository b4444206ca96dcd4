// Channel windows under load on the default device screen (480 x 640 at 192 dots per inch), through
// the real window manager on the headless backend:
//
//   BM_MessageIntoHiddenChannel  a channel message through the window's event handling (display
//                                decision, template, activity) into a hidden channel window
//   BM_MessageIntoShownChannel   the same into the shown window, painted every 16 ms while the
//                                burst lasts
//   BM_FiftyFullChannelWindows   the heap that 50 channel windows take, each holding its full store
//                                of 400-character lines and a list of 50 members

#include "src/irc/Session.h"
#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"
#include "src/ui/ChannelWindow.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

using namespace win;
using namespace quillon;

// Class name of the plain window that BenchHost registers and creates as the surface behind the
// channel windows.
constexpr const char16_t* HostClass = u"ChannelBenchHost";

// Each message gets the default handling, so the host window adds no code of its own to the
// measured times.
LRESULT HostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The main window's services without a tab strip: each new window is laid over the client area.
class BenchHost : public MainWindowServices {
public:
    // Builds everything a channel window relies on, from the bottom up: screen, backend, common
    // controls, options, display resources, window classes, then the host window. A window class
    // has to be registered before CreateWindowEx can name it, so keep new setup steps in their
    // place in this order.
    BenchHost()
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start(headless::Clock::Real);
        InitCommonControls();
        g_options.ApplyDefaults();
        RebuildDisplayResources();
        for (const char16_t* name : {ChannelWindowClassName, ViewClassName})
            Window::RegisterClass(name);
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = HostProcedure;
        windowClass.lpszClassName = HostClass;
        RegisterClass(&windowClass);
        // The host covers the full width of 480 and the rows from 52 to 588 (52 + 536) of the 640.
        // WS_CLIPCHILDREN keeps its own painting out of the area of its child windows.
        hwnd = CreateWindowEx(0, HostClass, u"Quillon", WS_VISIBLE | WS_CLIPCHILDREN, 0, 52, 480, 536, nullptr,
                              nullptr, nullptr, nullptr);
        // The session is fed the welcome numeric directly, without a connection. In IRC the first
        // parameter of that numeric is the client's own nickname, here "me".
        NetworkEvent welcome(RplWelcome, {u"me", u"Welcome"});
        welcome.fIncoming = 1;
        session.OnEvent(welcome);
    }
    ~BenchHost()
    {
        // The window goes while the backend that carries it is still running; DestroyWindow takes
        // child windows with it.
        DestroyWindow(hwnd);
        headless::Stop();
    }

    // Main window and channel name are set before Create. The host keeps no list of what it
    // opened, so a caller that wants a window gone earlier than the host destroys it through its
    // handle, as BM_FiftyFullChannelWindows does.
    ChannelWindow* Open(std::u16string name)
    {
        auto* channel = new ChannelWindow;
        channel->SetMainWindow(this);
        channel->SetChannel(name);
        channel->Create();
        // One fixed size, 480 by 500, gives each benchmark the same width to lay out its text in.
        MoveWindow(channel->GetHwnd(), 0, 0, 480, 500, TRUE);
        return channel;
    }
    // Shows and activates the channel, then drains the queue so that the first painting is over
    // before a caller starts its timed loop. Other windows are left as they are; the one caller
    // has a single channel open.
    void ShowOnly(ChannelWindow* channel)
    {
        ShowWindow(channel->GetHwnd(), SW_SHOW);
        SendMessage(channel->GetHwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
        headless::PumpUntilIdle();
    }

    HWND GetHwnd() const override { return hwnd; }
    void AddWindowTab(TabOwner&) override {}
    void RemoveWindowTab(TabOwner&) override {}
    void SetWindowTabTitle(TabOwner&, std::u16string_view) override {}
    void SetWindowTabColor(TabOwner&, std::int32_t) override {}
    void SetWindowTabMenu(HMENU) override {}
    void SetCurrentTarget(std::u16string_view) override {}
    std::u16string GetCurrentTarget() const override { return {}; }
    std::u16string GetInput() override { return {}; }
    void ClearInput() override {}
    void InsertInput(std::u16string_view) override {}
    void OpenQuery(std::u16string_view) override {}
    void CloseQuery(std::u16string_view) override {}
    // The member is const inside a const method while the interface wants a mutable pointer. The
    // benchmarks declare their BenchHost non-const, so changing the session through this pointer
    // is well defined.
    Session* GetSession() const override { return const_cast<Session*>(&session); }
    DCCHandler* GetDCCHandler() const override { return nullptr; }
    TargetWindow* GetDefaultWindow() const override { return nullptr; }

    HWND hwnd = nullptr;
    Session session;
};

// Channel messages of 40 to 200 characters from varied nicknames.
std::vector<NetworkEvent> Messages(std::size_t count, std::size_t length)
{
    // The messages are built before the timed loops, so composing text is not part of the
    // measurement.
    std::vector<NetworkEvent> events;
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string text;
        while (text.size() < length)
            text += u"words of a channel line with \x02" u"bold\x02 and \x03" u"4colour\x03 ";
        // The loop above made the text at least `length` long, so this only shortens it. With
        // length 200 the messages cycle through 200, 150 and 100 characters; with 400 through 400,
        // 300 and 200. The cut may fall inside a bold or coloured stretch.
        text.resize(length - (i % 3) * (length / 4));
        NetworkEvent event(CmdPrivmsg, {u"#bench", text});
        event.fIncoming = 1;
        // Nicknames run from nicka to nickz and start again with the 27th message.
        event.strPrefix = u"nick" + std::u16string(1, u'a' + i % 26) + u"!user@host.example.org";
        events.push_back(std::move(event));
    }
    return events;
}

// ShowOnly is not called and the loop does not pump the queue, so the time is that of OnEvent
// itself.
void BM_MessageIntoHiddenChannel(benchmark::State& state)
{
    BenchHost host;
    ChannelWindow* channel = host.Open(u"#bench");
    const auto events = Messages(256, 200);
    // Walks round the 256 prepared messages: iteration 257 takes events[0] again.
    std::size_t next = 0;
    for (auto _ : state)
        channel->OnEvent(events[next++ % events.size()]);
    state.SetItemsProcessed(state.iterations());
}
// The library calls the function anew for each repetition, with a new host and an empty channel,
// and prints the statistics over the five instead of the single runs.
BENCHMARK(BM_MessageIntoHiddenChannel)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MessageIntoShownChannel(benchmark::State& state)
{
    BenchHost host;
    ChannelWindow* channel = host.Open(u"#bench");
    host.ShowOnly(channel);
    const auto events = Messages(256, 200);
    std::size_t next = 0;
    for (auto _ : state)
        channel->OnEvent(events[next++ % events.size()]);
    // The timer stopped when the loop ended, so work still queued at that point is finished here
    // without being counted.
    headless::PumpUntilIdle();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageIntoShownChannel)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FiftyFullChannelWindows(benchmark::State& state)
{
    BenchHost host;
    // One list serves all 50 windows; it exists before the first heap reading and so stays out of
    // the result.
    const auto events = Messages(110, 400);
    double bytes = 0;
    for (auto _ : state) {
        malloc_trim(0);
        // uordblks is malloc's count of allocated bytes. The host is already set up here, so the
        // difference taken below covers what the windows add.
        std::size_t before = mallinfo2().uordblks;
        std::vector<ChannelWindow*> channels;
        for (int c = 0; c < 50; ++c) {
            // Two letters keep the names distinct: c = 0 gives #benchaa, 26 gives #benchab and 49
            // gives #benchxb.
            std::u16string name = u"#bench" + std::u16string(1, u'a' + c % 26) + std::u16string(1, u'a' + c / 26);
            ChannelWindow* channel = host.Open(name);
            for (int m = 0; m < 50; ++m)
                channel->OnUserAdd(u"member" + std::u16string(1, u'a' + m % 26) + std::u16string(1, u'a' + m / 26));
            // Copied by value on purpose, because the target in params[0] is replaced by this
            // window's own channel name while the shared list stays unchanged.
            for (NetworkEvent event : events) {
                event.params[0] = name;
                channel->OnEvent(event);
            }
            channels.push_back(channel);
        }
        // Deferred work of the windows runs before the second reading, so what it allocates is
        // counted too.
        headless::PumpUntilIdle();
        // Overwritten in each iteration, so the counters report the last one.
        bytes = static_cast<double>(mallinfo2().uordblks - before);
        // Tearing down is not timed, but it has to happen: otherwise the next iteration would
        // start with these 50 windows still open.
        state.PauseTiming();
        for (ChannelWindow* channel : channels)
            DestroyWindow(channel->GetHwnd());
        state.ResumeTiming();
    }
    state.counters["MiB"] = bytes / (1024.0 * 1024.0);
    // The divisor has to match the number of windows opened in the loop above.
    state.counters["bytes_per_window"] = bytes / 50;
}
// A fixed count of three iterations, instead of letting the library repeat this slow body until
// its time target is met.
BENCHMARK(BM_FiftyFullChannelWindows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
