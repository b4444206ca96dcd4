// The text view's store: trimming in blocks, scrolled-back readers, the selection across trims,
// the copied text and the word at a position.

#include "src/ui/LineStore.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// Fills a store with numbered lines, so that a line's text tells which append it came from, and
// checks counts, scroll places and selections by arithmetic. The 101st line drops the ten oldest,
// which shifts every stored index down by ten; most of the trim tests rest on that shift. Scroll
// position and offset are two views of one place: the position counts from the oldest line, the
// offset from the newest. A selection runs from StartSel through MoveSel to EndSel, and its text
// is taken before the gesture ends.
std::u16string Numbered(int n)
{
    std::string digits = std::to_string(n);
    return u"line " + std::u16string(digits.begin(), digits.end());
}

// The end is excluded, so this appends to - from lines.
void Fill(LineStore& store, int from, int to)
{
    for (int n = from; n < to; ++n)
        store.Append(Numbered(n));
}

TEST(LineStore, TheHundredAndFirstLineLeavesNinetyOneNewestLast)
{
    LineStore store;
    Fill(store, 0, 100);
    EXPECT_EQ(store.Count(), 100);
    store.Append(Numbered(100));
    ASSERT_EQ(store.Count(), 91);
    EXPECT_EQ(store.Line(0).Text(), Numbered(10));
    EXPECT_EQ(store.Line(90).Text(), Numbered(100));
    // Trimmed in blocks: the next nine appends trim nothing.
    Fill(store, 101, 110);
    EXPECT_EQ(store.Count(), 100);
}

TEST(LineStore, AReaderScrolledBackKeepsSeeingTheSameLines)
{
    LineStore store;
    Fill(store, 0, 30);
    EXPECT_EQ(store.ScrollPosition(), 29);
    store.Append(u"new");
    EXPECT_EQ(store.ScrollOffset(), 0) << "at the bottom the newest line shows";

    ASSERT_TRUE(store.ScrollToPosition(store.ScrollPosition() - 5));
    // With 31 lines the newest is position 30; going to 25 makes the offset 5.
    EXPECT_EQ(store.ScrollOffset(), 5);
    std::u16string bottom = store.Line(store.ScrollPosition()).Text();
    store.Append(u"newer");
    // The offset grows by one with the new line, so the position stays at 25 and the reader's line
    // does not move.
    EXPECT_EQ(store.ScrollOffset(), 6);
    EXPECT_EQ(store.Line(store.ScrollPosition()).Text(), bottom);

    // Scrolled back to the oldest line, a trim leaves the offset within the store.
    store.ScrollToPosition(0);
    // 32 lines and 80 more pass the limit twice, so the offset is tested across two trims.
    Fill(store, 0, 80);
    EXPECT_LE(store.ScrollOffset(), store.Count() - 1);
    EXPECT_GE(store.ScrollPosition(), 0);
}

TEST(LineStore, ScrollPositionsAreLimitedToTheStoredLines)
{
    LineStore store;
    EXPECT_FALSE(store.ScrollToPosition(-1)) << "an empty store does not scroll";
    EXPECT_EQ(store.ScrollOffset(), 0);
    Fill(store, 0, 20);
    // The maximum lies beyond 19, the index of the last line, yet a request for 500 still ends at
    // the newest line.
    EXPECT_EQ(store.ScrollMaximum(), 28);
    store.ScrollToPosition(-7);
    EXPECT_EQ(store.ScrollPosition(), 0);
    store.ScrollToPosition(500);
    EXPECT_EQ(store.ScrollOffset(), 0);
}

