/*
 * Checks win::Format and win::AppendFormat, a printf-like formatter for UTF-16 text, against
 * literal results. The tests of Format hand Check a list of rows; the Format calls run while that
 * list is built, and Check then compares every result, so one failing row does not hide the
 * others. The groups go from common formats through integers, flags and widths to mismatched
 * arguments and odd format strings.
 */
#include "platform/base/Format.h"

#include "platform/base/Types.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using win::Format;

// actual owns its text because it holds a freshly built result; expected can be a view, since the
// rows give it literals.
struct Row {
    const char* what;
    std::u16string actual;
    std::u16string_view expected;
};

void Check(std::initializer_list<Row> rows)
{
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.what;
}

TEST(Format, FormatsTheProgramUses)
{
    // HRESULT_FROM_WIN32(10061) is negative as a signed number yet prints as 8007274D, 10061 being
    // 0x274D. A width is a minimum, so 3002 keeps its four digits under %03d.
    Check({
        {"error text and code", Format(u"%s (0x%08X)", u"Connection refused", 0x8007274Du),
         u"Connection refused (0x8007274D)"},
        {"negative HRESULT as code", Format(u"%s (0x%08X)", std::u16string(u"x"), win::HRESULT_FROM_WIN32(10061)),
         u"x (0x8007274D)"},
        {"numeric name", Format(u"%03d", 1), u"001"},
        {"numeric name, three digits", Format(u"%03d", 433), u"433"},
        {"status id wider than the width", Format(u"%03d", 3002), u"3002"},
        {"unsigned", Format(u"%u", 4294967295u), u"4294967295"},
        {"timestamp", Format(u"[%02u:%02u] ", 9u, 5u), u"[09:05] "},
        {"hex code", Format(u"0x%08X", 0xABCDEFu), u"0x00ABCDEF"},
        {"address and port", Format(u"%d.%d.%d.%d:%d", 192, 168, 0, 1, 6667), u"192.168.0.1:6667"},
        {"unknown status", Format(u"Unknown status (0x%08X)", 12), u"Unknown status (0x0000000C)"},
        {"object address in a trace",
         Format(u"Writer(0x%08X)::Raw(\"%s\")", reinterpret_cast<const void*>(std::uintptr_t{0x1234}), u"PING x"),
         u"Writer(0x00001234)::Raw(\"PING x\")"},
    });
}

TEST(Format, Integers)
{
    // The minimums come from numeric_limits because 9223372036854775808 fits no signed 64-bit
    // type, so the value cannot be written as a plain negative literal.
    constexpr auto int32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    // Without ll, hex shows the low 32 bits: -2 in 64 bits is FFFFFFFFFFFFFFFE and prints as
    // FFFFFFFE. The sign counts towards the width, so %03d turns -5 into -05.
    Check({
        {"negative zero-padded keeps the sign first", Format(u"%03d", -5), u"-05"},
        {"32-bit minimum", Format(u"%d", int32Min), u"-2147483648"},
        {"%i", Format(u"%i", -12), u"-12"},
        {"negative as %X is two's complement", Format(u"%X", -1), u"FFFFFFFF"},
        {"64-bit negative as %X is still 32 bits", Format(u"%08X", std::int64_t{-2}), u"FFFFFFFE"},
        {"negative as %u", Format(u"%u", -1), u"4294967295"},
        {"lower-case hex", Format(u"%x", 0xBEEFu), u"beef"},
        {"ll keeps 64 bits", Format(u"%llX", -1LL), u"FFFFFFFFFFFFFFFF"},
        {"ll signed", Format(u"%lld", 3000000000LL), u"3000000000"},
        {"64-bit minimum", Format(u"%lld", int64Min), u"-9223372036854775808"},
        {"l and h are accepted", Format(u"%ld %hu %lu", 5L, 6, 7UL), u"5 6 7"},
        {"bool", Format(u"%d%d", true, false), u"10"},
        {"char as a number", Format(u"%d", 'A'), u"65"},
    });
}

