#include "src/app/CommandLine.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

namespace quillon {

void PrintTo(const StartConnection& start, std::ostream* out)
{
    *out << win::Utf16ToUtf8(start.host) << ":" << start.port << " nick \"" << win::Utf16ToUtf8(start.nick) << "\"";
    for (const StartJoin& join : start.channels)
        *out << " join " << win::Utf16ToUtf8(join.channel) << (join.needKey ? " (needs a key)" : "")
             << (join.key.empty() ? "" : " key " + win::Utf16ToUtf8(join.key));
    for (const std::u16string& nick : start.queries)
        *out << " query " << win::Utf16ToUtf8(nick);
}

namespace {

using Action = CommandLine::Action;

TEST(CommandLine, WhatAStartIsAskedToDo)
{
    struct Row {
        const char* description;
        std::vector<std::string> arguments;
        std::optional<StartConnection> start;
        int quitAfter = 0;
    };
    const Row rows[] = {
        {"nothing: the settings' server", {}, std::nullopt},
        {"a server with its port, a nick and channels",
         {"--server", "irc.example.org:7000", "--nick", "bob", "--join", "#a", "--join", "#b"},
         StartConnection{u"irc.example.org", 7000, u"bob", {{u"#a", {}, false}, {u"#b", {}, false}}, {}, false, {}, {}, {}}},
        {"a link to a channel needing a key, with a nick and another channel",
         {"--nick", "bob", "irc://127.0.0.1:16667/secret,needkey", "--join", "#more"},
         StartConnection{u"127.0.0.1", 16667, u"bob", {{u"#secret", {}, true}, {u"#more", {}, false}}, {}, false, {}, {}, {}}},
        {"a link with its key", {"irc://host/%23c?k"}, StartConnection{u"host", 6667, {}, {{u"#c", u"k", false}}, {}, false, {}, {}, {}}},
        {"a link to a nickname", {"irc://host/alice,isnick"}, StartConnection{u"host", 6667, {}, {}, {u"alice"}, false, {}, {}, {}}},
        {"a link to a server only", {"irc://host"}, StartConnection{u"host", 6667, {}, {}, {}, false, {}, {}, {}}},
        {"an IPv6 server in brackets with its port", {"--server", "[::1]:6697"},
         StartConnection{u"::1", 6697, {}, {}, {}, false, {}, {}, {}}},
        {"a bare IPv6 server", {"--server", "2001:db8::5"}, StartConnection{u"2001:db8::5", 6667, {}, {}, {}, false, {}, {}, {}}},
        {"a link to an IPv6 server", {"irc://[::1]:6697/c"},
         StartConnection{u"::1", 6697, {}, {{u"#c", {}, false}}, {}, false, {}, {}, {}}},
        {"a time to close", {"--quit-after", "250"}, std::nullopt, 250},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        CommandLine line = ParseCommandLine(row.arguments);
        EXPECT_EQ(line.action, Action::Run) << line.error;
        EXPECT_EQ(line.start, row.start);
        EXPECT_EQ(line.quitAfter, row.quitAfter);
    }
}

TEST(CommandLine, HelpAndVersionWinOverTheRest)
{
    EXPECT_EQ(ParseCommandLine({"--server", "h", "--help"}).action, Action::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"-h"}).action, Action::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"--version", "--frobnicate"}).action, Action::ShowVersion);
}

TEST(CommandLine, RefusedArgumentsSayWhy)
{
    struct Row {
        std::vector<std::string> arguments;
        const char* errorHas;
        bool showUsage = false;
    };
    const Row rows[] = {
        {{"--frobnicate"}, "unknown argument", true},
        {{"--server"}, "missing value", true},
        {{"--server", "host:x"}, "--server wants HOST"},
        {{"--server", "host:70000"}, "a port from 1 to 65535"},
        {{"--server", "[::1"}, "[ADDRESS]:PORT"},
        {{"--server", "[::1]6667"}, "--server wants HOST"},
        {{"--join", "#c"}, "need --server or an irc:// link"},
        {{"--nick", "bob"}, "need --server or an irc:// link"},
        {{"--quit-after", "soon"}, "milliseconds"},
        {{"--quit-after", "-5"}, "milliseconds"},
        {{"irc://host/a", "irc://host/b"}, "one irc:// link at a time"},
        {{"--server", "a", "irc://b/c"}, "either an irc:// link or --server"},
        {{"ircs://host/c"}, "TLS"},
        {{"irc://host/c,wat"}, "cannot open the irc:// link: the flag \"wat\""},
        {{"irc://host:99999/c?secret"}, "cannot open the irc:// link: "},
        {{"IRC:oops"}, "starts with irc://"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        CommandLine line = ParseCommandLine(row.arguments);
        EXPECT_EQ(line.action, Action::Refuse);
        EXPECT_NE(line.error.find(row.errorHas), std::string::npos) << line.error;
        EXPECT_EQ(line.error.find("secret"), std::string::npos) << "a key in a link is never repeated";
        EXPECT_EQ(line.showUsage, row.showUsage);
    }
}

} // namespace
} // namespace quillon
