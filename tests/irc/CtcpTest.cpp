// CTCP as one protocol: parsed by the reader, answered by the session, framed by the writer.

#include "src/core/ProductInfo.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/settings/Options.h"
#include "tests/support/Recorders.h"

#include "platform/base/Format.h"
#include "platform/kernel/Time.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Joins reader, session and writer as a live connection would, but with a recorder at each end and
// a clock that the tests move by hand.
class CtcpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_options.UTF8 = true;
        reader.SetNotifySink(&session);
        writer.SetTransport(&sender);
        session.SetWriter(&writer);
        session.AddSink(&sink);
        // The lambda reads the member at each call, so a test passes time simply by adding to now.
        session.SetClock([this] { return now; });
        // The welcome gives the client its nickname, me; its event is cleared so that the tests
        // count from zero.
        Receive(":srv 001 me :Welcome\r\n");
        sink.events.clear();
    }
    void TearDown() override { g_options = Options(); }

    void Receive(const std::string& bytes) { reader.OnRead(bytes.data(), static_cast<win::DWORD>(bytes.size())); }

    // How many requests the session answered: the CTCP replies it wrote.
    std::size_t Answers() const
    {
        // Counts over all events since the last clear, so the totals in a test keep growing. The
        // outgoing direction sets the session's own replies apart from those received from others.
        std::size_t count = 0;
        for (const auto& event : sink.events)
            count += IsCtcpReplyId(event.idEvent) && event.fIncoming == 0;
        return count;
    }
    std::size_t Requests() const
    {
        std::size_t count = 0;
        for (const auto& event : sink.events)
            count += IsCtcpId(event.idEvent) && event.fIncoming == 1;
        return count;
    }

    // The clock of the session's CTCP answer limit, in milliseconds.
    win::DWORD now = 5000000;
    RecordingSender sender;
    Writer writer;
    Session session;
    Reader reader;
    RecordingSink sink;
};

// Calls the parser directly, so neither the session nor its answer limit plays a part.
TEST_F(CtcpTest, FramesParseIntoCtcpEvents)
{
    struct Case {
        const char* what;
        std::u16string line;
        NetworkEvent expected;
    };
    // A PRIVMSG makes a request and a NOTICE a reply, whose number is 500 higher: PING is 2001 or
    // 2501, an unknown word 2004 or 2504. Some literals are split after \x01 because A, D and F
    // are hexadecimal digits and would be drawn into the escape; V, P and T are not.
    const Case cases[] = {
        {"VERSION request", u":bob!b@h PRIVMSG me :\x01VERSION\x01", MakeEvent(2002, 1, u"VERSION", u"bob!b@h", {u"me"})},
        {"PING reply with argument", u":bob!b@h NOTICE me :\x01PING 1234\x01",
         MakeEvent(2501, 1, u"PING", u"bob!b@h", {u"me", u"1234"})},
        {"ACTION", u":bob!b@h PRIVMSG #c :\x01" u"ACTION waves hello\x01",
         MakeEvent(2000, 1, u"ACTION", u"bob!b@h", {u"#c", u"waves hello"})},
        {"ACTION without closing delimiter", u":bob!b@h PRIVMSG #c :\x01" u"ACTION waves hello",
         MakeEvent(2000, 1, u"ACTION", u"bob!b@h", {u"#c", u"waves hello"})},
        {"lower-case word", u":bob!b@h PRIVMSG me :\x01version\x01", MakeEvent(2002, 1, u"version", u"bob!b@h", {u"me"})},
        {"unknown request", u":bob!b@h PRIVMSG me :\x01" u"FINGER\x01", MakeEvent(2004, 1, u"FINGER", u"bob!b@h", {u"me"})},
        {"unknown reply", u":bob!b@h NOTICE me :\x01TIME now\x01", MakeEvent(2504, 1, u"TIME", u"bob!b@h", {u"me", u"now"})},
        {"DCC offer", u":bob!b@h PRIVMSG me :\x01" u"DCC SEND f.txt 2130706433 5000 12\x01",
         MakeEvent(2003, 1, u"DCC", u"bob!b@h", {u"me", u"SEND f.txt 2130706433 5000 12"})},
        {"blanks between word and argument", u":bob!b@h PRIVMSG me :\x01PING   5\x01", MakeEvent(2001, 1, u"PING", u"bob!b@h", {u"me", u"5"})},
        {"a notice without prefix keeps it empty", u"NOTICE me :\x01PING 1\x01", MakeEvent(2501, 1, u"PING", u"", {u"me", u"1"})},
    };
    for (const auto& c : cases) {
        NetworkEvent event;
        // The direction is set before parsing, as the comparison with the expected event includes
        // it.
        event.fIncoming = 1;
        ASSERT_TRUE(Reader::ParseEvent(event, c.line)) << c.what;
        EXPECT_EQ(event, c.expected) << c.what;
    }
}

