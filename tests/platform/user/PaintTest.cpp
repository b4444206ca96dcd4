/*
 * Drives real windows through invalidation, message pumping and painting, then checks which
 * windows painted, in what order, over which rectangle and with which pixels. The fixture's hook
 * on the message log answers WM_PAINT: it runs BeginPaint, stores the result, optionally fills the
 * area with a colour, and ends the paint. Tests steer that hook through the fixture's shared
 * fields and read back the stored paints or the log. Creating a visible window already leaves a
 * paint pending, so tests pump and clear the records before the step they measure.
 */
#include "tests/platform/user/MessageLog.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/TestClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* Painted = u"Painted";
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 160, 0);
constexpr COLORREF Black = RGB(0, 0, 0);

struct PaintSeen {
    HWND hwnd;
    RECT rcPaint;
    BOOL fErase;
};

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows paint themselves green when the test gives them the colour, and report what
        // BeginPaint said.
        log.hook = [this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            // An ignored window's WM_PAINT is answered with 0 without BeginPaint, so the procedure
            // itself never takes the update area. Other messages return nullopt, which leaves them
            // to the default handling.
            if (message != WM_PAINT || ignorePaint == hwnd)
                return message == WM_PAINT ? std::optional<LRESULT>(0) : std::nullopt;
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            paints.push_back(PaintSeen{hwnd, paint.rcPaint, paint.fErase});
            if (auto colour = colours.find(hwnd); colour != colours.end())
                Fill(paint.hdc, paint.rcPaint, colour->second);
            // Runs between BeginPaint and EndPaint, so a test can act while the paint is still
            // open.
            if (duringPaint)
                duringPaint(hwnd);
            EndPaint(hwnd, &paint);
            return 0;
        };
    }
    void TearDown() override
    {
        // Tests destroy some windows themselves, and a child dies with its parent, so each handle
        // is checked before it is destroyed.
        for (HWND hwnd : windows) {
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        }
        user::EnableTestClock(false);
    }

    // Remembers the window so that TearDown can destroy it even when a failed ASSERT ends the test
    // early.
    HWND Make(DWORD style, const RECT& rect, HWND parent = nullptr)
    {
        HWND hwnd = MakeWindowAt(Painted, style, rect, parent);
        windows.push_back(hwnd);
        return hwnd;
    }

    static void Fill(HDC hdc, const RECT& rect, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(hdc, &rect, brush);
        DeleteObject(brush);
    }
    // Draws outside WM_PAINT, straight through a client context. Nothing is added to paints, so
    // tests can set known pixels without disturbing the record.
    static void FillNow(HWND hwnd, COLORREF colour)
    {
        HDC hdc = GetDC(hwnd);
        RECT client{};
        GetClientRect(hwnd, &client);
        Fill(hdc, client, colour);
        ReleaseDC(hwnd, hdc);
    }
    // Coordinates count from the window's top left corner. The windows here have no border or
    // caption, so they match client coordinates.
    static COLORREF PixelOf(HWND hwnd, int x, int y)
    {
        HDC hdc = GetWindowDC(hwnd);
        COLORREF colour = GetPixel(hdc, x, y);
        ReleaseDC(hwnd, hdc);
        return colour;
    }
    // Hands out the painting windows in order and clears the record, so the next call reports only
    // later paints.
    std::vector<HWND> Painters()
    {
        std::vector<HWND> order;
        for (const PaintSeen& seen : paints)
            order.push_back(seen.hwnd);
        paints.clear();
        return order;
    }

    MessageLog log;
    // A class brush may be a system colour index plus one; the added one keeps index 0 apart from
    // a null brush.
    RecordingClass painted{Painted, 0, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))};
    std::vector<HWND> windows;
    std::vector<PaintSeen> paints;
    std::map<HWND, COLORREF> colours;
    HWND ignorePaint = nullptr;
    std::function<void(HWND)> duringPaint;
};

