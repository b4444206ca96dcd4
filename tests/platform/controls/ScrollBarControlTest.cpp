// The scroll bar control: its state through SetScrollInfo(SB_CTL) and the SBM_ messages, and the
// stylus and keys on it reaching the parent as scroll requests.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* Parent = u"ScrollBarParent";
constexpr int Length = 400;

// The fixture has one vertical and one horizontal bar under a recording parent. Stylus and keys go
// in through the headless backend, the bars send WM_VSCROLL or WM_HSCROLL to the parent, and the
// hook stores each request for the tests to compare.
class ScrollBarControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The screen is set before the backend starts and before a window exists, because the
        // system metrics that size the bars are read from here on.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        ASSERT_TRUE(InitCommonControls());
        parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        log.hook = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            // Messages that are not scroll requests to the parent go on to their normal handling.
            if (hwnd != parent || (message != WM_VSCROLL && message != WM_HSCROLL))
                return std::nullopt;
            auto control = reinterpret_cast<HWND>(lParam);
            EXPECT_TRUE(control == vertical || control == horizontal) << "the control in lParam";
            // The state is read while the request is being delivered, since nTrackPos follows the
            // stylus only during a drag. Afterwards it would be too late to see it.
            SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
            GetScrollInfo(control, SB_CTL, &now);
            requests.push_back(LOWORD(wParam));
            // The high word carries a position for SB_THUMBTRACK and SB_THUMBPOSITION; for other
            // requests it says nothing useful.
            reported.push_back(HIWORD(wParam));
            trackPositions.push_back(now.nTrackPos);
            messages.push_back(message);
            // The position moves inside the request, as a scrolling window would do it, so the
            // bar's next repeat starts from the new place.
            if (applies)
                Apply(control, LOWORD(wParam), now);
            return 0;
        };
        vertical = MakeBar(SBS_VERT, RECT{400, 100, 400 + Breadth(), 100 + Length});
        horizontal = MakeBar(SBS_HORZ, RECT{20, 560, 20 + Length, 560 + Breadth()});
        // The bars must be laid out and shown before a tap can land on them.
        headless::PumpUntilIdle();
    }
    void TearDown() override
    {
        // The bars are children of the parent and go with it, while the backend is still running.
        DestroyWindow(parent);
        headless::Stop();
    }

    // 100 items, a page of 10, the thumb at 40: as a list would set it.
    HWND MakeBar(DWORD style, RECT at)
    {
        HWND bar = CreateWindowEx(0, WC_SCROLLBAR, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, at.left, at.top, at.right - at.left,
                                  at.bottom - at.top, parent, nullptr, nullptr, nullptr);
        // The last position is 99 - 10 + 1 = 90, so that the final page shows items 90 to 99.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 40, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        return bar;
    }
    static int Breadth() { return GetSystemMetrics(SM_CXVSCROLL); }
    static int Arrow() { return GetSystemMetrics(SM_CYVSCROLL); }
    // Along the bar: the middle of the thumb for a position.
    static int ThumbMiddle(int pos)
    {
        // The track is what the two arrows leave. The thumb takes the page's share of it, 10 of
        // 100 items, and the rest is spread over the 90 steps. With arrows of 30 the track is 340
        // and the thumb 34, so position 40 gives 30 + 306 * 40 / 90 + 17 = 183.
        int track = Length - 2 * Arrow();
        int thumb = track * 10 / 100;
        return Arrow() + (track - thumb) * pos / 90 + thumb / 2;
    }
    // A point on the screen `along` the bar and across its middle.
    static POINT On(HWND bar, int along)
    {
        RECT r{};
        GetWindowRect(bar, &r);
        // The direction is taken from the shape, so this works only for bars longer than they are
        // broad.
        bool isVertical = r.bottom - r.top > r.right - r.left;
        return isVertical ? POINT{r.left + Breadth() / 2, r.top + along} : POINT{r.left + along, r.top + Breadth() / 2};
    }
    // Answers a request as a list would. SB_ENDSCROLL, SB_TOP and SB_BOTTOM fall to the default
    // and leave the position as it is.
    static void Apply(HWND bar, WORD request, const SCROLLINFO& now)
    {
        int pos = now.nPos;
        switch (request) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= 10; break;
        case SB_PAGEDOWN: pos += 10; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = now.nTrackPos; break;
        default: return;
        }
        // The position may be outside the range here, such as 95 after a page down from 85;
        // SetScrollPos brings it back to 90.
        SetScrollPos(bar, SB_CTL, pos, TRUE);
    }
    // Takes the requests recorded so far and empties the lists beside them too. Check `messages`,
    // `reported` and `trackPositions` before calling it.
    std::vector<WORD> Requests()
    {
        reported.clear();
        trackPositions.clear();
        messages.clear();
        return std::exchange(requests, {});
    }

    MessageLog log;
    // A system colour serves as a class brush when its index plus one is passed as the handle.
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = nullptr;
    HWND vertical = nullptr;
    HWND horizontal = nullptr;
    // While false, the parent only records, and the thumb stays where the test left it.
    bool applies = false;
    // These four lists run in step: the same index in each belongs to the same request.
    std::vector<WORD> requests;
    std::vector<int> reported;
    std::vector<int> trackPositions;
    std::vector<UINT> messages;
};

