/*
 * Pins down what the client learns from a server about prefixes and channel members. The
 * capability tests feed 005 announcements straight into a session and read back the prefix table
 * and single tokens. The channel tests fill a channel from a list of names, then change it through
 * joins, renames, removals and modes. Mode parsing is checked alone first, as a list of sign,
 * letter and argument, and then through OnMode, where the same parsing decides whose flags change.
 */
#include "src/irc/Channel.h"
#include "src/irc/Session.h"

#include "tests/support/Recorders.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

NetworkEvent Isupport(std::vector<std::u16string> params)
{
    return MakeEvent(5, 1, u"005", u"srv", std::move(params));
}

TEST(Capabilities, DefaultsAndPrefixParsing)
{
    Session session;
    std::u16string modes, symbols;
    session.GetPrefixModes(&modes, &symbols);
    EXPECT_EQ(modes, u"ohv");
    EXPECT_EQ(symbols, u"@%+");

    // The last parameter is trailing text and is not read as a token. A token is split at every =,
    // with empty pieces dropped: NETWORK=Test=Net keeps only Test as its value, while A==B comes
    // down to A and B.
    session.ReadCapabilities(Isupport({u"me", u"PREFIX=(ov)@+", u"NETWORK=Test=Net", u"SAFELIST", u"-EXCEPTS",
                                       u"=", u"A==B", u"are supported"}));
    modes.clear();
    symbols.clear();
    session.GetPrefixModes(&modes, &symbols);
    EXPECT_EQ(modes, u"ov");
    EXPECT_EQ(symbols, u"@+");
    EXPECT_EQ(session.GetCapability(u"NETWORK"), u"Test") << "a value with = is cut there";
    EXPECT_EQ(session.GetCapability(u"SAFELIST"), u"");
    EXPECT_EQ(session.GetCapability(u"-EXCEPTS"), u"") << "negation is stored, not interpreted";
    EXPECT_EQ(session.GetCapability(u"A"), u"B") << "empty pieces are dropped";
    EXPECT_EQ(session.GetCapability(u"are supported"), u"") << "the trailing text is no token";
    EXPECT_EQ(session.GetCapability(u"network"), u"") << "names compare exactly";

    // A new connection forgets the last server's announcement: the prefix table returns to its
    // default and NETWORK to empty, so one server's symbols are not applied to the next.
    NetworkEvent connected(StatusConnected, {u"host"});
    session.OnEvent(connected);
    modes.clear();
    symbols.clear();
    session.GetPrefixModes(&modes, &symbols);
    EXPECT_EQ(symbols, u"@%+");
    EXPECT_EQ(session.GetCapability(u"NETWORK"), u"");
}

TEST(Capabilities, ShortOrMalformedAnnouncements)
{
    Session session;
    session.ReadCapabilities(Isupport({}));
    session.ReadCapabilities(Isupport({u"me"}));
    // Being last, PREFIX=x counts as trailing text although it looks like a token, so the default
    // value stays.
    session.ReadCapabilities(Isupport({u"me", u"PREFIX=x"}));
    EXPECT_EQ(session.GetCapability(u"PREFIX"), u"(ohv)@%+") << "two parameters carry no token";

    // Without the closing parenthesis, letters and symbols can't be told apart; both come back
    // empty instead of keeping the default.
    session.ReadCapabilities(Isupport({u"me", u"PREFIX=(ov@+", u"are supported"}));
    std::u16string modes, symbols;
    session.GetPrefixModes(&modes, &symbols);
    EXPECT_EQ(modes, u"");
    EXPECT_EQ(symbols, u"");
    // Both results may be null; the call only has to return.
    session.GetPrefixModes(nullptr, nullptr);
}