TEST_F(CtcpTest, VersionAndPingRequestsAreAnswered)
{
    const std::string version = Narrow(win::Format(u"%s %s", ProductVersionText, ProductWebAddress));
    struct Case {
        const char* what;
        std::string received;
        std::string answer;
    };
    // The answer goes to the sender's nickname, whatever the target was, and is framed at both
    // ends even when the request lacked its closing delimiter. Replies get no answer, or two
    // clients could answer each other without end.
    const Case cases[] = {
        {"VERSION in a channel goes to the sender", ":bob!b@h PRIVMSG #c :\x01VERSION\x01\r\n",
         "NOTICE bob :\x01VERSION " + version + "\x01\r\n"},
        {"lower-case version", ":bob!b@h PRIVMSG me :\x01version\x01\r\n", "NOTICE bob :\x01VERSION " + version + "\x01\r\n"},
        {"PING echoes its argument", ":bob!b@h PRIVMSG me :\x01PING 1234\x01\r\n", "NOTICE bob :\x01PING 1234\x01\r\n"},
        {"PING without closing delimiter", ":bob!b@h PRIVMSG me :\x01PING 1234\r\n", "NOTICE bob :\x01PING 1234\x01\r\n"},
        {"PING without argument", ":bob!b@h PRIVMSG me :\x01PING\x01\r\n", "NOTICE bob :\x01PING\x01\r\n"},
        {"FINGER is not answered", ":bob!b@h PRIVMSG me :\x01" "FINGER\x01\r\n", ""},
        {"ACTION is not answered", ":bob!b@h PRIVMSG me :\x01" "ACTION hi\x01\r\n", ""},
        {"replies are not answered", ":bob!b@h NOTICE me :\x01VERSION x\x01\r\n", ""},
    };
    for (const auto& c : cases) {
        sender.bytes.clear();
        sink.events.clear();
        // Far apart, so that the answer limit never holds one back.
        now += Session::CtcpAnswerBurst * Session::CtcpAnswerInterval;
        Receive(c.received);
        EXPECT_EQ(sender.bytes, c.answer) << c.what;
        // The sinks see the request first, then the answer (if any) as an outgoing reply.
        ASSERT_EQ(sink.events.size(), c.answer.empty() ? 1u : 2u) << c.what;
        EXPECT_EQ(sink.events[0].fIncoming, 1) << c.what;
        if (!c.answer.empty()) {
            EXPECT_TRUE(IsCtcpReplyId(sink.events[1].idEvent) && sink.events[1].fIncoming == 0) << c.what;
        }
    }
}

// The limit works like a store of three answers that regains one every 2000 ms. It is shared by
// all senders and both kinds of request, and the clock stands still unless the test moves it.
TEST_F(CtcpTest, AnswersAreLimitedToABurstThenOneEveryTwoSeconds)
{
    const std::string version = ":bob!b@h PRIVMSG #c :\x01VERSION\x01\r\n";
    auto ping = [](int n) { return ":eve!e@h PRIVMSG me :\x01PING " + std::to_string(n) + "\x01\r\n"; };

    // Even numbers are pings from eve and odd ones version requests from bob. All ten arrive at
    // the same instant, so only 0, 1 and 2 are answered.
    for (int i = 0; i < 10; ++i)
        Receive(i % 2 ? version : ping(i));
    EXPECT_EQ(Requests(), 10u) << "every request is shown";
    EXPECT_EQ(Answers(), 3u) << "a burst of three is answered";
    EXPECT_EQ(sender.bytes, "NOTICE eve :\x01PING 0\x01\r\n"
                            "NOTICE bob :\x01VERSION " + Narrow(win::Format(u"%s %s", ProductVersionText, ProductWebAddress)) +
                                "\x01\r\n"
                            "NOTICE eve :\x01PING 2\x01\r\n");

    // The server's own PING is no CTCP request: it is answered whatever the CTCP limit.
    sender.bytes.clear();
    // Comes while the store is empty, so an answer here can't have been drawn from it.
    Receive("PING :irc.test\r\n");
    EXPECT_EQ(sender.bytes, "PONG :irc.test\r\n");

    // Then one answer for every two seconds.
    now += Session::CtcpAnswerInterval - 1;
    Receive(ping(20));
    EXPECT_EQ(Answers(), 3u) << "1999 ms after the burst";
    // The request refused a millisecond ago did not restart the wait. Of the two that follow, the
    // first uses up the one answer regained.
    now += 1;
    Receive(ping(21));
    Receive(ping(22));
    EXPECT_EQ(Answers(), 4u) << "2000 ms after the burst: one, and only one";
    now += Session::CtcpAnswerInterval - 1;
    Receive(ping(23));
    EXPECT_EQ(Answers(), 4u) << "3999 ms after the burst";
    now += 1;
    // Exactly one more answer is due, two full intervals after the burst. Requests so far are the
    // first ten and 20 to 24, so 15.
    Receive(ping(24));
    EXPECT_EQ(Answers(), 5u) << "4000 ms after the burst";
    EXPECT_EQ(Requests(), 15u);

    // A quiet time earns the whole burst back, but no more than the burst.
    now += Session::CtcpAnswerInterval * 100;
    // After 100 intervals only three of the five are answered, so the store is capped: 5 and 3
    // make 8.
    for (int i = 30; i < 35; ++i)
        Receive(ping(i));
    EXPECT_EQ(Answers(), 8u);
    EXPECT_EQ(Requests(), 20u);
}

