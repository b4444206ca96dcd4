// A whole server conversation as raw bytes, cut at awkward places, through the line reader, the
// parser, the session and the writer.

#include "src/core/ProductInfo.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/settings/Options.h"
#include "tests/support/Recorders.h"

#include "platform/base/Format.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Fourteen lines, chosen so that several rules meet: a notice before registration, two UTF-8
// characters, a NAMES list that repeats the client itself, one mode string with both signs, two
// requests that need an answer, and a last message whose closing blanks must survive.
const std::string ServerBytes =
    "NOTICE AUTH :*** Looking up your hostname...\r\n"
    ":irc.test 001 quill :Welcome to the Internet Relay Network quill!quillon@127.0.0.1\r\n"
    ":irc.test 002 quill :Your host is irc.test, running version ngircd-26\r\n"
    ":irc.test 005 quill PREFIX=(qaov)~&@+ CHANTYPES=#& NETWORK=TestNet :are supported on this server\r\n"
    ":irc.test 375 quill :- irc.test message of the day\r\n"
    ":irc.test 372 quill :- caf\xC3\xA9 \xE2\x82\xAC\r\n"
    ":irc.test 376 quill :End of MOTD command\r\n"
    ":quill!quillon@127.0.0.1 JOIN :#lobby\r\n"
    ":irc.test 353 quill = #lobby :quill ~owner @alice +bob carol\r\n"
    ":irc.test 366 quill #lobby :End of NAMES list\r\n"
    ":alice!a@host MODE #lobby +v-o carol alice\r\n"
    ":bob!b@host PRIVMSG #lobby :\x01VERSION\x01\r\n"
    "PING :irc.test\r\n"
    ":carol!c@host PRIVMSG #lobby :hi quill  \r\n";

// Wires the real classes into a loop without a socket. Bytes go into the reader, which reports
// events to the session; the session passes them to the recording sink and writes its answers
// through the writer into the recording sender.
class ConversationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The options are global. UTF-8 is needed here for the message of the day to decode as
        // expected, and TearDown restores the defaults so that later tests don't inherit the
        // setting.
        g_options.UTF8 = true;
        reader.SetNotifySink(&session);
        writer.SetTransport(&sender);
        session.SetWriter(&writer);
        session.AddSink(&sink);
    }
    void TearDown() override { g_options = Options(); }

    void Receive(const std::string& bytes) { reader.OnRead(bytes.data(), static_cast<win::DWORD>(bytes.size())); }

    // Members are destroyed from the bottom up, so the reader goes before the session it reports
    // to, the session before its writer, and the writer before its sender. Keep this order.
    RecordingSender sender;
    Writer writer;
    Session session;
    Reader reader;
    RecordingSink sink;
};

