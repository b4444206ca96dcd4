/*
 * Checks how a Writer turns one event into one IRC line, by comparing the bytes that arrive at a
 * recording sender. The identifier or an explicit command word picks the command, the parameters
 * follow, and CTCP events are wrapped in a \x01 frame inside PRIVMSG or NOTICE. The line is then
 * limited in length, ended at any line break or NUL, encoded according to the global UTF8 option
 * and sent with CR LF.
 */
#include "src/irc/Writer.h"

#include "src/settings/Options.h"
#include "tests/support/Recorders.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_options.UTF8 = true;
        writer.SetTransport(&sender);
    }
    void TearDown() override { g_options = Options(); }

    // Empties the sender first because it accumulates; the result is this event's bytes alone, or
    // an empty string if nothing was sent.
    std::string Written(const NetworkEvent& event)
    {
        sender.bytes.clear();
        writer.WriteEvent(event);
        return sender.bytes;
    }

    Writer writer;
    RecordingSender sender;
};

// Events start with fTrailing at 1, which puts a colon before the last parameter. Taking the event
// by value lets the case table wrap a temporary.
NetworkEvent WithTrailing(NetworkEvent event, std::int32_t trailing)
{
    event.fTrailing = trailing;
    return event;
}

NetworkEvent WithCommand(NetworkEvent event, std::u16string command)
{
    event.strCommand = std::move(command);
    return event;
}

TEST_F(WriterTest, ComposesLinesForEvents)
{
    struct Case {
        const char* what;
        NetworkEvent event;
        std::string bytes;
    };
    // Identifiers from 2000 are CTCP requests and go out as PRIVMSG, while their replies lie 500
    // higher and go out as NOTICE: 2002 and 2502 both say VERSION. Parameters after the target are
    // joined with blanks inside the frame. An empty expectation means that nothing is sent, not
    // even CR LF.
    const Case cases[] = {
        {"NICK without colon", WithTrailing(NetworkEvent(1000, {u"bob"}), 0), "NICK bob\r\n"},
        {"PASS without colon", WithTrailing(NetworkEvent(1002, {u"secret"}), 0), "PASS secret\r\n"},
        {"PASS with fTrailing 1 has the colon", NetworkEvent(1002, {u"secret"}), "PASS :secret\r\n"},
        {"PRIVMSG", NetworkEvent(1007, {u"#c", u"hi there"}), "PRIVMSG #c :hi there\r\n"},
        {"text is written unchanged", NetworkEvent(1007, {u"#c", u":-)  two  blanks"}), "PRIVMSG #c ::-)  two  blanks\r\n"},
        {"a single parameter is the last one", NetworkEvent(1003, {u"#c"}), "JOIN :#c\r\n"},
        {"no parameters", NetworkEvent(1016, {}), "LIST\r\n"},
        {"empty AWAY", NetworkEvent(1019, {u""}), "AWAY :\r\n"},
        {"MODE puts the colon on the last parameter", NetworkEvent(1009, {u"#c", u"+o", u"bob"}), "MODE #c +o :bob\r\n"},
        {"USER", NetworkEvent(1001, {u"u", u"\"h\"", u"\"h\"", u"Real Name"}), "USER u \"h\" \"h\" :Real Name\r\n"},
        {"strCommand wins over the identifier's word", WithCommand(NetworkEvent(1021, {u"x"}), u"WALLOPS"), "WALLOPS :x\r\n"},
        {"CTCP request with argument", NetworkEvent(2000, {u"#c", u"waves"}), "PRIVMSG #c :\x01" "ACTION waves\x01\r\n"},
        {"CTCP request with the target alone", NetworkEvent(2002, {u"bob"}), "PRIVMSG bob :\x01VERSION\x01\r\n"},
        {"CTCP reply", NetworkEvent(2502, {u"bob", u"Quillon 1.3.1 x"}), "NOTICE bob :\x01VERSION Quillon 1.3.1 x\x01\r\n"},
        {"CTCP parameters joined inside the frame", NetworkEvent(2003, {u"bob", u"SEND", u"f 1 2 3"}),
         "PRIVMSG bob :\x01" "DCC SEND f 1 2 3\x01\r\n"},
        {"unknown CTCP keeps its word", WithCommand(NetworkEvent(2004, {u"bob"}), u"FINGER"), "PRIVMSG bob :\x01" "FINGER\x01\r\n"},
        {"CTCP without target sends nothing", NetworkEvent(2002, {}), ""},
        {"numerics send nothing", NetworkEvent(1, {u"bob", u"hi"}), ""},
        {"status events send nothing", NetworkEvent(3002, {u"host"}), ""},
        {"identifier -1 sends nothing", NetworkEvent(-1, {u"x"}), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.event), c.bytes) << c.what;
}