TEST_F(PaintTest, InvalidationsCoalesceIntoOnePaintAfterPostedMessagesAndBeforeTimers)
{
    user::EnableTestClock(true);
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    Pump();
    log.Take();
    paints.clear();

    SetTimer(hwnd, 1, 10, nullptr);
    // The 10 ms timer is already due before the pump starts, so its place after the paint comes
    // from priority, not from waiting.
    user::SetTestClock(user::Now() + 20ms);
    RECT first{10, 10, 20, 20};
    RECT second{50, 40, 60, 70};
    // Both calls pass FALSE for erasing, which is why the expected log holds no WM_ERASEBKGND.
    InvalidateRect(hwnd, &first, FALSE);
    InvalidateRect(hwnd, &second, FALSE);
    PostMessage(hwnd, WM_USER, 0, 0);
    Pump();
    EXPECT_EQ(log.Take(), (std::vector<Received>{{hwnd, WM_USER}, {hwnd, WM_PAINT}, {hwnd, WM_TIMER, 1}}))
        << "posted first, one paint for both invalidations, timers last, no erase asked";
    ASSERT_EQ(paints.size(), 1u);
    // Left and top are the smaller values, 10 and 10; right and bottom are the larger ones, 60 and
    // 70.
    EXPECT_EQ(Corners(paints[0].rcPaint), (std::vector<LONG>{10, 10, 60, 70})) << "the union of both";
    KillTimer(hwnd, 1);
}

TEST_F(PaintTest, BeginPaintErasesWhenAnInvalidationAskedForIt)
{
    // erased tells whether WM_ERASEBKGND is sent at all; fErase is what BeginPaint reports
    // afterwards. They differ when the default handling does the erasing: the message is sent, but
    // nothing is left for the painter to erase, so fErase is FALSE. An answer of 0 leaves it TRUE.
    struct Row {
        const char* description;
        std::vector<BOOL> erases;
        // The procedure's answer to WM_ERASEBKGND; none: the default fills the class brush.
        std::optional<LRESULT> eraseAnswer;
        bool erased;
        BOOL fErase;
        COLORREF pixel;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const Row rows[] = {
        {"nobody asks", {FALSE, FALSE}, std::nullopt, false, FALSE, Black},
        {"one of two asks", {FALSE, TRUE}, std::nullopt, true, FALSE, face},
        {"the procedure declines", {TRUE}, 0, true, TRUE, Black},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        HWND hwnd = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
        Pump();
        // Black differs from the class brush, so the pixel read later shows whether the background
        // was really filled.
        FillNow(hwnd, Black);
        // The new hook wraps a copy of the fixture's hook, so WM_PAINT still reaches BeginPaint
        // and is recorded.
        auto paintHook = log.hook;
        log.hook = [&](HWND to, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_ERASEBKGND && row.eraseAnswer)
                return row.eraseAnswer;
            return paintHook(to, message, wParam, lParam);
        };
        log.Take();
        paints.clear();
        for (BOOL erase : row.erases)
            InvalidateRect(hwnd, nullptr, erase);
        Pump();
        // WM_PAINT comes first because the erase message is sent while the paint is already being
        // handled.
        std::vector<Received> expected{{hwnd, WM_PAINT}};
        if (row.erased)
            expected.push_back(Received{hwnd, WM_ERASEBKGND});
        EXPECT_EQ(log.Take(), expected) << "erased inside BeginPaint";
        ASSERT_EQ(paints.size(), 1u);
        EXPECT_EQ(paints[0].fErase, row.fErase);
        EXPECT_EQ(PixelOf(hwnd, 50, 50), row.pixel);
        // The wrapping hook refers to this row and to paintHook, which end with the iteration, so
        // it is replaced before the window is destroyed.
        log.hook = paintHook;
        DestroyWindow(hwnd);
    }
}

TEST_F(PaintTest, ValidatingTakesAwayWhatLeavesARectangle)
{
    struct Row {
        const char* description;
        RECT invalid;
        std::optional<RECT> validate; // none: ValidateRect(null)
        std::vector<LONG> left;
    };
    // What remains is one rectangle, so a validation only shrinks it when it spans a full side.
    // Validating {40, -5, 60, 55} covers the whole height of {0, 0, 50, 50} from x = 40 on and
    // leaves {0, 0, 40, 50}. In the last row the validated rectangle is empty and takes nothing
    // away, which shows the clipping alone.
    const Row rows[] = {
        {"a strip off the top", {0, 0, 50, 50}, RECT{0, 0, 50, 20}, {0, 20, 50, 50}},
        {"a strip off the right", {0, 0, 50, 50}, RECT{40, -5, 60, 55}, {0, 0, 40, 50}},
        {"a hole in the middle leaves the whole", {0, 0, 50, 50}, RECT{10, 10, 20, 20}, {0, 0, 50, 50}},
        {"all of it", {0, 0, 50, 50}, RECT{-10, -10, 100, 100}, {0, 0, 0, 0}},
        {"null means everything", {0, 0, 50, 50}, std::nullopt, {0, 0, 0, 0}},
        {"invalidation is cut to the client area", {-20, -20, 500, 500}, RECT{0, 0, 0, 0}, {0, 0, 100, 100}},
    };
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // Uses up the paint from creating the window, or anything a previous row left, before the
        // new area is set.
        Pump();
        paints.clear();
        InvalidateRect(hwnd, &row.invalid, FALSE);
        ValidateRect(hwnd, row.validate ? &*row.validate : nullptr);
        RECT update{};
        bool empty = row.left == std::vector<LONG>{0, 0, 0, 0};
        // Reading the update area doesn't validate it, so the pump below still has a paint to
        // deliver.
        EXPECT_EQ(GetUpdateRect(hwnd, &update, FALSE), empty ? FALSE : TRUE);
        EXPECT_EQ(Corners(update), row.left);
        Pump();
        EXPECT_EQ(paints.size(), empty ? 0u : 1u);
    }
}

