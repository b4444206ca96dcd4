/*
 * Creates windows at fixed rectangles, changes their place, size or z-order, and compares what the
 * system then reports with hand-computed values. Most tests are tables of rows run in a loop, and
 * the z-order steps build on one another, so their order matters. Windows are made through the
 * fixture, which keeps each handle and destroys at the end what a test left alive. The messages
 * those windows receive collect in one log, which a test empties before the action it wants to
 * observe.
 */
#include "tests/platform/user/MessageLog.h"

#include "platform/gdi/DeviceScreen.h"

#include <gtest/gtest.h>

#include <functional>

namespace user_test {
namespace {

using namespace win;

// Shared by the class registration and Make, which must name the same class.
constexpr const char16_t* Placed = u"Placed";

// TearDown runs before the members are destroyed, so leftover windows go while the log and the
// window class still exist.
class WindowPositionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The list may hold windows that a test has destroyed or that went with their parent,
        // hence the IsWindow check on each.
        for (HWND hwnd : windows) {
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        }
    }

    HWND Make(DWORD style, const RECT& rect, HWND parent = nullptr, DWORD exStyle = 0)
    {
        HWND hwnd = MakeWindowAt(Placed, style, rect, parent, exStyle);
        windows.push_back(hwnd);
        return hwnd;
    }

    // The given windows in z-order, top first (other windows left out).
    static std::vector<HWND> Order(const std::vector<HWND>& among)
    {
        // The walk covers only siblings of the first window given, so all of them must share a
        // parent or all be top-level, and the list must not be empty.
        std::vector<HWND> order;
        for (HWND hwnd = GetWindow(among.front(), GW_HWNDFIRST); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
            if (std::find(among.begin(), among.end(), hwnd) != among.end())
                order.push_back(hwnd);
        }
        return order;
    }

    MessageLog log;
    RecordingClass placed{Placed};
    std::vector<HWND> windows;
};

