/*
 * Drives a vertical scroll bar with taps, drags and held presses and checks the WM_VSCROLL
 * requests it sends. The bar does not move its own position: the window must answer a request with
 * SetScrollPos, and the fixture does so just when applies is set, so both a window that ignores
 * requests and one that obeys can be tested. Stylus positions are computed from the system metrics
 * and the bar's own geometry, and the last test compares pixels at the same places.
 */
#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

namespace user_test {
namespace {

using namespace win;

constexpr const char16_t* Scrolling = u"Scrolling";
constexpr int Height = 400;

// A window with the text view's kind of bar: 100 items, a page of 10, the thumb at 40.
class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::Start();
        hwnd = MakeWindowAt(Scrolling, WS_POPUP | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 200, Height});
        // With a range of 0 to 99 and a page of 10, the last position is 99 - 10 + 1 = 90, the
        // figure that the drag and hold tests expect.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 40, 0};
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
        log.hook = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_VSCROLL)
                return std::nullopt;
            SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
            // Read while the request is handled, because the track position is meaningful during
            // the drag and not after it.
            GetScrollInfo(hwnd, SB_VERT, &now);
            trackPositions.push_back(now.nTrackPos);
            if (applies)
                Apply(LOWORD(wParam), now);
            return 0;
        };
        headless::PumpUntilIdle();
        // Drops the messages of creation and first painting, so that a test starts with an empty
        // log.
        log.Take();
    }
    void TearDown() override
    {
        DestroyWindow(hwnd);
        headless::Stop();
    }

    // What the text view does with a request: moves by a line, a page or to the thumb.
    void Apply(WORD request, const SCROLLINFO& now)
    {
        int pos = now.nPos;
        switch (request) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= 10; break;
        case SB_PAGEDOWN: pos += 10; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = now.nTrackPos; break;
        // SB_ENDSCROLL closes a series of requests and asks for no movement, so it leaves the
        // position alone.
        default: return;
        }
        SetScrollPos(hwnd, SB_VERT, pos, TRUE);
    }

    std::vector<WORD> Requests()
    {
        std::vector<WORD> requests;
        for (const Received& received : log.Take({WM_VSCROLL}))
            requests.push_back(LOWORD(received.wParam));
        return requests;
    }

    // Middle of the strip across; along it, the arrows are as long as the strip is wide.
    int StripX() const { return 200 - GetSystemMetrics(SM_CXVSCROLL) / 2; }
    int Arrow() const { return GetSystemMetrics(SM_CYVSCROLL); }
    // The thumb's middle for a position, from the track's length and the page's share of it.
    int ThumbMiddle(int pos) const
    {
        // The thumb takes the page's share of the track, 10 of 100, and its top travels over the
        // rest as the position goes from 0 to 90. With arrows of 20, the track is 360 and the
        // thumb 36, so position 40 gives 20 + 324 * 40 / 90 + 18 = 182.
        int track = Height - 2 * Arrow();
        int thumb = track * 10 / 100;
        return Arrow() + (track - thumb) * pos / 90 + thumb / 2;
    }

    MessageLog log;
    RecordingClass scrolling{Scrolling};
    HWND hwnd = nullptr;
    bool applies = false;
    // Gains one entry for each WM_VSCROLL, in the order of the log, which lets the drag test
    // compare the two by index.
    std::vector<int> trackPositions;
};

