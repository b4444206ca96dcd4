/*
 * Exercises GDI drawing calls on small in-memory bitmaps and compares the result pixel by pixel. A
 * test draws through a MemoryCanvas's device context, then reads the bitmap back with At, InkBox,
 * CountOf or SamePixels. Rectangles are compared as text from Describe, so a mismatch prints its
 * coordinates. Pens and brushes that a test creates are swapped out of the context before they are
 * deleted, and both must happen while the canvas still exists.
 */
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace win;
using namespace win::test;

using Drawing = GdiTest;

// A distinct colour for every pixel position, so a misplaced copy shows.
COLORREF Marker(int x, int y) { return RGB(x * 7 & 0xFF, y * 11 & 0xFF, (x + y) & 0xFF); }

// The canvases painted here are at most 24 pixels a side, so the largest products are 23 * 7 = 161
// and 23 * 11 = 253. Nothing wraps, no two positions share a colour, and no marker equals the
// white used as background.
void PaintMarkers(MemoryCanvas& canvas)
{
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            SetPixel(canvas.dc, x, y, Marker(x, y));
}

TEST_F(Drawing, BitBltCopiesBetweenMemoryContexts)
{
    MemoryCanvas source(20, 20);
    PaintMarkers(source);
    MemoryCanvas dest(30, 30, RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(dest.dc, 5, 7, 10, 10, source.dc, 3, 4, SRCCOPY));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            bool copied = x >= 5 && x < 15 && y >= 7 && y < 17;
            // The block moves from (3, 4) to (5, 7), so dest (14, 16) must show Marker(12, 13).
            // Everything outside columns 5 to 14 and rows 7 to 16 must still be white.
            ASSERT_EQ(dest.At(x, y), copied ? Marker(x - 5 + 3, y - 7 + 4) : RGB(255, 255, 255)) << x << "," << y;
        }
    }

    // Only the part of the block that exists in the source is copied.
    dest.Clear(RGB(255, 255, 255));
    // From (15, 15) a 20-pixel source has only five columns and rows left, so the 10 x 10 request
    // writes 5 x 5 pixels and the source's last pixel (19, 19) lands at (4, 4).
    ASSERT_TRUE(BitBlt(dest.dc, 0, 0, 10, 10, source.dc, 15, 15, SRCCOPY));
    EXPECT_EQ(Describe(dest.InkBox(RGB(255, 255, 255))), Describe(RECT{0, 0, 5, 5}));
    EXPECT_EQ(dest.At(4, 4), Marker(19, 19));
}

