/*
 * Checks how a network event and a template with dollar placeholders become one line of text,
 * together with the event's target and an activity level. The tests build events by hand and run
 * tables of cases through the formatting functions, so no connection or window is needed.
 * Templates come either straight from a table or from the global settings, which also switch the
 * timestamp on. Because those settings are shared by the whole program, a test may change them
 * freely only inside the fixture, which puts them back afterwards.
 */
#include "src/ui/text/EventFormatting.h"

#include "src/settings/Options.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// Kept as a separate string and joined with + because the text after it often starts with digits:
// written as one literal, the hexadecimal escape would swallow them, so \x0312 would be a single
// character instead of the control character followed by "12".
const std::u16string Color(1, char16_t{0x03});

// An incoming value of 1 stands for a received event and 0 for one of our own. Leaving the command
// out gives an empty one, which is what makes $c fall back to a name derived from the id.
NetworkEvent MakeEvent(std::int32_t id, std::int32_t incoming, std::u16string_view prefix,
                       std::initializer_list<std::u16string_view> params, std::u16string_view command = u"")
{
    NetworkEvent event(id, params);
    event.fIncoming = incoming;
    event.strPrefix = prefix;
    event.strCommand = command;
    return event;
}

// Returns the text alone and drops the level, so the tests about levels call ExpandFormat
// themselves.
std::u16string Expand(const NetworkEvent& event, std::u16string_view ownNick, std::u16string_view format)
{
    std::u16string out;
    std::int32_t level = -1;
    ExpandFormat(event, ownNick, format, out, level);
    return out;
}

// Traces and failure messages are narrow text, so UTF-16 values are converted before they are
// streamed into them.
std::string Utf8(std::u16string_view text)
{
    return win::Utf16ToUtf8(text);
}

// The formatting reads the global settings; each test starts from the defaults and leaves them as
// it found them.
class EventFormattingTest : public ::testing::Test {
protected:
    void SetUp() override { g_options.ApplyDefaults(); }
    void TearDown() override { g_options = saved_; }

private:
    // Copied while the fixture object is being constructed, which googletest does anew for each
    // test and before SetUp. Taking the copy any later would save the defaults instead of the
    // settings that were there before.
    Options saved_ = g_options;
};

