/*
 * Checks how formatting codes in a line of chat become text attributes. Runs takes a line apart by
 * calling ParseAttributes and PlainRunLength in turn, and the table tests compare its text and
 * attribute pairs with states built by Defaults, Colored and Bold. Cat joins codes and text into
 * input lines. Further tests pin the length of a code run, the sixteen palette colours and the
 * link from the text colour option to a line's defaults; that last one changes g_options and puts
 * it back.
 */
#include "src/ui/text/TextAttributes.h"

#include "src/settings/Options.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>
#include <vector>

namespace quillon {
// Readable failures for attribute states.
void PrintTo(const TextAttributes& a, std::ostream* os)
{
    *os << std::hex << std::setfill('0') << "{text " << std::setw(6) << a.textColor << " back " << a.backColor
        << std::dec << (a.bold ? " bold" : "") << (a.underline ? " underline" : "") << (a.reverse ? " reverse" : "")
        << "}";
}
} // namespace quillon

namespace {

using namespace quillon;
using win::RGB;

// Hex escapes are greedy: u"\x03" u"4" is two characters, u"\x034" one.
constexpr std::u16string_view B = u"\x02";
// May be followed by a text colour number, and after a comma by a background number. Without a
// number it ends colouring.
constexpr std::u16string_view C = u"\x03";
// Ends bold, underline and colours together, where a bare colour code leaves bold on.
constexpr std::u16string_view O = u"\x0F";
constexpr std::u16string_view R = u"\x16";
constexpr std::u16string_view U = u"\x1F";

// Joining the pieces at run time keeps a code and the digits after it in separate literals, so no
// escape can swallow a digit.
std::u16string Cat(std::initializer_list<std::u16string_view> parts)
{
    std::u16string text;
    for (auto part : parts)
        text += part;
    return text;
}

// A line default that no palette entry has, so "stayed at the default" cannot pass by accident.
constexpr win::COLORREF DefaultText = RGB(10, 20, 30);

TextAttributes Defaults() { return TextAttributes{DefaultText, NoBackColor, 0, 0, 0}; }

// A negative number leaves that colour at its default. Zero is a real entry, white, which is why
// the tests are >= 0. Colored(4, 5) gives RGB(255, 0, 0) on RGB(127, 0, 0). The numbers index
// IrcPalette directly and must stay below 16.
TextAttributes Colored(int foreground, int background = -1)
{
    TextAttributes a = Defaults();
    if (foreground >= 0)
        a.textColor = IrcPalette[foreground];
    if (background >= 0)
        a.backColor = IrcPalette[background];
    return a;
}

TextAttributes Bold(TextAttributes a)
{
    a.bold = 1;
    return a;
}

struct TextRun {
    std::u16string text;
    TextAttributes attributes;
    bool operator==(const TextRun&) const = default;
};

// The text is turned into UTF-8 because the report is a byte stream.
void PrintTo(const TextRun& run, std::ostream* os)
{
    *os << '"' << win::Utf16ToUtf8(run.text) << "\" ";
    PrintTo(run.attributes, os);
}

// Reads a line the way the text view does: codes, then a plain run drawn with the current attributes.
std::vector<TextRun> Runs(std::u16string_view text)
{
    TextAttributes defaults = Defaults();
    // Carried over from run to run, so bold set before one run still holds in the next until a
    // code changes it.
    TextAttributes current = defaults;
    std::vector<TextRun> runs;
    std::size_t pos = 0;
    // Each pass has to consume something: ParseAttributes takes the codes at `pos`, PlainRunLength
    // the text after them. If both returned 0 before the end, the loop would not finish. For code,
    // "4,5a", code, "b" the steps are 4, 1, 1 and 1, which add up to the 7 characters.
    while (pos < text.size()) {
        pos += ParseAttributes(text, pos, defaults, current);
        std::size_t length = PlainRunLength(text, pos);
        // A line that ends in codes leaves no text after them, and an empty run would spoil the
        // comparison.
        if (length > 0)
            runs.push_back({std::u16string(text.substr(pos, length)), current});
        pos += length;
    }
    return runs;
}

// The number rows fix which digits belong to a code: 12, 01 and 17 are read whole, but of 25 only
// the 2, which leaves "5" as text. Numbers 16 to 19 are consumed and yet select no colour, so the
// default shows.
TEST(TextAttributes, RunsOfALine)
{
    TextAttributes underlined = Defaults();
    underlined.underline = 1;
    TextAttributes underlinedReversed = underlined;
    underlinedReversed.reverse = 1;

    struct Row {
        const char* what;
        std::u16string text;
        std::vector<TextRun> expected;
    };
    const Row rows[] = {
        {"plain text", u"hello", {{u"hello", Defaults()}}},
        {"red on brown", Cat({C, u"4,5x"}), {{u"x", Colored(4, 5)}}},
        {"comma without digit is red text", Cat({C, u"4,x"}), {{u",x", Colored(4)}}},
        {"colour code alone keeps the default", Cat({C, u"x"}), {{u"x", Defaults()}}},
        {"colour code alone ends colouring", Cat({C, u"4,5a", C, u"b"}), {{u"a", Colored(4, 5)}, {u"b", Defaults()}}},
        {"new foreground drops the background", Cat({C, u"4,5a", C, u"6b"}), {{u"a", Colored(4, 5)}, {u"b", Colored(6)}}},
        {"plain restores every default", Cat({B, U, C, u"4,5a", O, u"b"}),
         {{u"a", [] { auto a = Bold(Colored(4, 5)); a.underline = 1; return a; }()}, {u"b", Defaults()}}},
        {"colour code keeps bold", Cat({B, C, u"4a", C, u"b"}), {{u"a", Bold(Colored(4))}, {u"b", Bold(Defaults())}}},
        {"digits after bold are text", Cat({B, u"99"}), {{u"99", Bold(Defaults())}}},
        {"bold toggles", Cat({B, u"a", B, u"b"}), {{u"a", Bold(Defaults())}, {u"b", Defaults()}}},
        {"a code run toggling twice", Cat({B, B, u"x"}), {{u"x", Defaults()}}},
        {"underline and reverse", Cat({U, u"a", R, u"b"}), {{u"a", underlined}, {u"b", underlinedReversed}}},
        {"two-digit number", Cat({C, u"12x"}), {{u"x", Colored(12)}}},
        {"leading zero", Cat({C, u"01x"}), {{u"x", Colored(1)}}},
        {"white", Cat({C, u"0x"}), {{u"x", Colored(0)}}},
        {"one digit leaves the next as text", Cat({C, u"25"}), {{u"5", Colored(2)}}},
        {"16 to 19 keep the default", Cat({C, u"4a", C, u"17b"}), {{u"a", Colored(4)}, {u"b", Defaults()}}},
        {"background 16 to 19 keeps no background", Cat({C, u"4,19x"}), {{u"x", Colored(4)}}},
        {"both out of range", Cat({C, u"16,18x"}), {{u"x", Defaults()}}},
        {"spec at the end of the line", Cat({u"a", C, u"4,5"}), {{u"a", Defaults()}}},
        {"full-width digit is text", Cat({C, u"\uFF14x"}), {{u"\uFF14x", Defaults()}}},
        {"other control characters are text", u"a\x1D" u"b", {{u"a\x1D" u"b", Defaults()}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Runs(row.text), row.expected) << row.what;
}

// Counts are in characters and include the code itself: the colour code with "12,4" makes 5. A
// comma counts only when a digit follows it. A position equal to the text's size is allowed and
// gives 0.
TEST(TextAttributes, ParseAttributesReturnsTheCodeRunLength)
{
    struct Row {
        const char* what;
        std::u16string text;
        std::size_t pos;
        std::size_t expected;
    };
    const Row rows[] = {
        {"not at a code", u"abc", 0, 0},
        {"at the end", u"abc", 3, 0},
        {"one code", Cat({u"a", B, u"b"}), 1, 1},
        {"colour numbers and comma count", Cat({C, u"12,4x"}), 0, 5},
        {"comma without a digit does not count", Cat({C, u"4,x"}), 0, 2},
        {"a run of several codes", Cat({B, C, u"4", U, R, u"x"}), 0, 5},
        {"spec at the end", Cat({C, u"4,5"}), 0, 4},
    };
    for (const auto& row : rows) {
        // Fresh for each row, since ParseAttributes changes the state it is given.
        TextAttributes current = Defaults();
        EXPECT_EQ(ParseAttributes(row.text, row.pos, Defaults(), current), row.expected) << row.what;
    }

    // A state unlike the defaults, so that an unwanted reset to them would show.
    TextAttributes current = Bold(Colored(3));
    EXPECT_EQ(ParseAttributes(u"abc", 0, Defaults(), current), 0u);
    EXPECT_EQ(current, Bold(Colored(3))) << "no code, no change";
}

TEST(TextAttributes, Palette)
{
    // The position in this list is the number used in a colour code, so the order matters as much
    // as the values.
    const win::COLORREF expected[16] = {
        RGB(255, 255, 255), RGB(0, 0, 0),     RGB(0, 0, 127),   RGB(0, 127, 0),
        RGB(255, 0, 0),     RGB(127, 0, 0),   RGB(127, 0, 127), RGB(255, 127, 0),
        RGB(255, 255, 0),   RGB(0, 255, 0),   RGB(0, 127, 127), RGB(0, 255, 255),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(127, 127, 127), RGB(192, 192, 192),
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(IrcPalette[i], expected[i]) << "colour " << i;
}

TEST(TextAttributes, LineDefaultsComeFromTheTextColorSetting)
{
    // There is no fixture to restore the option. EXPECT, unlike ASSERT, goes on after a failure,
    // so the line that puts it back is reached.
    win::COLORREF saved = g_options.TextColor;
    g_options.TextColor = RGB(1, 2, 3);
    TextAttributes expected{RGB(1, 2, 3), NoBackColor, 0, 0, 0};
    EXPECT_EQ(LineDefaultAttributes(), expected);
    g_options.TextColor = saved;
}

} // namespace