// Source and destination are the same bitmap and overlap. A plain top-to-bottom copy would ruin
// the "down" case, because row 5 would be overwritten before it was read as the source of row 10.
// The other directions catch the same mistake in the opposite order and along a row.
TEST_F(Drawing, BitBltScrollsWithinOneSurface)
{
    struct Case {
        const char* description;
        int dx, dy;
    } cases[] = {{"down", 0, 5}, {"up", 0, -5}, {"right", 4, 0}, {"left", -4, 0}, {"down and left", -3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        MemoryCanvas canvas(24, 24);
        PaintMarkers(canvas);
        ASSERT_TRUE(BitBlt(canvas.dc, c.dx, c.dy, 24, 24, canvas.dc, 0, 0, SRCCOPY));
        // Checks only pixels whose source lies on the canvas: rows 5 to 23 for dy = 5, rows 0 to
        // 18 for dy = -5. The strip that the move uncovers is left unchecked.
        for (int y = std::max(0, c.dy); y < std::min(24, 24 + c.dy); ++y)
            for (int x = std::max(0, c.dx); x < std::min(24, 24 + c.dx); ++x)
                ASSERT_EQ(canvas.At(x, y), Marker(x - c.dx, y - c.dy)) << x << "," << y;
    }
}

TEST_F(Drawing, RasterOperations)
{
    constexpr COLORREF Source = RGB(0xF0, 0x0F, 0x33);
    constexpr COLORREF Dest = RGB(0xAA, 0x55, 0x0F);
    constexpr COLORREF Pattern = RGB(0x3C, 0xC3, 0x66);
    // Inverting a COLORREF also sets its top byte, which a colour read back does not have. ~Dest
    // is 0xFFF0AA55 and is cut to 0x00F0AA55; SRCERASE then expects Source & that, which is
    // RGB(0x50, 0x0A, 0x30).
    auto rgb = [](COLORREF c) { return c & 0xFFFFFF; };
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, Source},
        {"SRCPAINT", SRCPAINT, Source | Dest},
        {"SRCAND", SRCAND, Source & Dest},
        {"SRCINVERT", SRCINVERT, Source ^ Dest},
        {"SRCERASE", SRCERASE, Source & rgb(~Dest)},
        {"NOTSRCCOPY", NOTSRCCOPY, rgb(~Source)},
        {"MERGECOPY", MERGECOPY, Source & Pattern},
        {"PATCOPY", PATCOPY, Pattern},
        {"PATINVERT", PATINVERT, Pattern ^ Dest},
        {"DSTINVERT", DSTINVERT, rgb(~Dest)},
        {"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
        {"WHITENESS", WHITENESS, RGB(255, 255, 255)},
    };
    MemoryCanvas source(4, 4, Source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new destination for every operation, since several of them combine with the pixels
        // already there.
        MemoryCanvas dest(4, 4, Dest);
        HBRUSH brush = CreateSolidBrush(Pattern);
        HGDIOBJ old = SelectObject(dest.dc, brush);
        // Writes only (1, 1) to (2, 2) of the 4 x 4 canvas, so the outer ring shows whether the
        // operation spilled over.
        ASSERT_TRUE(BitBlt(dest.dc, 1, 1, 2, 2, source.dc, 0, 0, c.rop));
        EXPECT_EQ(dest.At(1, 1), c.expected);
        EXPECT_EQ(dest.At(2, 2), c.expected);
        EXPECT_EQ(dest.At(0, 0), Dest);
        // A brush must not be deleted while a context still has it selected, so the old one goes
        // back first.
        SelectObject(dest.dc, old);
        DeleteObject(brush);
    }
}

