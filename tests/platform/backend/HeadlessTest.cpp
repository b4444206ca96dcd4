/*
 * Runs real windows on the headless backend and reads the result back from its screen surface. The
 * fixture's hook answers WM_PAINT by filling the window with its own colour, so a pixel tells
 * which window is on top at that point. Tests change windows or post messages, pump until idle,
 * and then look at pixels, at the frames given to the present observer, or at timer messages. The
 * last one restarts the backend to obtain a screenshot file.
 */
#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/TestClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* Coloured = u"Coloured";
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF Black = RGB(0, 0, 0);

// Windows paint their client area in the colour kept in their user data.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Start();
        log.hook = [this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT paint;
            HDC hdc = BeginPaint(hwnd, &paint);
            // The fill comes before duringPaint, so a test's callback draws over the finished
            // colour and still has a valid HDC, which EndPaint then gives up.
            Fill(hdc, paint.rcPaint, static_cast<COLORREF>(GetWindowLongPtr(hwnd, GWLP_USERDATA)));
            if (duringPaint)
                duringPaint(hwnd, hdc, paint.rcPaint);
            EndPaint(hwnd, &paint);
            return 0;
        };
    }
    void TearDown() override
    {
        // Observers set by the tests capture locals of the test body, which are gone by now, so
        // the observer is dropped before the windows are destroyed and a further frame could call
        // it.
        headless::SetPresentObserver(nullptr);
        for (HWND hwnd : windows) {
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        }
        headless::Stop();
    }

    HWND Make(COLORREF colour, const RECT& rect, DWORD style = WS_VISIBLE)
    {
        // The window is created hidden and gets its colour before it is shown; otherwise its first
        // paint could read user data of 0 and come out black. Of the style argument, only
        // WS_VISIBLE has an effect.
        HWND hwnd = MakeWindowAt(Coloured, WS_POPUP, rect);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
        if (style & WS_VISIBLE)
            ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        windows.push_back(hwnd);
        return hwnd;
    }

    static void Fill(HDC hdc, const RECT& rect, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(hdc, &rect, brush);
        DeleteObject(brush);
    }
    static COLORREF Pixel(const gdi::Surface& screen, int x, int y) { return gdi::ColorRefFromPixel(screen.At(x, y)); }
    static COLORREF OnScreen(int x, int y) { return Pixel(headless::Screen(), x, y); }

    MessageLog log;
    RecordingClass coloured{Coloured};
    std::vector<HWND> windows;
    std::function<void(HWND, HDC, const RECT&)> duringPaint;
};

TEST_F(HeadlessTest, ScreenShowsVisibleWindowsInZOrder)
{
    // The overlaps decide the expected pixels. (150, 150) lies in red and green, (190, 50) in red
    // and blue, (280, 280) in green alone and (400, 400) in no window, where the screen is black.
    HWND red = Make(Red, RECT{0, 0, 200, 200});
    HWND green = Make(Green, RECT{100, 100, 300, 300});
    HWND blue = Make(Blue, RECT{150, 0, 250, 120}, 0);
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    struct Step {
        const char* description;
        std::function<void()> action;
        // (x, y, colour) checks.
        std::vector<std::tuple<int, int, COLORREF>> pixels;
    };
    // The steps build on one another, so their order matters. Green is 200 by 200, and after its
    // move to (300, 300) it no longer covers (250, 250), which turns black.
    const Step steps[] = {
        {"the later window on top; the hidden one is not drawn", [] {}, {{50, 50, Red}, {150, 150, Green}, {280, 280, Green}, {400, 400, Black}, {190, 50, Red}}},
        {"raised", [&] { SetWindowPos(red, HWND_TOP, 0, 0, 0, 0, keep); }, {{150, 150, Red}, {250, 250, Green}}},
        {"shown on top", [&] { SetWindowPos(blue, HWND_TOP, 0, 0, 0, 0, keep | SWP_SHOWWINDOW); }, {{190, 50, Blue}, {150, 150, Red}}},
        {"hidden again", [&] { ShowWindow(blue, SW_HIDE); }, {{190, 50, Red}}},
        {"moved", [&] { SetWindowPos(green, HWND_TOP, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE); },
         {{150, 150, Red}, {250, 250, Black}, {350, 350, Green}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.description);
        // Drops what was recorded earlier, so that the check for WM_PAINT below sees just the
        // messages of this step.
        log.Take();
        step.action();
        ASSERT_TRUE(headless::PumpUntilIdle());
        for (auto [x, y, colour] : step.pixels)
            EXPECT_EQ(OnScreen(x, y), colour) << "at " << x << ", " << y;
        // The step is picked by its description, so rewording that text in the table would
        // silently switch this check off.
        if (std::string(step.description) == "moved") {
            EXPECT_TRUE(log.Take({WM_PAINT}).empty()) << "a top-level window moves with its pixels";
        }
    }
}

TEST_F(HeadlessTest, HalfPaintedWindowsAreNeverPresented)
{
    HWND hwnd = Make(Blue, RECT{0, 0, 100, 100});
    HWND other = Make(Green, RECT{200, 200, 250, 250});
    ASSERT_TRUE(headless::PumpUntilIdle());
    std::vector<COLORREF> seen;
    // Samples one pixel of the painted window in each presented frame, so a frame shown between
    // the two fills would leave Red in the list.
    headless::SetPresentObserver([&](const gdi::Surface& screen) { seen.push_back(Pixel(screen, 50, 50)); });
    duringPaint = [&](HWND painting, HDC hdc, const RECT& rect) {
        if (painting != hwnd)
            return;
        // Red first, then a nested loop that would present if it could (the screen changed and a
        // frame is due), then the real colour.
        Fill(hdc, rect, Red);
        SetWindowPos(other, nullptr, 210, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // 20 ms is longer than the 16 ms between frames, so a frame is due by the time the nested
        // loop runs.
        std::this_thread::sleep_for(20ms);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        Fill(hdc, rect, Blue);
    };
    InvalidateRect(hwnd, nullptr, FALSE);
    ASSERT_TRUE(headless::PumpUntilIdle());
    // Guards the next check: with no frame presented at all, a count of zero red pixels would
    // prove nothing.
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Red), 0);
    EXPECT_EQ(OnScreen(50, 50), Blue);
}

