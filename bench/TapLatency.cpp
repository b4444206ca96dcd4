// Input-to-screen latency on the headless backend: from a tap fed in to the screen presented with
// the tapped window repainted, through the real message loop (routing, activation, WM_PAINT,
// composition, frame pacing). Prints percentiles in microseconds.
//
//   tap_latency [taps]

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace win;
using Clock = std::chrono::steady_clock;

constexpr UINT WM_PRESENTED = WM_APP + 1;
constexpr COLORREF Colours[] = {RGB(200, 40, 40), RGB(40, 40, 200)};

// Index into Colours, 0 or 1. The window procedure flips it on a tap and Measure reads it to know
// which colour comes next; it carries over from one Measure call to the next.
int colourIndex = 0;

// A full-screen window with a child in the middle, as a conversation window has its text view:
// the tap lands on the child, which changes colour.
LRESULT TargetProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        colourIndex ^= 1;
        // No erase is asked for, because WM_PAINT fills the whole invalid area itself.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        HBRUSH brush = CreateSolidBrush(Colours[colourIndex]);
        FillRect(hdc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

struct Summary {
    double median, p90, p99, max;
};

// Takes its own copy to sort, and needs at least one sample. A share picks an index: of 500
// samples the median is number 250 and p99 number 495, counted from 0. With two samples all three
// percentiles are the larger one.
Summary Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double share) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(share * samples.size()))]; };
    return Summary{at(0.5), at(0.9), at(0.99), samples.back()};
}

void Print(const char* what, const Summary& summary)
{
    std::printf("%-44s median %8.1f  p90 %8.1f  p99 %8.1f  max %8.1f us\n", what, summary.median, summary.p90, summary.p99,
                summary.max);
}

// Taps the child `count` times, pausing `pause` between taps; returns the latencies.
std::vector<double> Measure(HWND top, int count, std::chrono::milliseconds pause)
{
    std::vector<double> latencies;
    Clock::time_point tapped{};
    int wanted = colourIndex;
    // Called when a screen is presented. A frame still showing the old colour at the tapped point
    // is ignored; the first with the wanted colour gives the latency and posts the message that
    // ends the wait below.
    headless::SetPresentObserver([&](const gdi::Surface& screen) {
        if (gdi::ColorRefFromPixel(screen.At(240, 320)) == Colours[wanted]) {
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - tapped).count());
            PostMessage(top, WM_PRESENTED, 0, 0);
        }
    });
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(pause);
        // Set before the tap goes in, since the handler flips colourIndex only once the loop below
        // dispatches the press. With colourIndex at 0, the observer waits for Colours[1].
        wanted = colourIndex ^ 1;
        // Read after the sleep, so the pause is not part of the latency.
        tapped = Clock::now();
        screen::InjectPointer(screen::PointerAction::Down, 240, 320);
        screen::InjectPointer(screen::PointerAction::Up, 240, 320);
        MSG msg;
        // WM_PRESENTED is taken here and never dispatched. WM_QUIT or an error from GetMessage
        // also ends the wait.
        while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != WM_PRESENTED) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The observer holds references to this function's locals, so it must be removed before they
    // go out of scope.
    headless::SetPresentObserver(nullptr);
    return latencies;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and becomes 10. The lower limit also leaves the second
    // run, with a fifth of the taps, at least two.
    int taps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    headless::Start(headless::Clock::Real);

    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = TargetProcedure;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = u"LatencyTarget";
    RegisterClass(&windowClass);
    const auto& device = gdi::DeviceScreen();
    HWND top = CreateWindowEx(0, u"LatencyTarget", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, device.width,
                              device.height, nullptr, nullptr, nullptr, nullptr);
    // Covers all but 40 pixels at the top and bottom: on a 640-pixel-high screen it spans 40 to
    // 600, so the tap at (240, 320) lands on it.
    CreateWindowEx(WS_EX_NOACTIVATE, u"LatencyTarget", u"", WS_CHILD | WS_VISIBLE, 0, 40, device.width, device.height - 80,
                   top, nullptr, nullptr, nullptr);
    // Gets the first paint out of the way, so that it does not count towards the first tap.
    headless::PumpUntilIdle();

    std::printf("tap_latency: %d taps on a %dx%d screen, tap -> WM_LBUTTONDOWN -> WM_PAINT -> composed -> presented\n",
                taps, device.width, device.height);
    Print("idle screen (a tap every 20 ms)", Summarise(Measure(top, taps, std::chrono::milliseconds(20))));
    Print("back to back (frame pacing, 16 ms frames)", Summarise(Measure(top, taps / 5, std::chrono::milliseconds(0))));

    // No tap is fed in and no message is pumped here, so the figure is the cost of Compose without
    // input, painting or pacing.
    std::vector<double> composes;
    gdi::Surface screen;
    for (int i = 0; i < taps; ++i) {
        auto start = Clock::now();
        screen::Compose(screen);
        composes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Print("composing the whole screen alone", Summarise(composes));

    // Destroys the child along with its parent, while the backend is still running.
    DestroyWindow(top);
    headless::Stop();
    return 0;
}
