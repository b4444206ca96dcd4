/*
 * Checks the life of GDI handles and where drawing through a device context may land. The first
 * group creates, selects and deletes objects, and pins down when a deletion is refused, when a
 * handle goes stale and that handle values stay unique even across threads. The second group draws
 * through a context that covers part of a larger surface, then reads the surface's pixels directly
 * to see what changed. Both rest on the same order: an object is taken out of its context, or the
 * context is deleted, before the object itself can be deleted.
 */
#include "tests/platform/gdi/GdiTestSupport.h"

#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace win;
using namespace win::test;

using Handles = GdiTest;

TEST_F(Handles, DeletedHandlesAreNeverGivenOutAgain)
{
    std::set<HGDIOBJ> seen;
    for (int i = 0; i < 100; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        ASSERT_NE(brush, nullptr);
        // Inserting fails if the value was seen before, so a handle reused after its deletion is
        // caught at once.
        EXPECT_TRUE(seen.insert(brush).second);
        EXPECT_TRUE(DeleteObject(brush));
    }
    // Any member of the set will do, since all hundred brushes have been deleted by now.
    HGDIOBJ stale = *seen.begin();
    EXPECT_EQ(GetObjectType(stale), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HDC dc = CreateCompatibleDC(nullptr);
    // A stale handle is refused with null and cannot be deleted a second time.
    EXPECT_EQ(SelectObject(dc, stale), nullptr);
    EXPECT_FALSE(DeleteObject(stale));
    DeleteDC(dc);
}

TEST_F(Handles, SelectedObjectsCannotBeDeleted)
{
    struct Case {
        const char* kind;
        std::function<HGDIOBJ()> create;
    } cases[] = {
        {"brush", [] { return CreateSolidBrush(RGB(255, 0, 0)); }},
        {"pen", [] { return CreatePen(PS_SOLID, 2, RGB(0, 0, 255)); }},
        {"font", [] { return MakeFont(-12); }},
        {"bitmap", [] { return CreateCompatibleBitmap(nullptr, 4, 4); }},
    };
    // Each kind goes through the same steps: selected, held by a saved state, selected again, and
    // at last free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ object = c.create();
        ASSERT_NE(object, nullptr);
        HGDIOBJ previous = SelectObject(dc, object);
        ASSERT_NE(previous, nullptr);
        // The deletion is refused and the object stays usable, which the later selections rely on.
        EXPECT_FALSE(DeleteObject(object));

        // A saved state holds its selection too.
        ASSERT_EQ(SaveDC(dc), 1);
        // This takes the object out of the current state only. The saved state still refers to it,
        // so the next deletion is refused too.
        EXPECT_EQ(SelectObject(dc, previous), object);
        EXPECT_FALSE(DeleteObject(object));
        // The value -1 restores the latest saved state, which selects the object again. That is
        // why the following SelectObject returns it as the previous one.
        EXPECT_TRUE(RestoreDC(dc, -1));
        EXPECT_EQ(SelectObject(dc, previous), object);

        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), 0u);
        DeleteDC(dc);
    }
}

TEST_F(Handles, ABitmapSitsInOneMemoryContextAtATime)
{
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(first);
    BITMAP initial{};
    // A new memory context starts with a bitmap of one by one pixel, so drawing needs a larger one
    // selected first.
    ASSERT_EQ(GetObject(GetCurrentObject(first, OBJ_BITMAP), sizeof initial, &initial), static_cast<int>(sizeof initial));
    EXPECT_EQ(initial.bmWidth, 1);
    EXPECT_EQ(initial.bmHeight, 1);

    HBITMAP bitmap = CreateCompatibleBitmap(first, 30, 20);
    ASSERT_NE(SelectObject(first, bitmap), nullptr);
    // Null means refused: the bitmap is still selected into the first context.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);

    gdi::Surface surface(10, 10);
    HDC window = gdi::CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, 10, 10});
    EXPECT_EQ(SelectObject(window, bitmap), nullptr);
    // A window context is given back its own way.
    EXPECT_FALSE(DeleteDC(window));
    gdi::DeleteSurfaceDC(window);

    // Deleting the context releases the bitmap, so the second context can now take it.
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    BITMAP info{};
    ASSERT_GT(GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 30);
    EXPECT_EQ(info.bmHeight, 20);
    EXPECT_EQ(info.bmBitsPixel, 32);
    // The context goes first, because a bitmap that is still selected cannot be deleted.
    DeleteDC(second);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(Handles, StockObjectsOutliveDeletion)
{
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success but has no effect; the same handle still describes a
    // solid white brush below.
    EXPECT_TRUE(DeleteObject(white));
    LOGBRUSH brush{};
    ASSERT_GT(GetObject(white, sizeof brush, &brush), 0);
    EXPECT_EQ(brush.lbStyle, BS_SOLID);
    EXPECT_EQ(brush.lbColor, RGB(255, 255, 255));
    ASSERT_GT(GetObject(GetStockObject(NULL_BRUSH), sizeof brush, &brush), 0);
    EXPECT_EQ(brush.lbStyle, BS_NULL);
    LOGPEN pen{};
    ASSERT_GT(GetObject(GetStockObject(NULL_PEN), sizeof pen, &pen), 0);
    EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_NULL));
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
    EXPECT_EQ(GetStockObject(9), nullptr);

    HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
    // System colour brushes are shared in the same way and survive deletion.
    EXPECT_TRUE(DeleteObject(window));
    ASSERT_GT(GetObject(window, sizeof brush, &brush), 0);
    EXPECT_EQ(brush.lbColor, GetSysColor(COLOR_WINDOW));
}

