#include "src/irc/IrcLink.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using Kind = IrcLink::Kind;

IrcLink Link(std::u16string host, std::uint16_t port, Kind kind = Kind::Server, std::u16string target = {},
             bool needKey = false, std::u16string key = {})
{
    return IrcLink{std::move(host), port, kind, std::move(target), needKey, std::move(key)};
}

// Works on a copy and changes only the flag, not the port. Rows must therefore pass 6697
// themselves where the link names no port.
IrcLink Tls(IrcLink link)
{
    link.tls = true;
    return link;
}

TEST(IrcLink, LinksThatOpen)
{
    struct Row {
        const char* text;
        IrcLink expected;
    };
    // Splitting at "/", "," and "?" comes before %-decoding: "secret,needkey?a%3Fb" gives channel
    // "#secret", the needkey flag and key "a?b", while "what%3F" stays a channel named "#what?". A
    // target without a channel prefix gains "#", but one that begins with "#", "&", "+" or "!" is
    // kept as it is, and an isnick target gains nothing.
    const Row rows[] = {
        {"irc://irc.example.org", Link(u"irc.example.org", 6667)},
        {"irc://irc.example.org/", Link(u"irc.example.org", 6667)},
        {"IRC://Irc.Example.org:6697", Link(u"Irc.Example.org", 6697)},
        {"irc://irc.example.org:/", Link(u"irc.example.org", 6667)},
        {"irc://127.0.0.1:16667/quillon", Link(u"127.0.0.1", 16667, Kind::Channel, u"#quillon")},
        {"irc://host/%23quillon", Link(u"host", 6667, Kind::Channel, u"#quillon")},
        {"irc://host/#quillon", Link(u"host", 6667, Kind::Channel, u"#quillon")},
        {"irc://host#quillon", Link(u"host", 6667, Kind::Channel, u"#quillon")},
        {"irc://host/##linux", Link(u"host", 6667, Kind::Channel, u"##linux")},
        {"irc://host/%26local", Link(u"host", 6667, Kind::Channel, u"&local")},
        {"irc://host/+modeless", Link(u"host", 6667, Kind::Channel, u"+modeless")},
        {"irc://host/!12345chan", Link(u"host", 6667, Kind::Channel, u"!12345chan")},
        {"irc://host/caf%C3%A9", Link(u"host", 6667, Kind::Channel, u"#caf\u00e9")},
        {"irc://host/secret,needkey", Link(u"host", 6667, Kind::Channel, u"#secret", true)},
        {"irc://host/#secret,NeedKey", Link(u"host", 6667, Kind::Channel, u"#secret", true)},
        {"irc://host/secret?hunter2", Link(u"host", 6667, Kind::Channel, u"#secret", false, u"hunter2")},
        {"irc://host/#secret?hunter2", Link(u"host", 6667, Kind::Channel, u"#secret", false, u"hunter2")},
        {"irc://host/secret,needkey?a%3Fb", Link(u"host", 6667, Kind::Channel, u"#secret", true, u"a?b")},
        {"irc://host/what%3F", Link(u"host", 6667, Kind::Channel, u"#what?")},
        {"irc://host/bob,isnick", Link(u"host", 6667, Kind::Nick, u"bob")},
        {"irc://host:7000/%5Bbob%5D,isnick", Link(u"host", 7000, Kind::Nick, u"[bob]")},
        {"irc://[::1]:6667/quillon", Link(u"::1", 6667, Kind::Channel, u"#quillon")},
        {"irc://[::1]", Link(u"::1", 6667)},
        {"ircs://irc.example.org", Tls(Link(u"irc.example.org", 6697))},
        {"IRCS://irc.example.org:6667/", Tls(Link(u"irc.example.org", 6667))},
        {"ircs://irc.example.org:/quillon", Tls(Link(u"irc.example.org", 6697, Kind::Channel, u"#quillon"))},
        {"ircs://[::1]:6698/bob,isnick", Tls(Link(u"::1", 6698, Kind::Nick, u"bob"))},
        {"ircs://host/secret?k", Tls(Link(u"host", 6697, Kind::Channel, u"#secret", false, u"k"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        IrcLinkParse parsed = ParseIrcLink(row.text);
        EXPECT_EQ(parsed.error, "");
        // Must stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(parsed.link.has_value());
        EXPECT_EQ(*parsed.link, row.expected);
    }
}

TEST(IrcLink, LinksThatAreRefusedSayWhy)
{
    struct Row {
        const char* text;
        const char* reasonHas;
    };
    // Escapes don't get a character past the checks: "a%2Cb" is refused for its comma and
    // "a%0D%0APRIVMSG" for control characters, since decoded text is checked too. Without that, a
    // line break in a channel name could start a second IRC command.
    const Row rows[] = {
        {"ircs:irc.example.org", "starts with ircs://"},
        {"ircs://host:0/", "port"},
        {"ircs://bob@host/", "user name"},
        {"http://irc.example.org/", "not an irc:// link"},
        {"irc.example.org", "not an irc:// link"},
        {"irc:irc.example.org", "starts with irc://"},
        {"irc://", "no server"},
        {"irc:///quillon", "no server"},
        {"irc://:6667/quillon", "no server"},
        {"irc://host:0/", "port"},
        {"irc://host:65536/", "port"},
        {"irc://host:66x/", "port"},
        {"irc://host:-1/", "port"},
        {"irc://bob@host/", "user name"},
        {"irc://ho%73t/", "host name"},
        {"irc://ho st/", "spaces"},
        {"irc://host/a\tb", "control"},
        {"irc://[::1/", "not closed"},
        {"irc://[::1]x/", "after the address"},
        {"irc://[zz]/", "IPv6"},
        {"irc://host/quillon,isserver", "\"isserver\" is not supported"},
        {"irc://host/quillon,", "empty flag"},
        {"irc://host/quillon,,needkey", "empty flag"},
        {"irc://host/bob,isnick,needkey", "needs no key"},
        {"irc://host/bob,isnick?key", "needs no key"},
        {"irc://host/%23chan,isnick", "is a channel"},
        {"irc://host/bob!x,isnick", "\"!\" or \"@\""},
        {"irc://host/,needkey", "without a channel"},
        {"irc://host/,isnick", "without a nickname"},
        {"irc://host/?key", "key without a channel"},
        {"irc://host/a%2Cb", "comma"},
        {"irc://host/a%20b", "space"},
        {"irc://host/a%07b", "control"},
        {"irc://host/a%0D%0APRIVMSG", "control"},
        {"irc://host/chan?a%2Cb", "key holds"},
        {"irc://host/a%2", "%-escape"},
        {"irc://host/a%zz", "%-escape"},
        {"irc://host/chan?%4", "%-escape in the key"},
        {"irc://host/one/two", "one channel"},
        {"irc://host/one#two", "twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        IrcLinkParse parsed = ParseIrcLink(row.text);
        // The streamed dereference is evaluated only when the expectation fails, which is just
        // when a link is present.
        EXPECT_FALSE(parsed.link.has_value()) << *parsed.link;
        // Looks for a fragment, so the rest of the message may be reworded without touching the
        // table.
        EXPECT_NE(parsed.error.find(row.reasonHas), std::string::npos) << parsed.error;
    }
}

TEST(IrcLink, SchemesAreToldApartFromOptions)
{
    EXPECT_TRUE(LooksLikeIrcLink("irc://host"));
    EXPECT_TRUE(LooksLikeIrcLink("IRCS://host"));
    // Recognition is wider than parsing: ParseIrcLink refuses a link without the two slashes, but
    // the text still counts as a link, so the user can be told why it fails.
    EXPECT_TRUE(LooksLikeIrcLink("irc:host"));
    EXPECT_FALSE(LooksLikeIrcLink("--irc"));
    EXPECT_FALSE(LooksLikeIrcLink("http://host"));
    // A colon alone doesn't make a scheme; this is a host with its port.
    EXPECT_FALSE(LooksLikeIrcLink("host:6667"));
}

TEST(IrcLink, DescribedWithoutItsKey)
{
    IrcLinkParse parsed = ParseIrcLink("irc://[::1]:7000/secret,needkey?hunter2");
    ASSERT_TRUE(parsed.link);
    // The description is built from the parsed fields, so the "#" that the parser added appears,
    // the IPv6 host gets its brackets back and the key is gone, while needkey stays.
    EXPECT_EQ(DescribeIrcLink(*parsed.link), "irc://[::1]:7000/#secret,needkey");
    EXPECT_EQ(DescribeIrcLink(*ParseIrcLink("irc://host/bob,isnick").link), "irc://host:6667/bob,isnick");
    // The default port is written out, and dropping the key doesn't add a needkey flag in its
    // place.
    EXPECT_EQ(DescribeIrcLink(*ParseIrcLink("ircs://host/c?k").link), "ircs://host:6697/#c");
}

} // namespace
} // namespace quillon
