/*
 * Pins down how colour numbers, colour specs, plain runs and stripping treat each character,
 * mostly at the edges. The tests go from the smallest parser to the function that removes whole
 * codes, so the first failing one points to the level at fault. Each is a table of rows run
 * through one loop, with Cat building texts that contain codes and Show making those codes
 * readable in failure messages.
 */
#include "src/core/ControlCodes.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

namespace {

using namespace quillon;

// Hex escapes are greedy, so every code stands in a literal of its own: u"\x03" u"4" is two
// characters, u"\x034" would be one.
constexpr std::u16string_view B = u"\x02";
constexpr std::u16string_view C = u"\x03";
constexpr std::u16string_view O = u"\x0F";
constexpr std::u16string_view R = u"\x16";
constexpr std::u16string_view U = u"\x1F";

// Joins the pieces at run time, so a digit after a colour code stays a character of its own.
std::u16string Cat(std::initializer_list<std::u16string_view> parts)
{
    std::u16string text;
    for (auto part : parts)
        text += part;
    return text;
}

std::string Show(std::u16string_view text)
{
    std::string shown;
    for (char16_t c : text) {
        // Control characters are printed as two hex digits: 0x1F gives 1 from the high half and F
        // from the low half, shown as \x1F.
        if (c < 0x20) {
            const char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 15];
        } else {
            shown += win::Utf16ToUtf8(std::u16string_view(&c, 1));
        }
    }
    return shown;
}

// A second digit is taken only after a leading 0 or 1, so numbers end at 19: "17" is read whole,
// but "25" gives 2 and leaves the 5. A position at or beyond the end of the text consumes nothing.
TEST(ControlCodes, ParseColorNumber)
{
    struct Row {
        std::u16string_view text;
        std::size_t pos;
        std::size_t consumed;
        int number; // -1: left unchanged
    };
    const Row rows[] = {
        {u"4", 0, 1, 4},
        {u"0", 0, 1, 0},
        {u"12", 0, 2, 12},
        {u"05", 0, 2, 5},
        {u"01x", 0, 2, 1},
        {u"25", 0, 1, 2},
        {u"17", 0, 2, 17},
        {u"19x", 0, 2, 19},
        {u"123", 0, 2, 12},
        {u"1", 0, 1, 1},
        {u"1x", 0, 1, 1},
        {u"1,5", 0, 1, 1},
        {u"x12", 1, 2, 12},
        {u"x", 0, 0, -1},
        {u"", 0, 0, -1},
        {u"4", 1, 0, -1},
        {u"4", 7, 0, -1},
        {u"\uFF14", 0, 0, -1},     // full-width digit four
        {u"\u0664", 0, 0, -1},     // Arabic-Indic digit four
        {u"1\uFF12", 0, 1, 1},     // a non-ASCII second digit is not part of the number
    };
    for (const auto& row : rows) {
        // Starting at -1 shows that the parser leaves the number untouched when there is no digit.
        int number = -1;
        EXPECT_EQ(ParseColorNumber(row.text, row.pos, number), row.consumed) << Show(row.text) << " at " << row.pos;
        EXPECT_EQ(number, row.number) << Show(row.text) << " at " << row.pos;
    }
}

// The comma belongs to the spec only when an ASCII digit follows it directly. "4,123" consumes
// four characters, 4, the comma and 12, while "4,x" consumes just the 4 and leaves the comma as
// text. Without a foreground, as in ",5", nothing is consumed.
TEST(ControlCodes, ParseColorSpec)
{
    struct Row {
        std::u16string_view text;
        std::size_t consumed;
        int foreground;
        int background;
    };
    const Row rows[] = {
        {u"4,5x", 3, 4, 5},
        {u"4,5", 3, 4, 5},
        {u"12,04", 5, 12, 4},
        {u"4,15x", 4, 4, 15},
        {u"4,123", 4, 4, 12},
        {u"1,2,3", 3, 1, 2},
        {u"4,x", 1, 4, -1},
        {u"4,", 1, 4, -1},
        {u"4,,5", 1, 4, -1},
        {u"4 ,5", 1, 4, -1},
        {u"4,\uFF15", 1, 4, -1},
        {u"99", 1, 9, -1},
        {u",5", 0, -1, -1},
        {u"x", 0, -1, -1},
        {u"", 0, -1, -1},
    };
    for (const auto& row : rows) {
        // No row expects 100, so a missing number passes only if the parser itself writes -1.
        // ParseAttributes depends on this, as it passes both variables uninitialised.
        int foreground = 100, background = 100;
        EXPECT_EQ(ParseColorSpec(row.text, 0, foreground, background), row.consumed) << Show(row.text);
        EXPECT_EQ(foreground, row.foreground) << Show(row.text);
        EXPECT_EQ(background, row.background) << Show(row.text);
    }
}