TEST_F(WriterTest, EncodesByTheUtf8Setting)
{
    EXPECT_EQ(Written(NetworkEvent(1007, {u"#c", u"caf\u00E9"})), "PRIVMSG #c :caf\xC3\xA9\r\n");
    g_options.UTF8 = false;
    // With UTF-8 off the bytes are those of Windows-1252: U+20AC becomes 80, and the Chinese
    // character, which has no place there, becomes a question mark.
    EXPECT_EQ(Written(NetworkEvent(1007, {u"#c", u"caf\u00E9 \u20AC \u4E2D"})), "PRIVMSG #c :caf\xE9 \x80 ?\r\n");
}

TEST_F(WriterTest, RawSendsOneLineWithCrLf)
{
    writer.Raw(u"");
    EXPECT_EQ(sender.bytes, "\r\n");
    writer.Raw(u"WHO #c");
    EXPECT_EQ(sender.bytes, "\r\nWHO #c\r\n");
    // Two calls make two sends, so each line and its CR LF leave together.
    EXPECT_EQ(sender.sends, 2);
}

TEST_F(WriterTest, LinesAreCutAt510Characters)
{
    std::string written = Written(NetworkEvent(1007, {u"#c", std::u16string(600, u'a')}));
    // "PRIVMSG #c :" takes 12 of the 510 characters, leaving 498 for text; CR LF brings the line
    // to the 512 bytes IRC allows.
    EXPECT_EQ(written, "PRIVMSG #c :" + std::string(510 - 12, 'a') + "\r\n");

    std::string ctcp = Written(NetworkEvent(2000, {u"#c", std::u16string(600, u'b')}));
    EXPECT_EQ(ctcp.size(), 512u);
    // The argument is shortened, not the frame: the closing \x01 still stands directly before CR
    // LF.
    EXPECT_EQ(ctcp.substr(508), "b\x01\r\n");

    sender.bytes.clear();
    writer.Raw(std::u16string(600, u'r'));
    EXPECT_EQ(sender.bytes, std::string(600, 'r') + "\r\n") << "Raw lines are not cut";
}

TEST_F(WriterTest, NoLineBreakOrNulEverReachesTheWire)
{
    struct Case {
        const char* what;
        NetworkEvent event;
        std::string bytes;
    };
    // The finished line ends at the first CR, LF or NUL, wherever it sits; otherwise the remainder
    // could reach the server as a command of its own. A break in the target thus also costs the
    // message text. The NUL case passes a length of 3 because the string would otherwise end at
    // "a".
    const Case cases[] = {
        {"LF in a message", NetworkEvent(1007, {u"#c", u"hi\nQUIT :bye"}), "PRIVMSG #c :hi\r\n"},
        {"CR in a target", NetworkEvent(1007, {u"#c\rJOIN #x", u"hi"}), "PRIVMSG #c\r\n"},
        {"NUL in a message", NetworkEvent(1007, {u"#c", std::u16string(u"a\0b", 3)}), "PRIVMSG #c :a\r\n"},
        {"LF inside a CTCP argument", NetworkEvent(2000, {u"#c", u"x\nPRIVMSG y"}), "PRIVMSG #c :\x01" "ACTION x\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.event), c.bytes) << c.what;
    sender.bytes.clear();
    writer.Raw(u"PRIVMSG a :b\r\nQUIT");
    EXPECT_EQ(sender.bytes, "PRIVMSG a :b\r\n");
}

TEST_F(WriterTest, WithoutTransportNothingHappens)
{
    // There is no output to compare; the test passes if both calls return without a crash.
    Writer lonely;
    lonely.WriteEvent(NetworkEvent(1007, {u"#c", u"x"}));
    lonely.Raw(u"x");
    SUCCEED();
}

} // namespace
} // namespace quillon