TEST_F(Handles, ThreadsMakeAndDrawConcurrently)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 50;
    // Both vectors get their full size before any thread starts, and each thread writes only to
    // its own index, so no lock is needed and nothing is reallocated under a running thread.
    std::vector<std::vector<HGDIOBJ>> made(Threads);
    std::vector<int> failures(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The index is captured by value, because the loop variable changes while the threads run.
        threads.emplace_back([t, &made, &failures] {
            for (int i = 0; i < Rounds; ++i) {
                HDC dc = CreateCompatibleDC(nullptr);
                HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 30);
                HBRUSH brush = CreateSolidBrush(RGB(t * 40, i, 0));
                HFONT font = MakeFont(-10 - t);
                HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
                HGDIOBJ oldFont = SelectObject(dc, font);
                RECT all{0, 0, 40, 30};
                bool ok = FillRect(dc, &all, brush) && ExtTextOut(dc, 1, 1, 0, nullptr, u"xy", 2, nullptr);
                // Failures are counted here and checked on the main thread after the join.
                failures[t] += ok ? 0 : 1;
                // The original bitmap and font go back in before the deletions, which would be
                // refused for selected objects. The brush was only passed to FillRect, never
                // selected, so it needs no such step.
                SelectObject(dc, oldBitmap);
                SelectObject(dc, oldFont);
                made[t].insert(made[t].end(), {bitmap, brush, font});
                DeleteObject(bitmap);
                DeleteObject(brush);
                DeleteObject(font);
                DeleteDC(dc);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<HGDIOBJ> all;
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(failures[t], 0);
        all.insert(made[t].begin(), made[t].end());
    }
    // Four threads with 50 rounds of three objects make 600 handles. A value given out twice, even
    // to different threads, would make the set smaller.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(Threads * Rounds * 3));
}

TEST_F(Handles, DeviceCapsFollowTheDeviceScreen)
{
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{320, 240, 96});
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 320);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 240);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    DeleteDC(dc);
    // Without a context the answer is 0, not the screen's value.
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0);
}

// A window's context over part of a larger surface: client (0, 0) at surface (50, 40), drawing
// allowed only within surface (60, 50)-(160, 120).
class SurfaceContext : public GdiTest {
protected:
    // The background every pixel starts with; any other value found later counts as drawn.
    static constexpr gdi::Pixel Fill = 0x123456;
    static constexpr RECT Clip{60, 50, 160, 120};

    void SetUp() override
    {
        GdiTest::SetUp();
        // The point is where logical (0, 0) lies on the surface, while the clip is given in
        // surface coordinates.
        dc = gdi::CreateSurfaceDC(&surface, POINT{50, 40}, Clip);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, and uses the surface context's own delete function since
        // DeleteDC refuses such a context.
        gdi::DeleteSurfaceDC(dc);
        GdiTest::TearDown();
    }

    // The right and bottom edges are excluded: x = 159 is inside, x = 160 is not.
    bool Inside(int x, int y) const { return x >= Clip.left && x < Clip.right && y >= Clip.top && y < Clip.bottom; }

    // Larger than the clip on all four sides, so stray drawing has pixels on which to show up.
    gdi::Surface surface{200, 150, Fill};
    HDC dc = nullptr;
};

