// Wrapping and drawing one line into a memory bitmap with a real font: breaks, the hanging indent,
// progress on narrow rows, attributes in pixels, the selection overlay and the character under a
// point.

#include "src/ui/LineLayout.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

using namespace win;

// Runs the layout functions on a 400 by 400 memory bitmap and judges them by the heights they
// return, the character indexes they report and the pixels they leave. The fixture starts each
// test with a white bitmap, a fixed-pitch font and a screen of 192 dots per inch, so expected
// places follow from charWidth, cellHeight and WrapIndent. Draw and Measure share their arguments
// apart from the mode and the top, so their results can be compared. Pixel tests draw first and
// then read the same device context back, while FindBreak needs no drawing at all.
constexpr int Width = 400;
constexpr int Height = 400;
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Red = RGB(200, 0, 0);

class LineLayoutTest : public ::testing::Test {
protected:
    // The order matters: the bitmap must be selected before anything is drawn, and the font before
    // the size of "M" is measured, since that size gives charWidth and cellHeight for all expected
    // places.
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        dc = CreateCompatibleDC(nullptr);
        bitmap.Reset(CreateCompatibleBitmap(dc, Width, Height));
        oldBitmap = SelectObject(dc, bitmap.Get());
        // A fixed-pitch face: every character is charWidth wide, so places can be counted.
        font.Reset(CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"DejaVu Sans Mono"));
        oldFont = SelectObject(dc, font.Get());
        SIZE size{};
        GetTextExtentPoint32(dc, u"M", 1, &size);
        charWidth = size.cx;
        cellHeight = size.cy;
        defaults.textColor = Red;
        Clear();
    }
    // Puts the old objects back before the context goes. The bitmap and the font are deleted later
    // by their owning members, and GDI does not delete an object properly while it is selected
    // into a context.
    void TearDown() override
    {
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
    }

    // White is the colour InkIn takes as empty, so a test that draws several cases clears between
    // them.
    void Clear()
    {
        RECT all{0, 0, Width, Height};
        OwnedBrush white(CreateSolidBrush(White));
        FillRect(dc, &all, white.Get());
    }
    // Converts the stored pixel to a COLORREF, so that it compares directly with RGB values.
    COLORREF At(int x, int y) const { return gdi::ColorRefFromPixel(gdi::SurfaceOfDC(dc)->At(x, y)); }
    // Right and bottom are excluded. Anything that is not white counts, including a painted
    // background or a smoothed glyph edge.
    bool InkIn(int left, int top, int right, int bottom) const
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (At(x, y) != White)
                    return true;
        return false;
    }
    // Counts exact matches, so pixels blended at a glyph's edge are left out.
    int CountOf(COLORREF color, int left, int top, int right, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += At(x, y) == color;
        return count;
    }
    // The columns holding ink in a band of rows: [first, last], or {-1, -1}.
    std::pair<int, int> InkColumns(int top, int bottom) const
    {
        std::pair<int, int> columns{-1, -1};
        for (int x = 0; x < Width; ++x) {
            // Probes a strip one pixel wide. The first hit sets both ends; later hits move just
            // the second, so gaps between glyphs do not matter.
            if (InkIn(x, top, x + 1, bottom)) {
                if (columns.first < 0)
                    columns.first = x;
                columns.second = x;
            }
        }
        return columns;
    }
    // Draws at x = 0 and returns the height the line took.
    int Draw(std::u16string_view text, int width, int top = 0)
    {
        return LayoutLine(dc, text, 0, top, width, defaults, LayoutMode::Draw);
    }
    int Measure(std::u16string_view text, int width) { return LayoutLine(dc, text, 0, 0, width, defaults, LayoutMode::Measure); }

    HDC dc = nullptr;
    OwnedBitmap bitmap;
    OwnedFont font;
    HGDIOBJ oldBitmap = nullptr;
    HGDIOBJ oldFont = nullptr;
    int charWidth = 0;
    int cellHeight = 0;
    TextAttributes defaults;
};