TEST_F(ScrollBarTest, TapsOnTheStripSendRequestsThatTheWindowCarriesOut)
{
    struct Row {
        const char* description;
        int y;
        WORD request;
    };
    const Row rows[] = {
        {"up arrow", Arrow() / 2, SB_LINEUP},
        {"down arrow", Height - Arrow() / 2, SB_LINEDOWN},
        {"track above the thumb", Arrow() + 3, SB_PAGEUP},
        {"track below the thumb", Height - Arrow() - 3, SB_PAGEDOWN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        headless::Tap(StripX(), row.y);
        EXPECT_EQ(Requests(), (std::vector<WORD>{row.request, SB_ENDSCROLL}));
        EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 40) << "the window decides; this one does nothing";
    }
    // A tap without movement sends the final position request but no SB_THUMBTRACK.
    headless::Tap(StripX(), ThumbMiddle(40));
    EXPECT_EQ(Requests(), (std::vector<WORD>{SB_THUMBPOSITION, SB_ENDSCROLL})) << "the thumb tapped, not moved";
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThePositionUnderTheStylus)
{
    struct Row {
        const char* description;
        int toY;
        int last;
    };
    const Row rows[] = {
        {"down past the end", Height + 50, 90},
        {"up past the start", -50, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // Clears the entries of the row before; otherwise the indexes would no longer match those
        // of the received messages.
        trackPositions.clear();
        int start = GetScrollPos(hwnd, SB_VERT);
        headless::Drag(POINT{StripX(), ThumbMiddle(start)}, POINT{StripX(), row.toY}, 4);
        std::vector<Received> received = log.Take({WM_VSCROLL});
        ASSERT_GE(received.size(), 3u);
        std::vector<int> tracked;
        // The last two messages are the final position and the end, so the loop stops before them.
        // Adding 2 to the index, rather than subtracting it from the unsigned size, cannot wrap.
        for (std::size_t i = 0; i + 2 < received.size(); ++i) {
            EXPECT_EQ(LOWORD(received[i].wParam), SB_THUMBTRACK);
            tracked.push_back(HIWORD(received[i].wParam));
            EXPECT_EQ(trackPositions[i], tracked.back()) << "SIF_TRACKPOS says the same while dragging";
        }
        // The expected end doubles as the direction: 90 asks for rising positions and 0 for
        // falling ones. Equal neighbours pass in both cases.
        EXPECT_TRUE(std::is_sorted(tracked.begin(), tracked.end(), [&](int a, int b) { return row.last ? a < b : a > b; }));
        EXPECT_EQ(tracked.back(), row.last);
        EXPECT_EQ(received[received.size() - 2], (Received{hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(row.last))}));
        EXPECT_EQ(LOWORD(received.back().wParam), SB_ENDSCROLL);
        EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), start) << "the window did not take the position";
        SetScrollPos(hwnd, SB_VERT, 40, TRUE);
    }
}

TEST_F(ScrollBarTest, HeldPressesRepeatUntilTheThumbReachesTheStylus)
{
    applies = true;
    headless::Hold(StripX(), Height - Arrow() / 2);
    std::vector<WORD> requests = Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests.back(), SB_ENDSCROLL);
    // The closing SB_ENDSCROLL moves nothing, so it is taken off before the rest are checked and
    // counted as steps of one line.
    requests.pop_back();
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](WORD r) { return r == SB_LINEDOWN; }));
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 40 + static_cast<int>(requests.size())) << "held arrows repeat";

    SetScrollPos(hwnd, SB_VERT, 40, TRUE);
    // Just above the lower arrow. Five pages lead from 40 to 90, where the thumb's end meets the
    // arrow and covers the stylus, so paging stops. With arrows of 20 the stylus is at 377; the
    // thumb ends at 344 for position 80 and at 380 for 90.
    headless::Hold(StripX(), Height - Arrow() - 3);
    requests = Requests();
    EXPECT_EQ(requests, (std::vector<WORD>{SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_ENDSCROLL}))
        << "pages until the thumb reaches the stylus";
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 90);
}

TEST_F(ScrollBarTest, TheWindowManagerDrawsTheBar)
{
    headless::PumpUntilIdle();
    auto pixel = [&](int x, int y) { return gdi::ColorRefFromPixel(headless::Screen().At(x, y)); };
    EXPECT_EQ(pixel(StripX(), ThumbMiddle(40)), GetSysColor(COLOR_BTNFACE)) << "the thumb";
    EXPECT_EQ(pixel(StripX(), Arrow() + 3), GetSysColor(COLOR_SCROLLBAR)) << "the track";
    // At position 0 the thumb starts right below the upper arrow, so the point 3 pixels into the
    // track changes from track to thumb colour.
    SetScrollPos(hwnd, SB_VERT, 0, TRUE);
    headless::PumpUntilIdle();
    EXPECT_EQ(pixel(StripX(), Arrow() + 3), GetSysColor(COLOR_BTNFACE)) << "the thumb moved to the top";
}

} // namespace
} // namespace user_test
