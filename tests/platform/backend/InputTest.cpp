/*
 * Feeds stylus and key input to the headless backend and checks which window receives which
 * message, in what order and with what coordinates. Tests build small window trees, drop the
 * messages of the set-up with Take, inject input and compare the recorded log with an expected
 * list. Hooks on the log act or look while a message is being handled, which is needed for
 * capture, key state and message times, since these cannot be read correctly afterwards. Screen
 * positions are turned into client positions by hand in the tables, so a change to a window's
 * rectangle changes the expected numbers too.
 */
#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <functional>

namespace user_test {
namespace {

using namespace win;

constexpr const char16_t* Touched = u"Touched";

const std::vector<UINT> Stylus{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};

// The casts keep the low 16 bits, so a negative coordinate is packed as a message carries it: -80
// becomes 0xFFB0.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Start(); }
    void TearDown() override
    {
        for (HWND hwnd : windows) {
            // Destroying a parent destroys its children, and parents come first in the list, so a
            // child's handle is usually dead when its turn comes.
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        }
        headless::Stop();
    }

    HWND Make(DWORD style, const RECT& rect, HWND parent = nullptr, DWORD exStyle = 0)
    {
        HWND hwnd = MakeWindowAt(Touched, style, rect, parent, exStyle);
        windows.push_back(hwnd);
        return hwnd;
    }

    std::vector<Received> Take(std::vector<UINT> only)
    {
        // Messages still in the queue are not in the log yet, so the queue is run dry before the
        // log is read.
        headless::PumpUntilIdle();
        return log.Take(std::move(only));
    }

    MessageLog log;
    RecordingClass touched{Touched};
    std::vector<HWND> windows;
};

TEST_F(InputTest, TapActivatesAnInactiveWindowUnlessItAsksNotTo)
{
    struct Row {
        const char* description;
        DWORD exStyle;
        bool onChild;
        DWORD childExStyle;
        bool activates;
    };
    const Row rows[] = {
        {"a tap on an inactive window activates it", 0, false, 0, true},
        {"WS_EX_NOACTIVATE: not activated", WS_EX_NOACTIVATE, false, 0, false},
        {"a child's tap activates its window", 0, true, 0, true},
        {"unless the child has WS_EX_NOACTIVATE", 0, true, WS_EX_NOACTIVATE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        HWND active = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 320});
        HWND other = Make(WS_POPUP | WS_VISIBLE, RECT{240, 0, 480, 320}, nullptr, row.exStyle);
        // The child covers (20, 30) to (120, 130) of its parent, whose left edge is at 240, so on
        // the screen it starts at (260, 30). A tap at (5, 7) in it is (265, 37) on the screen, and
        // (200, 300) in the parent misses it.
        HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{20, 30, 120, 130}, other, row.childExStyle);
        SetActiveWindow(active);
        // Showing the windows and making the first one active also send activation and focus
        // messages; they are dropped here, so that the expected list starts with the tap.
        Take({});

        // On the child, or on the window beside it.
        POINT tap = row.onChild ? POINT{5, 7} : POINT{200, 300};
        POINT offset = row.onChild ? POINT{240 + 20, 30} : POINT{240, 0};
        headless::Tap(offset.x + tap.x, offset.y + tap.y);
        HWND target = row.onChild ? child : other;
        std::vector<Received> expected;
        // Activation is complete before the button message: the old window is told first, then the
        // new one, then the focus moves. Even for a tap on the child, activation and focus go to
        // its top-level window, while the button messages go to the child.
        if (row.activates)
            expected = {{active, WM_ACTIVATE, WA_INACTIVE}, {other, WM_ACTIVATE, WA_CLICKACTIVE}, {active, WM_KILLFOCUS}, {other, WM_SETFOCUS}};
        expected.push_back(Received{target, WM_LBUTTONDOWN, MK_LBUTTON, At(tap.x, tap.y)});
        expected.push_back(Received{target, WM_LBUTTONUP, 0, At(tap.x, tap.y)});
        EXPECT_EQ(log.Take({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN, WM_LBUTTONUP}), expected);
        EXPECT_EQ(GetActiveWindow(), row.activates ? other : active);
        // Both windows go before the next row, so that row's pair is not covered by or activated
        // against leftovers. TearDown skips the dead handles.
        DestroyWindow(other);
        DestroyWindow(active);
    }
}

