/*
 * Draws short strings with the GDI text calls into memory canvases and checks the pixels against
 * measured extents, a second canvas or SDL_ttf's rendering. Each test selects a font into the
 * device context before it measures or draws, since extents and metrics depend on the font
 * selected there. Colour counts and the ink box, which bounds whatever differs from a given
 * colour, turn a picture into numbers. Text colour, background mode and alignment stay set in the
 * context between calls, so the order of the setters matters. The last test also saves its page as
 * a PNG.
 */
#include "tests/platform/gdi/GdiTestSupport.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace win;
using namespace win::test;

// Canvases start out in this colour unless the constructor names another, so InkBox(White) bounds
// whatever a test has drawn.
constexpr COLORREF White = RGB(255, 255, 255);
// Counts match a colour exactly, so blended pixels at glyph edges are missed. That is why the
// tests ask for a minimum of Red and not a fixed number.
constexpr COLORREF Red = RGB(220, 0, 0);
constexpr COLORREF Green = RGB(0, 160, 0);

class Text : public GdiTest {
protected:
    // 8 * 192 / 72 is 21.33, cut to 21. It goes to MakeFont negated because GDI reads a negative
    // height as the em height and a positive one as the height of the cell.
    static constexpr int Em = 21; // 8 points at 192 dots per inch

    // Counts UTF-16 units and not characters, so a surrogate pair counts as 2, which is what
    // ExtTextOut expects.
    UINT Length(const std::u16string& text) { return static_cast<UINT>(text.size()); }
};