TEST_F(ScrollBarControlTest, TheWindowManagersScrollCallsReachTheControl)
{
    // Given no range, so what it reports are the control's own defaults. It is destroyed along
    // with the parent.
    HWND fresh = CreateWindowEx(0, WC_SCROLLBAR, u"", WS_CHILD | SBS_VERT, 0, 0, 20, 100, parent, nullptr, nullptr, nullptr);
    int minimum = -1, maximum = -1;
    EXPECT_TRUE(GetScrollRange(fresh, SB_CTL, &minimum, &maximum));
    EXPECT_EQ(std::vector<int>({minimum, maximum}), std::vector<int>({0, 100})) << "a new bar's range";

    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(vertical, SB_CTL, &info));
    // With no drag going on, nTrackPos equals nPos, hence 40 twice.
    EXPECT_EQ(std::vector<int>({info.nMin, info.nMax, static_cast<int>(info.nPage), info.nPos, info.nTrackPos}),
              std::vector<int>({0, 99, 10, 40, 40}));

    struct Row {
        const char* description;
        std::function<int()> call;
        int answer;
        int pos;
        int min;
        int max;
    };
    // The rows share one bar and run in order, each starting from the state the row before left.
    // That is why a row's answer is often the previous row's position: 90, then 20, then 10, then
    // 30.
    const Row rows[] = {
        {"SetScrollInfo keeps the page inside the range",
         [&] {
             // 95 lies inside 0 to 99 but past the last position a page of 10 allows, so 90 is
             // kept and answered.
             SCROLLINFO s{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 95, 0};
             return SetScrollInfo(vertical, SB_CTL, &s, TRUE);
         },
         90, 90, 0, 99},
        {"SetScrollPos answers the previous position", [&] { return SetScrollPos(vertical, SB_CTL, 20, TRUE); }, 90, 20, 0, 99},
        {"below the range", [&] { return SetScrollPos(vertical, SB_CTL, -5, TRUE); }, 20, 0, 0, 99},
        {"SetScrollRange", [&] { return SetScrollRange(vertical, SB_CTL, 10, 50, TRUE); }, TRUE, 10, 10, 50},
        {"a range running backwards is ignored", [&] { return SetScrollRange(vertical, SB_CTL, 60, 30, TRUE); }, TRUE, 10, 10, 50},
        {"SBM_SETPOS", [&] { return static_cast<int>(SendMessage(vertical, SBM_SETPOS, 30, TRUE)); }, 10, 30, 10, 50},
        {"SBM_SETRANGE takes the position into the new range",
         [&] { return static_cast<int>(SendMessage(vertical, SBM_SETRANGE, 0, 5)); }, 30, 0, 0, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // The call comes first, because the checks below read the state it leaves behind.
        EXPECT_EQ(row.call(), row.answer);
        EXPECT_EQ(GetScrollPos(vertical, SB_CTL), row.pos);
        EXPECT_TRUE(GetScrollRange(vertical, SB_CTL, &minimum, &maximum));
        EXPECT_EQ(std::vector<int>({minimum, maximum}), std::vector<int>({row.min, row.max}));
    }
    EXPECT_TRUE(Requests().empty()) << "setting the state asks the parent nothing";
}