TEST_F(PaintTest, ParentsPaintBeforeChildrenAndReachThemUnlessClipped)
{
    struct Row {
        const char* description;
        DWORD parentStyle;
        std::optional<RECT> invalid;
        bool childrenPaint;
    };
    // The children cover y from 0 to 60 and from 140 to 200. The last row invalidates y from 80 to
    // 120, between them, so neither is touched.
    const Row rows[] = {
        {"children lie in the parent's pixels", 0, std::nullopt, true},
        {"WS_CLIPCHILDREN keeps them out", WS_CLIPCHILDREN, std::nullopt, false},
        {"only children under the invalid part", 0, RECT{60, 80, 140, 120}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // Strips along the edges, which a clip rectangle can leave out exactly.
        HWND parent = Make(WS_POPUP | WS_VISIBLE | row.parentStyle, RECT{0, 0, 200, 200});
        HWND top = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 60}, parent);
        HWND lower = Make(WS_CHILD | WS_VISIBLE, RECT{0, 140, 200, 200}, parent);
        Pump();
        // The child created first lies above its sibling and so paints last. This call also
        // empties the record before the invalidation under test.
        EXPECT_EQ(Painters(), (std::vector<HWND>{parent, lower, top})) << "parent, then lower sibling, then upper";
        InvalidateRect(parent, row.invalid ? &*row.invalid : nullptr, TRUE);
        Pump();
        std::vector<HWND> expected{parent};
        if (row.childrenPaint)
            expected.insert(expected.end(), {lower, top});
        EXPECT_EQ(Painters(), expected);
        DestroyWindow(parent);
    }
}