TEST_F(InputTest, StylusGoesToTheDeepestWindowInItsOwnCoordinates)
{
    // On the screen the child starts at (110, 110) and the inner window at (160, 160). A tap at
    // (170, 165) is therefore (10, 5) in the inner window, and (200, 115) is (90, 5) in the child,
    // above the inner window and right of the disabled one.
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{10, 10, 410, 410});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{100, 100, 300, 300}, top);
    HWND inner = Make(WS_CHILD | WS_VISIBLE, RECT{50, 50, 100, 100}, child);
    HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{0, 0, 50, 50}, child);
    Take({});
    struct Row {
        const char* description;
        POINT tap;
        HWND window;
        POINT at;
    };
    const Row rows[] = {
        {"the top-level window", {20, 30}, top, {10, 20}},
        {"a child", {200, 115}, child, {90, 5}},
        {"a grandchild", {170, 165}, inner, {10, 5}},
        {"a disabled child passes it to its parent", {115, 115}, child, {5, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        headless::Tap(row.tap.x, row.tap.y);
        EXPECT_EQ(log.Take({WM_LBUTTONDOWN}), (std::vector<Received>{{row.window, WM_LBUTTONDOWN, MK_LBUTTON, At(row.at.x, row.at.y)}}));
    }
    // Confirms that the disabled window really lies at (5, 5), so the last row shows a tap being
    // passed on rather than one that missed it.
    EXPECT_EQ(disabled, ChildWindowFromPoint(child, POINT{5, 5}));

    // The desktop's right button: an immediate tap-and-hold, which the shell interprets.
    screen::InjectPointer(screen::PointerAction::HoldDown, 170, 165);
    screen::InjectPointer(screen::PointerAction::HoldUp, 170, 165);
    SHORT held = 0;
    // Setting the hook after the injection is early enough, because the messages are delivered
    // when Take pumps the queue. The key state is read inside the handler, since by the end the
    // button is up again.
    log.hook = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_RBUTTONDOWN)
            held = GetKeyState(VK_RBUTTON);
        return std::nullopt;
    };
    EXPECT_EQ(Take(Stylus), (std::vector<Received>{{inner, WM_RBUTTONDOWN, MK_RBUTTON, At(10, 5)}, {inner, WM_RBUTTONUP, 0, At(10, 5)}}));
    // GetKeyState sets the top bit of its 16-bit result while a key is down, which makes the SHORT
    // negative.
    EXPECT_LT(held, 0);
    // The hook refers to the local variable held, and the rest of the test has no use for it.
    log.hook = nullptr;

    EnableWindow(top, FALSE);
    headless::Tap(20, 30);
    headless::PressKey(VK_SPACE);
    EXPECT_TRUE(log.Take({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_SYSKEYDOWN}).empty()) << "a disabled window gets nothing";
}

TEST_F(InputTest, CaptureTakesTheStylusUntilReleased)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND left = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 200}, top);
    HWND right = Make(WS_CHILD | WS_VISIBLE, RECT{100, 0, 200, 200}, top);
    HWND capturing = nullptr;
    // An impossible handle as the start value tells "no message came" apart from a null handle,
    // which is the right answer after ReleaseCapture.
    HWND lostTo = reinterpret_cast<HWND>(1);
    log.hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN && hwnd == capturing)
            SetCapture(hwnd);
        if (message == WM_LBUTTONUP && hwnd == capturing)
            ReleaseCapture();
        if (message == WM_CAPTURECHANGED)
            lostTo = reinterpret_cast<HWND>(lParam);
        return std::nullopt;
    };
    Take({});

    capturing = left;
    // Two steps from (50, 50) to (150, 60) give moves at (100, 55) and (150, 60). Both points lie
    // over the right window, yet capture keeps them with the left one, with x running past its
    // width of 100.
    headless::Drag(POINT{50, 50}, POINT{150, 60}, 2);
    std::vector<UINT> stylusAndCapture = Stylus;
    stylusAndCapture.push_back(WM_CAPTURECHANGED);
    EXPECT_EQ(log.Take(stylusAndCapture),
              (std::vector<Received>{{left, WM_LBUTTONDOWN, MK_LBUTTON, At(50, 50)},
                                     {left, WM_MOUSEMOVE, MK_LBUTTON, At(100, 55)},
                                     {left, WM_MOUSEMOVE, MK_LBUTTON, At(150, 60)},
                                     {left, WM_LBUTTONUP, 0, At(150, 60)},
                                     {left, WM_CAPTURECHANGED}}))
        << "everything to the capturing window, in its coordinates";
    EXPECT_EQ(lostTo, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);

    capturing = nullptr;
    // The same path backwards without capture. The midpoint (100, 50) is still the first column of
    // the right window, hence x = 0 there; the next move lands on the left one.
    headless::Drag(POINT{150, 50}, POINT{50, 50}, 2);
    EXPECT_EQ(log.Take(Stylus),
              (std::vector<Received>{{right, WM_LBUTTONDOWN, MK_LBUTTON, At(50, 50)},
                                     {right, WM_MOUSEMOVE, MK_LBUTTON, At(0, 50)},
                                     {left, WM_MOUSEMOVE, MK_LBUTTON, At(50, 50)},
                                     {left, WM_LBUTTONUP, 0, At(50, 50)}}))
        << "without capture, whatever lies under the stylus";

    SetCapture(left);
    // Taking over capture notifies the window that loses it. The expected entry does not spell out
    // the new holder, so lostTo checks it.
    SetCapture(right);
    EXPECT_EQ(log.Take({WM_CAPTURECHANGED}), (std::vector<Received>{{left, WM_CAPTURECHANGED}}));
    EXPECT_EQ(lostTo, right);
    // The point lies over the left window, but the right one holds the capture and starts at x =
    // 100, so it receives 20 - 100 = -80.
    headless::Tap(20, 20);
    EXPECT_EQ(log.Take({WM_LBUTTONDOWN}), (std::vector<Received>{{right, WM_LBUTTONDOWN, MK_LBUTTON, At(-80, 20)}}));
    DestroyWindow(right);
    EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window holds no capture";
}