// Both colours are set in both modes, so the mode alone decides whether Green may appear.
TEST_F(Text, TransparentDrawsInkOnlyAndOpaqueFillsTheCell)
{
    const std::u16string text = u"Hello";
    for (int mode : {TRANSPARENT, OPAQUE}) {
        SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
        MemoryCanvas canvas(120, 40);
        SelectedFont font(canvas.dc, MakeFont(-Em));
        SetTextColor(canvas.dc, Red);
        SetBkColor(canvas.dc, Green);
        SetBkMode(canvas.dc, mode);
        ASSERT_TRUE(ExtTextOut(canvas.dc, 10, 5, 0, nullptr, text.c_str(), Length(text), nullptr));
        SIZE size{};
        GetTextExtentPoint32(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_GT(canvas.CountOf(Red), 20) << "full-coverage pixels take the exact text colour";
        // Green differs from White too, so in opaque mode this box is the whole text cell and not
        // just the letters.
        RECT ink = canvas.InkBox(White);
        if (mode == OPAQUE) {
            EXPECT_EQ(Describe(ink), Describe(RECT{10, 5, 10 + size.cx, 5 + size.cy}));
            // The strokes cover well under half of the cell, so more than half of it must stay
            // pure background.
            EXPECT_GT(canvas.CountOf(Green), size.cx * size.cy / 2);
        } else {
            EXPECT_EQ(canvas.CountOf(Green), 0);
            // Without the fill only the strokes count, and they may stop short of the cell's
            // edges, hence bounds instead of equality.
            EXPECT_GE(ink.left, 10);
            EXPECT_LE(ink.right, 10 + size.cx);
            EXPECT_GE(ink.top, 5);
            EXPECT_LE(ink.bottom, 5 + size.cy);
        }
    }
}

TEST_F(Text, OpaqueAndClippedRectangles)
{
    MemoryCanvas canvas(120, 40);
    SelectedFont font(canvas.dc, MakeFont(-Em));
    SetBkMode(canvas.dc, TRANSPARENT);
    SetBkColor(canvas.dc, Green);
    SetTextColor(canvas.dc, Red);
    const std::u16string text = u"WWWWWWWW";
    RECT rect{20, 2, 60, 30};
    // The text starts at 0, left of the rectangle, and eight wide letters run past its right side
    // at 60, so clipping is needed at both ends. The fill must happen although the background mode
    // is TRANSPARENT.
    ASSERT_TRUE(ExtTextOut(canvas.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(), Length(text), nullptr));
    // One comparison covers both flags: a smaller box would mean an incomplete fill, a larger one
    // text outside the rectangle.
    EXPECT_EQ(Describe(canvas.InkBox(White)), Describe(rect));
    // The fill alone would satisfy the check above, so this one proves that text was drawn as
    // well.
    EXPECT_GT(canvas.CountOf(Red), 0);

    // A zero count with ETO_OPAQUE is the plain fill of a rectangle in the background colour.
    canvas.Clear(White);
    ASSERT_TRUE(ExtTextOut(canvas.dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr));
    // Right and bottom are exclusive: 60 - 20 is 40 columns and 30 - 2 is 28 rows, 1120 pixels in
    // all.
    EXPECT_EQ(canvas.CountOf(Green), 40 * 28);
}

// The layout of the glyph cache against FreeType's own rendering of the same line by SDL_ttf.
TEST_F(Text, GlyphsLandWhereFreeTypePutsThem)
{
    // The same line in two encodings, to be changed together: the bytes C3 89 and C3 A9 here are
    // U+00C9 and U+00E9 below.
    const std::string utf8 = "Quillon: j_g \xC3\x89t\xC3\xA9 {W} |q| 0123";
    const std::u16string text = u"Quillon: j_g \u00C9t\u00E9 {W} |q| 0123";
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0);
    for (int em : {11, 21, 33}) {
        SCOPED_TRACE(em);
        TTF_Font* reference = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", em);
        ASSERT_NE(reference, nullptr);
        // The GDI side places characters by plain advances, as FitCountsAgreeWithDrawnWidths shows
        // by drawing them one at a time. A kerned reference would shift everything after the first
        // kerned pair.
        TTF_SetFontKerning(reference, 0);
        // Hinting fits the outlines to the pixel grid, so another mode here would change the
        // shapes and break the comparison of pixels.
        TTF_SetFontHinting(reference, TTF_HINTING_NORMAL);
        SDL_Surface* expected = TTF_RenderUTF8_Blended(reference, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        ASSERT_NE(expected, nullptr);

        // The text is drawn at 10, 10, which leaves a margin of 10 pixels on each side. White on
        // black makes a pixel's red value equal to its glyph coverage.
        MemoryCanvas canvas(expected->w + 20, expected->h + 20, RGB(0, 0, 0));
        SelectedFont font(canvas.dc, MakeFont(-em));
        SetTextColor(canvas.dc, White);
        SetBkMode(canvas.dc, TRANSPARENT);
        ExtTextOut(canvas.dc, 10, 10, 0, nullptr, text.c_str(), Length(text), nullptr);
        SIZE size{};
        GetTextExtentPoint32(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_EQ(size.cx, expected->w);

        SDL_LockSurface(expected);
        int differing = 0;
        for (int y = 0; y < expected->h; ++y) {
            // The pitch is in bytes, so the row is found through a byte pointer before it is read
            // as 32-bit pixels.
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(expected->pixels) + y * expected->pitch);
            // The blended surface keeps coverage in its top byte, the alpha. A pixel with coverage
            // 128 has alpha 128 there and red 128 on the black canvas, so the two can be compared
            // directly.
            for (int x = 0; x < expected->w; ++x)
                differing += static_cast<int>(row[x] >> 24) != static_cast<int>(GetRValue(canvas.At(x + 10, y + 10)));
        }
        SDL_UnlockSurface(expected);
        EXPECT_EQ(differing, 0);
        // The caller owns the rendered surface and the font, and the font was opened for this one
        // size, so both go before the next pass.
        SDL_FreeSurface(expected);
        TTF_CloseFont(reference);
    }
}

// Takes the cumulative extents from one measuring call, then holds them against
// character-by-character drawing and against the fit count for a range of widths.
TEST_F(Text, FitCountsAgreeWithDrawnWidths)
{
    const std::u16string text = u"The quick brown fox jumps over the lazy dog";
    const int count = static_cast<int>(text.size());
    MemoryCanvas whole(700, 30), pieces(700, 30);
    SelectedFont font(whole.dc, MakeFont(-Em));
    SelectedFont pieceFont(pieces.dc, MakeFont(-Em));
    std::vector<int> dx(text.size());
    SIZE size{};
    int fit = -1;
    // 10000 is far wider than the line, so nothing limits the fit. The call writes one cumulative
    // extent per UTF-16 unit, so dx must have as many entries as the text.
    ASSERT_TRUE(GetTextExtentExPoint(whole.dc, text.c_str(), count, 10000, &fit, dx.data(), &size));
    EXPECT_EQ(fit, count);
    EXPECT_EQ(dx.back(), size.cx);

    // The partial extents are exactly where each character is drawn.
    SetBkMode(whole.dc, TRANSPARENT);
    SetBkMode(pieces.dc, TRANSPARENT);
    ExtTextOut(whole.dc, 0, 0, 0, nullptr, text.c_str(), Length(text), nullptr);
    // dx[i] is the right edge of character i, so character i starts at dx[i - 1] and the first one
    // at 0.
    for (int i = 0; i < count; ++i)
        ExtTextOut(pieces.dc, i == 0 ? 0 : dx[i - 1], 0, 0, nullptr, text.c_str() + i, 1, nullptr);
    EXPECT_TRUE(whole.SamePixels(pieces));

    for (int maxExtent = 0; maxExtent <= size.cx + 3; maxExtent += 5) {
        SCOPED_TRACE(maxExtent);
        // The array of extents is optional, and dx keeps the values from the first call for the
        // checks below.
        ASSERT_TRUE(GetTextExtentExPoint(whole.dc, text.c_str(), count, maxExtent, &fit, nullptr, &size));
        EXPECT_EQ(size.cx, dx.back()) << "the size is that of the whole text";
        // fit is a count, so the last character that fits is at fit - 1 and the first that doesn't
        // is at fit. With extents 12, 25, 30 and a limit of 25, fit must be 2: dx[1] is 25 and
        // dx[2] is 30. The two conditions keep the index inside dx when nothing or everything
        // fits.
        if (fit > 0) {
            EXPECT_LE(dx[fit - 1], maxExtent);
        }
        if (fit < count) {
            EXPECT_GT(dx[fit], maxExtent);
        }
        // The ink of the fitting characters ends within the extent.
        pieces.Clear(White);
        ExtTextOut(pieces.dc, 0, 0, 0, nullptr, text.c_str(), static_cast<UINT>(fit), nullptr);
        // At a limit of 0 nothing is drawn, so this also relies on the box of a blank canvas
        // having a right edge no greater than 0.
        EXPECT_LE(pieces.InkBox(White).right, maxExtent);
    }
}

TEST_F(Text, SurrogatePairsAreOneGlyphAndNeverSplit)
{
    const std::u16string text = u"a\U00010300b"; // OLD ITALIC LETTER A, which the face has
    MemoryCanvas canvas(120, 40);
    SelectedFont font(canvas.dc, MakeFont(-Em));
    // One entry per UTF-16 unit: a, the high surrogate, the low surrogate, b. Both halves of the
    // pair report the extent reached after the whole glyph, so entries 1 and 2 are equal.
    int dx[4] = {};
    SIZE size{};
    ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, text.c_str(), 4, 10000, nullptr, dx, &size));
    EXPECT_EQ(dx[1], dx[2]);
    EXPECT_GT(dx[2], dx[0]);
    // Every width is tried in steps of one pixel, so none at which the pair might be cut is
    // skipped. A fit of 2 would be the a with half a pair.
    for (int maxExtent = 0; maxExtent <= size.cx; ++maxExtent) {
        int fit = -1;
        GetTextExtentExPoint(canvas.dc, text.c_str(), 4, maxExtent, &fit, nullptr, nullptr);
        EXPECT_NE(fit, 2) << maxExtent;
    }

    // Drawn, the pair is a real glyph, not the box of a missing one.
    MemoryCanvas pair(60, 40), missing(60, 40);
    SelectedFont pairFont(pair.dc, MakeFont(-Em));
    SelectedFont missingFont(missing.dc, MakeFont(-Em));
    // The count is 2 because a character above U+FFFF takes two UTF-16 units.
    ExtTextOut(pair.dc, 5, 5, 0, nullptr, u"\U00010300", 2, nullptr);
    ExtTextOut(missing.dc, 5, 5, 0, nullptr, u"\U0010FFFD", 2, nullptr);
    // No text colour was set, so the ink is the context's default black.
    EXPECT_GT(pair.CountOf(RGB(0, 0, 0)), 10);
    EXPECT_FALSE(pair.SamePixels(missing));
}

