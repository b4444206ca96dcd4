/*
 * Pins down the conversions between bytes and UTF-16 for UTF-8 and for the system code page, which
 * here is Windows-1252. Two layers are covered: DecodeBytes and EncodeText work on whole strings
 * and replace what they cannot convert, while MultiByteToWideChar and WideCharToMultiByte add the
 * Win32 rules for lengths, buffer sizes and the last error. Tables hold input and expected output,
 * and the text in what names a failing row. The last-error value is shared between calls, so it is
 * cleared before a call whose error is checked.
 */
#include "platform/base/CodePage.h"

#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace win;

// std::string literals keep embedded NUL and high bytes.
using namespace std::string_literals;

TEST(CodePage, DecodeUtf8)
{
    struct Row {
        const char* what;
        std::string bytes;
        std::u16string expected;
    };
    // Invalid input gives one U+FFFD for each longest piece that could still have begun a valid
    // sequence. E0 80 80 gives three, because 80 may not follow E0, but E2 82 at the end gives
    // one. In the standard example F1 80 80, E1 80 and C2 give one each before b, 80 gives one
    // before c, and 80 and BF give one each before d.
    const Row rows[] = {
        {"ascii", "PRIVMSG #a :hi", u"PRIVMSG #a :hi"},
        {"embedded NUL", "a\0b"s, u"a\0b"s},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes become a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong C1", "\xC1\xBF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 and FF never start a sequence", "\xF5\xFF", u"\uFFFD\uFFFD"},
        {"truncated at the end is one replacement", "ok\xE2\x82", u"ok\uFFFD"},
        {"truncated four bytes at the end", "\xF0\x9F\x98", u"\uFFFD"},
        {"interrupted sequence keeps the next byte", "\xE2\x82" "A", u"\uFFFD" "A"},
        {"interrupted by a new lead", "\xE2\xC3\xA9", u"\uFFFD\u00E9"},
        // The Unicode standard's example for replacement by maximal subparts.
        {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DecodeBytes(CP_UTF8, row.bytes), row.expected) << row.what;
}

TEST(CodePage, EncodeUtf8)
{
    struct Row {
        const char* what;
        std::u16string text;
        std::string expected;
    };
    // A surrogate without its partner becomes U+FFFD, EF BF BD in bytes. With two highs and a low,
    // the first high is replaced and the second still pairs with the low. The literal \xD83D is
    // kept apart from A because a hex escape takes in every hex digit after it.
    const Row rows[] = {
        {"ascii and NUL", u"a\0b"s, "a\0b"s},
        {"two bytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
        {"three bytes", u"\u0800\u20AC\uFFFF", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
        {"high surrogate before a non-surrogate", u"\xD83D" "A", "\xEF\xBF\xBD" "A"},
        {"lone low surrogate", u"\xDE00", "\xEF\xBF\xBD"},
        {"pair in the wrong order", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two highs then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EncodeText(CP_UTF8, row.text), row.expected) << row.what;
}

TEST(CodePage, Utf8RoundTripsEveryCharacter)
{
    std::u16string all;
    // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end. Surrogates are skipped, since alone they would come back as U+FFFD.
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(static_cast<char16_t>(c));
    all += u"\U00010000\U0001F600\U0010FFFF";
    EXPECT_EQ(DecodeBytes(CP_UTF8, EncodeText(CP_UTF8, all)), all);
}

TEST(CodePage, SystemCodePageIsWindows1252)
{
    struct Row {
        unsigned char byte;
        char16_t character;
    };
    // Between 0x80 and 0x9F this code page departs from Latin-1. The bytes 81, 8D, 8F, 90 and 9D
    // have no assigned character and map to the control code of the same number, which keeps them
    // reversible.
    const Row rows[] = {
        {0x41, u'A'},   {0x7F, 0x7F},   {0x80, 0x20AC}, {0x81, 0x81},   {0x82, 0x201A}, {0x83, 0x0192},
        {0x85, 0x2026}, {0x88, 0x02C6}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8D, 0x8D},   {0x8E, 0x017D},
        {0x8F, 0x8F},   {0x90, 0x90},   {0x91, 0x2018}, {0x94, 0x201D}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9C, 0x0153}, {0x9D, 0x9D},   {0x9E, 0x017E},
        {0x9F, 0x0178}, {0xA0, 0xA0},   {0xE9, 0xE9},   {0xFF, 0xFF},
    };
    for (UINT codePage : {CP_ACP, CP_WINDOWS_1252}) {
        for (const auto& row : rows) {
            std::string byte(1, static_cast<char>(row.byte));
            EXPECT_EQ(DecodeBytes(codePage, byte), std::u16string(1, row.character)) << std::hex << int(row.byte);
            EXPECT_EQ(EncodeText(codePage, std::u16string(1, row.character)), byte) << std::hex << int(row.byte);
        }
    }
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    // The round trip holds if each byte decodes to a character of its own, the five unassigned
    // ones included.
    EXPECT_EQ(EncodeText(CP_ACP, DecodeBytes(CP_ACP, allBytes)), allBytes);
}

TEST(CodePage, SystemCodePageWritesQuestionMarkForMissingCharacters)
{
    EXPECT_EQ(EncodeText(CP_ACP, u"\u00E9\u03A9\u20AC\u0100"), "\xE9?\x80?");
    // One question mark is written for each UTF-16 unit, so a surrogate pair gives two.
    EXPECT_EQ(EncodeText(CP_ACP, u"\U0001F600"), "??");

    char buffer[8] = {};
    // -1 is neither TRUE nor FALSE, so a flag that the call left alone would fail the check.
    BOOL usedDefault = -1;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u03A9", 2, buffer, 8, nullptr, &usedDefault), 2);
    EXPECT_EQ(std::string(buffer, 2), "a?");
    EXPECT_EQ(usedDefault, TRUE);

    usedDefault = -1;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u03A9\u20AC", 2, buffer, 8, "*", &usedDefault), 2);
    EXPECT_EQ(std::string(buffer, 2), "*\x80");
    EXPECT_EQ(usedDefault, TRUE);

    usedDefault = -1;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20AC", 1, buffer, 8, nullptr, &usedDefault), 1);
    EXPECT_EQ(usedDefault, FALSE);
}

TEST(CodePage, MultiByteToWideCharContract)
{
    struct Row {
        const char* what;
        UINT codePage;
        const char* source;
        int sourceLength;
        int destinationSize;
        int expected;
        DWORD error; // checked when expected is 0
    };
    // Results count UTF-16 units. F0 9F 98 80 C3 A9 with length -1 needs two for the surrogate
    // pair, one for U+00E9 and one for the NUL, so 4. Destination size 0 asks for the needed size,
    // a size that is too small gives 0, and a source length of 0 is refused rather than taken as
    // empty text.
    const Row rows[] = {
        {"-1 counts the NUL", CP_UTF8, "abc", -1, 0, 4, 0},
        {"explicit length has no NUL", CP_UTF8, "abc", 3, 0, 3, 0},
        {"size in UTF-16 units", CP_UTF8, "\xF0\x9F\x98\x80\xC3\xA9", -1, 0, 4, 0},
        {"invalid UTF-8 is replaced, not refused", CP_UTF8, "\xFF\xFE", 2, 0, 2, 0},
        {"system code page", CP_ACP, "\x80\xE9", -1, 0, 3, 0},
        {"exact fit", CP_UTF8, "abc", -1, 4, 4, 0},
        {"one unit short", CP_UTF8, "abc", -1, 3, 0, ERROR_INSUFFICIENT_BUFFER},
        {"no room for the second surrogate", CP_UTF8, "\xF0\x9F\x98\x80", 4, 1, 0, ERROR_INSUFFICIENT_BUFFER},
        {"empty source", CP_UTF8, "abc", 0, 0, 0, ERROR_INVALID_PARAMETER},
        {"null source", CP_UTF8, nullptr, -1, 0, 0, ERROR_INVALID_PARAMETER},
        {"negative destination size", CP_UTF8, "abc", 3, -1, 0, ERROR_INVALID_PARAMETER},
        {"unknown code page", 437, "abc", 3, 0, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& row : rows) {
        char16_t buffer[16];
        // The size queries pass a real buffer with size 0, so a # that has gone would show a
        // write.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        // Cleared so that an error left by an earlier row cannot pass as this one's.
        SetLastError(ERROR_SUCCESS);
        int result = MultiByteToWideChar(row.codePage, 0, row.source, row.sourceLength, buffer, row.destinationSize);
        EXPECT_EQ(result, row.expected) << row.what;
        if (row.expected == 0) {
            EXPECT_EQ(GetLastError(), row.error) << row.what;
        }
        if (row.destinationSize == 0) {
            EXPECT_EQ(buffer[0], u'#') << row.what << ": a size query writes nothing";
        }
    }

    char16_t buffer[4];
    // Three units: U+00E9, x and the NUL, which the length -1 makes part of the conversion.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9x", -1, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"\u00E9x\0", 3));

    SetLastError(ERROR_SUCCESS);
    // A null destination is refused when a size is given, but accepted with size 0, where nothing
    // is to be written.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);
}

TEST(CodePage, WideCharToMultiByteContract)
{
    struct Row {
        const char* what;
        UINT codePage;
        const char16_t* source;
        int sourceLength;
        int destinationSize;
        int expected;
        DWORD error;
    };
    // Results count bytes here: U+00E9 and U+20AC take 2 + 3 = 5, and the surrogate pair takes 4
    // plus 1 for the NUL. With room for one byte, U+00E9 fails the whole call.
    const Row rows[] = {
        {"-1 counts the NUL", CP_UTF8, u"abc", -1, 0, 4, 0},
        {"size in bytes", CP_UTF8, u"\u00E9\u20AC", 2, 0, 5, 0},
        {"surrogate pair is four bytes", CP_UTF8, u"\U0001F600", -1, 0, 5, 0},
        {"system code page", CP_ACP, u"\u00E9\u20AC", -1, 0, 3, 0},
        {"exact fit", CP_UTF8, u"\u00E9", -1, 3, 3, 0},
        {"no room for a whole character", CP_UTF8, u"\u00E9", 1, 1, 0, ERROR_INSUFFICIENT_BUFFER},
        {"empty source", CP_UTF8, u"abc", 0, 0, 0, ERROR_INVALID_PARAMETER},
        {"null source", CP_ACP, nullptr, -1, 0, 0, ERROR_INVALID_PARAMETER},
        {"unknown code page", 437, u"abc", 3, 0, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& row : rows) {
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        SetLastError(ERROR_SUCCESS);
        int result = WideCharToMultiByte(row.codePage, 0, row.source, row.sourceLength, buffer, row.destinationSize,
                                         nullptr, nullptr);
        EXPECT_EQ(result, row.expected) << row.what;
        if (row.expected == 0) {
            EXPECT_EQ(GetLastError(), row.error) << row.what;
        }
        if (row.destinationSize == 0) {
            EXPECT_EQ(buffer[0], '#') << row.what << ": a size query writes nothing";
        }
    }

    char buffer[8];
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9x", -1, buffer, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(buffer, 4), "\xC3\xA9x\0"s);
}

TEST(CodePage, StringFormsReplaceTheirOutput)
{
    // Longer than the new text, so that leftovers would show.
    std::u16string text = u"old content that is long";
    DecodeBytes(CP_UTF8, "new", text);
    EXPECT_EQ(text, u"new");
    // Empty input clears the output, although MultiByteToWideChar itself refuses a length of 0.
    DecodeBytes(CP_UTF8, "", text);
    EXPECT_EQ(text, u"");

    std::string bytes = "old content";
    // The euro sign becomes byte 80. The expected literal is split because \x801 would be read as
    // one escape.
    EncodeText(CP_ACP, u"\u20AC1", bytes);
    EXPECT_EQ(bytes, "\x80" "1");
}

} // namespace