TEST_F(ScrollBarControlTest, TapsSendTheParentRequestsForEitherDirection)
{
    struct Row {
        const char* description;
        int along;
        WORD request;
    };
    // The two track points lie 3 pixels inside the arrows. With the thumb at 40 of 90 there is
    // free track on both sides of it, so neither point touches the thumb.
    const Row rows[] = {
        {"low arrow", Arrow() / 2, SB_LINEUP},
        {"high arrow", Length - Arrow() / 2, SB_LINEDOWN},
        {"track before the thumb", Arrow() + 3, SB_PAGEUP},
        {"track after the thumb", Length - Arrow() - 3, SB_PAGEDOWN},
    };
    for (HWND bar : {vertical, horizontal}) {
        UINT message = bar == vertical ? WM_VSCROLL : WM_HSCROLL;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(bar == vertical ? "vertical " : "horizontal ") + row.description);
            POINT p = On(bar, row.along);
            headless::Tap(p.x, p.y);
            // One tap makes two messages, the request and SB_ENDSCROLL. This has to come before
            // Requests(), which clears the list.
            EXPECT_EQ(messages, std::vector<UINT>(2, message));
            EXPECT_EQ(Requests(), (std::vector<WORD>{row.request, SB_ENDSCROLL}));
            // The rows depend on this too: had the thumb moved, the track points of the next row
            // could fall on it.
            EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40) << "the parent decides; this one does nothing";
        }
        // A press and release on the thumb without movement gives no SB_THUMBTRACK, only the final
        // position.
        POINT thumb = On(bar, ThumbMiddle(40));
        headless::Tap(thumb.x, thumb.y);
        EXPECT_EQ(Requests(), (std::vector<WORD>{SB_THUMBPOSITION, SB_ENDSCROLL})) << "the thumb tapped, not moved";
    }
}

TEST_F(ScrollBarControlTest, DraggingTheThumbTracksThePositionUnderTheStylus)
{
    applies = true;
    headless::Drag(On(vertical, ThumbMiddle(40)), On(vertical, ThumbMiddle(70)), 6);
    // The least a drag can give is one SB_THUMBTRACK, then SB_THUMBPOSITION and SB_ENDSCROLL. The
    // indexing from the end below needs these.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[requests.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(requests.back(), SB_ENDSCROLL);
    // A pixel maps to a position by whole-number division, so the result may be one off.
    EXPECT_NEAR(reported[reported.size() - 2], 70, 1);
    for (std::size_t i = 0; i + 2 < requests.size(); ++i) {
        EXPECT_EQ(requests[i], SB_THUMBTRACK);
        EXPECT_EQ(trackPositions[i], reported[i]) << "SIF_TRACKPOS follows the stylus while it drags";
    }
    // The last entry belongs to SB_ENDSCROLL, which carries no position, and is left out of the
    // order.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end() - 1));
    EXPECT_EQ(GetScrollPos(vertical, SB_CTL), reported[reported.size() - 2]);
    // Emptied so that the second-to-last entry below belongs to the second drag.
    Requests();

    // The drag starts from wherever the first one left the thumb and ends 100 pixels beyond the
    // bar, so the bar must keep following the stylus outside its own window.
    headless::Drag(On(vertical, ThumbMiddle(GetScrollPos(vertical, SB_CTL))), On(vertical, Length + 100), 4);
    EXPECT_EQ(reported[reported.size() - 2], 90) << "past the end: the last position";
}