TEST_F(EventFormattingTest, ExpandsPlaceholders)
{
    // Parameters count from zero: $0 is "#c", $1 is "+o" and $2 is "bob".
    const NetworkEvent mode = MakeEvent(CmdMode, 1, u"joe!~jo@host.example", {u"#c", u"+o", u"bob"}, u"MODE");
    // This event and the next have no command word, so $c has to come from their ids, giving "001"
    // and "3004".
    const NetworkEvent server = MakeEvent(RplWelcome, 1, u"irc.example.net", {u"me", u"Welcome"});
    const NetworkEvent status = MakeEvent(StatusDisconnected, 0, u"", {});
    struct Case {
        const char* description;
        const NetworkEvent& event;
        std::u16string format;
        std::u16string expected;
    };
    // The walk reads one character after each dollar. "$10" is therefore $1 followed by a plain 0,
    // giving "+o0", and "$$1" is a dollar sign followed by a plain 1. A dash means "and the rest"
    // only after a digit, so "$*-" keeps its dash. In "$$$" the first two make one dollar and the
    // last, with nothing behind it, vanishes. A dollar and a blank both disappear, which lets a
    // template end a placeholder without leaving a gap.
    const Case cases[] = {
        {"plain text", mode, u"no placeholders", u"no placeholders"},
        {"nick, ident, host", mode, u"$n|$i|$h", u"joe|~jo|host.example"},
        {"server prefix has no ident or host", server, u"$n|$i|$h", u"irc.example.net||"},
        {"own nick and target", mode, u"$u on $t", u"me on #c"},
        {"command word as received", mode, u"$c", u"MODE"},
        {"numeric name stands in for an empty command", server, u"$c", u"001"},
        {"status name stands in for an empty command", status, u"$c", u"3004"},
        {"single parameter", mode, u"$1", u"+o"},
        {"parameter and the rest", mode, u"$1-", u"+o bob"},
        {"every parameter", mode, u"$*", u"#c +o bob"},
        {"dash after star is text", mode, u"$*-", u"#c +o bob-"},
        {"parameter beyond the count", mode, u"[$5]", u"[]"},
        {"list beyond the count", mode, u"[$5-]", u"[]"},
        {"one digit only", mode, u"$10", u"+o0"},
        {"dollar dollar", mode, u"$$", u"$"},
        {"dollar dollar then a digit", mode, u"$$1", u"$1"},
        {"dollar blank separates", mode, u"a$ b", u"ab"},
        {"unknown placeholder keeps the character", mode, u"$q", u"q"},
        {"unknown placeholder before a placeholder", mode, u"$-$n", u"-joe"},
        {"trailing dollar is dropped", mode, u"end$", u"end"},
        {"odd dollars", mode, u"$$$", u"$"},
        {"empty template", mode, u"", u""},
        {"default mode template", mode, Color + u"3* $n sets mode: $1-", Color + u"3* joe sets mode: +o bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(Expand(c.event, u"me", c.format), c.expected);
    }
}

TEST_F(EventFormattingTest, SplitsPrefixes)
{
    struct Case {
        std::u16string_view prefix;
        std::u16string_view ident;
        std::u16string_view host;
    };
    // The exclamation mark is found first and the at sign is looked for behind it. That is why
    // "ni@ck!ident@host" still gives "ident", and why the host keeps any further at sign, as in
    // "host@more". Both marks are required: with either one absent, ident and host are both empty,
    // even for "nick!ident".
    const Case cases[] = {
        {u"nick!ident@host", u"ident", u"host"},
        {u"nick!ident@host@more", u"ident", u"host@more"},
        {u"ni@ck!ident@host", u"ident", u"host"},
        {u"nick!@", u"", u""},
        {u"nick!ident", u"", u""},
        {u"nick@host", u"", u""},
        {u"irc.example.net", u"", u""},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.prefix));
        EXPECT_EQ(std::u16string(IdentFromPrefix(c.prefix)), c.ident);
        EXPECT_EQ(std::u16string(HostFromPrefix(c.prefix)), c.host);
    }
}

TEST_F(EventFormattingTest, KeepsLinesWithinTheLimit)
{
    // The sizes sit on both sides of the 640-character limit, so a comparison that is off by one
    // fails at least one row.
    const std::u16string p700(700, u'p'), p600(600, u'p'), p640(640, u'p'), p639(639, u'p'), p635(635, u'p');
    const std::u16string a50(50, u'a'), a630(630, u'a'), a639(639, u'a'), a640(640, u'a'), a700(700, u'a');
    struct Case {
        const char* description;
        std::vector<std::u16string> params;
        std::u16string format;
        std::u16string expected;
    };
    // Two rules differ here. A parameter of 640 or more expands to nothing and the walk goes on,
    // so "x$0y" gives "xy". A shorter one that does not fit behind the text already written ends
    // the line: 50 + 600 is 650, so " tail" is lost too. In a list the separating blank counts:
    // 635 + 1 + 3 is 639 and fits, while 635 + 1 + 4 reaches 640 and stops the list, even though
    // the later "z" would have fitted.
    const Case cases[] = {
        {"700 characters in a list expand to nothing", {p700}, u"x$*y", u"xy"},
        {"700 characters in a single placeholder expand to nothing", {p700}, u"x$0y", u"xy"},
        {"a parameter of exactly 640 is left out", {p640}, u"x$0y", u"xy"},
        {"a parameter of 639 fits an empty line", {p639}, u"$0", p639},
        {"600 behind 50 ends the line", {p600}, a50 + u"$0 tail", a50},
        {"the list stops where its sum reaches 640", {u"0123456789", p635, u"x"}, u"[$*]", u"[0123456789]"},
        {"a shorter parameter after the cut stays out", {p635, u"abcd", u"z"}, u"$*", p635},
        {"a list may end just below 640", {p635, u"abc"}, u"$*", p635 + u" abc"},
        {"literal text is cut at 640", {}, a700, a640},
        {"one dollar fits the last place", {}, a639 + u"$$", a639 + u"$"},
        {"the walk stops at exactly 640", {}, a640 + u"$$", a640},
        {"an expansion that overflows stops the walk", {u"12345678901"}, a630 + u"$0b", a630},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The parameters are held in a vector, so they are assigned after construction; MakeEvent
        // needs them written out in braces.
        NetworkEvent event(CmdUnknown, {});
        event.params = c.params;
        EXPECT_EQ(Expand(event, u"me", c.format), c.expected);
    }

    // No combination of template and parameter sizes produces a longer line, timestamp or not.
    for (bool timestamp : {false, true}) {
        g_options.ShowTimestamp = timestamp;
        // With the timestamp's 8 characters, 632 comes to exactly 640. The second parameter is
        // half as long, so it is empty for lengths 0 and 1, and the same length of literal text
        // follows the template to push the line over from that side as well.
        for (std::size_t length : {0u, 1u, 300u, 632u, 639u, 640u, 641u, 1000u}) {
            NetworkEvent event(CmdPrivmsg, {std::u16string(length, u'x'), std::u16string(length / 2, u'y')});
            for (std::u16string_view format : {u"$*", u"$0 $1 $0", u"<$n> $1$1$1", u"$0-$1-$*"}) {
                std::u16string line = Expand(event, u"me", std::u16string(format) + std::u16string(length, u'z'));
                EXPECT_LE(line.size(), MaxLineLength) << length << " " << Utf8(format);
            }
        }
    }
}