TEST_F(InputTest, KeysAndTextGoToTheFocusWindow)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND focus = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top);
    SetFocus(focus);
    SHORT shiftSeen = 0;
    log.hook = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        // The state of Shift is read while the A key is handled, because it is released again
        // before the test can look.
        if (message == WM_KEYDOWN && wParam == 'A')
            shiftSeen = GetKeyState(VK_SHIFT);
        return std::nullopt;
    };
    Take({});
    const std::vector<UINT> keys{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP};

    struct Row {
        const char* description;
        std::function<void()> action;
        std::vector<std::pair<UINT, WPARAM>> expected;
    };
    // The arrow key yields no WM_CHAR, while Enter yields one between down and up. Typed text
    // comes as WM_CHAR alone, and U+1F600 lies outside 16 bits, so it arrives as its two
    // surrogates, 0xD83D and 0xDE00.
    const Row rows[] = {
        {"a key", [] { headless::PressKey(VK_DOWN); }, {{WM_KEYDOWN, VK_DOWN}, {WM_KEYUP, VK_DOWN}}},
        {"Enter becomes a carriage return", [] { headless::PressKey(VK_RETURN); },
         {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, u'\r'}, {WM_KEYUP, VK_RETURN}}},
        {"text, one character per UTF-16 unit", [] { headless::TypeText(u"h\u00e9\U0001F600\r"); },
         {{WM_CHAR, u'h'}, {WM_CHAR, 0xE9}, {WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00}, {WM_CHAR, u'\r'}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        row.action();
        std::vector<Received> expected;
        for (auto [message, wParam] : row.expected)
            expected.push_back(Received{focus, message, wParam});
        EXPECT_EQ(log.Take(keys), expected);
    }

    headless::Key(VK_SHIFT, true);
    headless::PressKey('A');
    EXPECT_LT(shiftSeen, 0) << "held while the next key came";
    headless::Key(VK_SHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Removes the messages of Shift and A, which the next comparison would otherwise find in front
    // of its own.
    log.Take();

    SetFocus(nullptr);
    // With no focus window the key arrives as a system key at the active window, so the kinds to
    // look for are WM_SYSKEYDOWN and WM_SYSKEYUP.
    headless::PressKey(VK_LEFT);
    EXPECT_EQ(log.Take(keys), (std::vector<Received>{{top, WM_SYSKEYDOWN, VK_LEFT}, {top, WM_SYSKEYUP, VK_LEFT}}))
        << "without a focus window, to the active window";

    SetFocus(focus);
    EnableWindow(focus, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "disabling takes the focus away";
}

TEST_F(InputTest, MessagesCarryTheirTimeAndPlace)
{
    Make(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    std::vector<std::pair<UINT, LONG>> times;
    DWORD position = 0;
    log.hook = [&](HWND target, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN) {
            SetTimer(target, 7, 100, nullptr);
            position = GetMessagePos();
        }
        // Stopped at its first tick; a timer of 100 ms would otherwise fire several more times in
        // the 600 ms the stylus is held, and there would be more than three entries.
        if (message == WM_TIMER)
            KillTimer(target, wParam);
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_TIMER)
            times.emplace_back(message, GetMessageTime());
        return std::nullopt;
    };
    Take({});
    headless::Hold(150, 120);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ((std::vector<UINT>{times[0].first, times[1].first, times[2].first}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_TIMER, WM_LBUTTONUP}))
        << "the timer falls due while the stylus is held";
    EXPECT_EQ(times[1].second - times[0].second, 100);
    EXPECT_EQ(times[2].second - times[0].second, 600);
    // The window starts at (100, 100), so client coordinates would have been (50, 20). The value
    // packs y above x: 120 and 150 make 0x00780096.
    EXPECT_EQ(position, static_cast<DWORD>(MAKELONG(150, 120))) << "screen coordinates";
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ((std::vector<LONG>{cursor.x, cursor.y}), (std::vector<LONG>{150, 120}));
}

} // namespace
} // namespace user_test