TEST(Format, FlagsWidthAndPrecision)
{
    // Precision is applied before width. [%05.3d] with 7 first gives 007 and then two spaces, as a
    // precision cancels zero padding; [%5.1s] cuts xyz to x and then adds four spaces. A negative
    // star width means left alignment in the absolute width, whereas a negative star precision
    // counts as none.
    Check({
        {"right aligned", Format(u"[%5d]", 42), u"[   42]"},
        {"left aligned", Format(u"[%-5d]", 42), u"[42   ]"},
        {"left wins over zero", Format(u"[%-05d]", 42), u"[42   ]"},
        {"zero pad after the sign", Format(u"%05d", -42), u"-0042"},
        {"plus sign", Format(u"%+d %+d", 5, -5), u"+5 -5"},
        {"space sign", Format(u"[% d]", 5), u"[ 5]"},
        {"no sign for unsigned", Format(u"%+u", 5u), u"5"},
        {"precision pads digits", Format(u"%.3d", -7), u"-007"},
        {"precision turns off zero padding", Format(u"[%05.3d]", 7), u"[  007]"},
        {"zero precision and zero value print nothing", Format(u"[%.0d]", 0), u"[]"},
        {"width too small", Format(u"%2d", 12345), u"12345"},
        {"star width", Format(u"[%*d]", 5, 42), u"[   42]"},
        {"negative star width aligns left", Format(u"[%*d]", -5, 42), u"[42   ]"},
        {"star precision", Format(u"%.*s", 3, u"abcdef"), u"abc"},
        {"negative star precision is none", Format(u"%.*s", -1, u"abc"), u"abc"},
        {"text right aligned", Format(u"[%6s]", u"ab"), u"[    ab]"},
        {"text left aligned", Format(u"[%-6s]", u"ab"), u"[ab    ]"},
        {"text cut by precision then padded", Format(u"[%5.1s]", u"xyz"), u"[    x]"},
        {"character", Format(u"[%3c]", u'A'), u"[  A]"},
        {"narrow char as character", Format(u"%c", 'b'), u"b"},
    });
}

TEST(Format, MismatchedArgumentsNeverFail)
{
    // A missing argument gives 0 for a number and nothing for %s or %c, so [%*d] without arguments
    // has width 0 and value 0. Text given to %d is not parsed: the text 12 prints as 0.
    Check({
        {"missing arguments print as 0 or empty", Format(u"%d/%s/%X/%c|"), u"0//0/|"},
        {"missing after some", Format(u"%s and %d", u"x"), u"x and 0"},
        {"missing star width", Format(u"[%*d]"), u"[0]"},
        {"extra arguments are ignored", Format(u"%d", 1, 2), u"1"},
        {"number for %s", Format(u"[%s]", 5), u"[]"},
        {"text for %d", Format(u"%d", u"12"), u"0"},
        {"null text", Format(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[]"},
    });
}

TEST(Format, LiteralsAndOddFormats)
{
    // An unknown conversion is copied through together with its width. Inserted text is not
    // scanned again: the 50% put in by %s stays as it is, and %% adds one more percent sign.
    Check({
        {"no conversions", Format(u"plain"), u"plain"},
        {"percent sign", Format(u"100%%"), u"100%"},
        {"unknown conversion prints as written", Format(u"a%qb"), u"a%qb"},
        {"unknown conversion with width", Format(u"%5q"), u"%5q"},
        {"percent at the end", Format(u"50%"), u"50%"},
        {"empty format", Format(u""), u""},
        {"text with its own percent", Format(u"%s%%", u"50%"), u"50%%"},
    });
}

TEST(Format, AppendFormatAppends)
{
    // Starts with text of its own, so a call that overwrote instead of appending would lose a=.
    std::u16string out = u"a=";
    win::AppendFormat(out, u"%d", 1);
    win::AppendFormat(out, u", b=%s", std::u16string_view(u"two"));
    EXPECT_EQ(out, u"a=1, b=two");
}

} // namespace