// The run reaches from pos to the next of the five attribute codes or to the end of the text. It
// is 0 when pos stands on a code or at the end, so a caller stepping through a line must handle
// the code before asking again.
TEST(ControlCodes, PlainRunLength)
{
    struct Row {
        // The row owns its text because Cat returns a temporary, which a view would outlive.
        std::u16string text;
        std::size_t pos;
        std::size_t expected;
    };
    const Row rows[] = {
        {u"abc", 0, 3},
        {u"abc", 1, 2},
        {u"abc", 3, 0},
        {u"", 0, 0},
        {Cat({u"ab", B, u"c"}), 0, 2},
        {Cat({u"ab", C, u"c"}), 0, 2},
        {Cat({u"ab", O, u"c"}), 0, 2},
        {Cat({u"ab", R, u"c"}), 0, 2},
        {Cat({u"ab", U, u"c"}), 0, 2},
        {Cat({u"ab", B, u"c"}), 2, 0},
        {Cat({u"ab", B, u"cd"}), 3, 2},
        {Cat({B, u"x"}), 0, 0},
        {u"a\x1D" u"b\x01" u"c\x1B", 0, 6},    // other control characters are plain text
    };
    for (const auto& row : rows)
        EXPECT_EQ(PlainRunLength(row.text, row.pos), row.expected) << Show(row.text) << " at " << row.pos;
}

// Stripping removes each code with the colour numbers that belong to it and keeps everything else.
// In "12,345" after a colour code, 12, the comma and 3 go, since 3 cannot start a two-digit
// number, and "45" stays. In "12,145" the background is 14, so only "5" is left.
TEST(ControlCodes, StripAttributes)
{
    struct Row {
        const char* what;
        std::u16string text;
        // A view is enough here, as the expected texts are literals.
        std::u16string_view expected;
    };
    const Row rows[] = {
        {"bold and coloured words", Cat({B, u"bold", B, u" ", C, u"12,4blue", C}), u"bold blue"},
        {"foreground and background", Cat({C, u"4,5x"}), u"x"},
        {"comma without a digit stays", Cat({C, u"4,x"}), u",x"},
        {"colour code without a number", Cat({C, u"x"}), u"x"},
        {"digits after bold stay", Cat({B, u"99"}), u"99"},
        {"one digit when the first is not 0 or 1", Cat({C, u"25"}), u"5"},
        {"16 to 19 are consumed", Cat({C, u"17x"}), u"x"},
        {"two digits at most", Cat({C, u"12,145"}), u"5"},
        {"a background of one digit", Cat({C, u"12,345"}), u"45"},
        {"colour spec at the end", Cat({u"a", C, u"4,5"}), u"a"},
        {"comma at the end", Cat({u"a", C, u"4,"}), u"a,"},
        {"a code between colour and digits", Cat({C, C, u"4x"}), u"x"},
        {"digits after another code", Cat({C, u"4", B, u"5"}), u"5"},
        {"codes only", Cat({B, R, U, O, C}), u""},
        {"no codes", u"plain text, 12", u"plain text, 12"},
        {"empty", u"", u""},
        {"unknown control characters stay", u"a\x1D" u"b", u"a\x1D" u"b"},
        {"full-width digits stay", Cat({C, u"\uFF14x"}), u"\uFF14x"},
    };
    // The description is printed with the escaped input, because several rows differ only in
    // characters that do not show.
    for (const auto& row : rows)
        EXPECT_EQ(StripAttributes(row.text), row.expected) << row.what << ": " << Show(row.text);
}

} // namespace
