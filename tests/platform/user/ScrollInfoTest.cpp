/*
 * Checks how a window stores scroll ranges, pages and positions, and how its scroll bars appear
 * and change the client area. Values go in through the scroll functions and are read back from the
 * same window, while the message log counts WM_SIZE. The rows of each table share one window, so a
 * row may depend on the state left by the row before it.
 */
#include "tests/platform/user/MessageLog.h"

#include <gtest/gtest.h>

namespace user_test {
namespace {

using namespace win;

constexpr const char16_t* Scrolled = u"Scrolled";

class ScrollInfoTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }

    MessageLog log;
    RecordingClass scrolled{Scrolled};
    // Created after scrolled, since members are initialised in order and the window class must
    // exist before a window can name it.
    HWND hwnd = MakeWindowAt(Scrolled, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 200});
};

TEST_F(ScrollInfoTest, PositionStaysWhereTheLastPageEndsOnTheLastItem)
{
    struct Row {
        const char* description;
        int min, max;
        UINT page;
        int pos;
        std::vector<int> expected; // min, max, page, pos
    };
    // The highest position is max - page + 1, or max without a page: 99 - 10 + 1 = 90, so 95
    // becomes 90. A page of 20 over 0..9 is cut to 10, which leaves only position 0. The backwards
    // range keeps 0..9 from the row before it.
    const Row rows[] = {
        {"inside", 0, 99, 10, 50, {0, 99, 10, 50}},
        {"past the last page", 0, 99, 10, 95, {0, 99, 10, 90}},
        {"the view's numbers: count + 8 with a page of 10", 0, 28, 10, 19, {0, 28, 10, 19}},
        {"below the minimum", 5, 20, 0, -3, {5, 20, 0, 5}},
        {"without a page, up to the maximum", 0, 99, 0, 99, {0, 99, 0, 99}},
        {"a page wider than the range is cut", 0, 9, 20, 5, {0, 9, 10, 0}},
        {"a backwards range is ignored", 30, 10, 0, 4, {0, 9, 0, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, row.min, row.max, row.page, row.pos, 0};
        int pos = SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
        // Starts with values that differ from the expected ones, so a field that was not filled in
        // shows up.
        SCROLLINFO read{sizeof(SCROLLINFO), SIF_ALL, -1, -1, 0, -1, -1};
        ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &read));
        EXPECT_EQ((std::vector<int>{read.nMin, read.nMax, static_cast<int>(read.nPage), read.nPos}), row.expected);
        EXPECT_EQ(pos, row.expected[3]);
        EXPECT_EQ(read.nTrackPos, read.nPos) << "no thumb dragged";
    }

    // The 4 is the position set by the last row of the table.
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 7, FALSE), 4) << "the previous position";
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 7);
    int min = 0, max = 0;
    EXPECT_TRUE(SetScrollRange(hwnd, SB_VERT, 2, 40, FALSE));
    EXPECT_TRUE(GetScrollRange(hwnd, SB_VERT, &min, &max));
    EXPECT_EQ((std::vector<int>{min, max}), (std::vector<int>{2, 40}));

    SCROLLINFO none{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(hwnd, SB_HORZ, &none)) << "the window never had a horizontal bar";
}

TEST_F(ScrollInfoTest, BarComesAndGoesWithItsRangeAndResizesTheClientArea)
{
    const int strip = GetSystemMetrics(SM_CXVSCROLL);
    struct Row {
        const char* description;
        int max;
        UINT page;
        UINT extraMask;
        bool shown;
        int clientWidth;
        bool resized;
    };
    // The bar is needed when the range holds more units than the page. The range 0..20 has 21
    // units against a page of 10; 0..9 has exactly 10, so the bar goes. A resize is expected only
    // when the bar appears or disappears.
    const Row rows[] = {
        {"a range longer than the page shows it", 20, 10, 0, true, 100 - strip, true},
        {"still needed: no change", 30, 10, 0, true, 100 - strip, false},
        {"all on one page hides it", 5, 10, 0, false, 100, true},
        {"kept, disabled, when asked", 5, 10, SIF_DISABLENOSCROLL, true, 100 - strip, true},
        {"exactly one page: nothing to scroll", 9, 10, 0, false, 100, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        LPARAM size = 0;
        log.hook = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_SIZE)
                size = lParam;
            return std::nullopt;
        };
        // Drops earlier messages, so the count below covers only this SetScrollInfo call.
        log.Take();
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | row.extraMask, 0, row.max, row.page, 0, 0};
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
        EXPECT_EQ((GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL) != 0, row.shown);
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, row.clientWidth);
        EXPECT_EQ(log.Take({WM_SIZE}).size(), row.resized ? 1u : 0u);
        if (row.resized) {
            EXPECT_EQ(size, MAKELPARAM(static_cast<WORD>(row.clientWidth), 200));
        }
        // The hook writes to size, which ends with this iteration, so it must not outlive it.
        log.hook = nullptr;
    }

    ShowScrollBar(hwnd, SB_BOTH, TRUE);
    RECT client{};
    GetClientRect(hwnd, &client);
    // With both bars shown, the client area loses the same strip from its width and its height.
    EXPECT_EQ(Corners(client), (std::vector<LONG>{0, 0, 100 - strip, 200 - strip}));
    ShowScrollBar(hwnd, SB_BOTH, FALSE);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(Corners(client), (std::vector<LONG>{0, 0, 100, 200}));
}

} // namespace
} // namespace user_test