TEST_F(EventFormattingTest, FindsTheTargetOfAnEvent)
{
    struct Case {
        const char* description;
        NetworkEvent event;
        std::u16string_view expected;
    };
    // The channel's position depends on the event: second in most of these numeric replies, but
    // third for the names reply, 441 and 443. For messages the first parameter is the target if it
    // is a channel name or the event is outgoing; otherwise the sender's nick is, so that a
    // private talk is filed under the other person. GetEventTarget is not given our own nick, so
    // it cannot decide by comparing with it.
    const Case cases[] = {
        {"topic reply", MakeEvent(RplTopic, 1, u"srv", {u"me", u"#c", u"topic"}), u"#c"},
        {"end of names", MakeEvent(RplEndOfNames, 1, u"srv", {u"me", u"#c", u"End"}), u"#c"},
        {"cannot send", MakeEvent(404, 1, u"srv", {u"me", u"#c", u"Cannot"}), u"#c"},
        {"not operator", MakeEvent(482, 1, u"srv", {u"me", u"#c", u"No"}), u"#c"},
        {"names reply", MakeEvent(RplNamReply, 1, u"srv", {u"me", u"=", u"#c", u"a b"}), u"#c"},
        {"user not in channel", MakeEvent(441, 1, u"srv", {u"me", u"bob", u"#c"}), u"#c"},
        {"user on channel", MakeEvent(443, 1, u"srv", {u"me", u"bob", u"#c"}), u"#c"},
        {"topic reply without parameters", MakeEvent(RplTopic, 1, u"srv", {}), u""},
        {"private message to us", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"me", u"hi"}), u"joe"},
        {"channel message", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hi"}), u"#c"},
        {"local channel message", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"&c", u"hi"}), u"&c"},
        {"outgoing private message", MakeEvent(CmdPrivmsg, 0, u"", {u"bob", u"hi"}), u"bob"},
        {"private notice", MakeEvent(CmdNotice, 1, u"joe!j@h", {u"me", u"hi"}), u"joe"},
        {"private action", MakeEvent(CtcpAction, 1, u"joe!j@h", {u"me", u"waves"}), u"joe"},
        {"channel action", MakeEvent(CtcpAction, 1, u"joe!j@h", {u"+c", u"waves"}), u"+c"},
        {"join", MakeEvent(CmdJoin, 1, u"joe!j@h", {u"#c"}), u"#c"},
        {"part", MakeEvent(CmdPart, 0, u"", {u"#c", u"bye"}), u"#c"},
        {"kick", MakeEvent(CmdKick, 1, u"joe!j@h", {u"#c", u"bob"}), u"#c"},
        {"mode", MakeEvent(CmdMode, 1, u"joe!j@h", {u"#c", u"+o", u"bob"}), u"#c"},
        {"topic", MakeEvent(CmdTopic, 1, u"joe!j@h", {u"#c", u"new"}), u"#c"},
        {"quit", MakeEvent(CmdQuit, 1, u"joe!j@h", {u"gone"}), u""},
        {"welcome", MakeEvent(RplWelcome, 1, u"srv", {u"me", u"Welcome"}), u""},
        {"status", MakeEvent(StatusConnected, 0, u"", {u"irc.example"}), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(std::u16string(GetEventTarget(c.event)), c.expected);
        // The $t placeholder must agree with the function, or a line could name a different target
        // from the one it is filed under.
        EXPECT_EQ(Expand(c.event, u"me", u"$t"), c.expected);
    }
}