TEST_F(ScrollBarControlTest, AHeldPressRepeatsOnTheClock)
{
    auto count = [&](WORD request) { return std::count(requests.begin(), requests.end(), request); };
    // Sends the button message directly instead of tapping, so that the press stays down while the
    // clock is moved. It returns the point for the matching release.
    auto press = [&](int along) {
        LPARAM at = MAKELPARAM(static_cast<WORD>(Breadth() / 2), static_cast<WORD>(along));
        SendMessage(vertical, WM_LBUTTONDOWN, MK_LBUTTON, at);
        return at;
    };
    LPARAM at = press(Length - Arrow() / 2);
    // The press itself asks once. The first repeat is due at 350 ms, so at 340 there is still one
    // request.
    headless::AdvanceTime(340ms);
    EXPECT_EQ(count(SB_LINEDOWN), 1) << "a pause first";
    headless::AdvanceTime(180ms);
    EXPECT_EQ(count(SB_LINEDOWN), 5) << "then steadily: at 350, 400, 450 and 500 ms";
    SendMessage(vertical, WM_LBUTTONUP, 0, at);
    // Time enough for ten more repeats, had the release left the timer running.
    headless::AdvanceTime(500ms);
    EXPECT_EQ(Requests(), (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}))
        << "lifted: no more";

    // The track repeats until the thumb comes under the stylus.
    applies = true;
    // The position is still 40 here, as nothing was applied before. Five pages take it through 50,
    // 60, 70 and 80 to 90, where the thumb reaches the end of the track and lies under the point.
    at = press(Length - Arrow() - 3);
    // At one repeat every 50 ms this leaves room for over thirty requests, so the five below show
    // that the bar stopped by itself.
    headless::AdvanceTime(2000ms);
    SendMessage(vertical, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Requests(), (std::vector<WORD>{SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(vertical, SB_CTL), 90);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarControlTest, KeysAskAsTheStylusDoes)
{
    SetFocus(vertical);
    struct Row {
        UINT key;
        WORD request;
    };
    // VK_RIGHT asks for a line down even though this bar is vertical. A key press ends with
    // SB_ENDSCROLL just as a tap does.
    for (Row row : {Row{VK_DOWN, SB_LINEDOWN}, Row{VK_UP, SB_LINEUP}, Row{VK_RIGHT, SB_LINEDOWN}, Row{VK_NEXT, SB_PAGEDOWN},
                    Row{VK_PRIOR, SB_PAGEUP}, Row{VK_HOME, SB_TOP}, Row{VK_END, SB_BOTTOM}}) {
        headless::PressKey(row.key);
        EXPECT_EQ(Requests(), (std::vector<WORD>{row.request, SB_ENDSCROLL})) << "key " << row.key;
    }
}

TEST_F(ScrollBarControlTest, DisabledArrowsAndBarsIgnoreTheStylus)
{
    // The answer tells whether the arrows changed, so the same call a second time gives FALSE.
    EXPECT_TRUE(SendMessage(vertical, SBM_ENABLE_ARROWS, ESB_DISABLE_UP, 0));
    EXPECT_FALSE(SendMessage(vertical, SBM_ENABLE_ARROWS, ESB_DISABLE_UP, 0)) << "no change";
    POINT up = On(vertical, Arrow() / 2);
    POINT down = On(vertical, Length - Arrow() / 2);
    headless::Tap(up.x, up.y);
    // Not even SB_ENDSCROLL is sent: a press on a disabled arrow starts nothing.
    EXPECT_TRUE(Requests().empty());
    headless::Tap(down.x, down.y);
    EXPECT_EQ(Requests(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));

    // Both arrows are enabled again, so that the silence after the next tap can come only from the
    // disabled window.
    SendMessage(vertical, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
    EnableWindow(vertical, FALSE);
    headless::Tap(down.x, down.y);
    EXPECT_TRUE(Requests().empty());

    // A range that needs no scrolling, kept shown by SIF_DISABLENOSCROLL, has no thumb to take.
    SCROLLINFO fits{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 5, 10, 0, 0};
    // Range 0 to 5 is six items, fewer than the page of 10, so everything fits and the bar has
    // nothing to scroll.
    SetScrollInfo(horizontal, SB_CTL, &fits, TRUE);
    POINT middle = On(horizontal, Length / 2);
    headless::Tap(middle.x, middle.y);
    EXPECT_TRUE(Requests().empty());
}

class ScrollBarControlLookTest : public ::testing::TestWithParam<int> {};

// Sets up its own screen and parent because the resolution is the test's parameter and must be in
// place before the backend starts.
TEST_P(ScrollBarControlLookTest, NormalPressedFocusedAndDisabled)
{
    const int dpi = GetParam();
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    int breadth = GetSystemMetrics(SM_CXVSCROLL);
    auto make = [&](DWORD style, int x, int y, int width, int height) {
        HWND bar = CreateWindowEx(0, WC_SCROLLBAR, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, width, height, parent,
                                  nullptr, nullptr, nullptr);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 30, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        return bar;
    };
    HWND normal = make(SBS_VERT, s(10), s(10), breadth, s(150));
    HWND pressed = make(SBS_VERT, s(40), s(10), breadth, s(150));
    HWND focused = make(SBS_VERT, s(70), s(10), breadth, s(150));
    HWND disabled = make(SBS_VERT, s(100), s(10), breadth, s(150));
    HWND oneArrow = make(SBS_VERT, s(130), s(10), breadth, s(150));
    HWND across = make(SBS_HORZ, s(10), s(170), s(200), breadth);
    HWND acrossOff = make(SBS_HORZ, s(10), s(200), s(200), breadth);
    // The point is 4 pixels from the far end, on the high arrow. The button stays down until after
    // the screenshot, so the arrow is drawn pressed.
    SendMessage(pressed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(breadth / 2), static_cast<WORD>(s(150) - 4)));
    SetFocus(focused);
    EnableWindow(disabled, FALSE);
    EnableWindow(acrossOff, FALSE);
    SendMessage(oneArrow, SBM_ENABLE_ARROWS, ESB_DISABLE_UP, 0);
    headless::PumpUntilIdle();

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("scrollbar_" + std::to_string(dpi) + "dpi.png")).string()));

    // Reads the colour on the screen at a client point, which is only meaningful once the window
    // has been painted.
    auto colour = [](HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return gdi::ColorRefFromPixel(headless::Screen().At(p.x, p.y));
    };
    int lowArrow = breadth / 2;
    int highArrow = s(150) - breadth / 2;
    // The leftmost column holds the arrow button's edge, which changes when it is pressed. The
    // bar's other arrow, compared next, must not change.
    EXPECT_NE(colour(pressed, 0, highArrow), colour(normal, 0, highArrow)) << "the pressed arrow sinks";
    EXPECT_EQ(colour(pressed, 0, lowArrow), colour(normal, 0, lowArrow));
    EXPECT_EQ(colour(normal, breadth / 2, lowArrow), GetSysColor(COLOR_BTNTEXT)) << "a dark arrow";
    EXPECT_NE(colour(disabled, breadth / 2, lowArrow), GetSysColor(COLOR_BTNTEXT)) << "a grey one";
    EXPECT_NE(colour(oneArrow, breadth / 2, lowArrow), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(colour(oneArrow, breadth / 2, highArrow), GetSysColor(COLOR_BTNTEXT));
    // The press is ended before the windows go, so no capture or repeat outlives the bar.
    SendMessage(pressed, WM_LBUTTONUP, 0, 0);
    (void)across;
    DestroyWindow(parent);
    headless::Stop();
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ScrollBarControlLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