TEST(LineStore, ASelectionFollowsItsLinesAcrossATrimAndEndsWhenTheyGo)
{
    LineStore store;
    Fill(store, 0, 100);
    store.StartSel(TextPosition{95, 2});
    store.MoveSel(TextPosition{97, 4});
    store.Append(u"trims");
    ASSERT_TRUE(store.Selecting());
    // Both ends drop by ten along with their lines; the character places stay.
    EXPECT_EQ(store.Anchor(), (TextPosition{85, 2}));
    EXPECT_EQ(store.MovingEnd(), (TextPosition{87, 4}));
    EXPECT_EQ(store.SelectedText(), u"ne 95\r\nline 96\r\nline") << "the same characters as before the trim";

    // One end on a dropped line: the gesture ends and nothing points outside the store.
    store.StartSel(TextPosition{3, 1});
    store.MoveSel(TextPosition{50, 1});
    Fill(store, 0, 10);
    EXPECT_FALSE(store.Selecting());
    EXPECT_LT(store.Anchor().line, store.Count());
    EXPECT_EQ(store.GetSelectedWord(), u"");
    // The trim has already ended the gesture, so lifting the stylus must count neither as a tap
    // nor as a drag.
    EXPECT_EQ(store.EndSel(), LineStore::GestureEnd::None);
}

TEST(LineStore, TheCopiedTextIsStrippedAndJoinedByCrLf)
{
    LineStore store;
    store.Append(u"<\x03" u"4joe\x03> first line");
    store.Append(u"\x02second\x02 line");
    store.Append(u"third \x1Fline\x1F here");
    struct Case {
        const char* description;
        TextPosition from, to;
        std::u16string expected;
    } cases[] = {
        {"parts of three lines", {0, 6}, {2, 10}, u"first line\r\nsecond line\r\nthird line"},
        {"dragged upwards", {2, 10}, {0, 6}, u"first line\r\nsecond line\r\nthird line"},
        {"within one line, end excluded", {1, 0}, {1, 6}, u"second"},
        {"whole lines", {0, 0}, {1, 11}, u"<joe> first line\r\nsecond line"},
    };
    for (const Case& c : cases) {
        // The anchor may lie after the moving end; the text still comes out in reading order.
        store.StartSel(c.from);
        store.MoveSel(c.to);
        EXPECT_EQ(store.SelectedText(), c.expected) << c.description;
        EXPECT_EQ(store.EndSel(), LineStore::GestureEnd::Drag) << c.description;
    }
    store.StartSel(TextPosition{1, 3});
    // No MoveSel came in between, which makes the gesture a tap.
    EXPECT_EQ(store.EndSel(), LineStore::GestureEnd::Tap);
    EXPECT_EQ(store.Anchor(), (TextPosition{1, 3})) << "the anchor stays: the last tap";
}

// Places count the stripped text "<joe> see  #quillon, ok", 23 characters long. The blank at 9
// follows a word and gives "see"; the one at 10 follows another blank and gives nothing. Words end
// at blanks alone, so the comma stays.
TEST(LineStore, WordAtAPosition)
{
    LineStore store;
    store.Append(u"<\x03" u"4joe\x03> see  #quillon, ok");
    struct Case {
        const char* description;
        int line, character;
        std::u16string expected;
    } cases[] = {
        {"inside a word", 0, 7, u"see"},
        {"on its first character", 0, 6, u"see"},
        {"on the nick in its codes", 0, 2, u"<joe>"},
        {"on a blank right after a word", 0, 9, u"see"},
        {"on a blank after a blank", 0, 10, u""},
        {"punctuation stays", 0, 12, u"#quillon,"},
        {"on the last character", 0, 22, u"ok"},
        {"past the end", 0, 23, u""},
        {"a negative index", 0, -1, u""},
        {"a line that does not exist", 1, 0, u""},
        {"nowhere", -1, 0, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.GetWordAt(c.line, c.character), c.expected) << c.description;
}

TEST(ViewLine, KeepsEveryCharacterInEitherForm)
{
    // The first text stays within character values up to 0xFF, the second goes beyond and ends in
    // a surrogate pair, which counts as two in Length.
    for (std::u16string text : {std::u16string(u"plain \x03" u"4,5ascii \xE9\xFF"), std::u16string(u"wide \x0416\xD83D\xDE00"),
                                std::u16string()}) {
        ViewLine line(text);
        EXPECT_EQ(line.Length(), text.size());
        EXPECT_EQ(line.Text(), text);
        EXPECT_EQ(line.height, 0);
    }
}

} // namespace
} // namespace quillon