TEST_F(CtcpTest, TheAnswerLimitSurvivesTheTickCountWrapping)
{
    // Starts 501 ms before the 32-bit counter returns to zero, and uses up the burst there.
    now = 0xFFFFFFFFu - 500;
    for (int i = 0; i < 4; ++i)
        Receive(":bob!b@h PRIVMSG me :\x01VERSION\x01\r\n");
    EXPECT_EQ(Answers(), 3u);
    // The clock now reads 1498, less than at the burst. Only an unsigned difference still gives
    // 1999 ms; comparing the readings themselves would go wrong here.
    now += Session::CtcpAnswerInterval - 1; // past the wrap
    Receive(":bob!b@h PRIVMSG me :\x01VERSION\x01\r\n");
    EXPECT_EQ(Answers(), 3u);
    now += 1;
    Receive(":bob!b@h PRIVMSG me :\x01VERSION\x01\r\n");
    EXPECT_EQ(Answers(), 4u);
}

TEST_F(CtcpTest, PingRoundTripGetsItsSeconds)
{
    session.CtcpPing(u"bob");
    ASSERT_EQ(sink.events.size(), 1u);
    // The argument is the sending time in whole seconds, which lets the reply be timed without
    // storing anything per user.
    const std::u16string sent = sink.events[0].Param(1);
    EXPECT_EQ(sender.bytes, "PRIVMSG bob :\x01PING " + Narrow(sent) + "\x01\r\n");
    // Hides the fixture's clock on purpose of this check: the value is compared with the system's
    // tick count, read after sending and so never smaller, short of a wrap.
    win::DWORD now = win::GetTickCount() / 1000;
    EXPECT_LE(win::ParseDecimal(sent), static_cast<long long>(now));

    // bob echoes the value five seconds "earlier": the reply shows at least 5 elapsed seconds.
    std::string earlier = std::to_string(static_cast<win::DWORD>(win::ParseDecimal(sent)) - 5);
    Receive(":bob!b@h NOTICE me :\x01PING " + earlier + "\x01\r\n");
    ASSERT_EQ(sink.events.size(), 2u);
    const NetworkEvent& reply = sink.events[1];
    EXPECT_EQ(reply.idEvent, CtcpReplyPing);
    // The parameters are the target, the echoed value and the seconds the client added.
    ASSERT_EQ(reply.ParamCount(), 3u);
    long long elapsed = win::ParseDecimal(reply.Param(2));
    // If 1000 was sent, 995 comes back and counts as 5 seconds; up to 7 is allowed for a slow run.
    EXPECT_GE(elapsed, 5);
    EXPECT_LE(elapsed, 7);

    // Without an argument no seconds are added.
    Receive(":bob!b@h NOTICE me :\x01PING\x01\r\n");
    // Only the target is left, as there is no sending time to subtract.
    EXPECT_EQ(sink.events.back().ParamCount(), 1u);
}

TEST_F(CtcpTest, ActionIsSentInsideTheFrame)
{
    // The client's own action goes out as a PRIVMSG and is reported to the sink once, as outgoing
    // and with the frame removed.
    session.Action(u"#c", u"dances");
    EXPECT_EQ(sender.bytes, "PRIVMSG #c :\x01" "ACTION dances\x01\r\n");
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0], MakeEvent(2000, 0, u"ACTION", u"", {u"#c", u"dances"}));
}

} // namespace
} // namespace quillon