// Tripling 2 x 2 to 6 x 6 turns a source pixel into a 3 x 3 block: x = 2 still reads column 0, x =
// 3 reads column 1. Blending neighbours would give colours that the source does not contain.
TEST_F(Drawing, StretchBltTakesTheNearestPixel)
{
    MemoryCanvas source(2, 2);
    SetPixel(source.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(source.dc, 1, 0, RGB(0, 255, 0));
    SetPixel(source.dc, 0, 1, RGB(0, 0, 255));
    SetPixel(source.dc, 1, 1, RGB(9, 9, 9));
    MemoryCanvas dest(6, 6);
    ASSERT_TRUE(StretchBlt(dest.dc, 0, 0, 6, 6, source.dc, 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(dest.At(x, y), source.At(x / 3, y / 3)) << x << "," << y;
}

TEST_F(Drawing, LinesLeaveOutTheirEndPoint)
{
    // The ink rectangles exclude their right and bottom edges. Drawn backwards from 12 to 2, the
    // line covers columns 12 down to 3, hence {3, 5, 13, 6}. A pen three wide covers rows 4 to 6
    // around row 5, 30 pixels in all; with a width of two the extra row lies above, giving rows 4
    // and 5. The steep line has one pixel in each of its 8 rows.
    struct Case {
        const char* description;
        POINT from, to;
        int width;
        RECT ink;
        int pixels;
    } cases[] = {
        {"horizontal", {2, 5}, {12, 5}, 1, {2, 5, 12, 6}, 10},
        {"horizontal, backwards", {12, 5}, {2, 5}, 1, {3, 5, 13, 6}, 10},
        {"vertical", {4, 1}, {4, 9}, 1, {4, 1, 5, 9}, 8},
        {"three wide", {2, 5}, {12, 5}, 3, {2, 4, 12, 7}, 30},
        {"two wide", {2, 5}, {12, 5}, 2, {2, 4, 12, 6}, 20},
        {"diagonal", {0, 0}, {5, 5}, 1, {0, 0, 5, 5}, 5},
        {"steep", {1, 0}, {3, 8}, 1, {1, 0, 4, 8}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        MemoryCanvas canvas(16, 12);
        HPEN pen = CreatePen(PS_SOLID, c.width, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
        ASSERT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
        EXPECT_EQ(Describe(canvas.InkBox(RGB(255, 255, 255))), Describe(c.ink));
        EXPECT_EQ(canvas.CountOf(RGB(0, 0, 0)), c.pixels);
        // The position must move to the end point although that pixel is not painted, so that a
        // following LineTo starts there and fills it.
        POINT position{};
        GetCurrentPositionEx(canvas.dc, &position);
        EXPECT_EQ(position.x, c.to.x);
        EXPECT_EQ(position.y, c.to.y);
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }

    // With the null pen the line leaves all 192 pixels white. Stock objects are not deleted.
    MemoryCanvas canvas(16, 12);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 10, 10);
    EXPECT_EQ(canvas.CountOf(RGB(255, 255, 255)), 16 * 12);
}

TEST_F(Drawing, RectangleBorderAndInside)
{
    MemoryCanvas canvas(16, 12, RGB(255, 255, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
    // Right and bottom are exclusive: the shape spans columns 2 to 11 and rows 2 to 9. The
    // one-pixel border leaves 8 x 6 blue pixels inside.
    ASSERT_TRUE(Rectangle(canvas.dc, 2, 2, 12, 10));
    EXPECT_EQ(canvas.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(11, 9), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(3, 3), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(12, 10), RGB(255, 255, 255));
    EXPECT_EQ(canvas.CountOf(RGB(0, 0, 255)), 8 * 6);

    // Without a pen the inside alone is filled, one pixel short on the right and bottom.
    canvas.Clear(RGB(255, 255, 255));
    // Only the pen changes; the blue brush stays selected. The returned handle can be dropped
    // because oldPen already holds the one to restore.
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    Rectangle(canvas.dc, 2, 2, 12, 10);
    EXPECT_EQ(Describe(canvas.InkBox(RGB(255, 255, 255))), Describe(RECT{2, 2, 11, 9}));
    SelectObject(canvas.dc, oldPen);
    SelectObject(canvas.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(Drawing, FillRectTakesSystemColourIndices)
{
    MemoryCanvas canvas(8, 8, RGB(0, 0, 0));
    RECT r{1, 1, 7, 7};
    // A system colour index can stand in for a brush handle if one is added, which keeps index 0
    // apart from a null handle. The rectangle from 1 to 7 covers 6 x 6 = 36 pixels.
    ASSERT_TRUE(FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_HIGHLIGHT + 1))));
    EXPECT_EQ(canvas.At(3, 3), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(canvas.CountOf(GetSysColor(COLOR_HIGHLIGHT)), 36);
    // The null brush counts as success but paints nothing, so the count stays at 36.
    EXPECT_TRUE(FillRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))));
    EXPECT_EQ(canvas.CountOf(GetSysColor(COLOR_HIGHLIGHT)), 36);
}

// The arrow of a scroll control: the pixels in the button-text colour.
RECT ArrowInk(const MemoryCanvas& canvas)
{
    // Starts inside out so that the first matching pixel sets all four sides. Without a match it
    // stays that way, with left greater than right, unlike InkBox, which returns zeros.
    RECT box{canvas.width, canvas.height, 0, 0};
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            if (canvas.At(x, y) == GetSysColor(COLOR_BTNTEXT)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    }
    return box;
}

// The arrow's thickness at one row, for arrows that point up or down.
int RowInk(const MemoryCanvas& canvas, int y)
{
    int count = 0;
    for (int x = 0; x < canvas.width; ++x)
        count += canvas.At(x, y) == GetSysColor(COLOR_BTNTEXT);
    return count;
}

// The same measure down one column, for arrows that point left or right.
int ColumnInk(const MemoryCanvas& canvas, int x)
{
    int count = 0;
    for (int y = 0; y < canvas.height; ++y)
        count += canvas.At(x, y) == GetSysColor(COLOR_BTNTEXT);
    return count;
}

TEST_F(Drawing, ScrollArrowsPointTheirWayAndShowWhenPushed)
{
    struct Case {
        const char* description;
        UINT direction;
    } cases[] = {{"up", DFCS_SCROLLUP}, {"down", DFCS_SCROLLDOWN}, {"left", DFCS_SCROLLLEFT}, {"right", DFCS_SCROLLRIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        MemoryCanvas normal(21, 21), pushed(21, 21);
        RECT r{0, 0, 21, 21};
        ASSERT_TRUE(DrawFrameControl(normal.dc, &r, DFC_SCROLL, c.direction));
        ASSERT_TRUE(DrawFrameControl(pushed.dc, &r, DFC_SCROLL, c.direction | DFCS_PUSHED));
        EXPECT_EQ(normal.At(10, 0) == GetSysColor(COLOR_BTNFACE), false) << "the border is drawn";
        EXPECT_EQ(normal.At(10, 3), GetSysColor(COLOR_BTNFACE));
        EXPECT_FALSE(normal.SamePixels(pushed));

        RECT ink = ArrowInk(normal);
        // Has to stop the test when no arrow was found: ink.top would then be 21, and RowInk would
        // read below the canvas.
        ASSERT_LT(ink.left, ink.right);
        // The tip is one pixel; the base is the widest part.
        int first, last;
        if (c.direction == DFCS_SCROLLUP || c.direction == DFCS_SCROLLDOWN) {
            first = RowInk(normal, ink.top);
            last = RowInk(normal, ink.bottom - 1);
        } else {
            first = ColumnInk(normal, ink.left);
            last = ColumnInk(normal, ink.right - 1);
        }
        // Up and left arrows have their tip at the low end of the box. For "up" the top row must
        // hold one pixel and the bottom row more; for "down" it is the other way round.
        bool tipFirst = c.direction == DFCS_SCROLLUP || c.direction == DFCS_SCROLLLEFT;
        EXPECT_EQ(tipFirst ? first : last, 1);
        EXPECT_GT(tipFirst ? last : first, 1);

        // Pushed, the arrow moves down and right by a pixel.
        RECT moved = ArrowInk(pushed);
        EXPECT_EQ(Describe(moved), Describe(RECT{ink.left + 1, ink.top + 1, ink.right + 1, ink.bottom + 1}));
    }
}

TEST_F(Drawing, CheckBoxesShowTheirState)
{
    MemoryCanvas unchecked(16, 16), checked(16, 16), pushedButton(16, 16), button(16, 16);
    RECT r{0, 0, 16, 16};
    DrawFrameControl(unchecked.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK);
    DrawFrameControl(checked.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(unchecked.CountOf(GetSysColor(COLOR_WINDOWTEXT)), 0);
    // The tick is recognised by the window-text colour, which the empty box must not contain at
    // all.
    EXPECT_GT(checked.CountOf(GetSysColor(COLOR_WINDOWTEXT)), 8);
    DrawFrameControl(button.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    DrawFrameControl(pushedButton.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    EXPECT_FALSE(button.SamePixels(pushedButton));
    // Caption controls are not supported, and the call has to report that by returning false.
    EXPECT_FALSE(DrawFrameControl(button.dc, &r, DFC_CAPTION, 0));
}

TEST_F(Drawing, FocusRectangleDrawnTwiceLeavesNoTrace)
{
    // The varied background lets SamePixels notice a change at any position. Pixel (8, 8) lies
    // inside the frame and must stay untouched even after the first call.
    MemoryCanvas canvas(20, 20);
    PaintMarkers(canvas);
    MemoryCanvas original(20, 20);
    PaintMarkers(original);
    RECT r{2, 3, 15, 17};
    DrawFocusRect(canvas.dc, &r);
    EXPECT_FALSE(canvas.SamePixels(original));
    EXPECT_EQ(canvas.At(8, 8), original.At(8, 8));
    // Undoing works only with the same rectangle over pixels that have not changed in between.
    DrawFocusRect(canvas.dc, &r);
    EXPECT_TRUE(canvas.SamePixels(original));
}

} // namespace