// One character takes a single UTF-16 unit and the other a surrogate pair, yet the pictures must
// match. Two boxes for the pair, one for each half, would show up as a difference.
TEST_F(Text, MissingCharactersDrawTheMissingGlyphBox)
{
    MemoryCanvas first(60, 40), second(60, 40);
    SelectedFont firstFont(first.dc, MakeFont(-Em));
    SelectedFont secondFont(second.dc, MakeFont(-Em));
    ExtTextOut(first.dc, 5, 5, 0, nullptr, u"\u0378", 1, nullptr);          // unassigned
    ExtTextOut(second.dc, 5, 5, 0, nullptr, u"\U0010FFFD", 2, nullptr);     // private use, not in the face
    // Two blank canvases would also be equal, so ink has to be proved first.
    EXPECT_GT(first.CountOf(RGB(0, 0, 0)), 10);
    EXPECT_TRUE(first.SamePixels(second));
}

TEST_F(Text, UnderlinedFontUnderlinesTheWholeRun)
{
    const std::u16string text = u"ab cd";
    MemoryCanvas plain(120, 40), underlined(120, 40);
    SelectedFont plainFont(plain.dc, MakeFont(-Em));
    SelectedFont underlinedFont(underlined.dc, MakeFont(-Em, u"DejaVu Sans", FW_NORMAL, true));
    for (MemoryCanvas* canvas : {&plain, &underlined}) {
        SetBkMode(canvas->dc, TRANSPARENT);
        SetTextColor(canvas->dc, Red);
        ExtTextOut(canvas->dc, 7, 3, 0, nullptr, text.c_str(), Length(text), nullptr);
    }
    SIZE size{};
    // The length of 5 includes the space, which the underline must cross like any letter.
    GetTextExtentPoint32(underlined.dc, text.c_str(), 5, &size);
    TEXTMETRIC metrics{};
    GetTextMetrics(underlined.dc, &metrics);
    EXPECT_TRUE(metrics.tmUnderlined);

    // A row below the baseline, inside the cell, red exactly from x to x + extent.
    int underlineRow = -1;
    // The text was drawn at y = 3, so the baseline lies at 3 + tmAscent and the cell ends before 3
    // + tmHeight. The search stops at the first row that is red throughout. If there is none,
    // underlineRow stays -1 and the assertion below fails.
    for (int y = 3 + metrics.tmAscent; y < 3 + metrics.tmHeight && underlineRow < 0; ++y) {
        bool full = true;
        for (int x = 7; x < 7 + size.cx; ++x)
            full = full && underlined.At(x, y) == Red;
        if (full)
            underlineRow = y;
    }
    ASSERT_GE(underlineRow, 3 + metrics.tmAscent);
    // Column 6 is the last before the text's origin at 7, and 7 + size.cx is the first after its
    // extent.
    EXPECT_EQ(underlined.At(6, underlineRow), White);
    EXPECT_EQ(underlined.At(7 + size.cx, underlineRow), White);
    // In the same row the plain font leaves the middle of the run without red, so the row found is
    // the underline and not part of a letter.
    EXPECT_NE(plain.At(7 + size.cx / 2, underlineRow), Red);
}