TEST_F(ConversationTest, RegistrationChannelCtcpAndPing)
{
    // These two commands reach the sink as outgoing events before any server byte is read, so they
    // head the expected list.
    session.Nick(u"quill");
    session.User(u"quillon", u"Quill User");

    // Chunks of 1, 7, 13 ... bytes so that CR and LF, UTF-8 sequences and CTCP frames fall apart.
    std::size_t pos = 0;
    // The size grows by 6 until it passes 40 and then starts over at a different offset: 1, 7, 13
    // and on to 43, then 9, 15 and so on. The cuts thus fall at ever different places within the
    // lines, and the reader must hold an unfinished line until the rest arrives.
    for (std::size_t size = 1; pos < ServerBytes.size(); size = size % 40 + 6) {
        // The last chunk is trimmed to the bytes that remain.
        std::size_t n = std::min(size, ServerBytes.size() - pos);
        reader.OnRead(ServerBytes.data() + pos, static_cast<win::DWORD>(n));
        pos += n;
    }

    const std::u16string version = win::Format(u"%s %s", ProductVersionText, ProductWebAddress);
    // Two commands, fourteen server lines and two answers make 18 events. An answer directly
    // follows its request: 2502 after the VERSION request 2002, and 1011 after the PING 1010.
    const NetworkEvent expected[] = {
        MakeEvent(1000, 0, u"", u"", {u"quill"}, 0),
        MakeEvent(1001, 0, u"", u"", {u"quillon", UserHostText.data(), UserHostText.data(), u"Quill User"}),
        MakeEvent(1008, 1, u"NOTICE", u"AUTH", {u"AUTH", u"*** Looking up your hostname..."}),
        MakeEvent(1, 1, u"001", u"irc.test", {u"quill", u"Welcome to the Internet Relay Network quill!quillon@127.0.0.1"}),
        MakeEvent(2, 1, u"002", u"irc.test", {u"quill", u"Your host is irc.test, running version ngircd-26"}),
        MakeEvent(5, 1, u"005", u"irc.test",
                  {u"quill", u"PREFIX=(qaov)~&@+", u"CHANTYPES=#&", u"NETWORK=TestNet", u"are supported on this server"}),
        MakeEvent(375, 1, u"375", u"irc.test", {u"quill", u"- irc.test message of the day"}),
        MakeEvent(372, 1, u"372", u"irc.test", {u"quill", u"- caf\u00E9 \u20AC"}),
        MakeEvent(376, 1, u"376", u"irc.test", {u"quill", u"End of MOTD command"}),
        MakeEvent(1003, 1, u"JOIN", u"quill!quillon@127.0.0.1", {u"#lobby"}),
        MakeEvent(353, 1, u"353", u"irc.test", {u"quill", u"=", u"#lobby", u"quill ~owner @alice +bob carol"}),
        MakeEvent(366, 1, u"366", u"irc.test", {u"quill", u"#lobby", u"End of NAMES list"}),
        MakeEvent(1009, 1, u"MODE", u"alice!a@host", {u"#lobby", u"+v-o", u"carol", u"alice"}),
        MakeEvent(2002, 1, u"VERSION", u"bob!b@host", {u"#lobby"}),
        MakeEvent(2502, 0, u"", u"", {u"bob", version}),
        MakeEvent(1010, 1, u"PING", u"", {u"irc.test"}),
        MakeEvent(1011, 0, u"", u"", {u"irc.test"}),
        MakeEvent(1007, 1, u"PRIVMSG", u"carol!c@host", {u"#lobby", u"hi quill  "}),
    };
    // Stops the test on a wrong count, as the loop below indexes both lists up to the expected
    // size.
    ASSERT_EQ(sink.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(sink.events[i], expected[i]) << "event " << i;

    // The complete output, so an extra answer fails as well. VERSION was asked in the channel, but
    // the reply goes to bob alone.
    EXPECT_EQ(sender.bytes, "NICK quill\r\n"
                            "USER quillon \"quillon\" \"quillon\" :Quill User\r\n"
                            "NOTICE bob :\x01VERSION " + Narrow(version) + "\x01\r\n"
                            "PONG :irc.test\r\n");

    // The state the conversation left behind.
    EXPECT_EQ(session.OwnNick(), u"quill");
    const Channel* lobby = session.FindChannel(u"#LOBBY");
    ASSERT_NE(lobby, nullptr);
    // quill entered with the JOIN and is named again in the NAMES list, yet counts once.
    ASSERT_EQ(lobby->Users().size(), 5u);
    EXPECT_EQ(lobby->GetUserPrefix(u"owner"), u"") << "~ is stripped but sets no flag";
    EXPECT_EQ(lobby->GetUserPrefix(u"alice"), u"") << "-o took alice's operator status";
    EXPECT_EQ(lobby->GetUserPrefix(u"bob"), u"+");
    // In "+v-o carol alice" the first argument belongs to v and the second to o, so carol gains
    // voice.
    EXPECT_EQ(lobby->GetUserPrefix(u"carol"), u"+");
    EXPECT_EQ(session.GetCapability(u"NETWORK"), u"TestNet");
}

TEST_F(ConversationTest, ThePaddedTailOfAnOverlongLineIsNotObeyed)
{
    // Puts the client into a channel under a known nickname, so that an obeyed tail would show as
    // a change.
    Receive(":irc.test 001 quill :Welcome\r\n:quill!q@h JOIN :#lobby\r\n");
    sink.events.clear();
    sender.bytes.clear();

    // Channel messages padded so that the server's limit cuts them where a line of its own begins.
    const std::string padding(510 - std::string(":mallory!m@h PRIVMSG #lobby :").size(), 'x');
    // The start of the message is 29 bytes long and the padding 481, together 510, which with CR
    // and LF is the 512-byte limit of an IRC line. What follows would read as a welcome under a
    // new nickname if it were taken for a line of its own.
    Receive(":mallory!m@h PRIVMSG #lobby :" + padding + ":evil 001 newnick :x\r\n");
    Receive(":mallory!m@h PRIVMSG #lobby :" + padding + "PING :x\r\n");
    // An ordinary line must get through at once, which shows that the reader finds the next line
    // start after dropping one.
    Receive(":carol!c@host PRIVMSG #lobby :still here\r\n");

    EXPECT_EQ(session.OwnNick(), u"quill") << "the tail changed the own nickname";
    EXPECT_EQ(sender.bytes, "") << "the tail was answered";
    // Each overlong line leaves exactly one error event and nothing of its text.
    const NetworkEvent expected[] = {
        MakeEvent(3007, 0, u"", u"", {u"Unknown Error. (0x8000FFFF)"}),
        MakeEvent(3007, 0, u"", u"", {u"Unknown Error. (0x8000FFFF)"}),
        MakeEvent(1007, 1, u"PRIVMSG", u"carol!c@host", {u"#lobby", u"still here"}),
    };
    ASSERT_EQ(sink.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(sink.events[i], expected[i]) << "event " << i;
    EXPECT_NE(session.FindChannel(u"#lobby"), nullptr);
}

// The client numbers its own events from 1000 upwards in the same field that holds server
// numerics. A server line that starts with such a number must therefore stay an unknown command.
TEST_F(ConversationTest, ServerNumbersAboveTheNumericRangeAreNotTheClientsOwnEvents)
{
    Receive(":irc.test 001 quill :Welcome\r\n:quill!q@h JOIN :#lobby\r\n");
    // Sent so that IsConnected holds from the start; otherwise the 3004 case would have nothing to
    // undo.
    NetworkEvent connected(StatusConnected, {u"irc.test"});
    session.OnEvent(connected);
    sink.events.clear();
    sender.bytes.clear();

    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"3004 as Disconnected", ":srv 3004 x\r\n"},
        {"3002 as Connected", ":srv 3002 x\r\n"},
        {"2003 as a DCC offer", ":mallory!m@h 2003 quill :SEND f 2130706433 5000 12\r\n"},
        {"2002 as a VERSION request", ":mallory!m@h 2002 quill\r\n"},
        {"2501 as a PING reply", ":mallory!m@h 2501 quill 1\r\n"},
        {"1010 as PING", ":srv 1010 :x\r\n"},
        {"1004 as PART", ":quill!q@h 1004 #lobby\r\n"},
        {"1000 as NICK", ":quill!q@h 1000 newnick\r\n"},
        {"a seven-digit number", ":srv 1000000 x\r\n"},
    };
    // The events are cleared for each case but the sent bytes are not, so the check after the loop
    // covers all nine lines.
    for (const auto& c : cases) {
        sink.events.clear();
        Receive(c.line);
        ASSERT_EQ(sink.events.size(), 1u) << c.what;
        EXPECT_EQ(sink.events[0].idEvent, CmdUnknown) << c.what;
        EXPECT_EQ(sink.events[0].fIncoming, 1) << c.what;
    }
    EXPECT_EQ(sender.bytes, "") << "nothing was answered";
    // Each of these would have changed had a number been obeyed: the connection by 3004, the
    // channel by 1004, the nickname by 1000.
    EXPECT_TRUE(session.IsConnected());
    EXPECT_NE(session.FindChannel(u"#lobby"), nullptr);
    EXPECT_EQ(session.OwnNick(), u"quill");
}

} // namespace
} // namespace quillon