TEST_F(EventFormattingTest, RecognisesChannelNames)
{
    // The first character alone decides, so a bare "#" counts and "c#" does not. The empty name
    // must be refused before that character is read.
    for (std::u16string_view name : {u"#c", u"&c", u"+c", u"!ABCDEc", u"#"})
        EXPECT_TRUE(IsChannelName(name)) << Utf8(name);
    for (std::u16string_view name : {u"", u"c#", u"@c", u"%c", u"joe"})
        EXPECT_FALSE(IsChannelName(name)) << Utf8(name);
}

TEST_F(EventFormattingTest, RaisesActivityLevels)
{
    struct Case {
        const char* description;
        NetworkEvent event;
        std::u16string_view ownNick;
        std::u16string_view format;
        std::int32_t level;
    };
    // Our nick raises the level when it occurs in the message text, even if the template hides
    // that text, or in the finished line, as when $n or $u prints it. Being merely the target does
    // not count: "hello" sent to "me" stays an ordinary message. An empty nick needs its own
    // check, since an empty string is found in every text and each event would become a highlight.
    const Case cases[] = {
        {"message", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hello"}), u"me", u"<$n> $1", ActivityMessage},
        {"message naming us", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hi me"}), u"me", u"<$n> $1",
         ActivityHighlight},
        {"mention is case-sensitive", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hi ME"}), u"me", u"<$n> $1",
         ActivityMessage},
        {"mention counts though the line hides it", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hi me"}), u"me",
         u"<$n>", ActivityHighlight},
        {"our nick as target only", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"me", u"hello"}), u"me", u"<$n> $1",
         ActivityMessage},
        {"notice naming us", MakeEvent(CmdNotice, 1, u"joe!j@h", {u"#c", u"me?"}), u"me", u"-$n- $1",
         ActivityHighlight},
        {"action", MakeEvent(CtcpAction, 1, u"joe!j@h", {u"#c", u"waves"}), u"me", u"* $n $1", ActivityMessage},
        {"join", MakeEvent(CmdJoin, 1, u"joe!j@h", {u"#c"}), u"me", u"* $n joins $0", ActivityEvent},
        {"our own join shows our nick", MakeEvent(CmdJoin, 1, u"me!j@h", {u"#c"}), u"me", u"* $n joins $0",
         ActivityHighlight},
        {"our own message through $u", MakeEvent(CmdPrivmsg, 0, u"", {u"#c", u"hello"}), u"me", u"<$u> $1",
         ActivityHighlight},
        {"no nick yet: message", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hello"}), u"", u"<$n> $1",
         ActivityMessage},
        {"no nick yet: join", MakeEvent(CmdJoin, 1, u"joe!j@h", {u"#c"}), u"", u"* $n joins $0", ActivityEvent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        std::u16string out;
        // Reset for each row, so a level left by the previous one cannot make this one pass.
        std::int32_t level = -1;
        ExpandFormat(c.event, c.ownNick, c.format, out, level);
        EXPECT_EQ(level, c.level);
    }
}