TEST_F(SurfaceContext, NothingIsDrawnOutsideTheClip)
{
    // Each case below aims well past the clip but also crosses it, so both counts in the loop mean
    // something.
    MemoryCanvas source(300, 300, RGB(200, 0, 0));
    struct Case {
        const char* description;
        std::function<void(HDC)> draw;
    } cases[] = {
        {"FillRect", [](HDC dc) { RECT r{-100, -100, 500, 500}; FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }},
        {"Rectangle", [](HDC dc) { Rectangle(dc, -5, -5, 300, 300); }},
        {"wide line", [](HDC dc) {
             HPEN pen = CreatePen(PS_SOLID, 9, RGB(0, 0, 255));
             HGDIOBJ old = SelectObject(dc, pen);
             MoveToEx(dc, -50, -30, nullptr);
             LineTo(dc, 300, 200);
             // The pen has to be out of the context before it can be deleted.
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
        {"opaque text", [](HDC dc) {
             const std::u16string text = u"Long opaque text that runs past every edge of the clip";
             for (int y = -30; y < 120; y += 20)
                 ExtTextOut(dc, -20, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
         }},
        {"ETO_OPAQUE", [](HDC dc) { RECT r{-10, -10, 400, 400}; ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr); }},
        {"DrawText", [](HDC dc) {
             RECT r{-40, 0, 400, 60};
             DrawText(dc, u"Centred text, wider than the clip", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
         }},
        {"BitBlt", [&source](HDC dc) { BitBlt(dc, -30, -30, 300, 300, source.dc, 0, 0, SRCCOPY); }},
        {"StretchBlt", [&source](HDC dc) { StretchBlt(dc, -30, -30, 400, 300, source.dc, 0, 0, 100, 100, SRCCOPY); }},
        {"PatBlt", [](HDC dc) { PatBlt(dc, -30, -30, 400, 400, DSTINVERT); }},
        {"SetPixel", [](HDC dc) {
             // The points run along a slope from (-60, -30) to (199, 99). Those from i = 20 to i =
             // 109 fall inside the clip, whose logical area is (10, 10)-(110, 80).
             for (int i = -60; i < 200; ++i)
                 SetPixel(dc, i, i / 2, RGB(0, 255, 0));
         }},
        {"DrawFrameControl", [](HDC dc) { RECT r{-10, -10, 300, 300}; DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLUP); }},
        {"DrawFocusRect", [](HDC dc) { RECT r{-1, 5, 105, 75}; DrawFocusRect(dc, &r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Wipes out the previous case's drawing, so each case is counted alone.
        surface.Fill(RECT{0, 0, 200, 150}, Fill);
        c.draw(dc);
        int changedInside = 0, changedOutside = 0;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) {
                if (surface.At(x, y) != Fill)
                    (Inside(x, y) ? changedInside : changedOutside)++;
            }
        }
        EXPECT_EQ(changedOutside, 0);
        // Without this check a call that draws nothing at all would pass.
        EXPECT_GT(changedInside, 0);
    }
}

TEST_F(SurfaceContext, LogicalCoordinatesAndTheClipBox)
{
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The clip moved into logical units: (60, 50)-(160, 120) less the origin (50, 40).
    EXPECT_EQ(Describe(box), Describe(RECT{10, 10, 110, 80}));

    EXPECT_EQ(SetPixel(dc, 10, 10, RGB(255, 0, 0)), RGB(255, 0, 0));
    // Logical (10, 10) is surface (60, 50), the clip's first pixel. Surface pixels keep red in the
    // high byte, while RGB() puts it in the low one, so pure red reads 0xFF0000 here.
    EXPECT_EQ(surface.At(60, 50), 0xFF0000u);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
    // One pixel left of the clip there is nothing to read.
    EXPECT_EQ(GetPixel(dc, 9, 10), CLR_INVALID);

    ASSERT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(IntersectClipRect(dc, 20, 20, 30, 30), SIMPLEREGION);
    // Clips only ever narrow: (20, 20)-(30, 30) cut with (0, 0)-(25, 25) leaves (20, 20)-(25, 25).
    // The next rectangle does not touch that, so the region becomes empty.
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 25, 25), SIMPLEREGION);
    GetClipBox(dc, &box);
    EXPECT_EQ(Describe(box), Describe(RECT{20, 20, 25, 25}));
    EXPECT_EQ(IntersectClipRect(dc, 40, 40, 50, 50), NULLREGION);
    // A positive number names the saved level itself, here the one SaveDC returned, and brings the
    // full clip back.
    EXPECT_TRUE(RestoreDC(dc, 1));
    GetClipBox(dc, &box);
    EXPECT_EQ(Describe(box), Describe(RECT{10, 10, 110, 80}));

    // Regions are in device units; the viewport origin moves logical (0, 0).
    HRGN region = CreateRectRgn(0, 0, 20, 20);
    EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
    // The context keeps its own copy of the region, so the handle can go at once.
    DeleteObject(region);
    POINT previous{};
    SetViewportOrgEx(dc, 5, 5, &previous);
    GetClipBox(dc, &box);
    // The region (0, 0)-(20, 20) cut with the context's own clip leaves (10, 10)-(20, 20) in
    // device units. The viewport origin of 5 then shifts that to (5, 5)-(15, 15) in logical units.
    EXPECT_EQ(Describe(box), Describe(RECT{5, 5, 15, 15}));
    // Null removes only the selected region; the clip given when the context was created stays in
    // force.
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    SetPixel(dc, 10, 10, RGB(0, 0, 255));
    // The offsets add up: 10 + 5 + 50 = 65 across and 10 + 5 + 40 = 55 down.
    EXPECT_EQ(surface.At(65, 55), 0x0000FFu);
}

TEST_F(SurfaceContext, ClipOutsideTheSurfaceDrawsNothing)
{
    // The surface is 200 by 150, so this context lies wholly beyond it and its clip box is empty.
    HDC outside = gdi::CreateSurfaceDC(&surface, POINT{300, 300}, RECT{300, 300, 400, 400});
    RECT all{0, 0, 100, 100};
    // Drawing that is clipped away completely still counts as success.
    EXPECT_TRUE(FillRect(outside, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    RECT box{};
    EXPECT_EQ(GetClipBox(outside, &box), NULLREGION);
    gdi::DeleteSurfaceDC(outside);
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            ASSERT_EQ(surface.At(x, y), Fill);
}

} // namespace