TEST_F(WindowPositionTest, SetWindowPosTellsWhatChanged)
{
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    struct Row {
        const char* description;
        DWORD style;
        int x, y, width, height;
        UINT flags;
        std::vector<UINT> messages;
        std::vector<LONG> rect;
        LPARAM size; // WM_SIZE's lParam, when sent
        bool visible;
    };
    // SWP_NOZORDER matters because the calls pass nullptr as the window to insert after, which is
    // the same value as HWND_TOP.
    const UINT quiet = SWP_NOZORDER | SWP_NOACTIVATE;
    // Each row starts from a window at (10, 20) that is 100 wide and 50 high, so moving it to (30,
    // 40) must give {30, 40, 130, 90}. Flags win over the numbers beside them: the 99s in
    // "neither" have no effect. SWP_SHOWWINDOW makes the window visible, yet the row expects no
    // message in the log.
    const Row rows[] = {
        {"move", 0, 30, 40, 0, 0, quiet | SWP_NOSIZE, {WM_MOVE}, {30, 40, 130, 90}, 0, false},
        {"size", 0, 0, 0, 60, 80, quiet | SWP_NOMOVE, {WM_SIZE}, {10, 20, 70, 100}, MAKELPARAM(60, 80), false},
        {"both, moved first", 0, 1, 2, 3, 4, quiet, {WM_MOVE, WM_SIZE}, {1, 2, 4, 6}, MAKELPARAM(3, 4), false},
        {"the same place", 0, 10, 20, 100, 50, quiet, {}, {10, 20, 110, 70}, 0, false},
        {"neither", 0, 99, 99, 99, 99, quiet | SWP_NOMOVE | SWP_NOSIZE, {}, {10, 20, 110, 70}, 0, false},
        {"shown", 0, 0, 0, 0, 0, quiet | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, {}, {10, 20, 110, 70}, 0, true},
        {"WM_SIZE gives the client size", WS_VSCROLL, 0, 0, 200, 80, quiet | SWP_NOMOVE, {WM_SIZE}, {10, 20, 210, 100},
         MAKELPARAM(static_cast<WORD>(200 - bar), 80), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        HWND hwnd = Make(WS_POPUP | row.style, RECT{10, 20, 110, 70});
        LPARAM size = 0;
        // Set after the window exists, so the WM_SIZE sent during creation cannot end up in size;
        // a row without a resize must leave it 0.
        log.hook = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_SIZE)
                size = lParam;
            return std::nullopt;
        };
        // Drops the creation messages.
        log.Take();
        EXPECT_TRUE(SetWindowPos(hwnd, nullptr, row.x, row.y, row.width, row.height, row.flags));
        std::vector<UINT> messages;
        for (const Received& received : log.Take())
            messages.push_back(received.message);
        EXPECT_EQ(messages, row.messages);
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        EXPECT_EQ(Corners(rect), row.rect);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(IsWindowVisible(hwnd), row.visible ? TRUE : FALSE);
        // The hook refers to size, which ends with this pass. Left in place, it would be called by
        // the next window's creation messages.
        log.hook = nullptr;
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowPositionTest, ZOrderKeepsTopmostWindowsAbove)
{
    HWND a = Make(WS_POPUP, RECT{0, 0, 10, 10});
    HWND b = Make(WS_POPUP, RECT{0, 0, 10, 10});
    HWND c = Make(WS_POPUP, RECT{0, 0, 10, 10});
    std::vector<HWND> all{a, b, c};
    EXPECT_EQ(Order(all), (std::vector<HWND>{c, b, a})) << "new windows go on top";
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // Declared before the steps because their lambdas capture it by reference; it gets its value
    // only when "a new window too" runs.
    HWND d = nullptr;
    struct Step {
        const char* description;
        std::function<void()> action;
        std::function<std::vector<HWND>()> expected;
    };
    // Each step starts from the order the previous one left. From c, b, a, raising a gives a, c,
    // b, and lowering it gives c, b, a again. Expectations are functions rather than lists because
    // d is still null while this table is built.
    const Step steps[] = {
        {"to the top", [&] { SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep); }, [&] { return std::vector<HWND>{a, c, b}; }},
        {"to the bottom", [&] { SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, keep); }, [&] { return std::vector<HWND>{c, b, a}; }},
        {"after another", [&] { SetWindowPos(c, b, 0, 0, 0, 0, keep); }, [&] { return std::vector<HWND>{b, c, a}; }},
        {"topmost", [&] { SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, keep); }, [&] { return std::vector<HWND>{a, b, c}; }},
        {"the top is below the topmost", [&] { SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep); }, [&] { return std::vector<HWND>{a, c, b}; }},
        {"a new window too",
         [&] {
             d = Make(WS_POPUP, RECT{0, 0, 10, 10});
             all.push_back(d);
         },
         [&] { return std::vector<HWND>{a, d, c, b}; }},
        {"no longer topmost: top of the others", [&] { SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, keep); },
         [&] { return std::vector<HWND>{a, d, c, b}; }},
        {"then it can be passed", [&] { BringWindowToTop(b); }, [&] { return std::vector<HWND>{b, a, d, c}; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.description);
        // The action must come first: expected() reads d, which one of the actions assigns.
        step.action();
        EXPECT_EQ(Order(all), step.expected());
    }
    EXPECT_FALSE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // New children go below their older siblings, so the order starts as first, second, and
    // HWND_BOTTOM has something to change.
    HWND parent = Make(WS_POPUP, RECT{0, 0, 100, 100});
    HWND first = Make(WS_CHILD, RECT{0, 0, 10, 10}, parent);
    HWND second = Make(WS_CHILD, RECT{0, 0, 10, 10}, parent);
    SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, keep);
    EXPECT_EQ(Order({first, second}), (std::vector<HWND>{second, first}));
    SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, keep);
    EXPECT_EQ(Order({first, second}), (std::vector<HWND>{first, second})) << "children have no topmost band";
}