TEST(Channel, NamesAndPrefixes)
{
    Session session;
    Channel channel(&session);
    // The double blank must not produce an empty member, and @+erin must lose both symbols but
    // keep both flags.
    channel.AddNames(u"@alice +bob  %carol dave @+erin");
    ASSERT_EQ(channel.Users().size(), 5u);
    struct Row {
        std::u16string_view nick;
        std::uint8_t op, voice;
        std::u16string_view prefix;
    };
    // Rows stand in the order the names were added, since they are compared by index. The % of
    // carol sets neither flag, so her prefix is empty; erin has both flags and shows only @.
    const Row rows[] = {
        {u"alice", 1, 0, u"@"}, {u"bob", 0, 1, u"+"}, {u"carol", 0, 0, u""}, {u"dave", 0, 0, u""}, {u"erin", 1, 1, u"@"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ChannelUser& user = *channel.Users()[i];
        EXPECT_EQ(user.nick, rows[i].nick);
        EXPECT_EQ(user.op, rows[i].op) << Narrow(rows[i].nick);
        EXPECT_EQ(user.voice, rows[i].voice) << Narrow(rows[i].nick);
        EXPECT_EQ(channel.GetUserPrefix(rows[i].nick), rows[i].prefix);
    }
    EXPECT_EQ(channel.GetUserPrefix(u"nobody"), u"");
    EXPECT_TRUE(channel.HasUser(u"ALICE"));

    channel.AddUser(u"Alice");
    EXPECT_EQ(channel.Users().size(), 5u) << "a known member is updated, not added";
    EXPECT_EQ(channel.GetUserPrefix(u"alice"), u"") << "a bare JOIN clears both flags";

    // The flags move with the new name: erin was operator and voiced, so erin2 still shows @.
    channel.RenameUser(u"erin", u"erin2");
    EXPECT_EQ(channel.GetUserPrefix(u"erin2"), u"@");
    EXPECT_FALSE(channel.HasUser(u"erin"));
    channel.RemoveUser(u"BOB");
    EXPECT_FALSE(channel.HasUser(u"bob"));
    EXPECT_EQ(channel.Users().size(), 4u);
}

TEST(Channel, ModeParsing)
{
    struct Case {
        const char* what;
        std::vector<std::u16string> params;
        std::vector<ModeChange> changes;
    };
    // Arguments are handed out from left to right, so one wrong count shifts all that follow. In
    // "-k+o key bob", -k takes nothing and o takes key; bob is then read as a mode string, giving
    // b, o and b with empty arguments.
    const Case cases[] = {
        {"two changes with two arguments", {u"#c", u"+ov", u"alice", u"bob"}, {{1, u'o', u"alice"}, {1, u'v', u"bob"}}},
        {"signs switch inside a string", {u"#c", u"-o+v", u"alice", u"alice"}, {{0, u'o', u"alice"}, {1, u'v', u"alice"}}},
        {"+k and +l consume arguments", {u"#c", u"+kl", u"key", u"10"}, {{1, u'k', u"key"}, {1, u'l', u"10"}}},
        {"-k consumes none, so the key is o's argument", {u"#c", u"-k+o", u"key", u"bob"},
         {{0, u'k', u""}, {1, u'o', u"key"}, {1, u'b', u""}, {1, u'o', u""}, {1, u'b', u""}}},
        {"flag modes take no argument", {u"#c", u"+nt-m"}, {{1, u'n', u""}, {1, u't', u""}, {0, u'm', u""}}},
        {"unknown letters are ignored and consume nothing", {u"#c", u"+Zo", u"bob"}, {{1, u'o', u"bob"}}},
        {"a missing argument reads as empty", {u"#c", u"+o"}, {{1, u'o', u""}}},
        {"an empty mode string still advances", {u"#c", u"", u"+i"}, {{1, u'i', u""}}},
        {"several mode strings", {u"#c", u"+o", u"a", u"-v", u"b"}, {{1, u'o', u"a"}, {0, u'v', u"b"}}},
    };
    for (const auto& c : cases) {
        NetworkEvent event(CmdMode, {});
        event.params = c.params;
        EXPECT_EQ(ParseModeChanges(event), c.changes) << c.what;
    }
}

TEST(Channel, ModesChangeOperatorAndVoice)
{
    Session session;
    Channel channel(&session);
    channel.AddNames(u"alice bob");
    NetworkEvent ov(CmdMode, {u"#c", u"+ov", u"alice", u"bob"});
    channel.OnMode(ov);
    EXPECT_EQ(channel.GetUserPrefix(u"alice"), u"@");
    EXPECT_EQ(channel.GetUserPrefix(u"bob"), u"+");

    NetworkEvent swap(CmdMode, {u"#c", u"-o+v", u"alice", u"alice"});
    channel.OnMode(swap);
    // The two flags are read directly because the prefix would show only one of them.
    EXPECT_EQ(channel.FindUser(u"alice")->op, 0);
    EXPECT_EQ(channel.FindUser(u"alice")->voice, 1);

    // Here o goes to key, who is no member, and the letters of bob name nobody. The final +o goes
    // to ghost, who must not be added.
    NetworkEvent keyed(CmdMode, {u"#c", u"-k+o", u"key", u"bob", u"+o", u"ghost"});
    channel.OnMode(keyed);
    EXPECT_EQ(channel.FindUser(u"bob")->op, 0) << "bob was read as a mode string";
    EXPECT_EQ(channel.Users().size(), 2u) << "unknown members are ignored";
}

} // namespace
} // namespace quillon