TEST_F(HeadlessTest, BurstsOfPaintingPresentOncePerFrame)
{
    HWND hwnd = Make(Blue, RECT{0, 0, 100, 100});
    ASSERT_TRUE(headless::PumpUntilIdle());
    int painted = 0;
    duringPaint = [&](HWND, HDC, const RECT&) { ++painted; };
    std::vector<std::chrono::steady_clock::time_point> frames;
    headless::SetPresentObserver([&](const gdi::Surface&) {
        frames.push_back(std::chrono::steady_clock::now());
        // The quit message ends the GetMessage loop of the burst, so a burst lasts until the first
        // frame is presented.
        PostQuitMessage(0);
    });
    auto burst = [&] {
        // Painting at once, as the text view does for each added line.
        for (int i = 0; i < 200; ++i)
            PostMessage(hwnd, WM_USER, 0, 0);
        // The old hook is copied into the new one before it is replaced, so WM_PAINT still reaches
        // the fixture's painting. In the second burst the wrapper wraps the first one, but the
        // outer hook answers WM_USER itself, so a message still paints once.
        log.hook = [previous = log.hook, hwnd](HWND to, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_USER) {
                InvalidateRect(hwnd, nullptr, FALSE);
                // UpdateWindow paints at once. With InvalidateRect alone, the 200 requests could
                // merge into a few paints and the count would not reach 200.
                UpdateWindow(hwnd);
                return 0;
            }
            return previous(to, message, wParam, lParam);
        };
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    };
    burst();
    EXPECT_EQ(painted, 200);
    EXPECT_EQ(frames.size(), 1u) << "the burst waits for no frame; its end is shown once";
    burst();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GE(frames[1] - frames[0], 16ms) << "one frame at most every 16 ms";
}

TEST_F(HeadlessTest, AdvancingTimeRunsEveryTimerOnTheWay)
{
    HWND hwnd = Make(Blue, RECT{0, 0, 10, 10});
    std::vector<LONG> ticks;
    log.hook = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER)
            ticks.push_back(GetMessageTime());
        // This hook replaces the fixture's, so paint requests go to DefWindowProc, which validates
        // the window; an update region left in place would keep asking for paint.
        return message == WM_PAINT ? std::optional<LRESULT>(DefWindowProc(hwnd, message, 0, 0)) : std::nullopt;
    };
    ASSERT_TRUE(headless::PumpUntilIdle());
    SetTimer(hwnd, 1, 10000, nullptr);
    LONG start = static_cast<LONG>(user::TickNow());
    headless::AdvanceTime(30000ms);
    // Advancing by 30000 covers the timer's due times at 10000, 20000 and 30000, the end included.
    // The further 5000 stop at 35000, short of the fourth at 40000. The message times must be the
    // due times, not the end of the jump.
    ASSERT_EQ(ticks.size(), 3u) << "a keep-alive timer over half a minute";
    EXPECT_EQ(ticks[1] - ticks[0], 10000);
    EXPECT_EQ(ticks[2] - ticks[1], 10000);
    EXPECT_EQ(ticks[0] - start, 10000);
    headless::AdvanceTime(5000ms);
    EXPECT_EQ(ticks.size(), 3u);
    KillTimer(hwnd, 1);
}

TEST_F(HeadlessTest, ScreenshotIsAPngOfTheScreen)
{
    Make(Red, RECT{0, 0, 100, 100});
    ASSERT_TRUE(headless::PumpUntilIdle());
    auto path = std::filesystem::temp_directory_path() / ("quillon-screenshot-" + std::to_string(::getpid()) + ".png");
    // A file left by an earlier run with the same process id must not pass for this one's result.
    std::filesystem::remove(path);
    setenv("QUILLON_SCREENSHOT", path.c_str(), 1);
    headless::Stop();
    unsetenv("QUILLON_SCREENSHOT");
    // Started again so that the Stop in TearDown has a running backend to end. The variable is
    // already unset, so that later stop is not asked for another file.
    headless::Start();

    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "written when the backend stops";
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 24u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
    // PNG stores numbers with the high byte first. The 8-byte signature, a 4-byte length and the
    // 4-byte chunk type put the width at 16 and the height at 20. Bytes 00 00 01 E0 would give 256
    // + 224 = 480.
    auto word = [&](std::size_t at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    EXPECT_EQ(word(16), gdi::DeviceScreen().width) << "IHDR width";
    EXPECT_EQ(word(20), gdi::DeviceScreen().height) << "IHDR height";
    std::filesystem::remove(path);
}

} // namespace
} // namespace user_test
