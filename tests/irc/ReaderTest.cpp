/*
 * Drives the reader from three levels: whole lines, raw bytes, and the transport's reports of
 * connecting, failing and closing. Whatever it accepts arrives as events in a recording sink,
 * which the tests compare with expected events or count when nothing should arrive. Some tests
 * change the global options in mid-test to see their effect on parsing, so the fixture restores
 * the defaults after each one.
 */
#include "src/irc/Reader.h"

#include "src/settings/Options.h"
#include "tests/support/Recorders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillon {
namespace {

// Wires a fresh reader to a fresh recording sink for each test, so no events carry over between
// tests.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_options.UTF8 = true;
        reader.SetNotifySink(&sink);
    }
    // The options are global and outlive the fixture; without this reset a HiddenPhrase or
    // StripIncoming set by one test would alter the texts in the next.
    void TearDown() override { g_options = Options(); }

    // Enters behind the byte decoding and line splitting, so the text carries no line end.
    void Line(std::u16string_view line) { reader.OnLineRead(std::u16string(line)); }

    Reader reader;
    RecordingSink sink;
};

TEST_F(ReaderTest, ParsesReceivedLines)
{
    struct Case {
        const char* what;
        std::u16string line;
        NetworkEvent expected;
    };
    // The first number is the event id and the 1 after it marks an incoming event. A numeric of up
    // to three digits is its own id, so 005 becomes 5, while command words have ids from 1000 up
    // and unknown ones share 1021. That is why "1003" must not be taken as a number: it would
    // equal the id of JOIN.
    const Case cases[] = {
        {"prefix, middle and trailing with inner and final blanks", u":nick!id@host PRIVMSG #chan :hello  there ",
         MakeEvent(1007, 1, u"PRIVMSG", u"nick!id@host", {u"#chan", u"hello  there "})},
        {"PING without prefix", u"PING :12345", MakeEvent(1010, 1, u"PING", u"", {u"12345"})},
        {"numeric", u":irc.example.net 001 bob :Welcome to IRC",
         MakeEvent(1, 1, u"001", u"irc.example.net", {u"bob", u"Welcome to IRC"})},
        {"005 with tokens and trailing text", u":srv 005 bob PREFIX=(ov)@+ CHANTYPES=# :are supported by this server",
         MakeEvent(5, 1, u"005", u"srv", {u"bob", u"PREFIX=(ov)@+", u"CHANTYPES=#", u"are supported by this server"})},
        {"NOTICE without prefix shows its target as sender", u"NOTICE AUTH :*** Looking up your hostname",
         MakeEvent(1008, 1, u"NOTICE", u"AUTH", {u"AUTH", u"*** Looking up your hostname"})},
        {"command words ignore case", u":a privmsg #c :x", MakeEvent(1007, 1, u"privmsg", u"a", {u"#c", u"x"})},
        {"unknown command keeps its word", u":s FOO a b", MakeEvent(1021, 1, u"FOO", u"s", {u"a", u"b"})},
        {"runs of blanks separate like one", u":n MODE #c +o  bob", MakeEvent(1009, 1, u"MODE", u"n", {u"#c", u"+o", u"bob"})},
        {"a lone colon is an empty trailing parameter", u":n PRIVMSG #c :", MakeEvent(1007, 1, u"PRIVMSG", u"n", {u"#c", u""})},
        {"blanks after the prefix are skipped", u":n   JOIN #c", MakeEvent(1003, 1, u"JOIN", u"n", {u"#c"})},
        {"a tab is an ordinary character", u":n PRIVMSG a\tb :x", MakeEvent(1007, 1, u"PRIVMSG", u"n", {u"a\tb", u"x"})},
        {"a number beyond 999 is an unknown command, not JOIN", u":s 1003 x", MakeEvent(1021, 1, u"1003", u"s", {u"x"})},
        {"a number beyond 999 is not the local Disconnected", u":s 3004 x", MakeEvent(1021, 1, u"3004", u"s", {u"x"})},
    };
    for (const auto& c : cases) {
        sink.events.clear();
        Line(c.line);
        // Stops before indexing when the line gave no event; an extra event fails here as well.
        ASSERT_EQ(sink.events.size(), 1u) << c.what;
        EXPECT_EQ(sink.events[0], c.expected) << c.what;
    }
}

