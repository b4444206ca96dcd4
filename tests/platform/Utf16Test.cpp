/*
 * Table-driven checks of case folding, case-blind comparison, decimal parsing and UTF-8 conversion
 * on UTF-16 text. Failure messages go through Utf16ToUtf8, which has its own check at the end.
 */
#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace win;

// CompareNoCase is held to the sign of its result, not to its size, so results are reduced to -1,
// 0 or 1 before they are compared.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(Utf16, FoldCase)
{
    struct Row {
        char16_t in;
        char16_t expected;
    };
    // Many rows sit on the edges of folding ranges. In the pairs up to 0x137 the capital is even,
    // from 0x139 to 0x148 it is odd, and from 0x14A even again, so 0x138 and 0x149 must stay put.
    // 0xD7 is the multiplication sign amid the capitals, and 0x178 folds down to 0xFF.
    const Row rows[] = {
        {u'A', u'a'},     {u'Z', u'z'},     {u'a', u'a'},     {u'@', u'@'},     {u'[', u'['},
        {u'1', u'1'},     {0xC0, 0xE0},     {0xDE, 0xFE},     {0xD7, 0xD7},     {0xDF, 0xDF},
        {0xE0, 0xE0},     {0x100, 0x101},   {0x101, 0x101},   {0x136, 0x137},   {0x138, 0x138},
        {0x139, 0x13A},   {0x147, 0x148},   {0x148, 0x148},   {0x149, 0x149},   {0x14A, 0x14B},
        {0x176, 0x177},   {0x178, 0xFF},    {0x179, 0x17A},   {0x17D, 0x17E},   {0x17E, 0x17E},
        {0x17F, 0x17F},   {0x386, 0x3AC},   {0x388, 0x3AD},   {0x38A, 0x3AF},   {0x38C, 0x3CC},
        {0x38E, 0x3CD},   {0x38F, 0x3CE},   {0x391, 0x3B1},   {0x3A1, 0x3C1},   {0x3A2, 0x3A2},
        {0x3A3, 0x3C3},   {0x3AB, 0x3CB},   {0x3C9, 0x3C9},   {0x400, 0x450},   {0x40F, 0x45F},
        {0x410, 0x430},   {0x42F, 0x44F},   {0x430, 0x430},   {0x451, 0x451},   {0x4E00, 0x4E00},
        {0xFF21, 0xFF21},
    };
    for (const auto& row : rows)
        EXPECT_EQ(static_cast<int>(FoldCase(row.in)), static_cast<int>(row.expected))
            << std::hex << "U+" << static_cast<int>(row.in);
}

// A folded character is a small letter, so folding it again changes nothing; a capital that
// folded onto another capital would show up here.
TEST(Utf16, FoldCaseIsIdempotent)
{
    // The counter has 32 bits because a char16_t would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        char16_t once = FoldCase(static_cast<char16_t>(c));
        ASSERT_EQ(static_cast<int>(FoldCase(once)), static_cast<int>(once)) << std::hex << "U+" << static_cast<int>(c);
    }
}

TEST(Utf16, CompareNoCase)
{
    struct Row {
        std::u16string_view a;
        std::u16string_view b;
        int sign;
    };
    const Row rows[] = {
        {u"", u"", 0},
        {u"abc", u"ABC", 0},
        {u"#Quillon", u"#qUILLON", 0},
        {u"\u00C4rger", u"\u00E4RGER", 0},
        {u"\u0416", u"\u0436", 0},
        {u"a", u"B", -1},
        {u"B", u"a", 1},
        {u"ab", u"abc", -1},
        {u"ABC", u"ab", 1},
        {u"", u"a", -1},
        {u"nick1", u"nick2", -1},
        // Without folding, "Z" (0x5A) sorts before "_" (0x5F); folded it is "z" (0x7A), after it.
        {u"Z", u"_", 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Sign(CompareNoCase(row.a, row.b)), row.sign) << Utf16ToUtf8(row.a) << " vs " << Utf16ToUtf8(row.b);
        EXPECT_EQ(Sign(CompareNoCase(row.b, row.a)), -row.sign) << Utf16ToUtf8(row.b) << " vs " << Utf16ToUtf8(row.a);
        EXPECT_EQ(EqualsNoCase(row.a, row.b), row.sign == 0) << Utf16ToUtf8(row.a) << " vs " << Utf16ToUtf8(row.b);
    }
}

TEST(Utf16, ParseDecimal)
{
    constexpr long long max = std::numeric_limits<long long>::max();
    constexpr long long min = std::numeric_limits<long long>::min();
    struct Row {
        std::u16string_view text;
        long long value;
        std::size_t consumed;
    };
    // The consumed count includes leading blanks and the sign: two blanks and "42" make 4. Without
    // a digit it is 0, even after blanks or a sign. A number out of range stops at the limit, yet
    // its digits are still consumed, 23 of them in the longest row.
    const Row rows[] = {
        {u"123", 123, 3},
        {u"007", 7, 3},
        {u"  42x", 42, 4},
        {u"\t-7", -7, 3},
        {u"+5", 5, 2},
        {u"0x1F", 0, 1},
        {u"12 34", 12, 2},
        {u"", 0, 0},
        {u"abc", 0, 0},
        {u"-", 0, 0},
        {u"   ", 0, 0},
        {u"- 5", 0, 0},
        {u"\uFF11\uFF12", 0, 0},         // full-width digits are not digits
        {u"\u0661", 0, 0},               // nor are Arabic-Indic ones
        {u"9223372036854775807", max, 19},
        {u"9223372036854775808", max, 19},
        {u"99999999999999999999999", max, 23},
        {u"-9223372036854775807", -max, 20},
        {u"-9223372036854775808", min, 20},
        {u"-99999999999999999999", min, 21},
    };
    for (const auto& row : rows) {
        // No row expects 99, so a call that leaves the count unwritten fails, also where nothing
        // was parsed.
        std::size_t consumed = 99;
        EXPECT_EQ(ParseDecimal(row.text, &consumed), row.value) << Utf16ToUtf8(row.text);
        EXPECT_EQ(consumed, row.consumed) << Utf16ToUtf8(row.text);
    }
    EXPECT_EQ(ParseDecimal(u"17"), 17);
}

TEST(Utf16, Utf8RoundTrip)
{
    // The last three symbols take two, three and four bytes in UTF-8. The final one is a surrogate
    // pair in UTF-16 and must become a single four-byte sequence.
    std::u16string text = u"nick \u00E9\u20AC \U0001F600";
    EXPECT_EQ(Utf16ToUtf8(text), "nick \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

} // namespace
