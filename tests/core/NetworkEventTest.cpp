/*
 * Checks the event value that carries a protocol line, and the functions that translate between
 * words and ids. One integer range serves several kinds: numerics from 1 to 999, commands from
 * 1000, CTCP requests from 2000, CTCP replies from 2500 and local status events from 3000.
 * CommandToId turns a received word into an id, and NameOfId gives the word back for numerics and
 * commands. Since the kinds share one range, the tests check the borders closely, above all that
 * digits in a received line cannot select a command, CTCP or status id.
 */
#include "src/core/NetworkEvent.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quillon {
// Readable failures for whole events.
void PrintTo(const NetworkEvent& event, std::ostream* os) { *os << DescribeEvent(event); }
} // namespace quillon

namespace {

using namespace quillon;

TEST(NetworkEvent, NewEventHasDefaults)
{
    NetworkEvent plain;
    EXPECT_EQ(plain.fIncoming, 0);
    EXPECT_EQ(plain.idEvent, 0);
    EXPECT_EQ(plain.fTrailing, 1);
    EXPECT_TRUE(plain.strCommand.empty());
    EXPECT_TRUE(plain.strPrefix.empty());
    EXPECT_EQ(plain.ParamCount(), 0u);

    NetworkEvent built(CmdPrivmsg, {u"#chan", u"hello there"});
    EXPECT_EQ(built.idEvent, CmdPrivmsg);
    EXPECT_EQ(built.fIncoming, 0);
    EXPECT_EQ(built.fTrailing, 1);
    // The id given to the constructor does not fill in the command text; the two fields are
    // independent.
    EXPECT_TRUE(built.strCommand.empty());
    EXPECT_EQ(built.params, (std::vector<std::u16string>{u"#chan", u"hello there"}));
}

TEST(NetworkEvent, ParamsAndMissingParams)
{
    NetworkEvent event(CmdKick, {u"#c", u"nick"});
    std::u16string reason = u"bye";
    EXPECT_EQ(event.AddParam(reason), 3u);
    // The source string changes after the call, so a parameter that merely referred to it would
    // now read "changed".
    reason = u"changed";
    EXPECT_EQ(event.Param(2), u"bye") << "AddParam keeps a copy";
    EXPECT_EQ(event.ParamCount(), 3u);
    EXPECT_EQ(event.Param(0), u"#c");
    EXPECT_EQ(event.AddParam(u""), 4u) << "an empty parameter still counts";

    NetworkEvent two(CmdInvite, {u"nick", u"#c"});
    NetworkEvent none;
    EXPECT_EQ(two.Param(3), u"");
    // Index 2 is the first one past the two parameters, the edge where an off-by-one would show.
    EXPECT_EQ(two.Param(2), u"");
    EXPECT_EQ(none.Param(0), u"");
    // Equal addresses, even across two events, show that Param returns a reference to one lasting
    // empty string and not to a temporary.
    EXPECT_EQ(&two.Param(3), &none.Param(0)) << "one shared empty value";
}

TEST(NetworkEvent, EqualityLooksAtEveryField)
{
    NetworkEvent a(CmdNick, {u"new"});
    NetworkEvent b = a;
    EXPECT_EQ(a, b);
    b.fTrailing = 0;
    EXPECT_NE(a, b);
    // b is reset from a before each change, so each inequality has a single field as its cause.
    b = a;
    b.fIncoming = 1;
    EXPECT_NE(a, b);
    b = a;
    b.strPrefix = u"old!u@h";
    EXPECT_NE(a, b);
}

TEST(NetworkEvent, CommandToId)
{
    struct Row {
        std::u16string_view word;
        std::int32_t expected;
    };
    // Leading zeros are allowed, so 0999 is 999, while zero itself is no numeric. The long rows
    // guard against overflow: -4294967295 cut to 32 bits would become 1, the welcome. An empty
    // word gives -1, which tells a missing command from an unknown one.
    const Row rows[] = {
        {u"PRIVMSG", CmdPrivmsg},
        {u"privmsg", CmdPrivmsg},
        {u"PrivMsg", CmdPrivmsg},
        {u"NICK", CmdNick},
        {u"error", CmdError},
        {u"001", RplWelcome},
        {u"433", 433},
        {u"999", 999},
        {u"0999", 999},
        {u"1000", CmdUnknown},
        {u"1003", CmdUnknown},
        {u"5000", CmdUnknown},
        {u"1000000", CmdUnknown},
        {u"99999999999999999999999", CmdUnknown},
        {u"-4294967295", CmdUnknown},
        {u"0", CmdUnknown},
        {u"000", CmdUnknown},
        {u"-1", CmdUnknown},
        {u"12a", CmdUnknown},
        {u"ABC", CmdUnknown},
        {u"PRIVMSGX", CmdUnknown},
        {u"PRIV", CmdUnknown},
        {u"UNKNOWN", CmdUnknown},
        {u"", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CommandToId(row.word), row.expected) << win::Utf16ToUtf8(row.word);
}

// A server line ":srv 3004 x" must not become the local "Disconnected" event, nor "2003" a DCC
// offer without CTCP framing: a number above 999 is an unknown command, whatever range it hits.
TEST(NetworkEvent, NumbersBeyondTheNumericRangeAreUnknownCommands)
{
    struct Range {
        const char* what;
        std::int32_t first;
        std::int32_t last;
    };
    const Range ranges[] = {
        {"commands", CmdNick, CmdUnknown},
        {"CTCP requests", CtcpAction, CtcpUnknown},
        {"CTCP replies", CtcpReplyAction, CtcpReplyUnknown},
        {"local status events", StatusTryConnect, StatusProgress},
    };
    for (const auto& range : ranges) {
        for (std::int32_t id = range.first; id <= range.last; ++id) {
            std::u16string word = win::Utf8ToUtf16(std::to_string(id));
            EXPECT_EQ(CommandToId(word), CmdUnknown) << range.what << ": " << id;
            // With the extra zero the word is longer but its value is the same, so the check has
            // to be on the value and not on the first digits.
            EXPECT_EQ(CommandToId(u"0" + word), CmdUnknown) << range.what << ": 0" << id;
        }
    }
    // Every numeric still stands for itself, with or without leading zeros.
    for (std::int32_t id = 1; id <= 999; ++id) {
        EXPECT_EQ(CommandToId(win::Utf8ToUtf16(std::to_string(id))), id) << id;
        // NameOfId pads to three digits: 7 becomes 007 and must read back as 7, just as the plain
        // "7" does above.
        EXPECT_EQ(CommandToId(NameOfId(id)), id) << win::Utf16ToUtf8(NameOfId(id));
    }
}

TEST(NetworkEvent, EveryCommandWordRoundTrips)
{
    // The loop runs over the ids themselves, so a command added between these two bounds is
    // covered without a new row.
    for (std::int32_t id = CmdNick; id < CmdUnknown; ++id) {
        std::u16string word = NameOfId(id);
        EXPECT_EQ(CommandToId(word), id) << id;
        for (auto& c : word)
            c = static_cast<char16_t>(c - u'A' + u'a');
        EXPECT_EQ(CommandToId(word), id) << id << " in small letters";
    }
}

TEST(NetworkEvent, CtcpToId)
{
    struct Row {
        std::u16string_view word;
        bool reply;
        std::int32_t expected;
    };
    // The same word gives a different id for a request and a reply, and an unknown word keeps that
    // direction. Matching is on the whole word, so VERSIONS is not VERSION. Unlike in CommandToId,
    // an empty word counts as unknown and not as -1.
    const Row rows[] = {
        {u"ACTION", false, CtcpAction},
        {u"version", false, CtcpVersion},
        {u"Ping", true, CtcpReplyPing},
        {u"DCC", false, CtcpDcc},
        {u"dcc", true, CtcpReplyDcc},
        {u"FINGER", true, CtcpReplyUnknown},
        {u"FINGER", false, CtcpUnknown},
        {u"UNKNOWN", false, CtcpUnknown},
        {u"VERSIONS", false, CtcpUnknown},
        {u"", false, CtcpUnknown},
        {u"", true, CtcpReplyUnknown},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CtcpToId(row.word, row.reply), row.expected)
            << win::Utf16ToUtf8(row.word) << (row.reply ? " reply" : " request");
}

TEST(NetworkEvent, NameOfId)
{
    struct Row {
        std::int32_t id;
        std::u16string_view expected;
    };
    // An id without a word is written as its number, which covers the gaps (1022, 2005) and the
    // status events. Zero and negative ids give an empty string; the smallest integer is included
    // because it has no positive counterpart. PING stands for the reply as well as the request, so
    // a CTCP name does not tell the direction.
    const Row rows[] = {
        {1, u"001"},         {42, u"042"},         {433, u"433"},        {999, u"999"},
        {CmdNick, u"NICK"},  {CmdError, u"ERROR"}, {CmdUnknown, u"UNKNOWN"},
        {1022, u"1022"},     {CtcpAction, u"ACTION"}, {CtcpUnknown, u"UNKNOWN"},
        {CtcpReplyPing, u"PING"}, {CtcpReplyUnknown, u"UNKNOWN"}, {2005, u"2005"},
        {StatusConnected, u"3002"}, {StatusDisconnected, u"3004"},
        {0, u""},            {-1, u""},            {std::numeric_limits<std::int32_t>::min(), u""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NameOfId(row.id), row.expected) << row.id;
}

TEST(NetworkEvent, RangePredicates)
{
    struct Row {
        std::int32_t id;
        bool numeric, command, ctcp, ctcpReply, status;
    };
    // The rows sit on both sides of each border, and no id belongs to two kinds. The gaps belong
    // to none: 1021 is still a command, 1022 is nothing, and 2000 is the first CTCP request.
    const Row rows[] = {
        {0, false, false, false, false, false},
        {1, true, false, false, false, false},
        {999, true, false, false, false, false},
        {1000, false, true, false, false, false},
        {1021, false, true, false, false, false},
        {1022, false, false, false, false, false},
        {1999, false, false, false, false, false},
        {2000, false, false, true, false, false},
        {2004, false, false, true, false, false},
        {2005, false, false, false, false, false},
        {2499, false, false, false, false, false},
        {2500, false, false, false, true, false},
        {2504, false, false, false, true, false},
        {2505, false, false, false, false, false},
        {2999, false, false, false, false, false},
        {3000, false, false, false, false, true},
        {3008, false, false, false, false, true},
        {3009, false, false, false, false, true},
        {3010, false, false, false, false, false},
        {-5, false, false, false, false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsNumericId(row.id), row.numeric) << row.id;
        EXPECT_EQ(IsCommandId(row.id), row.command) << row.id;
        EXPECT_EQ(IsCtcpId(row.id), row.ctcp) << row.id;
        EXPECT_EQ(IsCtcpReplyId(row.id), row.ctcpReply) << row.id;
        EXPECT_EQ(IsStatusId(row.id), row.status) << row.id;
    }
}

TEST(NetworkEvent, NickFromPrefix)
{
    struct Row {
        std::u16string_view prefix;
        std::u16string_view nick;
    };
    // The cut is at the first exclamation mark, so a!b!c gives a. Without one the whole prefix
    // comes back, which is right for a server name and also leaves nick@host uncut.
    const Row rows[] = {
        {u"nick!ident@host", u"nick"},
        {u"irc.example.net", u"irc.example.net"},
        {u"", u""},
        {u"!ident@host", u""},
        {u"nick!", u"nick"},
        {u"a!b!c", u"a"},
        {u"nick@host", u"nick@host"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NickFromPrefix(row.prefix), row.nick) << win::Utf16ToUtf8(row.prefix);
}

} // namespace