TEST_F(PaintTest, HiddenWindowsKeepNothingAndWhatTheyUncoverPaints)
{
    HWND hidden = Make(WS_POPUP, RECT{0, 0, 50, 50});
    InvalidateRect(hidden, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(hidden, nullptr, FALSE)) << "no update area while hidden";

    HWND parent = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 200, 200});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{20, 30, 70, 90}, parent);
    Pump();
    paints.clear();

    // The steps build on each other, so their order matters: the child must be shown again before
    // it is moved. Each rectangle is in the client coordinates of the window that paints. The
    // child at {20, 30, 70, 90} in its parent therefore reports {0, 0, 50, 60} for itself.
    struct Step {
        const char* description;
        std::function<void()> action;
        std::vector<std::pair<HWND, std::vector<LONG>>> painted;
    };
    const Step steps[] = {
        {"hiding a child uncovers its place", [&] { ShowWindow(child, SW_HIDE); }, {{parent, {20, 30, 70, 90}}}},
        {"showing it paints all of it", [&] { ShowWindow(child, SW_SHOW); }, {{child, {0, 0, 50, 60}}}},
        {"moving it paints the old place and itself",
         [&] { SetWindowPos(child, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
         {{parent, {20, 30, 70, 90}}, {child, {0, 0, 50, 60}}}},
        {"moving a top-level window paints nothing", [&] { SetWindowPos(parent, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, {}},
        {"hiding a top-level window paints nothing", [&] { ShowWindow(hidden, SW_SHOW); ShowWindow(hidden, SW_HIDE); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.description);
        // The last step shows and hides its window within one action, so the paint pending from
        // showing it must be gone by the time the pump runs.
        step.action();
        Pump();
        std::vector<std::pair<HWND, std::vector<LONG>>> painted;
        for (const PaintSeen& seen : paints)
            painted.emplace_back(seen.hwnd, Corners(seen.rcPaint));
        paints.clear();
        EXPECT_EQ(painted, step.painted);
    }
}

TEST_F(PaintTest, UpdateWindowPaintsNowAndAnUnansweredPaintIsDropped)
{
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, hwnd);
    Pump();
    log.Take();
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    // The log is read without pumping first, so these paints can only have been sent from within
    // UpdateWindow.
    EXPECT_EQ(log.Take({WM_PAINT}), (std::vector<Received>{{hwnd, WM_PAINT}, {child, WM_PAINT}}))
        << "sent at once, children included";
    DestroyWindow(child);
    Pump();
    log.Take();

    // Invalidating while painting comes back as another paint: BeginPaint took the area first.
    int again = 1;
    // The counter lets only the first paint invalidate again: it goes from 1 to 0, and the next
    // test of it fails. Without that limit each paint would cause another and the pump would not
    // run dry.
    duringPaint = [&](HWND painting) {
        if (painting == hwnd && again-- > 0)
            InvalidateRect(hwnd, nullptr, FALSE);
    };
    InvalidateRect(hwnd, nullptr, FALSE);
    Pump();
    EXPECT_EQ(log.Take({WM_PAINT}), (std::vector<Received>{{hwnd, WM_PAINT}, {hwnd, WM_PAINT}}));

    ignorePaint = hwnd;
    InvalidateRect(hwnd, nullptr, FALSE);
    Pump();
    EXPECT_EQ(log.Take({WM_PAINT}), (std::vector<Received>{{hwnd, WM_PAINT}})) << "a procedure that ignores it gets it once";
    // The area is gone although BeginPaint never ran. If it stayed, WM_PAINT would be generated
    // again and again.
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(PaintTest, AnotherThreadsInvalidationWakesTheOwner)
{
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    Pump();
    std::thread worker([&] {
        // Gives the owner time to fall asleep in GetMessage, so that the invalidation has to wake
        // it.
        std::this_thread::sleep_for(20ms);
        RECT part{1, 2, 3, 4};
        InvalidateRect(hwnd, &part, FALSE);
    });
    MSG msg{};
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 1) << "the sleeping owner wakes for the paint";
    worker.join();
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, WM_PAINT);
    // GetMessage only delivers the message; the area is taken and recorded when the procedure runs
    // here.
    DispatchMessage(&msg);
    EXPECT_EQ(Corners(paints.back().rcPaint), (std::vector<LONG>{1, 2, 3, 4}));
}

TEST_F(PaintTest, ContextsLeaveOutWhatLiesAboveOrPaintItAgain)
{
    struct Row {
        const char* description;
        DWORD parentStyle;
        RECT childRect;
        // The child's pixels after the parent painted over its whole client area at once.
        COLORREF childPixel;
        bool childRepaints;
    };
    // The parent's context is clipped to one rectangle. A strip at y from 150 to 200 can be cut
    // off, leaving {0, 0, 200, 150}. Cutting out {50, 50, 100, 100} would leave a hole, so the
    // parent draws over that child and the child is invalidated instead.
    const Row rows[] = {
        {"a strip child is cut out", WS_CLIPCHILDREN, {0, 150, 200, 200}, Green, false},
        {"a child in the middle is painted over, then paints itself again", WS_CLIPCHILDREN, {50, 50, 100, 100}, Red, true},
        {"without WS_CLIPCHILDREN the parent paints over it, then it paints itself again", 0, {0, 150, 200, 200}, Red,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        HWND parent = Make(WS_POPUP | WS_VISIBLE | row.parentStyle, RECT{0, 0, 200, 200});
        HWND child = Make(WS_CHILD | WS_VISIBLE, row.childRect, parent);
        colours[child] = Green;
        Pump();
        ASSERT_EQ(PixelOf(child, 5, 5), Green);
        FillNow(parent, Red);
        EXPECT_EQ(PixelOf(child, 5, 5), row.childPixel);
        // Checked before pumping, because the child's own paint would clear its update area.
        EXPECT_EQ(GetUpdateRect(child, nullptr, FALSE), row.childRepaints ? TRUE : FALSE);
        Pump();
        // Green in every row: either the child was never touched, or it has painted itself again.
        EXPECT_EQ(PixelOf(child, 5, 5), row.childRepaints ? Green : row.childPixel);
        DestroyWindow(parent);
    }

    // Siblings: the lower one, with WS_CLIPSIBLINGS, leaves the upper one alone.
    HWND parent = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND upper = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 50}, parent);
    // Covers the whole parent, so it overlaps the upper sibling at y from 0 to 50. Its context can
    // leave out that strip exactly, as the two pixels below show.
    HWND lower = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{0, 0, 200, 200}, parent);
    colours[upper] = Green;
    Pump();
    FillNow(lower, Red);
    EXPECT_EQ(PixelOf(upper, 5, 5), Green);
    EXPECT_EQ(PixelOf(lower, 5, 100), Red);
}

} // namespace
} // namespace user_test