TEST_F(EventFormattingTest, FormatsTimestamps)
{
    struct Case {
        win::WORD hour;
        win::WORD minute;
        std::u16string_view expected;
    };
    const Case cases[] = {{9, 5, u"[09:05] "}, {0, 0, u"[00:00] "}, {23, 59, u"[23:59] "}, {12, 30, u"[12:30] "}};
    for (const Case& c : cases) {
        win::SYSTEMTIME time{};
        time.wHour = c.hour;
        time.wMinute = c.minute;
        // The seconds are set to a value that would show up in the text if they were ever printed.
        time.wSecond = 42;
        EXPECT_EQ(FormatTimestamp(time), c.expected);
    }
    std::u16string now = FormatTimestamp();
    // Stops the test here if the length is wrong, because the index and substr below need all 8
    // characters.
    ASSERT_EQ(now.size(), 8u);
    EXPECT_EQ(now[0], u'[');
    EXPECT_EQ(now[3], u':');
    EXPECT_EQ(now.substr(6), u"] ");

    g_options.ShowTimestamp = true;
    const NetworkEvent message = MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hi"});
    // The minute may turn while the line is being formatted, so the stamp is taken before and
    // after and the line may carry either.
    std::u16string before = FormatTimestamp();
    EventLine line = FormatEvent(message, u"me");
    std::u16string after = FormatTimestamp();
    EXPECT_TRUE(line.text == before + u"<joe> hi" || line.text == after + u"<joe> hi") << Utf8(line.text);

    // The timestamp counts towards the limit.
    EXPECT_EQ(Expand(message, u"me", std::u16string(700, u'a')).size(), MaxLineLength);
}

TEST_F(EventFormattingTest, FormatEventUsesTheSettingsTemplates)
{
    struct Case {
        const char* description;
        NetworkEvent event;
        EventLine expected;
    };
    // Expected values are level, target and text. Our own message has an empty prefix, yet shows
    // "<me>", so outgoing messages have a template of their own; printing our nick is also what
    // makes it a highlight. The welcome line leaves out its first parameter, the nick the server
    // addresses.
    const Case cases[] = {
        {"channel message", MakeEvent(CmdPrivmsg, 1, u"joe!j@h", {u"#c", u"hi"}, u"PRIVMSG"),
         {ActivityMessage, u"#c", u"<joe> hi"}},
        {"own message", MakeEvent(CmdPrivmsg, 0, u"", {u"bob", u"hi"}), {ActivityHighlight, u"bob", u"<me> hi"}},
        {"numeric through the fallback", MakeEvent(RplWelcome, 1, u"srv", {u"me", u"Welcome", u"home"}, u"001"),
         {ActivityHighlight, u"", u"Welcome home"}},
        {"status event", MakeEvent(StatusDisconnected, 0, u"", {}), {ActivityEvent, u"", Color + u"12Disconnected"}},
        {"own CTCP ping reply", MakeEvent(CtcpReplyPing, 0, u"", {u"joe", u"123"}),
         {ActivityEvent, u"", Color + u"4PING reply [joe] 123"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(FormatEvent(c.event, u"me"), c.expected);
    }
    // Any substring is a mention: "Welcome" contains "me".
    EXPECT_EQ(FormatEvent(cases[2].event, u"nobody").level, ActivityEvent);

    // The second argument selects the template for incoming messages. Changing it in place takes
    // effect on the next FormatEvent, so templates must be looked up each time and not remembered.
    g_options.formats.Find(CmdPrivmsg, 1)->Format = u"$n: $1";
    EXPECT_EQ(FormatEvent(cases[0].event, u"me").text, u"joe: hi");
    // A template passed in directly wins over the one just stored, and $* includes the channel
    // because it starts at parameter zero.
    EXPECT_EQ(FormatEventText(cases[0].event, u"me", u"[$t] $*"), u"[#c] #c hi");
}

} // namespace
} // namespace quillon