TEST_F(Text, AlignmentAndCurrentPosition)
{
    MemoryCanvas canvas(200, 60);
    SelectedFont font(canvas.dc, MakeFont(-Em));
    TEXTMETRIC metrics{};
    GetTextMetrics(canvas.dc, &metrics);
    SIZE size{};
    GetTextExtentPoint32(canvas.dc, u"HH", 2, &size);

    // With these flags the point 150, 40 is the right end of the run on its baseline, no longer
    // the top left corner of the cell.
    SetTextAlign(canvas.dc, TA_RIGHT | TA_BASELINE);
    ExtTextOut(canvas.dc, 150, 40, 0, nullptr, u"HH", 2, nullptr);
    RECT ink = canvas.InkBox(White);
    // The bottom edge is exclusive: the last row of ink is 39, as H has nothing below the
    // baseline.
    EXPECT_EQ(ink.bottom, 40) << "H stands on the baseline";
    EXPECT_LE(ink.right, 150);
    EXPECT_GE(ink.left, 150 - size.cx);

    canvas.Clear(White);
    // SetTextAlign replaces all the flags, so right and baseline alignment end here. With
    // TA_UPDATECP the text starts at the current position, here 10, 0, and the coordinates passed
    // to ExtTextOut are ignored.
    SetTextAlign(canvas.dc, TA_UPDATECP);
    MoveToEx(canvas.dc, 10, 0, nullptr);
    ExtTextOut(canvas.dc, 0, 0, 0, nullptr, u"HH", 2, nullptr);
    POINT position{};
    GetCurrentPositionEx(canvas.dc, &position);
    // Drawing moves the current position on by the extent, so a following run would join this one.
    EXPECT_EQ(position.x, 10 + size.cx);
    EXPECT_GE(canvas.InkBox(White).left, 10);
}