TEST_F(ReaderTest, DropsLinesThatAreNoMessage)
{
    // Covers an empty line, a blank in front of the command, a prefix with no command after it,
    // and CTCP texts with no word directly after the \x01.
    const std::u16string_view lines[] = {
        u"", u" PING :x", u":prefix.only", u":prefix.only   ", u":n PRIVMSG #c :\x01", u":n NOTICE bob :\x01 VERSION\x01",
    };
    for (auto line : lines)
        Line(line);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(ReaderTest, OverlongWordsAreSplitAt511Characters)
{
    NetworkEvent event;
    std::u16string word(600, u'w');
    // Calls the static parser directly, so no sink is involved. The 600 characters hold no blank,
    // yet come out as two parameters of 511 and 89: the rest of a cut word is kept as the next
    // parameter.
    ASSERT_TRUE(Reader::ParseEvent(event, u":n PRIVMSG " + word));
    ASSERT_EQ(event.ParamCount(), 2u);
    EXPECT_EQ(event.Param(0).size(), 511u);
    EXPECT_EQ(event.Param(1).size(), 89u);
}

TEST_F(ReaderTest, StripIncomingRemovesCodesBeforeParsing)
{
    // The literals are split after the hex escapes because an escape takes every hex digit that
    // follows; "\x02bold" would swallow the "b".
    const std::u16string line = u":n PRIVMSG #c :\x02" u"bold\x02 \x03" u"4,5red\x0F plain";
    Line(line);
    g_options.StripIncoming = true;
    Line(line);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].Param(1), u"\x02" u"bold\x02 \x03" u"4,5red\x0F plain");
    // The colour numbers "4,5" go together with their control character, otherwise they would be
    // left standing in front of "red".
    EXPECT_EQ(sink.events[1].Param(1), u"bold red plain");
}

TEST_F(ReaderTest, HiddenPhraseReplacesAboutHalfOfThePrivateTexts)
{
    g_options.HiddenPhrase = u"gold mirth";
    // A fixed seed makes rand give the same sequence on every run with the same C library.
    std::srand(7);
    const std::u16string_view replacements[] = {u"gold mirth", u"role dise", u"gold mirth to go", u"huhu", u"no u"};
    int replaced = 0;
    constexpr int rounds = 2000;
    for (int i = 0; i < rounds; ++i) {
        sink.events.clear();
        Line(u":n PRIVMSG #c :the real text");
        ASSERT_EQ(sink.events.size(), 1u);
        const std::u16string& text = sink.events[0].Param(1);
        if (text != u"the real text") {
            ++replaced;
            // A changed text must be one of the five replacements, not just different from what
            // was sent.
            EXPECT_NE(std::find(std::begin(replacements), std::end(replacements), text), std::end(replacements));
        }
    }
    // The bounds are 800 and 1200 of 2000 rounds. For an even chance the standard deviation is
    // about 22, so a miss means that the odds have changed and not bad luck.
    EXPECT_GT(replaced, rounds * 4 / 10);
    EXPECT_LT(replaced, rounds * 6 / 10);

    // Notices, CTCP and other phrases are never touched.
    for (int i = 0; i < 200; ++i) {
        sink.events.clear();
        Line(u":n NOTICE #c :notice text");
        Line(u":n PRIVMSG #c :\x01" u"ACTION waves\x01");
        EXPECT_EQ(sink.events[0].Param(1), u"notice text");
        EXPECT_EQ(sink.events[1].Param(1), u"waves");
    }
    // The phrase is matched with its case, so one capital letter switches the replacement off.
    g_options.HiddenPhrase = u"Gold mirth";
    for (int i = 0; i < 200; ++i) {
        sink.events.clear();
        Line(u":n PRIVMSG #c :the real text");
        EXPECT_EQ(sink.events[0].Param(1), u"the real text");
    }
}

TEST_F(ReaderTest, TransportReportsBecomeStatusEvents)
{
    // The first argument selects the event: 1 reports progress (3009), 0 success (3002) and a
    // failure code a failed attempt (3003).
    reader.OnConnect(1, u"Connecting to 127.0.0.1 port 6667...");
    reader.OnConnect(0, u"irc.example.net");
    // HRESULT_FROM_WIN32 puts the code into the low 16 bits under 0x8007. Since 10061 is 0x274D,
    // the expected text ends in 0x8007274D; 10054 gives 0x80072746 in the same way.
    reader.OnConnect(win::HRESULT_FROM_WIN32(10061), u"irc.example.net");
    reader.OnError(win::HRESULT_FROM_WIN32(10054));
    reader.OnError(win::E_UNEXPECTED);
    reader.OnClose();
    const NetworkEvent expected[] = {
        MakeEvent(3009, 0, u"", u"", {u"Connecting to 127.0.0.1 port 6667..."}),
        MakeEvent(3002, 0, u"", u"", {u"irc.example.net"}),
        MakeEvent(3003, 0, u"", u"", {u"The connection was refused. (0x8007274D)"}),
        MakeEvent(3007, 0, u"", u"", {u"Existing connection was forcibly closed by the remote host. (0x80072746)"}),
        MakeEvent(3007, 0, u"", u"", {u"Unknown Error. (0x8000FFFF)"}),
        MakeEvent(3004, 0, u"", u"", {}),
    };
    ASSERT_EQ(sink.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(sink.events[i], expected[i]) << "report " << i;
}

TEST_F(ReaderTest, BytesFlowThroughTheLineReader)
{
    // One read holds two lines, and both must come out without their line ends. The two bytes C3
    // A9 become the single character U+00E9, which relies on the UTF8 option set in SetUp.
    const std::string bytes = ":a PRIVMSG #c :caf\xC3\xA9\r\n:b PART #c\r\n";
    reader.OnRead(bytes.data(), static_cast<win::DWORD>(bytes.size()));
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].Param(1), u"caf\u00E9");
    EXPECT_EQ(sink.events[1].idEvent, CmdPart);
}

} // namespace
} // namespace quillon