TEST_F(WindowPositionTest, ScrollBarsTakeTheirStripFromTheClientArea)
{
    const int dpi = gdi::DeviceScreen().dpi;
    // 13 pixels at 96 dpi, scaled and rounded to nearest by adding half the divisor: 144 dpi gives
    // (1872 + 48) / 96 = 20.
    const int strip = (13 * dpi + 48) / 96;
    // Asserted, since the expected client sizes below are computed from strip.
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), strip) << "scaled for the screen";
    ASSERT_EQ(GetSystemMetrics(SM_CYHSCROLL), strip);
    struct Row {
        const char* description;
        DWORD style;
        std::vector<LONG> client;
    };
    const Row rows[] = {
        {"none", 0, {0, 0, 100, 80}},
        {"vertical: on the right", WS_VSCROLL, {0, 0, 100 - strip, 80}},
        {"horizontal: at the bottom", WS_HSCROLL, {0, 0, 100, 80 - strip}},
        {"both", WS_VSCROLL | WS_HSCROLL, {0, 0, 100 - strip, 80 - strip}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        HWND hwnd = Make(WS_POPUP | row.style, RECT{5, 5, 105, 85});
        RECT rect{};
        GetClientRect(hwnd, &rect);
        EXPECT_EQ(Corners(rect), row.client);
        // The bars lie inside the window, so its outer rectangle stays the same for each style.
        GetWindowRect(hwnd, &rect);
        EXPECT_EQ(Corners(rect), (std::vector<LONG>{5, 5, 105, 85}));
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowPositionTest, PointsMapBetweenWindowsAndTheScreen)
{
    HWND top = Make(WS_POPUP, RECT{10, 20, 210, 220});
    HWND child = Make(WS_CHILD, RECT{5, 6, 105, 106}, top);
    HWND inner = Make(WS_CHILD, RECT{1, 2, 51, 52}, child);

    // Child positions are relative to the parent's client area, so the origins add up: 10 + 5 + 1
    // = 16 and 20 + 6 + 2 = 28.
    POINT point{0, 0};
    ClientToScreen(inner, &point);
    EXPECT_EQ((std::vector<LONG>{point.x, point.y}), (std::vector<LONG>{16, 28}));
    // The child's origin is (15, 26) on screen, which leaves (1, 2).
    ScreenToClient(child, &point);
    EXPECT_EQ((std::vector<LONG>{point.x, point.y}), (std::vector<LONG>{1, 2}));

    POINT points[2] = {{0, 0}, {-1, 3}};
    // From inner to top the shift is (5 + 1, 6 + 2) = (6, 8), so (-1, 3) becomes (5, 11). The
    // return value packs the same shift, x in the low word and y in the high word.
    int offset = MapWindowPoints(inner, top, points, 2);
    EXPECT_EQ((std::vector<LONG>{points[0].x, points[0].y, points[1].x, points[1].y}), (std::vector<LONG>{6, 8, 5, 11}));
    EXPECT_EQ(offset, MAKELONG(6, 8));
    POINT onScreen{16, 28};
    // A null window stands for the screen.
    MapWindowPoints(nullptr, inner, &onScreen, 1);
    EXPECT_EQ((std::vector<LONG>{onScreen.x, onScreen.y}), (std::vector<LONG>{0, 0}));
}

TEST_F(WindowPositionTest, HitTestingFindsTheDeepestVisibleEnabledWindow)
{
    // With top at the screen origin, its client coordinates equal screen coordinates, so both
    // tables can use the same points. On screen, inner covers 20 to 60 in both directions. The
    // disabled child overlaps below from y = 150 to 190 and, being older, lies above it.
    HWND top = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 200, 200});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, top);
    HWND inner = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, child);
    HWND hidden = Make(WS_CHILD, RECT{120, 10, 160, 60}, top);
    HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{120, 100, 160, 190}, top);
    HWND below = Make(WS_CHILD | WS_VISIBLE, RECT{120, 150, 160, 190}, top);
    const int strip = GetSystemMetrics(SM_CXVSCROLL);

    struct Row {
        const char* description;
        POINT point;
        HWND window;
    };
    // At (130, 160) both the disabled child and below are hit, and the search goes on to below; at
    // (130, 110) only the disabled one is there, so the parent gets the point.
    const Row rows[] = {
        {"grandchild", {30, 30}, inner},
        {"child around it", {80, 80}, child},
        {"hidden child is not there", {130, 20}, top},
        {"disabled child is passed over", {130, 110}, top},
        {"to what lies below it", {130, 160}, below},
        {"the scroll bar belongs to the window", {200 - strip / 2, 10}, top},
        {"outside everything", {300, 300}, nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(WindowFromPoint(row.point), row.window) << row.description;

    struct ChildRow {
        const char* description;
        POINT point;
        UINT flags;
        HWND window;
    };
    // Unlike the search above, this one stops at direct children and skips hidden or disabled ones
    // only when a flag asks for it.
    const ChildRow childRows[] = {
        {"only the first level", {30, 30}, CWP_ALL, child},
        {"hidden ones count", {130, 20}, CWP_ALL, hidden},
        {"unless skipped", {130, 20}, CWP_SKIPINVISIBLE, top},
        {"disabled ones count", {130, 110}, CWP_ALL, disabled},
        {"unless skipped", {130, 110}, CWP_SKIPDISABLED, top},
        {"outside the parent", {300, 30}, CWP_ALL, nullptr},
    };
    for (const ChildRow& row : childRows)
        EXPECT_EQ(ChildWindowFromPointEx(top, row.point, row.flags), row.window) << row.description;

    // The same point found inner before. Disabling the top-level window shuts off its whole tree,
    // although the children's own styles are untouched.
    EnableWindow(top, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{30, 30}), nullptr) << "a disabled top-level window takes nothing";
}

} // namespace
} // namespace user_test
