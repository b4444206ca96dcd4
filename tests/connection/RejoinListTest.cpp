/*
 * Feeds hand-made network events to a RejoinList and compares the channels and keys it holds,
 * written out as one string, with the expected text. The welcome given to the Session names the
 * client me, and the events then use that nick for its own joins, parts and kicks. Events go to
 * the list one by one in the order written, and that order decides the result.
 */
#include "src/connection/RejoinList.h"

#include "src/irc/Session.h"

#include "tests/support/Recorders.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The 1 marks the event as received, where Out passes 0 for one the client sends.
NetworkEvent In(std::int32_t id, std::u16string prefix, std::vector<std::u16string> params)
{
    return MakeEvent(id, 1, NameOfId(id), std::move(prefix), std::move(params));
}

NetworkEvent Out(std::int32_t id, std::vector<std::u16string> params)
{
    return MakeEvent(id, 0, NameOfId(id), u"", std::move(params));
}

// Writes each channel as its name, then = and the key if it has one, then a space. A keyless #a
// followed by #b with kmode gives "#a #b=kmode ", so the expected strings check order as well and
// need the trailing space.
std::string Describe(const std::vector<ChannelJoin>& joins)
{
    std::string text;
    for (const ChannelJoin& join : joins) {
        text += Narrow(join.channel);
        if (!join.key.empty())
            text.append("=").append(Narrow(join.key));
        text += " ";
    }
    return text;
}

TEST(RejoinListTest, FollowsOwnJoinsPartsKicksAndKeys)
{
    struct Case {
        const char* what;
        std::vector<NetworkEvent> events;
        std::string expected;
    };
    const std::u16string me = u"me!u@h";
    // In the second row "#x,#y,#z" with "kx,,kz" leaves #y without a key, and the result follows
    // the order of the answers (y, z, x), not that of the request.
    const Case cases[] = {
        {"joins in order, each once",
         {In(CmdJoin, me, {u"#b"}), In(CmdJoin, me, {u"#a"}), In(CmdJoin, me, {u"#B"}),
          In(CmdJoin, u"bob!u@h", {u"#c"})},
         "#b #a "},
        {"the key sent in a JOIN list, paired by position",
         {Out(CmdJoin, {u"#x,#y,#z", u"kx,,kz"}), In(CmdJoin, me, {u"#y"}), In(CmdJoin, me, {u"#z"}),
          In(CmdJoin, me, {u"#x"})},
         "#y #z=kz #x=kx "},
        {"keys from 324 and MODE, forgotten by -k",
         {In(CmdJoin, me, {u"#a"}), In(CmdJoin, me, {u"#b"}), In(324, u"srv", {u"me", u"#a", u"+nk", u"k324"}),
          In(CmdMode, u"op!u@h", {u"#b", u"+lk", u"10", u"kmode"}), In(CmdMode, u"op!u@h", {u"#a", u"-k"})},
         "#a #b=kmode "},
        {"a MODE on a channel the client is not on changes nothing",
         {In(CmdMode, u"op!u@h", {u"#other", u"+k", u"key"})},
         ""},
        {"parted, kicked, or parted by the user even unanswered",
         {In(CmdJoin, me, {u"#a"}), In(CmdJoin, me, {u"#b"}), In(CmdJoin, me, {u"#c"}), In(CmdJoin, me, {u"#d"}),
          In(CmdPart, me, {u"#a"}), In(CmdKick, u"op!u@h", {u"#b", u"me", u"out"}),
          In(CmdKick, u"op!u@h", {u"#c", u"bob", u"out"}), Out(CmdPart, {u"#d"})},
         "#c "},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // A new session and list for each row, so no channel carries over.
        Session session;
        NetworkEvent welcome = In(RplWelcome, u"srv", {u"me", u"Welcome"});
        session.OnEvent(welcome);
        RejoinList list(session);
        for (const NetworkEvent& event : row.events)
            list.OnEvent(event);
        EXPECT_EQ(Describe(list.Channels()), row.expected);
    }
}

TEST(RejoinListTest, ALostConnectionKeepsTheListAndAnotherServerClearsIt)
{
    Session session;
    NetworkEvent welcome = In(RplWelcome, u"srv", {u"me", u"Welcome"});
    session.OnEvent(welcome);
    RejoinList list(session);
    list.OnEvent(Out(CmdJoin, {u"#a", u"ka"}));
    list.OnEvent(In(CmdJoin, u"me!u@h", {u"#a"}));
    NetworkEvent gone(StatusDisconnected, {});
    session.OnEvent(gone);
    // The session hears of the loss before the list does.
    list.OnEvent(gone);
    EXPECT_EQ(Describe(list.Channels()), "#a=ka ");
    // Joined again on the new connection without a key: the one known stays.
    list.OnEvent(Out(CmdJoin, {u"#a"}));
    list.OnEvent(In(CmdJoin, u"me!u@h", {u"#a"}));
    EXPECT_EQ(Describe(list.Channels()), "#a=ka ");
    // The disconnect left the channel in place; it takes this call to drop it.
    list.Clear();
    EXPECT_TRUE(list.Channels().empty());
}

} // namespace
} // namespace quillon