// Runs DrawText with DT_CALCRECT, which writes the measured size into the rectangle instead of
// drawing.
TEST_F(Text, DrawTextMeasures)
{
    MemoryCanvas canvas(300, 200);
    SelectedFont font(canvas.dc, MakeFont(-Em));
    TEXTMETRIC metrics{};
    GetTextMetrics(canvas.dc, &metrics);
    // Expected widths are measured in the selected font, so the table holds no pixel numbers that
    // depend on the face.
    auto width = [&](const std::u16string& text) {
        SIZE size{};
        GetTextExtentPoint32(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    // Lines are tmHeight apart, with no external leading added.
    const int line = metrics.tmHeight;
    struct Case {
        const char* description;
        std::u16string text;
        UINT format;
        // Matters where text is wrapped or shortened. For the word break it leaves 2 pixels beyond
        // "alpha beta", so gamma moves to a second line. The 10 used elsewhere shows that a narrow
        // rectangle is widened to the text.
        int rectWidth;
        // The widest line, without the space at which it was broken.
        int expectedWidth;
        // \r\n counts as one line end, so "one\r\ntwo\nthree" is 3 lines high. Empty text still
        // takes one line.
        int expectedHeight;
    } cases[] = {
        {"single line", u"oishii!", DT_SINGLELINE, 10, width(u"oishii!"), line},
        {"prefix marks vanish", u"&File", DT_SINGLELINE, 10, width(u"File"), line},
        {"doubled ampersand shows one", u"Save && Quit", DT_SINGLELINE, 10, width(u"Save & Quit"), line},
        {"no prefix", u"&File", DT_SINGLELINE | DT_NOPREFIX, 10, width(u"&File"), line},
        {"line ends", u"one\r\ntwo\nthree", DT_NOPREFIX, 10, width(u"three"), 3 * line},
        {"word break", u"alpha beta gamma", DT_WORDBREAK, width(u"alpha beta") + 2, width(u"alpha beta"), 2 * line},
        {"long word stays whole", u"abcdefghijkl mn", DT_WORDBREAK, width(u"abc"), width(u"abcdefghijkl"), 2 * line},
        {"edit control breaks words", u"abcdefgh", DT_WORDBREAK | DT_EDITCONTROL, width(u"abcd"), width(u"abcd"), 2 * line},
        {"end ellipsis", u"A rather long caption", DT_SINGLELINE | DT_END_ELLIPSIS, width(u"A rather..."),
         width(u"A rather..."), line},
        {"empty", u"", DT_SINGLELINE, 10, 0, line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The rectangle starts one pixel high, so a correct bottom edge can only come from the
        // call. Left and top, 5 and 7, must stay as they are.
        RECT rect{5, 7, 5 + c.rectWidth, 8};
        int height = DrawText(canvas.dc, c.text.c_str(), -1, &rect, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.expectedHeight);
        EXPECT_EQ(Describe(rect), Describe(RECT{5, 7, 5 + c.expectedWidth, 7 + c.expectedHeight}));
    }
    EXPECT_EQ(canvas.CountOf(White), 300 * 200) << "measuring draws nothing";
}

TEST_F(Text, DrawTextPlacesAndClips)
{
    MemoryCanvas canvas(200, 80);
    SelectedFont font(canvas.dc, MakeFont(-Em));
    SetBkMode(canvas.dc, TRANSPARENT);
    RECT rect{20, 10, 180, 70};
    SIZE size{};
    GetTextExtentPoint32(canvas.dc, u"Mm", 2, &size);
    int height = DrawText(canvas.dc, u"Mm", 2, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // With DT_VCENTER the result is the distance from the rectangle's top to the bottom of the
    // text, not the line height. In this rectangle of 60, a cell of 24 would give 18 + 24 = 42.
    EXPECT_EQ(height, (60 - size.cy) / 2 + size.cy);
    RECT ink = canvas.InkBox(White);
    // The rectangle is 160 wide, so an extent of 40 would put the cell at 20 + 60 = 80.
    int cellLeft = 20 + (160 - size.cx) / 2;
    EXPECT_GE(ink.left, cellLeft);
    EXPECT_LE(ink.right, cellLeft + size.cx);
    EXPECT_GE(ink.top, 10 + (60 - size.cy) / 2);
    EXPECT_LE(ink.bottom, 10 + (60 - size.cy) / 2 + size.cy);

    // Text is clipped to the rectangle unless DT_NOCLIP.
    for (UINT noClip : {0u, DT_NOCLIP}) {
        canvas.Clear(White);
        RECT narrow{20, 10, 40, 70};
        DrawText(canvas.dc, u"WWWWWW", -1, &narrow, DT_SINGLELINE | noClip);
        // Tests both directions: without the flag the ink must end by column 40, and with it the
        // ink must go further.
        EXPECT_EQ(canvas.InkBox(White).right > 40, noClip != 0);
    }

    // The underlined mnemonic runs under its character only.
    canvas.Clear(White);
    RECT menu{0, 0, 200, 80};
    DrawText(canvas.dc, u"&Wide", -1, &menu, DT_SINGLELINE);
    GetTextExtentPoint32(canvas.dc, u"W", 1, &size);
    TEXTMETRIC metrics{};
    GetTextMetrics(canvas.dc, &metrics);
    int y = metrics.tmAscent + 1;
    // W has no descender, so the first black pixel below the baseline in the middle of its cell
    // must be the underline. If y reaches tmHeight, none was found.
    for (; y < metrics.tmHeight && canvas.At(size.cx / 2, y) != RGB(0, 0, 0); ++y) {
    }
    ASSERT_LT(y, metrics.tmHeight);
    EXPECT_EQ(canvas.At(0, y), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(size.cx - 1, y), RGB(0, 0, 0));
    // Two pixels past the cell of W, the row would still be black if the line ran on under "ide".
    EXPECT_EQ(canvas.At(size.cx + 2, y), White);
}

// A page of coloured text, as the text view paints it, saved for a person to look at.
TEST_F(Text, PageOfColouredText)
{
    MemoryCanvas page(480, 360, RGB(255, 255, 240));
    SelectedFont font(page.dc, MakeFont(-Em, u"Tahoma"));
    // A stretch of text in one style. The runs of a line are drawn left to right, each starting
    // where the one before ended.
    struct Run {
        std::u16string text;
        COLORREF color;
        COLORREF back; // CLR_INVALID: transparent
        bool bold;
        bool underline;
    };
    const std::vector<std::vector<Run>> lines = {
        {{u"* Now talking in ", RGB(0, 128, 0), CLR_INVALID, false, false}, {u"#quillon", RGB(0, 0, 200), CLR_INVALID, true, false}},
        {{u"<alice> ", RGB(128, 0, 128), CLR_INVALID, false, false}, {u"hello there, ", 0, CLR_INVALID, false, false},
         {u"bob", RGB(200, 0, 0), CLR_INVALID, false, true}, {u"!", 0, CLR_INVALID, false, false}},
        {{u"<bob> ", RGB(0, 128, 128), CLR_INVALID, false, false}, {u"reverse", RGB(255, 255, 240), 0, false, false},
         {u" and ", 0, CLR_INVALID, false, false}, {u"yellow on blue", RGB(255, 255, 0), RGB(0, 0, 160), false, false}},
        {{u"Accents: \u00E9\u00E8\u00EA \u00DF \u0416\u0438\u0432\u043E \u03A9\u03BC\u03AD\u03B3\u03B1 \U00010300", 0, CLR_INVALID, false, false}},
        {{u"Missing glyph: [\U0010FFFD]  tab:[\t]", RGB(90, 90, 90), CLR_INVALID, false, false}},
    };
    TEXTMETRIC metrics{};
    GetTextMetrics(page.dc, &metrics);
    int y = 8;
    for (const auto& line : lines) {
        int x = 8;
        for (const Run& run : line) {
            SetTextColor(page.dc, run.color);
            // The mode persists in the context, so it is set for every run. Otherwise a run after
            // a filled one would be filled too.
            SetBkMode(page.dc, run.back == CLR_INVALID ? TRANSPARENT : OPAQUE);
            if (run.back != CLR_INVALID)
                SetBkColor(page.dc, run.back);
            UINT count = static_cast<UINT>(run.text.size());
            ExtTextOut(page.dc, x, y, 0, nullptr, run.text.c_str(), count, nullptr);
            SIZE size{};
            GetTextExtentPoint32(page.dc, run.text.c_str(), static_cast<int>(count), &size);
            // Bold is the same text drawn again one pixel to the right. The second pass must be
            // transparent, or its background would wipe out the first. The advance stays that of
            // the plain text.
            if (run.bold) {
                SetBkMode(page.dc, TRANSPARENT);
                ExtTextOut(page.dc, x + 1, y, 0, nullptr, run.text.c_str(), count, nullptr);
            }
            if (run.underline) {
                HPEN pen = CreatePen(PS_SOLID, 2, run.color);
                HGDIOBJ old = SelectObject(page.dc, pen);
                MoveToEx(page.dc, x, y + size.cy - 1, nullptr);
                LineTo(page.dc, x + size.cx, y + size.cy - 1);
                // The old pen goes back first, because a GDI object must not be deleted while it
                // is selected into a context.
                SelectObject(page.dc, old);
                DeleteObject(pen);
            }
            x += size.cx;
        }
        y += metrics.tmHeight;
    }
    RECT box{8, y + 10, 472, 352};
    SetBkMode(page.dc, TRANSPARENT);
    SetTextColor(page.dc, RGB(0, 0, 0));
    DrawText(page.dc, u"A paragraph laid out by DrawText with word breaks: the quick brown fox jumps over the lazy dog, "
                      u"twice, and then once more for good measure.",
             -1, &box, DT_WORDBREAK);
    RECT arrow{440, 8, 472, 40};
    DrawFrameControl(page.dc, &arrow, DFC_SCROLL, DFCS_SCROLLUP);
    // Moves the square of 32 from rows 8 to 40 down to rows 44 to 76, which leaves a gap of 4.
    arrow.top += 36, arrow.bottom += 36;
    DrawFrameControl(page.dc, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED);

    // Saving a PNG does not create missing folders, so the directory has to exist first.
    std::filesystem::create_directories(QUILLON_ARTIFACT_DIR);
    const std::string path = std::string(QUILLON_ARTIFACT_DIR) + "/text-page.png";
    gdi::Surface& pixels = page.surface();
    // The surface wraps the canvas's own pixels without copying them, so the page must outlive it,
    // and freeing it leaves those pixels alone. The format has no alpha, so the top byte of each
    // pixel is ignored.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(pixels.Data(), pixels.Width(), pixels.Height(), 32,
                                                            pixels.Pitch(), SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(IMG_SavePNG(image, path.c_str()), 0);
    SDL_FreeSurface(image);
    // The one check on the page's contents: this blue is the fill behind "yellow on blue", and no
    // other run uses it.
    EXPECT_GT(page.CountOf(RGB(0, 0, 160)), 100);
}

} // namespace