// The result is the index at which the next row starts. For "hello world again" with 9 fitting,
// the last eight are indexes 1 to 8; the blank at 5 is among them, so the break is at 6. For "ab
// cdefghijkl" with 11 fitting they are 3 to 10; the blank at 2 is outside, so the row is filled to
// 11.
TEST(FindBreak, EndsJustAfterABlankAmongTheLastEightFittingCharacters)
{
    struct Case {
        const char* description;
        std::u16string_view text;
        // How many characters from the start fit on the row.
        std::size_t fit;
        std::size_t expected;
    } cases[] = {
        {"no blank at all", u"abcdefghijkl", 10, 10},
        {"a blank among the last eight", u"hello world again", 9, 6},
        {"the blank is the last fitting character", u"hello world", 6, 6},
        {"a blank exactly eight back", u"abc defghijkl", 11, 4},
        {"a blank nine back is too far", u"ab cdefghijkl", 11, 11},
        {"the nearest blank wins", u"a b c d e f", 10, 10},
        {"a blank after the fitting ones does not count", u"abcdefgh ij", 8, 8},
        {"nothing fits", u"abc", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindBreak(c.text, c.fit), c.expected) << c.description;
}

TEST_F(LineLayoutTest, AnUnbrokenWordWrapsAfterTheLastFittingCharacterWithAHangingIndent)
{
    const int width = 200;
    std::u16string word(300, u'x');
    int firstRow = width / charWidth;
    int laterRows = (width - WrapIndent) / charWidth;
    // Rounds the division up, so a partly filled last row counts. With characters 12 pixels wide
    // and an indent of 8, the first row takes 16, later rows take 192 / 12 = 16, and the remaining
    // 284 need (284 + 15) / 16 = 18 rows, 19 in all.
    int rows = 1 + (300 - firstRow + laterRows - 1) / laterRows;
    EXPECT_EQ(Measure(word, width), rows * cellHeight);
    EXPECT_EQ(Draw(word, width), rows * cellHeight) << "measuring and drawing agree";

    auto firstColumns = InkColumns(0, cellHeight);
    auto secondColumns = InkColumns(cellHeight, 2 * cellHeight);
    // The first row starts left of the indent, so the indent belongs to continuation rows.
    EXPECT_LT(firstColumns.first, WrapIndent);
    EXPECT_GE(secondColumns.first, WrapIndent) << "continuation rows start 8 pixels in";
    EXPECT_LT(secondColumns.first, WrapIndent + charWidth);
    EXPECT_LE(firstColumns.second, width);
    EXPECT_FALSE(InkIn(0, rows * cellHeight, Width, Height)) << "nothing below the last row";

    // The point lies just inside the first cell of the second row. With no blank to break at, that
    // cell holds the character after the last one that fitted.
    EXPECT_EQ(CharFromPoint(dc, word, width, POINT{WrapIndent + 1, cellHeight + 1}), static_cast<std::size_t>(firstRow));
}

TEST_F(LineLayoutTest, ALineBreaksJustAfterABlankNearTheEdge)
{
    const int width = 200;
    // Were 16 characters to fit, the last eight would be indexes 8 to 15. Blanks at 13 and 8 then
    // start the second row at 14 and 9, while one at 6 is too far back and the row breaks at 16.
    int fit = width / charWidth;
    struct Case {
        const char* description;
        int blankAt;
        int secondRowStart;
    } cases[] = {
        {"blank three back", fit - 3, fit - 2},
        {"blank eight back", fit - 8, fit - 7},
        {"blank ten back: after the last fitting character", fit - 10, fit},
    };
    for (const Case& c : cases) {
        std::u16string text(60, u'a');
        text[c.blankAt] = u' ';
        // All rows are equally high, so the height divided by the cell height gives their number.
        int rows = Measure(text, width) / cellHeight;
        EXPECT_GE(rows, 2) << c.description;
        EXPECT_EQ(CharFromPoint(dc, text, width, POINT{WrapIndent + 1, cellHeight + 1}), static_cast<std::size_t>(c.secondRowStart))
            << c.description;
    }
}

// A row that took no character would never get the layout to the end of the text, so even a
// negative width must make progress by one character a row.
TEST_F(LineLayoutTest, EveryRowTakesACharacterHoweverNarrow)
{
    for (int width : {-5, 0, 1, WrapIndent, WrapIndent + 1}) {
        // Each text has three visible characters. The control codes take no row, and the surrogate
        // pair, two code units, stays together on one; splitting it would give four rows. The
        // literals are cut after a hex escape because a following b or c would be read as another
        // hex digit.
        for (std::u16string_view text : {u"abc", u"a\x02" u"b\x1F" u"c", u"\xD83D\xDE00" u"bc"}) {
            SCOPED_TRACE(width);
            EXPECT_EQ(Measure(text, width), 3 * cellHeight);
        }
    }
}

TEST_F(LineLayoutTest, ALineWithoutCharactersStillTakesARow)
{
    EXPECT_EQ(Measure(u"", Width), cellHeight);
    // A bold code and a colour code with its digit leave nothing visible, yet the line keeps the
    // height of one row.
    EXPECT_EQ(Measure(u"\x02\x03" u"4", Width), cellHeight);
}

TEST_F(LineLayoutTest, BoldIsDrawnTwiceOnePixelToTheRight)
{
    Draw(u"I", Width, 0);
    // Drawn two cells down, so an empty row separates the two bands that are compared.
    Draw(u"\x02I", Width, 2 * cellHeight);
    auto plain = InkColumns(0, cellHeight);
    auto bold = InkColumns(2 * cellHeight, 3 * cellHeight);
    ASSERT_GE(plain.first, 0);
    EXPECT_EQ(bold.first, plain.first);
    // The second copy adds one column at the right edge and leaves the left edge where it was.
    EXPECT_EQ(bold.second, plain.second + 1);
}

TEST_F(LineLayoutTest, ColoursOfTextAndBackground)
{
    // The inverted text colour is RGB(200, 0, 0) with all bits flipped, RGB(55, 255, 255). In the
    // last case colour 4 is red and 12 is blue; reverse makes the red the background and the blue
    // the ink.
    struct Case {
        const char* description;
        std::u16string_view text;
        COLORREF background; // at the cell's top-left corner, clear of the glyph
        COLORREF ink;        // some fully covered glyph pixels have it
    } cases[] = {
        {"plain text is transparent", u"MM", White, Red},
        {"a background colour is painted", u"\x03" u"1,8MM", RGB(255, 255, 0), RGB(0, 0, 0)},
        {"reverse without a background: inverted text on the text colour", u"\x16MM", Red, Red ^ 0xFFFFFF},
        {"reverse with a background swaps them", u"\x16\x03" u"4,12MM", RGB(255, 0, 0), RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        // Transparent text keeps what lies beneath it, so an earlier case would show through
        // without this.
        Clear();
        Draw(c.text, Width);
        EXPECT_EQ(At(0, 0), c.background) << c.description;
        // The last pixel column of the second cell: the background must cover both cells in full.
        EXPECT_EQ(At(2 * charWidth - 1, 0), c.background) << c.description;
        EXPECT_EQ(At(2 * charWidth + 1, 0), White) << c.description << ": nothing beyond the characters";
        // Smoothed edges hold mixed colours, so the test asks for some pixels of the pure ink
        // colour, not for an exact number.
        EXPECT_GT(CountOf(c.ink, 0, 0, 2 * charWidth, cellHeight), 10) << c.description;
    }
}

TEST_F(LineLayoutTest, AnUnderlineRunsOnlyUnderTheCharactersOfEachRow)
{
    // Seven characters fit on the first row; the break comes after the blank.
    int width = 7 * charWidth + 2;
    // The first row takes "abcdef" and the blank, the second the six characters "ghijkl".
    EXPECT_EQ(Draw(u"\x1F" u"abcdef ghijkl", width), 2 * cellHeight);
    int firstLine = cellHeight - 1;
    int secondLine = 2 * cellHeight - 1;
    // The middle of the seventh cell, where the blank leaves the underline free of glyph pixels.
    int blank = 6 * charWidth + charWidth / 2;
    // (192 + 48) / 96 = 2 pixels thick at this resolution.
    EXPECT_EQ(At(blank, firstLine), Red);
    EXPECT_EQ(At(blank, firstLine - 1), Red);
    // The third pixel row up is clear, so the line is exactly two thick.
    EXPECT_EQ(At(blank, firstLine - 2), White);
    EXPECT_EQ(At(7 * charWidth - 1, firstLine), Red);
    EXPECT_EQ(At(7 * charWidth + 1, firstLine), White) << "not past the characters drawn";
    EXPECT_EQ(At(2, secondLine), White) << "not under the indent";
    EXPECT_EQ(At(WrapIndent, secondLine), Red);
    // The last pixel of the sixth character, counted from the indent.
    EXPECT_EQ(At(WrapIndent + 6 * charWidth - 1, secondLine), Red);
    EXPECT_EQ(At(WrapIndent + 6 * charWidth + 1, secondLine), White);
}

TEST_F(LineLayoutTest, AnUnderlineIsAsThickAsTheResolutionSays)
{
    // The thickness is (dpi + 48) / 96 rounded down: 144 gives 192 / 96 = 2, and 240 gives 288 /
    // 96 = 3.
    struct Case {
        int dpi;
        int rows;
    } cases[] = {{96, 1}, {144, 2}, {192, 2}, {240, 3}};
    for (const Case& c : cases) {
        // This setting outlives the test; SetUp puts 192 back for the next one in this fixture.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, c.dpi});
        Clear();
        // Under blanks, where no glyph is in the way.
        Draw(u"\x1F   ", Width);
        // The pen is centred on the cell's last row.
        int rows = 0;
        // Looks two rows past the cell, because a centred pen three pixels thick also covers the
        // row just below it.
        for (int y = 0; y < cellHeight + 2; ++y)
            rows += At(charWidth, y) == Red;
        EXPECT_EQ(rows, c.rows) << c.dpi << " dots per inch";
        EXPECT_EQ(At(charWidth, cellHeight - 1), Red) << c.dpi << " dots per inch";
    }
}

TEST_F(LineLayoutTest, TheSelectionOverlayCoversTheSelectedCharactersOnEveryRow)
{
    int width = 7 * charWidth + 2;
    // White combined with the text colour by exclusive or gives the inverse of the text colour.
    const COLORREF text = RGB(255, 255, 255) ^ Red;
    Draw(u"abcdef ghijkl", width);
    // Characters 4 to 8 are selected: "ef" and the blank on the first row, "gh" on the second.
    PaintSelection(dc, u"abcdef ghijkl", 0, 0, width, 4, 9, text, Red);
    EXPECT_EQ(At(3 * charWidth + 1, 0), White) << "before the selection";
    EXPECT_EQ(At(4 * charWidth + 1, 0), Red);
    EXPECT_EQ(At(7 * charWidth - 1, 0), Red) << "the blank at the row's end is selected";
    // Counts in the cells of "e" and "f" and leaves out the blank, which has no ink.
    EXPECT_GT(CountOf(text, 4 * charWidth, 0, 6 * charWidth, cellHeight), 10);
    EXPECT_EQ(At(WrapIndent + 1, cellHeight), Red) << "the second row from its indent";
    EXPECT_EQ(At(WrapIndent + 2 * charWidth - 1, cellHeight), Red);
    EXPECT_EQ(At(WrapIndent + 2 * charWidth + 1, cellHeight), White) << "the end is excluded";
    // The indent is no character, so the overlay must not paint it.
    EXPECT_EQ(At(2, cellHeight), White);
}

// Points outside the characters still get an index. Past the first row's end and in the indent of
// the second it is 7, the first character of the second row; past the end of the text it is the
// length, 13; below the last row the last row answers for the same x.
TEST_F(LineLayoutTest, CharacterUnderAPoint)
{
    int width = 7 * charWidth + 2;
    std::u16string_view text = u"abcdef ghijkl";
    struct Case {
        const char* description;
        POINT point;
        std::size_t expected;
    } cases[] = {
        {"the first character", {1, 1}, 0},
        {"the middle of the third", {2 * charWidth + charWidth / 2, cellHeight / 2}, 2},
        {"the right half of a character is still it", {3 * charWidth - 1, 1}, 2},
        {"past the first row's end", {width - 1, 1}, 7},
        {"the indent of the second row", {2, cellHeight + 1}, 7},
        {"the first pixel of the second row", {WrapIndent + charWidth + 1, cellHeight}, 8},
        {"the last pixel of the first row", {charWidth + 1, cellHeight - 1}, 1},
        {"past the end of the text", {width - 1, cellHeight + 1}, 13},
        {"below the last row", {WrapIndent + 1, 10 * cellHeight}, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharFromPoint(dc, text, width, c.point), c.expected) << c.description;
}

} // namespace
} // namespace quillon
